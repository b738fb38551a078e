#pragma once
// The round voice-search entry button: a red disc in a white ring that grows under the finger, springs
// back when released inside (then reports the tap through actionHandler) and shrinks back when the finger
// slides out. It handles its own touches and sends no control events.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"

class QVSearchButton : public UIButton, public UIGestureRecognizerDelegate {
  public:
    static constexpr const char* kGrowKey = "scaleBigger";
    static constexpr const char* kSpringKey = "springToNormal";
    static constexpr const char* kShrinkKey = "scaleIdentity";
    static constexpr double kGrownScale = 1.2;

    static std::shared_ptr<QVSearchButton> create(const CGRect& frame = CGRectZero);
    explicit QVSearchButton(const CGRect& frame);
    std::string className() const override { return "QVSearchButton"; }

    std::function<void()> actionHandler;
    // A shrink-back is running; no second one starts meanwhile.
    bool bAnimOngoing = false;

    // The image and the shadow.
    void setup();
    void drawRect(const CGRect& rect) override;

    void touchEnter();
    // The spring back, without reporting a tap.
    void touchAction();
    void touchExit();

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    // A touch the system takes away is not handled: the button keeps its scale.
    void touchesCancelled(const UITouchSet& touches) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

  private:
    // Animates the scale to `scale` under `key`; the view keeps that scale once it is added.
    void animateScale(double scale, double duration, const std::string& key,
                      std::function<void(bool)> completion);
};
