#include "platform/uikit/UITableViewCell.h"

#include "platform/uikit/FillingView.h"

namespace {
constexpr double kMargin = 15;
constexpr double kAccessoryWidth = 33;
constexpr double kValue2TitleWidth = 76;

void setLabelsHighlighted(const UILabelPtr& a, const UILabelPtr& b, bool on) {
    for (const auto& label : {a, b}) {
        if (label) {
            label->highlighted = on;
        }
    }
}
}  // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44))) {
    contentView_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    setBackgroundColor(UIColor::whiteColor());
}

void UITableViewCell::attachContentView() {
    if (contentView_->superview() || weak_from_this().expired()) {
        return;
    }
    size_t index = 0;
    for (const auto& view : {backgroundView_, selectedBackgroundView_}) {
        if (view && view->superview().get() == this) {
            ++index;
        }
    }
    contentView_->setFrame(
        CGRectMake(0, 0, std::max(0.0, bounds().size.width - accessoryWidth()), bounds().size.height));
    insertSubview(contentView_, index);
}

const std::shared_ptr<UIView>& UITableViewCell::contentView() {
    attachContentView();
    return contentView_;
}

const UILabelPtr& UITableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(UIFont::systemFontOfSize(17));
        textLabel_->highlighted = showsSelection();
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

