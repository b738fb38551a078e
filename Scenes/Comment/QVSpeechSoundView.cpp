/*
 * Draws a voice bubble from a button, an icon laid over it and a length text. create wires the
 * icon to the button's "selected" value, so whoever selects or deselects the button also starts or
 * stops the animation. setSoundLenght is the one place that computes the frames, from the length
 * in seconds, and setReadBool swaps the icon's still image.
 */
#include "Scenes/Comment/QVSpeechSoundView.h"

#include <algorithm>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<QVSpeechSoundView> QVSpeechSoundView::create() {
    auto view = std::make_shared<QVSpeechSoundView>();
    view->playButton = UIButton::buttonWithType(UIButtonType::Custom);
    view->playButton->setBackgroundColor(UIColor::colorWithHexString("#f5f5f5"));
    view->playButton->layer()->borderColor = UIColor::colorWithHexString("#d5d5d5");
    view->playButton->layer()->borderWidth = 0.5;
    view->playButton->layer()->cornerRadius = 5;
    view->playButton->accessibilityLabel = "播放语音";
    view->addSubview(view->playButton);

    view->playImageView = std::make_shared<UIImageView>(UIImage::imageNamed(kUnheardIcon));
    for (const char* frame : kPlayingFrames) {
        // A frame whose image does not load is left out, and the animation runs with the others.
        if (auto image = UIImage::imageNamed(frame)) {
            view->playImageView->animationImages.push_back(image);
        }
    }
    view->playImageView->animationDuration = 1;
    // In UIKit a repeat count of 0 means endless, so the icon animates until the button is
    // deselected.
    view->playImageView->animationRepeatCount = 0;
    view->playImageView->contentMode = UIViewContentMode::ScaleAspectFit;
    // Above the button, so the icon sits on the bubble; touches go through to the button.
    view->playImageView->setUserInteractionEnabled(false);
    view->addSubview(view->playImageView);

    view->soundSecondLabel = std::make_shared<UILabel>();
    view->soundSecondLabel->setText("18 \"");
    view->soundSecondLabel->setFont(UIFont::systemFontOfSize(11));
    view->soundSecondLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    view->addSubview(view->soundSecondLabel);

    // The callback holds the icon weakly, so the button's observer does not keep it alive.
    std::weak_ptr<UIImageView> icon = view->playImageView;
    view->selectedToken_ = view->playButton->addObserver(
        view, "selected", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld,
        [icon](const KeyValueChange& change) {
            auto image = icon.lock();
            // The pointer form of any_cast gives null instead of throwing when the new value is
            // not a bool; such a change is ignored.
            const bool* selected = std::any_cast<bool>(&change.newValue);
            if (!image || !selected) {
                return;
            }
            if (*selected) {
                image->startAnimating();
            } else {
                image->stopAnimating();
            }
        });
    view->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxis::Vertical);
    // Gives the subviews their first frames and replaces the label's initial text with "0 \"".
    view->setSoundLenght(0);
    return view;
}

CGSize QVSpeechSoundView::intrinsicContentSize() const {
    // 10 + 26 + 15 = 51 pt high; the width is left to the owner.
    return {UIViewNoIntrinsicMetric, kBubbleTop + kBubbleHeight + kBubbleBottom};
}

QVSpeechSoundView::~QVSpeechSoundView() {
    // playButton is shared and may outlive this view, so the observer is taken off explicitly. A
    // token of 0 means that none was registered.
    if (playButton && selectedToken_ != 0) {
        playButton->removeObserver(selectedToken_);
    }
}

double QVSpeechSoundView::bubbleWidth(std::int64_t seconds) {
    // One point a second on top of 80: 18 s gives 98, and 150 s or more gives 230. The clamp keeps
    // a negative length at 80.
    return 80 + static_cast<double>(std::clamp<std::int64_t>(seconds, 0, kWidestSeconds));
}

std::string QVSpeechSoundView::lengthText(std::int64_t seconds) {
    // Exactly 60 s still reads "60 \"", while 125 s reads "2' 5\"".
    if (seconds <= 60) {
        return std::to_string(seconds) + " \"";
    }
    return std::to_string(seconds / 60) + "' " + std::to_string(seconds % 60) + "\"";
}

void QVSpeechSoundView::setSoundLenght(std::int64_t seconds) {
    seconds_ = std::min(seconds, kLongestSeconds);
    soundSecondLabel->setText(lengthText(seconds_));
    double width = bubbleWidth(seconds_);
    playImageView->setFrame({{45, kBubbleTop}, {kBubbleHeight, kBubbleHeight}});
    playButton->setFrame({{45, kBubbleTop}, {width, kBubbleHeight}});
    // Measured after the new text is set, since the label's size depends on it. For 18 s the label
    // starts at 45 + 98 + 10 = 153.
    auto label = soundSecondLabel->intrinsicContentSize();
    soundSecondLabel->setFrame({{45 + width + 10, kBubbleTop + (kBubbleHeight - label.height) / 2}, label});
}

void QVSpeechSoundView::setReadBool(bool read) {
    readBool = read;
    playImageView->setImage(UIImage::imageNamed(read ? kHeardIcon : kUnheardIcon));
}
