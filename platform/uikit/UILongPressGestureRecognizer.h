#pragma once
// Recognizes fingers held still for a minimum time on the run-loop clock; after it began, every movement
// is a change and lifting ends it.

#include <memory>

#include "platform/uikit/UIGestureRecognizer.h"

class Timer;

class UILongPressGestureRecognizer : public UIGestureRecognizer {
  public:
    ~UILongPressGestureRecognizer() override;

    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
    size_t numberOfTouchesRequired = 1;

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;
    void reset() override;

  private:
    void stopTimer();

    CGPoint start_;
    std::shared_ptr<Timer> timer_;
};
