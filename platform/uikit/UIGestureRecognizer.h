#pragma once
// The base of gesture recognizers: the view it is attached to, its state, enabling, delegate and
// target/actions. Touches reach it from the touch source before they reach the touched view; concrete
// recognizers (tap, pan, swipe, long press, edge pan) turn them into state changes, and each change to
// Began, Changed, Ended or Cancelled calls the actions.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UITouch.h"

class UIView;
class UIGestureRecognizer;
class UIGestureEnvironment;

enum class UIGestureRecognizerState {
    Possible,
    Began,
    Changed,
    Ended,
    Cancelled,
    Failed,
    Recognized = Ended
};

// A recognizer that has begun and not yet ended, the states in which it holds its touches.
inline bool isGestureActive(UIGestureRecognizerState state) {
    return state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed;
}

// Optional answers a recognizer asks of its delegate; each defaults to the phone's default.
class UIGestureRecognizerDelegate {
  public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
        (void)recognizer;
        (void)touch;
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                                UIGestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
  public:
    using Action = std::function<void(UIGestureRecognizer& recognizer)>;

    virtual ~UIGestureRecognizer() = default;

    std::shared_ptr<UIView> view() const { return view_.lock(); }
    UIGestureRecognizerState state() const { return state_; }
    bool enabled = true;
    bool cancelsTouchesInView = true;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate;

    // The action runs while `target` lives; the untargeted form runs as long as it is registered.
    void addTarget(const std::weak_ptr<void>& target, Action action);
    void addTarget(Action action);
    // Drops every action of `target`.
    void removeTarget(const void* target);

    // The centroid of the recognizer's touches (their last place once lifted); `view` null: root coordinates.
    CGPoint locationInView(const UIView* view) const;
    size_t numberOfTouches() const { return touches_.size(); }
    // The fingers this recognizer follows now.
    const UITouchSet& touches() const { return touches_; }

    // This recognizer waits, once it would begin or recognize, until `other` fails (it then goes ahead) or
    // recognizes (it then fails): a single tap that must not fire on the first tap of a double tap.
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);

    // Touch delivery from the touch source; subclasses turn these into state changes.
    virtual void touchesBegan(const UITouchSet& touches) { (void)touches; }
    virtual void touchesMoved(const UITouchSet& touches) { (void)touches; }
    virtual void touchesEnded(const UITouchSet& touches) { (void)touches; }
    virtual void touchesCancelled(const UITouchSet& touches) { (void)touches; }
    // Back to Possible, forgetting the last gesture; subclasses clear their own state and call this.
    virtual void reset();

  protected:
    // A change from Possible to Began or Recognized first asks the delegate and the recognizers sharing the
    // touches; refused, the recognizer fails instead.
    void setState(UIGestureRecognizerState state);
    // Whether the gesture may still go on after all fingers lifted (a multiple tap between its taps).
    virtual bool awaitsFurtherTouches() const { return false; }
    // Run-loop time now (touch timestamps use the same clock).
    static double now();

  private:
    friend class UIView;
    friend class UIGestureEnvironment;
    struct Target {
        std::weak_ptr<void> target;
        bool targeted;
        Action action;
    };
    void sendActions();
    void rememberLocation();
    void fail();
    // Whether the gesture is still undecided: neither failed nor recognized, and still able to be either.
    bool isUndecided() const;
    // Lets the recognizers waiting for this one to fail know that it has decided (or may have).
    void tellDependents();
    void requirementDecided();

    std::weak_ptr<UIView> view_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    std::vector<Target> targets_;
    UITouchSet touches_;
    CGPoint lastLocation_;
    std::weak_ptr<UIGestureEnvironment> environment_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> failureRequirements_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> dependents_;
    // The state this recognizer has reached while it waits for its failure requirements.
    std::optional<UIGestureRecognizerState> pendingState_;
};

using UIGestureRecognizerPtr = std::shared_ptr<UIGestureRecognizer>;
