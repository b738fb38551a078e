#include "Scenes/Comment/QVSpeechSoundView.h"

#include <algorithm>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<QVSpeechSoundView> QVSpeechSoundView::create() {
    auto view = std::make_shared<QVSpeechSoundView>();
    view->playButton = UIButton::buttonWithType(UIButtonType::Custom);
    view->playButton->setBackgroundColor(UIColor::colorWithHexString("#f0f0f0"));
    view->playButton->accessibilityLabel = "播放语音";
    view->iconView = std::make_shared<UIImageView>(UIImage::imageNamed(kUnheardIcon));
    view->lengthLabel = std::make_shared<UILabel>();
    view->lengthLabel->setFont(UIFont::systemFontOfSize(12));
    view->lengthLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    view->addSubview(view->playButton);
    view->playButton->addSubview(view->iconView);
    view->addSubview(view->lengthLabel);
    view->setSoundLenght(0);
    return view;
}

double QVSpeechSoundView::bubbleWidth(std::int64_t seconds) {
    return 60 + 4.0 * static_cast<double>(std::clamp<std::int64_t>(seconds, 0, 35));
}

void QVSpeechSoundView::setSoundLenght(std::int64_t seconds) {
    seconds_ = seconds;
    lengthLabel->setText(std::to_string(seconds) + " \"");
    double width = bubbleWidth(seconds);
    playButton->setFrame({{45, 10}, {width, 26}});
    iconView->setFrame({{8, 5}, {16, 16}});
    lengthLabel->setFrame({{45 + width + 8, 10}, {40, 26}});
}

void QVSpeechSoundView::setRead(bool read) {
    readBool = read;
    iconView->setImage(UIImage::imageNamed(read ? kHeardIcon : kUnheardIcon));
}
