#pragma once
// The message centre page. Until messages are built it shows only its name.

#include <string>

#include "platform/uikit/UIViewController.h"

class UserMessageViewController : public UIViewController {
  public:
    std::string className() const override { return "UserMessageViewController"; }

    void viewDidLoad() override;
};
