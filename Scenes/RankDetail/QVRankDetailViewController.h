#pragma once
// The page of one rank list; only `singleRankModel.rid` is read. Until ranks are built it shows only
// the list id.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVRankDetailViewController : public UIViewController {
  public:
    std::string className() const override { return "QVRankDetailViewController"; }
    struct QVRankRankModel {
        std::string rid;
    };
    QVRankRankModel singleRankModel;

    void viewDidLoad() override;
};