UILabelPtr UITableViewCell::detailTextLabel() {
    if (style_ == UITableViewCellStyle::Default) {
        return nullptr;
    }
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<UILabel>();
        detailTextLabel_->setFont(
            UIFont::systemFontOfSize(style_ == UITableViewCellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(UIColor::colorWithWhite(0.56, 1));
        detailTextLabel_->highlighted = showsSelection();
        if (style_ == UITableViewCellStyle::Value1) {
            detailTextLabel_->textAlignment = NSTextAlignment::Right;
        }
        contentView()->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const UIImageViewPtr& UITableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        contentView()->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    accessoryType_ = type;
    setNeedsLayout();
}

double UITableViewCell::accessoryWidth() const {
    return accessoryType_ == UITableViewCellAccessoryType::None ? 0 : kAccessoryWidth;
}

void UITableViewCell::setBackgroundView(UIViewPtr view) {
    replaceFillingView(backgroundView_, std::move(view));
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        if (!weak_from_this().expired()) {
            insertSubview(backgroundView_, 0);
        }
    }
}

void UITableViewCell::setSelectedBackgroundView(UIViewPtr view) {
    replaceFillingView(selectedBackgroundView_, std::move(view));
    showSelectionBackground();
}

// The selected background shows behind the content while the row is selected or highlighted, unless the
// row does not show selection at all.
bool UITableViewCell::showsSelection() const {
    return (selected_ || highlighted_) && selectionStyle != UITableViewCellSelectionStyle::None;
}

void UITableViewCell::showSelectionBackground() {
    bool show = showsSelection();
    if (show && !selectedBackgroundView_) {
        auto standard = std::make_shared<UIView>();
        standard->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
        replaceFillingView(selectedBackgroundView_, standard);
    }
    if (!selectedBackgroundView_) {
        return;
    }
    if (!show) {
        selectedBackgroundView_->removeFromSuperview();
        return;
    }
    if (selectedBackgroundView_->superview().get() == this || weak_from_this().expired()) {
        return;
    }
    selectedBackgroundView_->setFrame(bounds());
    if (backgroundView_ && backgroundView_->superview().get() == this) {
        insertSubviewAbove(selectedBackgroundView_, backgroundView_);
    } else {
        insertSubview(selectedBackgroundView_, 0);
    }
}

void UITableViewCell::setSelected(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
    setLabelsHighlighted(textLabel_, detailTextLabel_, showsSelection());
    showSelectionBackground();
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated) {
    (void)animated;
    highlighted_ = highlighted;
    setLabelsHighlighted(textLabel_, detailTextLabel_, showsSelection());
    showSelectionBackground();
}

void UITableViewCell::setEditing(bool editing, bool animated) {
    (void)animated;
    editing_ = editing;
    setNeedsLayout();
}

void UITableViewCell::prepareForReuse() {
    setHighlighted(false, false);
    setSelected(false, false);
    setEditing(false, false);
}

void UITableViewCell::setFrame(const CGRect& frame) {
    CGSize oldSize = this->frame().size;
    UIView::setFrame(frame);
    if (oldSize != frame.size) {
        resizeContentView();
    }
}

// Sizes the content view to the cell, keeping its horizontal position (a swiped row keeps its offset).
void UITableViewCell::resizeContentView() {
    CGSize size = bounds().size;
    contentView_->setFrame(CGRectMake(contentView_->frame().origin.x, 0,
                                      std::max(0.0, size.width - accessoryWidth()), size.height));
}

void UITableViewCell::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    attachContentView();
    if (backgroundView_ && !backgroundView_->superview()) {
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
    showSelectionBackground();
}

std::shared_ptr<UIView> UITableViewCell::hitTest(const CGPoint& point) {
    attachContentView();
    return UIView::hitTest(point);
}

void UITableViewCell::layoutSubviews() {
    attachContentView();
    resizeContentView();
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
    }
    if (selectedBackgroundView_) {
        selectedBackgroundView_->setFrame(bounds());
    }
    double width = contentView_->bounds().size.width;
    double height = contentView_->bounds().size.height;
    double x = kMargin;
    if (imageView_ && imageView_->image()) {
        CGSize image = imageView_->image()->size();
        double h = std::min(image.height, height);
        imageView_->setFrame(CGRectMake(kMargin, (height - h) / 2, image.width, h));
        x = kMargin + image.width + kMargin;
    } else if (imageView_) {
        imageView_->setFrame(CGRectZero);
    }
    double available = std::max(0.0, width - x - kMargin);
    auto lineHeight = [](const UILabelPtr& label) { return label->font()->lineHeight(); };
    switch (style_) {
        case UITableViewCellStyle::Default:
            if (textLabel_) {
                textLabel_->setFrame(CGRectMake(x, 0, available, height));
            }
            break;
        case UITableViewCellStyle::Value1: {
            double detailWidth = 0;
            if (detailTextLabel_) {
                detailWidth = std::min(available, detailTextLabel_->sizeThatFits({available, height}).width);
                detailTextLabel_->setFrame(CGRectMake(width - kMargin - detailWidth, 0, detailWidth, height));
            }
            if (textLabel_) {
                double gap = detailWidth > 0 ? kMargin / 2 : 0;
                textLabel_->setFrame(CGRectMake(x, 0, std::max(0.0, available - detailWidth - gap), height));
            }
            break;
        }
        case UITableViewCellStyle::Value2:
            if (textLabel_) {
                textLabel_->textAlignment = NSTextAlignment::Right;
                textLabel_->setFrame(CGRectMake(x, 0, kValue2TitleWidth, height));
            }
            if (detailTextLabel_) {
                double detailX = x + kValue2TitleWidth + kMargin / 2;
                detailTextLabel_->setFrame(
                    CGRectMake(detailX, 0, std::max(0.0, width - detailX - kMargin), height));
            }
            break;
        case UITableViewCellStyle::Subtitle: {
            double textHeight = textLabel_ ? lineHeight(textLabel_) : 0;
            bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
            double detailHeight = hasDetail ? lineHeight(detailTextLabel_) : 0;
            double top = (height - textHeight - detailHeight) / 2;
            if (textLabel_) {
                textLabel_->setFrame(CGRectMake(x, top, available, textHeight));
            }
            if (detailTextLabel_) {
                detailTextLabel_->setFrame(CGRectMake(x, top + textHeight, available, detailHeight));
            }
            break;
        }
    }
}
