#pragma once
// The base of gesture recognizers: the view it is attached to, its state, enabling and delegate.
// Concrete recognizers (tap, pan, swipe, long press, edge pan) derive from it.

#include <memory>

#include "platform/uikit/Geometry.h"

class UIView;
class UIGestureRecognizer;

enum class UIGestureRecognizerState {
    Possible,
    Began,
    Changed,
    Ended,
    Cancelled,
    Failed,
    Recognized = Ended
};

// Optional answers a recognizer asks of its delegate; each defaults to the phone's default.
class UIGestureRecognizerDelegate {
  public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer,
                                                     const CGPoint& location) {
        (void)recognizer;
        (void)location;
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
    virtual ~UIGestureRecognizer() = default;

    std::shared_ptr<UIView> view() const { return view_.lock(); }
    UIGestureRecognizerState state() const { return state_; }
    bool enabled = true;
    bool cancelsTouchesInView = true;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate;

  protected:
    void setState(UIGestureRecognizerState state) { state_ = state; }

  private:
    friend class UIView;
    std::weak_ptr<UIView> view_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
};
