/*
 * Narrows the inherited pan: the first finger must land near one of the chosen edges, otherwise
 * the base class fails the gesture.
 */
#include "platform/uikit/UIScreenEdgePanGestureRecognizer.h"

#include "platform/uikit/UIView.h"

bool UIScreenEdgePanGestureRecognizer::acceptsFirstTouch(const UITouch& touch) const {
    auto screen = touch.window();
    if (!screen) {
        return false;
    }
    CGRect bounds = screen->bounds();
    CGPoint at = touch.rootLocation();
    // On bounds 375 wide with the right edge chosen, x = 360 passes (15 away) and x = 350 does not
    // (25 away).
    return ((edges & UIRectEdgeLeft) && at.x - CGRectGetMinX(bounds) <= kEdgeMargin) ||
           ((edges & UIRectEdgeRight) && CGRectGetMaxX(bounds) - at.x <= kEdgeMargin) ||
           ((edges & UIRectEdgeTop) && at.y - CGRectGetMinY(bounds) <= kEdgeMargin) ||
           ((edges & UIRectEdgeBottom) && CGRectGetMaxY(bounds) - at.y <= kEdgeMargin);
}
