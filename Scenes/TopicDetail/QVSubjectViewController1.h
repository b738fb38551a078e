#pragma once
// The page of one topic; `tid` is the topic to show. Until topics are built it shows only the topic id.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVSubjectViewController1 : public UIViewController {
  public:
    std::string className() const override { return "QVSubjectViewController1"; }
    std::string tid;

    void viewDidLoad() override;
};
