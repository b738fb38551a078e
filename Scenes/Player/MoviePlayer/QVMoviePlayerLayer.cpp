/*
 * Keeps an overlay's root view and passes framing, fading, attaching and subview calls on to it.
 * The player view is stored first, then the root is made, then setup fills it, so a subclass can
 * rely on both views while building. Attaching is a separate, later step.
 */
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLayer.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

void QVMoviePlayerLayer::prepare(const std::shared_ptr<UIView>& view) {
    playerView = view;
    layerView = makeLayerView();
    // Runs after make_shared has finished the object, so the subclass's overrides are reached and
    // shared_from_this already works inside setup.
    setup();
}

std::shared_ptr<UIView> QVMoviePlayerLayer::makeLayerView() {
    return std::make_shared<UIView>(CGRectZero);
}

void QVMoviePlayerLayer::attach() {
    playerView->addSubview(layerView);
}

void QVMoviePlayerLayer::remove() {
    layerView->removeFromSuperview();
}

void QVMoviePlayerLayer::addSubview(const std::shared_ptr<UIView>& view) {
    layerView->addSubview(view);
}

void QVMoviePlayerLayer::disappear() {
    // The root stays in the player view at alpha 0, so show brings it back without another attach.
    layerView->setAlpha(0);
}

void QVMoviePlayerLayer::show() {
    layerView->setAlpha(1);
}

void QVMoviePlayerLayer::updateFrame(const CGRect& frame) {
    layerView->setFrame(frame);
}

CGRect QVMoviePlayerLayer::frame() const {
    return layerView->frame();
}

std::shared_ptr<UIButton> QVMoviePlayerLayer::createHighlightBackgroundButton(const UIImagePtr& image) const {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setImage(image, UIControlStateNormal);
    button->setImage(image, UIControlStateHighlighted);
    button->setBackgroundImage(imageWithColor(*tintColor_, image->size()), UIControlStateHighlighted);
    button->setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
    return button;
}
