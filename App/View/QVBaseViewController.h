#pragma once
// The base of the portrait-only screens: they never rotate away from portrait.

#include "platform/uikit/UIViewController.h"

class QVBaseViewController : public UIViewController {
  public:
    std::string className() const override { return "QVBaseViewController"; }
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }
};
