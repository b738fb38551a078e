#pragma once
// The headless view: geometry, hierarchy, visibility, hit-testing, coordinate conversion, its layer,
// layout constraints and the layout pass. Subclasses override the virtual hooks as on the phone.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/CGAffineTransform.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITouch.h"

class UIWindow;
class UIViewController;
class UIGestureRecognizer;
class MASConstraint;
class LayoutSystem;

enum class UIViewContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Autoresizing mask bits, as on the phone.
enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

constexpr double UIViewNoIntrinsicMetric = -1;

// Options of view animations, as on the phone: flags, then the timing curve in bits 16-19.
enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionLayoutSubviews = 1 << 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionRepeat = 1 << 3,
    UIViewAnimationOptionAutoreverse = 1 << 4,
    UIViewAnimationOptionOverrideInheritedDuration = 1 << 5,
    UIViewAnimationOptionOverrideInheritedCurve = 1 << 6,
    UIViewAnimationOptionAllowAnimatedContent = 1 << 7,
    UIViewAnimationOptionShowHideTransitionViews = 1 << 8,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
};

enum class UIViewAnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// Read and set as the plain flag it stands for (whether a view's frame, with its autoresizing mask, is
// kept as constraints). A change alters which views a tree's layout takes in, so it is told to the
// kept layout systems, as a change of subviews or constraints is.
class UIViewTranslatesFlag {
  public:
    UIViewTranslatesFlag() = default;
    UIViewTranslatesFlag(const UIViewTranslatesFlag&) = default;
    UIViewTranslatesFlag& operator=(const UIViewTranslatesFlag& other) {
        return *this = static_cast<bool>(other);
    }
    UIViewTranslatesFlag& operator=(bool value);
    operator bool() const { return value_; }

  private:
    bool value_ = true;
};

class UIView : public std::enable_shared_from_this<UIView> {
  public:
    explicit UIView(CGRect frame = CGRectZero);
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // Class name shown in tree dumps.
    virtual std::string className() const { return "UIView"; }

    // Geometry. The transform turns the view about its center; the frame is then the upright box around
    // the transformed bounds, and setting a frame places and sizes the untransformed view (as layout does).
    CGRect frame() const;
    virtual void setFrame(const CGRect& frame);
    CGAffineTransform transform() const { return transform_; }
    void setTransform(const CGAffineTransform& transform);
    CGRect bounds() const { return bounds_; }
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const { return {CGRectGetMidX(frame_), CGRectGetMidY(frame_)}; }
    void setCenter(const CGPoint& center);

