/*
 * Lays out an icon above a centred caption and turns the icon with a keyframe animation. The wish
 * to spin and the running animation are kept apart: startAnimation records the wish even without a
 * window, and didMoveToWindow acts on it once a window is there. stopAnimation clears both.
 */
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingActivityView.h"

#include <cmath>

#include "App/View/UIImage+QV.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {
constexpr double kActivityWidth = 220;
}  // namespace

QVMoviePlayerLoadingActivityView::QVMoviePlayerLoadingActivityView(CGRect frame)
    : UIView(frame),
      loadingLabel(std::make_shared<UILabel>()),
      iconImageView(std::make_shared<UIImageView>(imageWithName("13-8 玩命加载加载icon"))) {}

std::shared_ptr<QVMoviePlayerLoadingActivityView> QVMoviePlayerLoadingActivityView::create(CGRect frame) {
    std::shared_ptr<QVMoviePlayerLoadingActivityView> view(new QVMoviePlayerLoadingActivityView(frame));
    view->layOut();
    return view;
}

void QVMoviePlayerLoadingActivityView::layOut() {
    CGSize icon = iconImageView->frame().size;
    iconImageView->setCenter(CGPointMake(kActivityWidth / 2, icon.height / 2));
    addSubview(iconImageView);

    auto font = UIFont::systemFontOfSize(15);
    loadingLabel->setFont(font);
    loadingLabel->setTextColor(UIColor::whiteColor());
    loadingLabel->setBackgroundColor(UIColor::clearColor());
    loadingLabel->textAlignment = NSTextAlignment::Center;
    loadingLabel->setFrame(CGRectMake(0, icon.height + 10, kActivityWidth, font->lineHeight()));
    loadingLabel->setText("玩命加载中...");
    addSubview(loadingLabel);

    // The height follows from the content: with an icon 40 high and a line height of 18, the label
    // spans 50 to 68 and the view becomes 220 by 68.
    setFrame(CGRectMake(0, 0, kActivityWidth, CGRectGetMaxY(loadingLabel->frame())));
}

void QVMoviePlayerLoadingActivityView::startAnimation() {
    // A second call during a spin finds animation_ set and leaves the rotation alone, so the icon
    // does not jump back to its starting angle.
    if (!animation_ && window()) {
        auto rotation = CAKeyframeAnimation::animationWithKeyPath("transform.rotation");
        rotation->duration = 1;
        rotation->repeatCount = 100;
        // Quarter-turn steps fix the direction of the turn; at one second a turn, each step takes
        // 0.25 seconds and 100 repeats last 100 seconds.
        rotation->values = {0, M_PI / 2, M_PI, 3 * M_PI / 2, 2 * M_PI};
        iconImageView->layer()->addAnimation(rotation, kAnimationKey);
        animation_ = rotation;
    }
    animationFlag_ = true;
}

void QVMoviePlayerLoadingActivityView::stopAnimation() {
    iconImageView->layer()->removeAnimationForKey(kAnimationKey);
    animation_.reset();
    animationFlag_ = false;
}

void QVMoviePlayerLoadingActivityView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (window()) {
        if (animationFlag_) {
            startAnimation();
        }
    } else {
        // Leaving the window clears the wish too, so entering another one spins the icon again
        // only after a new startAnimation.
        stopAnimation();
    }
}
