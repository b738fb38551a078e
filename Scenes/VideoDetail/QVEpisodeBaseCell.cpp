#include "Scenes/VideoDetail/QVEpisodeBaseCell.h"

#include "App/View/UIButton+QV.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIScreen.h"

double episodeGridLineWidth() {
    static const double width = 2.0;
    return width;
}

double episodeGridLineWidthInPoints() {
    return episodeGridLineWidth() / UIScreen::mainScreen().scale();
}

QVEpisodeBaseCell::QVEpisodeBaseCell(long itemPerRow, bool isFirst, const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier),
      lineColor(UIColor::colorWithWhite(1, 0.16)),
      itemPerRow_(itemPerRow),
      useItemNum_(itemPerRow),
      bIsFirstCell_(isFirst) {}

void QVEpisodeBaseCell::commonInit() {
    buttonArray = generateButtons();
    setBackgroundColor(UIColor::clearColor());
}

std::vector<QVEpisodeBaseButtonPtr> QVEpisodeBaseCell::generateButtons() {
    return {};
}

void QVEpisodeBaseCell::setUseItemNum(long n) {
    useItemNum_ = n;
    if (buttonArray) {
        for (size_t i = 0; i < buttonArray->size(); ++i) {
            (*buttonArray)[i]->setHidden(static_cast<long>(i) >= n);
        }
    }
    setNeedsDisplay();
}

void QVEpisodeBaseCell::setupButtons(const std::vector<nlohmann::json>& items) {
    if (!buttonArray) {
        return;
    }
    for (size_t i = 0; i < items.size() && i < buttonArray->size(); ++i) {
        (*buttonArray)[i]->setInfo(items[i]);
    }
}

void QVEpisodeBaseCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    arrageButtons();
}

void QVEpisodeBaseCell::arrageButtons() {
    long n = itemPerRow_;
    if (!buttonArray || static_cast<long>(buttonArray->size()) != n || n <= 0) {
        return;
    }
    double lw = episodeGridLineWidthInPoints();
    double width = bounds().size.width;
    double height = bounds().size.height;
    double bw = (width - (n + 1) * lw) / n;
    auto highlight = UIColor::colorWithHexString("#c5242b");
    for (long i = 0; i < n; ++i) {
        const auto& button = (*buttonArray)[i];
        CGRect frame = bIsFirstCell_ ? CGRectMake(lw + i * (bw + lw), lw, bw, height - 2 * lw)
                                     : CGRectMake(lw + i * (bw + lw), 0, bw, height - lw);
        std::weak_ptr<QVEpisodeBaseButton> weakButton = button;
        DispatchQueue::main().async([weakButton, frame] {
            if (auto strong = weakButton.lock()) {
                strong->setFrame(frame);
            }
        });
        if (button->superview().get() != this) {
            addSubview(button);
        } else {
            bringSubviewToFront(button);
        }
        ::setBackgroundColor(*button, *highlight, UIControlStateHighlighted);
    }
}

void QVEpisodeBaseCell::drawRect(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !lineColor || itemPerRow_ <= 0) {
        return;
    }
    double lw = episodeGridLineWidthInPoints();
    double width = rect.size.width;
    double height = rect.size.height;
    double bw = (width - (itemPerRow_ + 1) * lw) / itemPerRow_;
    double step = bw + lw;
    long used = useItemNum_;
    context->setStrokeColor(*lineColor);
    context->setLineWidth(lw);
    for (long i = 0; i <= used; ++i) {
        double x = step * i + lw / 2;
        context->strokeLine({x, 0}, {x, height - lw});
    }
    context->strokeLine({0, height - lw / 2}, {step * used + lw, height - lw / 2});
    if (bIsFirstCell_) {
        context->strokeLine({0, lw / 2}, {width, lw / 2});
    }
}

CGSize QVEpisodeBaseCell::getCellSizeWithItemSize(CGSize itemSize, long itemPerRow, bool isFirst) {
    double lw = episodeGridLineWidthInPoints();
    return CGSizeMake(lw + itemPerRow * (itemSize.width + lw),
                      isFirst ? itemSize.height + 2 * lw : itemSize.height + lw);
}
