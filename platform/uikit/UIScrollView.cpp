/*
 * Scrolls by moving the bounds origin: drags, animations and direct calls all go through
 * setBounds, which asks for layout, tells the delegate and notifies observers. A pan recognizer
 * made on demand and gated by PanGate drives handlePan; on release, endDrag picks a resting offset
 * and animateOffset travels there on a repeating run-loop timer. Timer and gesture callbacks hold
 * the view weakly, so neither keeps it alive. A new drag or a setContentOffset call stops the
 * running animation before it moves anything.
 */
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ScopedFlag.h"
#include "platform/uikit/UIControl.h"

// The scroll view answers for its own pan: it begins only when there is something to scroll, and not
// over a finger the content may keep.
class UIScrollView::PanGate : public UIGestureRecognizerDelegate {
  public:
    explicit PanGate(UIScrollView* owner) : owner_(owner) {}
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override {
        if (!owner_->scrollEnabled_ || !(owner_->scrollsHorizontally() || owner_->scrollsVertically())) {
            return false;
        }
        for (const auto& touch : recognizer.touches()) {
            auto view = touch->view();
            // A finger on the scroll view itself, or one not yet delivered to the content, does
            // not block the drag. A delivered finger blocks it when cancelling is turned off or
            // the view may not be cancelled.
            if (view && view.get() != owner_ && touch->isDeliveredToView() &&
                (!owner_->canCancelContentTouches || !owner_->touchesShouldCancelInContentView(*view))) {
                return false;
            }
        }
        return true;
    }

  private:
    // Not owned: the scroll view holds the gate through panGate_, and a shared pointer back would
    // form a cycle.
    UIScrollView* owner_;
};

namespace {
constexpr double kFrameInterval = 1.0 / 60;
// Past its limits, a dragged offset moves at this fraction of the finger.
constexpr double kRubberBand = 0.5;
}  // namespace

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView() {
    // Without this the timer would fire once more before its callback found the view gone.
    if (animationTimer_) {
        animationTimer_->invalidate();
    }
}

std::shared_ptr<UIPanGestureRecognizer> UIScrollView::panGestureRecognizer() {
    // Must first run when a shared_ptr already owns the view. Before that, as in the constructor,
    // weak_from_this gives an empty pointer and the pan handler would never find its view.
    if (!pan_) {
        pan_ = std::make_shared<UIPanGestureRecognizer>();
        panGate_ = std::make_shared<PanGate>(this);
        pan_->delegate = panGate_;
        pan_->enabled = scrollEnabled_;
        std::weak_ptr<UIView> weak = weak_from_this();
        pan_->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
            if (auto self = std::static_pointer_cast<UIScrollView>(weak.lock())) {
                self->handlePan(static_cast<UIPanGestureRecognizer&>(recognizer));
            }
        });
        addGestureRecognizer(pan_);
    }
    return pan_;
}

std::shared_ptr<UIView> UIScrollView::hitTest(const CGPoint& point) {
    // Attaches the recognizer before the touch is routed, which also covers a scroll view that was
    // never given a superview.
    panGestureRecognizer();
    return UIView::hitTest(point);
}

void UIScrollView::didMoveToSuperview() {
    panGestureRecognizer();
}

void UIScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    if (pan_) {
        pan_->enabled = enabled;
    }
}

bool UIScrollView::touchesShouldCancelInContentView(UIView& view) const {
    return dynamic_cast<UIControl*>(&view) == nullptr;
}

bool UIScrollView::isTracking() const {
    return pan_ && pan_->numberOfTouches() > 0;
}

void UIScrollView::setContentSize(const CGSize& size) {
    CGSize old = contentSize_;
    contentSize_ = size;
    didSetValue("contentSize", old, size);
}

void UIScrollView::setContentInset(const UIEdgeInsets& inset) {
    UIEdgeInsets old = contentInset_;
    contentInset_ = inset;
    didSetValue("contentInset", old, inset);
    // Content resting at the top (or leading) edge of the old inset stays at the edge of the new one; an
    // offset scrolled anywhere else is left where it is.
    CGPoint offset = contentOffset();
    CGPoint rest = offset;
    // When the top inset goes from 0 to 64, an offset of 0 becomes -64, while an offset of 100
    // stays.
    if (offset.y == -old.top) {
        rest.y = -inset.top;
    }
    if (offset.x == -old.left) {
        rest.x = -inset.left;
    }
    // During a drag each step computes the offset afresh from dragStartOffset_, so a correction
    // made here would be overwritten by the next movement.
    if (rest != offset && !dragging_) {
        setContentOffset(rest);
    }
}

std::any UIScrollView::valueForKey(const std::string& keyPath) const {
    if (keyPath == "contentOffset") {
        return contentOffset();
    }
    if (keyPath == "contentSize") {
        return contentSize_;
    }
    if (keyPath == "contentInset") {
        return contentInset_;
    }
    return {};
}

