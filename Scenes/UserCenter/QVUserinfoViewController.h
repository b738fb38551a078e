#pragma once
// The profile page. Until the user centre is built it shows only its name.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVUserinfoViewController : public UIViewController {
  public:
    std::string className() const override { return "QVUserinfoViewController"; }

    void viewDidLoad() override;
};
