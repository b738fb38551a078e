#pragma once
// The start screen, the window's root at launch. Until the start pictures are built it shows for
// `kShowSeconds` of run-loop time, then closes: a fade of the window to the side-menu container, a URL
// that arrived meanwhile is handled, and after the fade a stored home-screen shortcut.

#include <memory>

#include "platform/uikit/CAAnimationDelegate.h"
#include "platform/uikit/UIViewController.h"

class Timer;

class AdViewController : public UIViewController, public CAAnimationDelegate {
  public:
    static constexpr double kShowSeconds = 2.0;
    static constexpr double kFadeSeconds = 1.5;

    std::string className() const override { return "AdViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void closeLaunchView();
    void animationDidStop(CAAnimation& animation, bool finished) override;

  private:
    std::shared_ptr<Timer> timer_;
    bool closed_ = false;
};
