#pragma once
// The recognizers that share one touch sequence (first finger down to last finger up): which of them see
// each touch, which may begin, and which fail because another began without agreeing to share.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UITouch.h"

class UIGestureRecognizer;

class UIGestureEnvironment : public std::enable_shared_from_this<UIGestureEnvironment> {
  public:
    // Called when a recognizer that cancels touches in its view begins or recognizes.
    std::function<void()> cancelViewTouches;

    // Hands a new touch to the recognizers of its view and the view's ancestors that accept it.
    void touchBegan(const UITouchPtr& touch);
    void touchMoved(const UITouchPtr& touch);
    void touchEnded(const UITouchPtr& touch);
    void touchCancelled(const UITouchPtr& touch);
    // The sequence is over: finished recognizers go back to Possible.
    void finish();

    // Whether `recognizer` may leave Possible now; when it does, didBegin makes the others give way.
    bool mayBegin(UIGestureRecognizer& recognizer);
    void didBegin(UIGestureRecognizer& recognizer);

  private:
    enum class Phase { Moved, Ended, Cancelled };
    void deliver(const UITouchPtr& touch, Phase phase);
    static bool simultaneous(UIGestureRecognizer& a, UIGestureRecognizer& b);

    std::vector<std::shared_ptr<UIGestureRecognizer>> participants_;
    std::vector<UIGestureRecognizer*> recognized_;
};
