#pragma once
// The live hall page. Until live TV is built it shows only its name.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVLiveFallsViewController : public UIViewController {
  public:
    std::string className() const override { return "QVLiveFallsViewController"; }

    void viewDidLoad() override;
};
