/*
 * Uses the activity view as the overlay's root and ties its spin to attach and remove, while the
 * base class handles framing and fading.
 */
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingLayer.h"

#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingActivityView.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<UIView> QVMoviePlayerLoadingLayer::makeLayerView() {
    activityView_ = QVMoviePlayerLoadingActivityView::create();
    return activityView_;
}

void QVMoviePlayerLoadingLayer::attach() {
    playerView->addSubview(layerView);
    activityView_->startAnimation();
}

void QVMoviePlayerLoadingLayer::remove() {
    layerView->removeFromSuperview();
    // Needed when the player view is in no window: removal then brings no window change, and a
    // waiting spin would stay wanted.
    activityView_->stopAnimation();
}

void QVMoviePlayerLoadingLayer::updateLoadingText(const std::string& text) {
    activityView_->loadingLabel->setText(text);
}