bool UIScrollView::scrollsHorizontally() const {
    // Content that exactly fills the bounds does not scroll; it has to be larger, insets included,
    // unless bouncing is forced.
    return alwaysBounceHorizontal ||
           contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool UIScrollView::scrollsVertically() const {
    return alwaysBounceVertical ||
           contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

CGPoint UIScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

CGPoint UIScrollView::maximumContentOffset() const {
    CGPoint low = minimumContentOffset();
    // Content smaller than the view gives a maximum equal to the minimum, so low never exceeds
    // high, as std::clamp requires. A content height of 1000 with a bottom inset of 50 in bounds
    // 600 high gives 450.
    return {std::max(low.x, contentSize_.width + contentInset_.right - bounds().size.width),
            std::max(low.y, contentSize_.height + contentInset_.bottom - bounds().size.height)};
}

CGPoint UIScrollView::clamped(CGPoint offset) const {
    CGPoint low = minimumContentOffset();
    CGPoint high = maximumContentOffset();
    return {std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

void UIScrollView::setBounds(const CGRect& bounds) {
    // Read before the base class replaces the bounds. A change of size alone leaves the origin
    // equal and does not reach the delegate.
    CGPoint old = this->bounds().origin;
    UIView::setBounds(bounds);
    bool moved = old != bounds.origin;
    if (moved) {
        setNeedsLayout();
        if (auto listener = delegate.lock()) {
            listener->scrollViewDidScroll(*this);
        }
    }
    if (moved || settingOffset_) {
        didSetValue("contentOffset", old, bounds.origin);
    }
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
    // Otherwise the next tick of a running animation would overwrite the new offset.
    stopAnimation();
    if (!animated) {
        ScopedFlag setting(settingOffset_);
        // The offset is not clamped here, so a caller can place it outside the scrollable range.
        setBounds({offset, bounds().size});
        return;
    }
    std::weak_ptr<UIView> weak = weak_from_this();
    animateOffset(offset, kScrollAnimationDuration, [weak] {
        auto self = std::static_pointer_cast<UIScrollView>(weak.lock());
        if (auto listener = self ? self->delegate.lock() : nullptr) {
            listener->scrollViewDidEndScrollingAnimation(*self);
        }
    });
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    CGPoint offset = contentOffset();
    CGSize size = bounds().size;
    // An axis moves only if the rectangle sticks out of view, and the left or top edge wins when
    // both sides do. At offset 0 in a view 600 high, a rectangle from 700 to 750 gives an offset
    // of 150.
    if (CGRectGetMinX(rect) < offset.x) {
        offset.x = CGRectGetMinX(rect);
    } else if (CGRectGetMaxX(rect) > offset.x + size.width) {
        offset.x = CGRectGetMaxX(rect) - size.width;
    }
    if (CGRectGetMinY(rect) < offset.y) {
        offset.y = CGRectGetMinY(rect);
    } else if (CGRectGetMaxY(rect) > offset.y + size.height) {
        offset.y = CGRectGetMaxY(rect) - size.height;
    }
    setContentOffset(clamped(offset), animated);
}

void UIScrollView::stopAnimation() {
    if (animationTimer_) {
        animationTimer_->invalidate();
        animationTimer_.reset();
    }
    // Stopping drops the animation's done callback, which would have cleared this flag, so it is
    // cleared here. The delegate hears no end message for a stopped animation.
    decelerating_ = false;
}

void UIScrollView::animateOffset(const CGPoint& target, double duration, std::function<void()> done) {
    // Each tick works from the starting offset and the elapsed time, not from the previous tick,
    // so late ticks do not lengthen the animation.
    CGPoint from = contentOffset();
    double start = RunLoop::main().now();
    std::weak_ptr<UIView> weak = weak_from_this();
    animationTimer_ = RunLoop::main().scheduleTimer(
        kFrameInterval, true, [weak, from, target, start, duration, done = std::move(done)](Timer& timer) {
            auto self = std::static_pointer_cast<UIScrollView>(weak.lock());
            if (!self) {
                timer.invalidate();
                return;
            }
            double t = std::min(1.0, (RunLoop::main().now() - start) / duration);
            // Rounding in the clock can leave t a hair short of 1; snapping it finishes on this
            // tick and lands on the target.
            if (t > 1 - 1e-9) {
                t = 1;
            }
            // Halfway through the time, 1 - 0.5 * 0.5 = 0.75 of the distance is already covered.
            double eased = 1 - (1 - t) * (1 - t);
            self->setBounds({{from.x + (target.x - from.x) * eased, from.y + (target.y - from.y) * eased},
                             self->bounds().size});
            if (t >= 1) {
                timer.invalidate();
                // Cleared before done runs, so an animation started by a listener inside done
                // keeps its own timer.
                self->animationTimer_.reset();
                done();
            }
        });
}

void UIScrollView::handlePan(UIPanGestureRecognizer& pan) {
    switch (pan.state()) {
        case UIGestureRecognizerState::Began: {
            stopAnimation();
            dragging_ = true;
            // Later steps subtract the whole translation from this offset, so the rubber-band
            // reduction is applied once and does not build up from step to step.
            dragStartOffset_ = contentOffset();
            if (auto listener = delegate.lock()) {
                listener->scrollViewWillBeginDragging(*this);
            }
            // The distance travelled before the pan began is applied at once, so the content
            // catches up with the finger.
            [[fallthrough]];
        }
        case UIGestureRecognizerState::Changed: {
            CGPoint translation = pan.translationInView(this);
            CGPoint offset = dragStartOffset_;
            if (scrollsHorizontally()) {
                offset.x -= translation.x;
            }
            if (scrollsVertically()) {
                offset.y -= translation.y;
            }
            CGPoint inside = clamped(offset);
            if (!bounces) {
                offset = inside;
            } else {
                // Only the part beyond the limits is reduced: with a minimum of 0, a drag to -40
                // shows -20. Within the limits the difference is zero and the offset is unchanged.
                offset = {inside.x + (offset.x - inside.x) * kRubberBand,
                          inside.y + (offset.y - inside.y) * kRubberBand};
            }
            setBounds({offset, bounds().size});
            break;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
            endDrag(pan);
            break;
        default:
            break;
    }
}

CGPoint UIScrollView::pageTarget(const CGPoint& velocity) const {
    CGSize page = bounds().size;
    CGPoint offset = contentOffset();
    // Settles one axis. A fling goes one page on from where the drag started, however fast it was;
    // a slower release goes to the nearest page. With 375-point pages, a drag from 375 released at
    // 500 goes to 750 at speed 300, but back to 375 at speed 10.
    auto settle = [](double start, double now, double size, double speed) {
        // A view with no extent has no page to divide by, so the offset stays.
        if (size <= 0) {
            return now;
        }
        double startPage = std::round(start / size);
        if (speed > kMinimumFlingVelocity) {
            return (startPage + 1) * size;
        }
        if (speed < -kMinimumFlingVelocity) {
            return (startPage - 1) * size;
        }
        return std::round(now / size) * size;
    };
    // Clamping keeps a fling on the first or last page from leaving the content.
    return clamped({settle(dragStartOffset_.x, offset.x, page.width, velocity.x),
                    settle(dragStartOffset_.y, offset.y, page.height, velocity.y)});
}

void UIScrollView::endDrag(UIPanGestureRecognizer& pan) {
    // The delegate calls below may drop the last outside reference to this view; this one keeps it
    // alive until the method returns.
    auto keepAlive = shared_from_this();
    CGPoint fingers = pan.velocityInView(this);
    // The offset moves against the fingers, so the sign flips. An axis that cannot scroll adds no
    // speed.
    CGPoint velocity{scrollsHorizontally() ? -fingers.x : 0, scrollsVertically() ? -fingers.y : 0};
    CGPoint offset = contentOffset();
    CGPoint target;
    if (pagingEnabled) {
        target = pageTarget(velocity);
    } else if (std::hypot(velocity.x, velocity.y) >= kMinimumFlingVelocity) {
        // A release at 400 points per second coasts 200 points, or less if a limit comes first.
        target = clamped({offset.x + velocity.x * kDecelerationProjection,
                          offset.y + velocity.y * kDecelerationProjection});
    } else {
        target = clamped(offset);
    }
    auto listener = delegate.lock();
    if (listener) {
        listener->scrollViewWillEndDragging(*this, velocity, target);
    }
    // The listener may have changed the target, so it is brought back within the limits before
    // deciding whether any movement is left.
    target = clamped(target);
    bool willDecelerate = target != offset;
    // Cleared before the listener is told, so isDragging() already answers false inside that call.
    dragging_ = false;
    if (listener) {
        listener->scrollViewDidEndDragging(*this, willDecelerate);
    }
    if (!willDecelerate) {
        return;
    }
    decelerating_ = true;
    if (listener) {
        listener->scrollViewWillBeginDecelerating(*this);
    }
    // Paging and springing back from beyond a limit take the shorter settle time; ordinary
    // coasting takes the longer one.
    bool settling = pagingEnabled || offset != clamped(offset);
    std::weak_ptr<UIView> weak = weak_from_this();
    animateOffset(target, settling ? kPageSettleDuration : kDecelerationDuration, [weak] {
        auto self = std::static_pointer_cast<UIScrollView>(weak.lock());
        if (!self) {
            return;
        }
        // Cleared first, so a listener that asks isDecelerating() in the end message gets false.
        self->decelerating_ = false;
        if (auto listener = self->delegate.lock()) {
            listener->scrollViewDidEndDecelerating(*self);
        }
    });
}

std::string UIScrollView::debugState() const {
    char text[96];
    std::snprintf(text, sizeof text, "offset=(%g %g) content=(%g x %g)", contentOffset().x, contentOffset().y,
                  contentSize_.width, contentSize_.height);
    return text;
}
