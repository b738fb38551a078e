/*
 * Draws a round button and turns raw touches into scale changes. A touch going down starts the
 * growth, a move outside the bounds starts the shrink, and a release inside starts the return to
 * normal size and then calls actionHandler. All three go through animateScale, which changes the
 * view's transform at once and lets a layer animation cover the jump. touchExit alone is guarded
 * by bAnimOngoing, because moves can arrive many times while the finger is outside.
 */
#include "Scenes/Search/QVSearchButton.h"

#include <cmath>

#include "App/View/UIImage+QV.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITouch.h"

namespace {

// The ellipse inscribed in the rectangle, as a fan of thin triangles around its centre.
void fillSearchButtonEllipse(CGContext& context, const CGRect& rect) {
    // Each slice spans 360 / 64 = 5.625 degrees, and the last one ends at the full turn, so the
    // fan closes. For a 44 by 44 rectangle the centre is (22, 22) and slice 0 starts at (44, 22).
    constexpr int kSlices = 64;
    CGPoint center{rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
    double rx = rect.size.width / 2, ry = rect.size.height / 2;
    for (int i = 0; i < kSlices; ++i) {
        double a = 2 * M_PI * i / kSlices, b = 2 * M_PI * (i + 1) / kSlices;
        context.fillTriangle(center, {center.x + rx * std::cos(a), center.y + ry * std::sin(a)},
                             {center.x + rx * std::cos(b), center.y + ry * std::sin(b)});
    }
}

// Only the first touch is tested; an empty set or a null first touch counts as outside.
bool touchInside(const UIView& view, const UITouchSet& touches) {
    return !touches.empty() && touches.front() &&
           CGRectContainsPoint(view.bounds(), touches.front()->locationInView(&view));
}

}  // namespace

std::shared_ptr<QVSearchButton> QVSearchButton::create(const CGRect& frame) {
    auto button = std::make_shared<QVSearchButton>(frame);
    button->setup();
    return button;
}

QVSearchButton::QVSearchButton(const CGRect& frame) : UIButton(frame) {}

void QVSearchButton::setup() {
    auto image = imageWithName("4-1 搜索入口按钮语音搜索icon");
    setImage(image, UIControlStateNormal);
    setImage(image, UIControlStateHighlighted);
    layer()->shadowColor = UIColor::blackColor();
    layer()->shadowOpacity = 0.5;
    layer()->shadowOffset = {0, 0};
    layer()->shadowRadius = 4;
}

void QVSearchButton::drawRect(const CGRect& rect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        return;
    }
    context->setFillColor(*UIColor::clearColor());
    context->fillRect(rect);
    context->setFillColor(*UIColor::colorWithHexString("#ffffff"));
    // White must go first: the red ellipse, 2 points smaller on each side, then covers all but the
    // ring. At 44 points wide the red part is 40.
    fillSearchButtonEllipse(*context, rect);
    context->setFillColor(*UIColor::colorWithHexString("#c5242b"));
    fillSearchButtonEllipse(*context, CGRectInset(rect, 2, 2));
}

void QVSearchButton::animateScale(double scale, double duration, const std::string& key,
                                  std::function<void(bool)> completion) {
    auto animation = CABasicAnimation::animationWithKeyPath("transform.scale");
    // Must be read before setTransform below, or the start would equal the target and nothing
    // would move. Growing from rest runs 1 to 1.2; a shrink after that starts at 1.2 even if the
    // growth is still under way, since the transform already holds its target.
    animation->fromValue = transform().a;
    animation->toValue = scale;
    animation->duration = duration;
    animation->completion = std::move(completion);
    setTransform(CGAffineTransformMakeScale(scale, scale));
    layer()->addAnimation(animation, key);
}

void QVSearchButton::touchEnter() {
    animateScale(kGrownScale, 0.3, kGrowKey, {});
}

void QVSearchButton::touchAction() {
    // The spring library's bounce is not modelled: the button settles at its own size in the same time.
    animateScale(1, 0.3, kSpringKey, {});
}

void QVSearchButton::touchExit() {
    if (bAnimOngoing) {
        return;
    }
    // Set before the animation is added and cleared by its completion, so further moves outside do
    // not restart the shrink.
    bAnimOngoing = true;
    // The completion holds the button weakly, so a running animation does not keep it alive.
    std::weak_ptr<QVSearchButton> weak = std::static_pointer_cast<QVSearchButton>(shared_from_this());
    animateScale(1, 0.3, kShrinkKey, [weak](bool) {
        if (auto self = weak.lock()) {
            self->bAnimOngoing = false;
        }
    });
}

void QVSearchButton::touchesBegan(const UITouchSet&) {
    touchEnter();
}

// Coming back inside does not grow the button again, yet a release there still counts as a tap.
void QVSearchButton::touchesMoved(const UITouchSet& touches) {
    if (!touchInside(*this, touches)) {
        touchExit();
    }
}

void QVSearchButton::touchesEnded(const UITouchSet& touches) {
    if (!touchInside(*this, touches)) {
        return;
    }
    touchAction();
    // Runs as soon as the animation has been added, without waiting for its 0.3 seconds.
    if (actionHandler) {
        actionHandler();
    }
}

void QVSearchButton::touchesCancelled(const UITouchSet&) {}

// Refuses every recognizer that asks this button as its delegate, leaving the touches to the
// handlers above.
bool QVSearchButton::gestureRecognizerShouldBegin(UIGestureRecognizer&) {
    return false;
}
