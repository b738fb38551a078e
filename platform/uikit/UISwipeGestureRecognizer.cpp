/*
 * touchesBegan records where and when the stroke started. touchesMoved measures from there and
 * recognizes as soon as one allowed direction fits. Lifting never recognizes, so the stroke has to
 * qualify while the finger moves.
 */
#include "platform/uikit/UISwipeGestureRecognizer.h"

#include <cmath>

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet& touches) {
    if (numberOfTouches() > numberOfTouchesRequired) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    if (numberOfTouches() == touches.size()) {
        start_ = touches.front()->rootLocation();
        startTime_ = now();
    }
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet& touches) {
    // Checked first, so a stroke that gets far enough too late still fails.
    if (now() - startTime_ > kMaximumDuration) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    if (numberOfTouches() != numberOfTouchesRequired) {
        return;
    }
    CGPoint at = touches.front()->rootLocation();
    double dx = at.x - start_.x;
    double dy = at.y - start_.y;
    struct Way {
        unsigned bit;
        double along;
        double across;
    };
    const Way ways[] = {{UISwipeGestureRecognizerDirectionRight, dx, dy},
                        {UISwipeGestureRecognizerDirectionLeft, -dx, dy},
                        {UISwipeGestureRecognizerDirectionUp, -dy, dx},
                        {UISwipeGestureRecognizerDirectionDown, dy, dx}};
    // A move of 60 right and 20 up fits right, as 20 is within 60 / 2; 40 up would not. No two
    // directions can fit at once, so their order does not matter.
    for (const auto& way : ways) {
        // Within about 26 degrees of the direction.
        if ((direction & way.bit) && way.along >= kMinimumDistance &&
            std::fabs(way.across) <= way.along / 2) {
            setState(UIGestureRecognizerState::Recognized);
            return;
        }
    }
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet& touches) {
    (void)touches;
    setState(UIGestureRecognizerState::Failed);
}

void UISwipeGestureRecognizer::touchesCancelled(const UITouchSet& touches) {
    (void)touches;
    setState(UIGestureRecognizerState::Failed);
}
