#pragma once
// The reserved-programmes page. Until live TV is built it shows only its name.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVLiveOrderViewController : public UIViewController {
  public:
    std::string className() const override { return "QVLiveOrderViewController"; }

    void viewDidLoad() override;
};
