#pragma once
// A view whose bounds origin is the offset into a larger content: it scrolls under a dragging finger (its
// own pan recognizer), decelerates or settles on a page after release, bounces back inside its limits, and
// scrolls with animation on the run-loop clock, telling its delegate each step. "contentOffset" (CGPoint),
// "contentSize" (CGSize) and "contentInset" (UIEdgeInsets) can be observed by key: offset observers hear
// every setContentOffset call and every step of a drag, deceleration or scrolling animation.

#include <functional>
#include <memory>

#include "platform/foundation/KeyValueObserving.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIView.h"

class Timer;
class UIScrollView;

class UIScrollViewDelegate {
  public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) { (void)scrollView; }
    // May move the offset the scroll view will come to rest at.
    virtual void scrollViewWillEndDragging(UIScrollView& scrollView, const CGPoint& velocity,
                                           CGPoint& targetContentOffset) {
        (void)scrollView;
        (void)velocity;
        (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
        (void)scrollView;
        (void)willDecelerate;
    }
    virtual void scrollViewWillBeginDecelerating(UIScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDecelerating(UIScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) { (void)scrollView; }
};

class UIScrollView : public UIView, public KeyValueObserving {
  public:
    explicit UIScrollView(CGRect frame = CGRectZero);
    ~UIScrollView() override;
    std::string className() const override { return "UIScrollView"; }
    std::string debugState() const override;

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(const CGSize& size);
    CGPoint contentOffset() const { return bounds().origin; }
    // Animated, the offset moves there over kScrollAnimationDuration and the delegate hears
    // scrollViewDidEndScrollingAnimation; either way a running animation or deceleration stops.
    void setContentOffset(const CGPoint& offset, bool animated = false);
    UIEdgeInsets contentInset() const { return contentInset_; }
    // An offset resting at the old inset's top (or leading) edge moves to the new one's.
    void setContentInset(const UIEdgeInsets& inset);
    // Scrolls the least needed to show `rect` (content coordinates).
    void scrollRectToVisible(const CGRect& rect, bool animated);

    // The offsets at the ends of the scrollable range.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool pagingEnabled = false;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    bool scrollsToTop = true;
    // A finger landing on content reaches the content view only after kContentTouchDelay (or when it lifts
    // sooner); a drag that begins meanwhile scrolls without the content ever seeing the finger.
    bool delaysContentTouches = true;
    // Whether a drag may take a finger the content view already has: without it, or when
    // touchesShouldCancelInContentView refuses, the content keeps the finger and nothing scrolls.
    bool canCancelContentTouches = true;
    // By default a control keeps a finger it already tracks; other views give it up.
    virtual bool touchesShouldCancelInContentView(UIView& view) const;
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const;

    std::weak_ptr<UIScrollViewDelegate> delegate;
    // The recognizer that drags the content (made on first use, attached to this view).
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer();

    // Offset changes reach the delegate and ask for layout, whoever moves the bounds.
    void setBounds(const CGRect& bounds) override;
    std::shared_ptr<UIView> hitTest(const CGPoint& point) override;
    void didMoveToSuperview() override;

    static constexpr double kContentTouchDelay = 0.15;
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kPageSettleDuration = 0.3;
    static constexpr double kDecelerationDuration = 0.5;
    // How far content coasts after release, in seconds of the release velocity.
    static constexpr double kDecelerationProjection = 0.5;
    // Release speeds below this (points per second) come to rest at once.
    static constexpr double kMinimumFlingVelocity = 50;

  protected:
    std::any valueForKey(const std::string& keyPath) const override;

  private:
    class PanGate;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    CGPoint clamped(CGPoint offset) const;
    void handlePan(UIPanGestureRecognizer& pan);
    void endDrag(UIPanGestureRecognizer& pan);
    CGPoint pageTarget(const CGPoint& velocity) const;
    // Moves the offset to `target` along an ease-out curve; `done` runs unless it is stopped first.
    void animateOffset(const CGPoint& target, double duration, std::function<void()> done);
    void stopAnimation();

    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    // Set while setContentOffset moves the bounds, so that observers hear the call even when it moves
    // nothing.
    bool settingOffset_ = false;
    CGPoint dragStartOffset_;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::shared_ptr<PanGate> panGate_;
    std::shared_ptr<Timer> animationTimer_;
};

using UIScrollViewPtr = std::shared_ptr<UIScrollView>;
