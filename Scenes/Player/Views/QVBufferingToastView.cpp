/*
 * Shows a turning image above one line of text. The factory creates the image view and the label
 * before setup places them. The line follows a fixed priority: local copy, then resumed playback,
 * then loading with or without a speed. Changing connectionPlay alone does not touch the label;
 * the next call of either setter does.
 */
#include "Scenes/Player/Views/QVBufferingToastView.h"

#include <cfloat>
#include <cmath>

#include "App/View/QVText.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVBufferingToastView> QVBufferingToastView::create(CGRect frame) {
    (void)frame;
    auto toast = std::make_shared<QVBufferingToastView>();
    toast->refreshImageView = std::make_shared<UIImageView>(imageWithName("13-8 玩命加载加载icon"));
    toast->speedLabel = std::make_shared<UILabel>();
    toast->setup();
    return toast;
}

void QVBufferingToastView::setup() {
    // Without an image the height counts as 0, and the label moves up to y = 10.
    CGSize image = refreshImageView->image() ? refreshImageView->image()->size() : CGSizeMake(0, 0);
    double width = bounds().size.width;
    refreshImageView->setCenter(CGPointMake(width / 2, image.height / 2));
    addSubview(refreshImageView);
    speedLabel->setTextColor(UIColor::whiteColor());
    speedLabel->setFont(UIFont::systemFontOfSize(15));
    speedLabel->setFrame(CGRectMake(0, image.height + 10, width, 16));
    speedLabel->textAlignment = NSTextAlignment::Center;
    speedLabel->setText(kLoadingText);
    addSubview(speedLabel);
    setBackgroundColor(UIColor::clearColor());
}

void QVBufferingToastView::setIsLocal(bool local) {
    isLocal_ = local;
    speedLabel->setText(local ? kLocalText : connectionPlay ? kResumingText : kLoadingText);
}

void QVBufferingToastView::setSpeedByBytes(float speed) {
    if (isLocal_) {
        speedLabel->setText(kLocalText);
    } else if (connectionPlay) {
        speedLabel->setText(kResumingText);
    } else if (!(speed >= 0.1f)) {
        speedLabel->setText(kLoadingText);
    } else {
        speedLabel->setText(std::string(kLoadingText) + speedText(speed));
    }
    speedByBytes_ = speed;
}

void QVBufferingToastView::start() {
    // A second start would replace the animation under the same key and make the image jump back
    // to its first angle.
    if (bAnimating) {
        return;
    }
    auto rotation = CAKeyframeAnimation::animationWithKeyPath("transform.rotation");
    rotation->duration = 1;
    rotation->repeatCount = FLT_MAX;
    // Five evenly spaced angles over one second give a quarter turn each 0.25 seconds. The last
    // equals the first in appearance, so the repeat shows no jump.
    rotation->values = {0, M_PI / 2, M_PI, 3 * M_PI / 2, 2 * M_PI};
    refreshImageView->layer()->addAnimation(rotation, kRotationKey);
    bAnimating = true;
}

void QVBufferingToastView::stop() {
    refreshImageView->layer()->removeAnimationForKey(kRotationKey);
    bAnimating = false;
}
