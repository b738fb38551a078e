#pragma once
// The settings page. Until settings are built it shows its name and the row "有事找小编", which opens the
// feedback chat; loading it fetches the editors' replies into the chat and raises the unread flag.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

class QVFetchFeedbackRequest;

class QVSetingViewController : public UIViewController {
  public:
    std::string className() const override { return "QVSetingViewController"; }

    void viewDidLoad() override;
    // The row's action: lowers the unread flag and pushes the chat.
    void openFeedback();

    std::shared_ptr<QVFetchFeedbackRequest> fetchFeedbackRequest;

  private:
    void fetchFeedback();
};