    // Hierarchy.
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, size_t index);
    void insertSubviewAbove(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
    void insertSubviewBelow(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    bool isDescendantOfView(const UIView* view) const;
    std::shared_ptr<UIView> viewWithTag(long tag);
    // The window this view is in, or null when it is not in one.
    std::shared_ptr<UIWindow> window() const;
    // The screen whose root view this is (the phone's next responder of such a view), or null.
    std::shared_ptr<UIViewController> owningViewController() const { return owningController_.lock(); }

    virtual void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(const std::shared_ptr<UIView>& view) { (void)view; }
    virtual void willRemoveSubview(const std::shared_ptr<UIView>& view) { (void)view; }

    // Appearance.
    long tag = 0;
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden) { hidden_ = hidden; }
    double alpha() const { return alpha_; }
    virtual void setAlpha(double alpha);
    UIColorPtr backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(UIColorPtr color);
    bool clipsToBounds() const { return layer()->masksToBounds; }
    void setClipsToBounds(bool clips) { layer()->masksToBounds = clips; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    UIViewContentMode contentMode = UIViewContentMode::ScaleToFill;
    unsigned autoresizingMask = UIViewAutoresizingNone;
    std::string accessibilityLabel;
    bool isOpaque = false;
    // The layer backing the view, made on first use by layerClass() (so a base class whose constructor
    // already uses the layer gets its own kind).
    const std::shared_ptr<CALayer>& layer() const;
    // The phone's layerClass: subclasses backed by a special layer make it here.
    virtual std::shared_ptr<CALayer> layerClass() const { return std::make_shared<CALayer>(); }

    // Hit-testing and conversion.
    virtual std::shared_ptr<UIView> hitTest(const CGPoint& point);
    virtual bool pointInside(const CGPoint& point) const;
    // `view` null means the window (root) coordinates.
    CGPoint convertPointToView(const CGPoint& point, const UIView* view) const;
    CGPoint convertPointFromView(const CGPoint& point, const UIView* view) const;
    CGRect convertRectToView(const CGRect& rect, const UIView* view) const;
    CGRect convertRectFromView(const CGRect& rect, const UIView* view) const;
    // A point of this view in its superview's coordinates, and back.
    CGPoint pointToSuperview(const CGPoint& point) const;
    CGPoint pointFromSuperview(const CGPoint& point) const;

    // Drawing. A view that draws itself overrides drawRect (without calling this base version), which then
    // paints into UIGraphicsGetCurrentContext(), a bitmap of the bounds at the screen's pixels per point. It
    // runs in a display pass on the main run loop once the view is in a window: after it first comes into
    // one and after each setNeedsDisplay. What it painted becomes the layer's contents, which pictures of
    // the window show until the view draws again.
    virtual void drawRect(const CGRect& rect);
    virtual void setNeedsDisplay();
    int displayRequestCount() const { return displayRequests_; }
    // Draws now when the view has asked to be drawn.
    void displayIfNeeded();

    // Layout.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Clears the layout request and runs layoutSubviews, then tells the screen whose view this is
    // (viewDidLayoutSubviews); the layout pass calls it top-down.
    void layoutSubviewsNow();
    // Lays out the whole tree this view is in, now, when any part of it asked for layout.
    void layoutIfNeeded();
    virtual CGSize sizeThatFits(const CGSize& size) const;
    void sizeToFit();
    virtual CGSize intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}; }
    void invalidateIntrinsicContentSize() { setNeedsLayout(); }
    // Views whose natural height depends on the width they get (wrapping text) answer for a given width;
    // the layout pass then solves twice, the second time with the widths of the first.
    virtual bool hasWidthDependentIntrinsicSize() const { return false; }
    virtual CGSize intrinsicContentSizeForWidth(double width) const {
        (void)width;
        return intrinsicContentSize();
    }
    // The smallest size the constraints allow, with `target` fixing an axis at the given priorities.
    CGSize systemLayoutSizeFittingSize(const CGSize& target,
                                       UILayoutPriority horizontalPriority = UILayoutPriorityFittingSizeLevel,
                                       UILayoutPriority verticalPriority = UILayoutPriorityFittingSizeLevel);

    UIViewTranslatesFlag translatesAutoresizingMaskIntoConstraints;
    const std::vector<NSLayoutConstraintPtr>& constraints() const { return constraints_; }
    void addConstraint(const NSLayoutConstraintPtr& constraint);
    void addConstraints(const std::vector<NSLayoutConstraintPtr>& constraints);
    void removeConstraint(const NSLayoutConstraintPtr& constraint);
    UILayoutPriority contentHuggingPriority(UILayoutConstraintAxis axis) const;
    void setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis);
    UILayoutPriority contentCompressionResistancePriority(UILayoutConstraintAxis axis) const;
    void setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis);
    // Constraints made by the constraint builder for this view (make/update/remake).
    std::vector<std::shared_ptr<MASConstraint>>& installedMASConstraints() { return masConstraints_; }

    // Touches that reach the view (those no recognizer cancelled); by default they go on to the superview.
    virtual void touchesBegan(const UITouchSet& touches);
    virtual void touchesMoved(const UITouchSet& touches);
    virtual void touchesEnded(const UITouchSet& touches);
    virtual void touchesCancelled(const UITouchSet& touches);

    // Gesture recognizers attached to this view.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestures_; }
    // Asked of the touched view and its ancestors up to the recognizer's view before a recognizer that
    // follows their touch begins; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }

    // Extra text for tree dumps (a label's text, a button's title ...).
    virtual std::string debugText() const { return {}; }
    // Extra state for tree dumps, shown unquoted (a control's "selected disabled" ...).
    virtual std::string debugState() const { return {}; }
    // A readable, stable dump of this view and its subviews, one line each.
    std::string recursiveDescription() const;

    // The first responder: the one view that takes keyboard input (at most one at a time). Becoming it
    // makes the previous one resign first; a view that cannot become it, or a previous one that refuses
    // to resign, leaves things as they were.
    virtual bool canBecomeFirstResponder() const { return false; }
    // Whether the keyboard comes up while this view is the first responder (text inputs).
    virtual bool takesKeyboardInput() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<UIView> currentFirstResponder();
    // Makes the first responder resign when it lies in this view's subtree; `force` ignores refusals.
    bool endEditing(bool force);

    // Animations. The block sets the final values at once, as the phone's model layer does; the views it
    // changes carry an animation on their layers (keys "position", "bounds", "opacity", "backgroundColor")
    // until the main run loop's clock passes delay + duration, and then the completion hears whether every
    // one of them ran to its end (removing one from its layer ends it early, unfinished). With a duration
    // of 0 the completion runs at once, finished. Unless user interaction is allowed, animating views take
    // no touches meanwhile.
    using AnimationBlock = std::function<void()>;
    using AnimationCompletion = std::function<void(bool finished)>;
    static void animateWithDuration(double duration, const AnimationBlock& animations,
                                    AnimationCompletion completion = {});
    static void animateWithDuration(double duration, double delay, unsigned options,
                                    const AnimationBlock& animations, AnimationCompletion completion = {});
    static void animateWithDuration(double duration, double delay, double springDamping,
                                    double springVelocity, unsigned options, const AnimationBlock& animations,
                                    AnimationCompletion completion = {});
    // Whether an animations block is running now (its changes will be animated).
    static bool isAnimating();

  private:
    friend class LayoutEngine;
    friend class UIViewController;
    std::weak_ptr<UIViewController> owningController_;
    // Records a change of an animatable property while an animations block runs.
    void noteAnimatedChange(const char* key);
    int touchBlockingAnimations_ = 0;
    void moveToWindow(const std::shared_ptr<UIWindow>& window);
    void detachSubview(const std::shared_ptr<UIView>& view);
    void attachSubview(const std::shared_ptr<UIView>& view, size_t index);
    std::shared_ptr<UIView> rootView();
    void describe(std::string& out, int depth) const;

    CGRect frame_;
    CGRect bounds_;
    CGAffineTransform transform_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    bool hidden_ = false;
    double alpha_ = 1;
    UIColorPtr backgroundColor_;
    bool userInteractionEnabled_ = true;
    mutable std::shared_ptr<CALayer> layer_;
    int displayRequests_ = 0;
    bool needsDisplay_ = true;
    // Set by the base drawRect: a view that does not override it is never drawn again.
    bool drawsNothing_ = false;
    void scheduleDisplay();
    void redrawIfResizingRedraws();
    // Records an animatable change, with the layer that carries the animation made first.
    void animatedChange(const char* key);
    bool needsLayout_ = true;
    // This view or one below it asked for layout since the pass last went through here, so a pass walks
    // only the branches that changed.
    bool subtreeNeedsLayout_ = true;
    bool layoutScheduled_ = false;
    // The solver of the tree this view is the root of, kept from one layout pass to the next.
    std::shared_ptr<LayoutSystem> layoutSystem_;
    std::vector<NSLayoutConstraintPtr> constraints_;
    std::vector<std::shared_ptr<MASConstraint>> masConstraints_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestures_;
    UILayoutPriority hugging_[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
    UILayoutPriority compression_[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
};

using UIViewPtr = std::shared_ptr<UIView>;
