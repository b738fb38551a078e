#pragma once
// Recognizes one or more taps: fingers down and up again without wandering, the next tap starting soon
// after the last one ended.

#include <memory>

#include "platform/uikit/UIGestureRecognizer.h"

class Timer;

class UITapGestureRecognizer : public UIGestureRecognizer {
  public:
    ~UITapGestureRecognizer() override;

    int numberOfTapsRequired = 1;
    size_t numberOfTouchesRequired = 1;

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;
    void reset() override;

    // How far a finger may move, and how long the pause between taps may be, before the tap fails.
    static constexpr double kAllowableMovement = 10;
    static constexpr double kMaximumTapInterval = 0.35;

  protected:
    bool awaitsFurtherTouches() const override { return timer_ != nullptr; }

  private:
    void failTap();
    void stopTimer();

    int taps_ = 0;
    size_t mostTouches_ = 0;
    CGPoint start_;
    std::shared_ptr<Timer> timer_;
};
