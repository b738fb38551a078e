#pragma once
// Recognizes a quick stroke in one of the allowed directions: far enough along it, not too far across it,
// and soon enough after the finger went down.

#include "platform/uikit/UIGestureRecognizer.h"

enum UISwipeGestureRecognizerDirection : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
  public:
    unsigned direction = UISwipeGestureRecognizerDirectionRight;
    size_t numberOfTouchesRequired = 1;

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;

  private:
    CGPoint start_;
    double startTime_ = 0;
};
