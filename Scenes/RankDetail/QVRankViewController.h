#pragma once
// The rank lists page. Until ranks are built it shows only its name.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVRankViewController : public UIViewController {
  public:
    std::string className() const override { return "QVRankViewController"; }

    void viewDidLoad() override;
};
