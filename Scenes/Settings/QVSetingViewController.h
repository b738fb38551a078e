#pragma once
// The settings page. Until settings are built it shows only its name.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVSetingViewController : public UIViewController {
  public:
    std::string className() const override { return "QVSetingViewController"; }

    void viewDidLoad() override;
};
