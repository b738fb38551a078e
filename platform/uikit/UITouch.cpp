/*
 * Keeps a touch's current and previous points in root coordinates and converts them to a view's
 * coordinates only when asked.
 */
#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIView.h"

UITouch::UITouch(std::shared_ptr<UIView> root, std::shared_ptr<UIView> view, CGPoint location,
                 double timestamp, int tapCount)
    : root_(root),
      view_(view),
      location_(location),
      previous_(location),
      timestamp_(timestamp),
      tapCount_(tapCount) {}

CGPoint UITouch::locationInView(const UIView* view) const {
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

void UITouch::update(UITouchPhase phase, CGPoint location, double timestamp) {
    // Saved before location_ is overwritten. An update at the same place therefore makes both
    // points equal.
    previous_ = location_;
    location_ = location;
    phase_ = phase;
    timestamp_ = timestamp;
}
