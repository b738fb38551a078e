#pragma once
// The download page. Until offline download is built it shows only its name.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVDownloadManagerViewController : public UIViewController {
  public:
    std::string className() const override { return "QVDownloadManagerViewController"; }

    // Opened from the side menu (true) rather than from a page that just queued a download.
    bool isFirst = true;

    void viewDidLoad() override;
};
