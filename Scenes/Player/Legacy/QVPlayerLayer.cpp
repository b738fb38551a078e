#include "Scenes/Player/Legacy/QVPlayerLayer.h"

#include "Scenes/Player/Legacy/QVPlayerController.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingActivityView.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"

void QVPlayerLayer::attach() {
    if (player) {
        player->view()->addSubview(shared_from_this());
    }
}

void QVPlayerNavigationLayer::setupControls() {
    auto navigation = navigationButton.lock();
    auto additional = additionalButton.lock();
    if (!navigation || !additional) {
        return;
    }
    std::weak_ptr<QVPlayerNavigationLayer> weak =
        std::static_pointer_cast<QVPlayerNavigationLayer>(shared_from_this());
    navigation->addAction(
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->navigationPressed();
            }
        },
        UIControlEventTouchUpInside);
    additional->addAction(
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->additionalPressed();
            }
        },
        UIControlEventTouchUpInside);
}

QVPlayerLoadingLayer::QVPlayerLoadingLayer(CGRect frame)
    : QVPlayerLayer(frame), activityView(QVMoviePlayerLoadingActivityView::create()) {}

void QVPlayerLoadingLayer::attach() {
    QVPlayerLayer::attach();
    activityView->startAnimation();
}

void QVPlayerLoadingLayer::remove() {
    removeFromSuperview();
    activityView->stopAnimation();
}
