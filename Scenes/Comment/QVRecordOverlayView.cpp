/*
 * Builds the dark squares shown while a voice comment is held. The three create functions share
 * build, which lays down background, icon and caption from their arguments; the recording square
 * then adds its level bars beside the icon. The squares are centred on the given view but not
 * added to it.
 */
#include "Scenes/Comment/QVRecordOverlayView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

// Meant to run once for an overlay: a second call would add another background, icon and caption
// over the first.
void QVRecordOverlayView::build(const UIView& view, const std::string& icon, double iconX, double iconY,
                                const std::string& text) {
    setFrame({{0, 0}, {kSide, kSide}});
    auto area = view.bounds().size;
    setCenter({area.width / 2, area.height / 2});
    setBackgroundColor(UIColor::clearColor());
    bgView = std::make_shared<UIView>();
    bgView->setFrame(bounds());
    bgView->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    bgView->layer()->cornerRadius = 5;
    bgView->setClipsToBounds(true);
    addSubview(bgView);
    auto image = imageWithName(icon);
    auto size = image->size();
    promptImageView = std::make_shared<UIImageView>(image);
    // With a negative iconX, an icon 50 pt wide is placed at (130 - 50) / 2 = 40.
    promptImageView->setFrame({{iconX < 0 ? (kSide - size.width) / 2 : iconX, iconY}, size});
    addSubview(promptImageView);
    promptLabel = std::make_shared<UILabel>();
    promptLabel->setText(text);
    promptLabel->setFont(UIFont::systemFontOfSize(12));
    promptLabel->setTextColor(UIColor::whiteColor());
    promptLabel->textAlignment = NSTextAlignment::Center;
    promptLabel->setFrame({{0, kSide - 35}, {kSide, 12}});
    addSubview(promptLabel);
}

std::shared_ptr<QVRecordingView> QVRecordingView::create(const UIView& view) {
    auto overlay = std::make_shared<QVRecordingView>();
    overlay->build(view, "13-10 半屏语音提示语音评论icon", 32, 25, "手指上滑，放弃录音");
    // The bars are placed from the icon's frame, so build has to come first. With the icon at x
    // 32, they start 8 pt to the right of it.
    auto icon = overlay->promptImageView->frame();
    for (int i = 0; i < kBars; ++i) {
        auto bar = std::make_shared<UIView>();
        bar->setBackgroundColor(UIColor::whiteColor());
        // Each bar 7 pt above and 2 pt wider than the one below; the lowest ends level with the icon.
        bar->setFrame({{icon.size.width + 40, icon.size.height + 23 - 7.0 * i}, {10 + 2.0 * i, 2}});
        bar->tag = kFirstBarTag + i;
        overlay->addSubview(bar);
        overlay->indicatorViewArray.push_back(bar);
    }
    // Hides the new bars until a level is set, and so has to follow the loop that fills
    // indicatorViewArray.
    overlay->setLevel(0);
    return overlay;
}

void QVRecordingView::setLevel(int level) {
    level_ = level;
    for (const auto& bar : indicatorViewArray) {
        // Level 3 shows tags 100 to 102 and hides 103 to 106. A level of 0 or less hides all the
        // bars, and 7 or more shows them all; level_ keeps the value as given.
        bar->setHidden(bar->tag - kFirstBarTag >= level);
    }
}

std::shared_ptr<QVDiscardingView> QVDiscardingView::create(const UIView& view) {
    auto overlay = std::make_shared<QVDiscardingView>();
    overlay->build(view, "13-10 半屏语音提示语音取消icon", -1, 33, "手指松开，放弃录音");
    return overlay;
}

std::shared_ptr<QVRecordTimeShortView> QVRecordTimeShortView::create(const UIView& view) {
    auto overlay = std::make_shared<QVRecordTimeShortView>();
    overlay->build(view, "13-10 半屏语音提示语音太短提示icon", -1, 23, "说话时间太短");
    return overlay;
}
