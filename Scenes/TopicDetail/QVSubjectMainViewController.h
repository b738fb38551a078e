#pragma once
// The topic list page. Until topics are built it shows only its name.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVSubjectMainViewController : public UIViewController {
  public:
    std::string className() const override { return "QVSubjectMainViewController"; }

    void viewDidLoad() override;
};
