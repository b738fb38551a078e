#pragma once
// The login screen. Until login is built it only offers to close; closing ends the login unsuccessfully.

#include <functional>

#include "platform/uikit/UIViewController.h"

class QVInitialLoginViewController : public UIViewController {
  public:
    std::string className() const override { return "QVInitialLoginViewController"; }

    // Called once when login ends: true after a successful login.
    void loginCompletionHandler(std::function<void(bool success)> handler) {
        completion_ = std::move(handler);
    }
    // Ends the login and closes the screen's navigation.
    void finishLogin(bool success);

    void viewDidLoad() override;

  private:
    std::function<void(bool)> completion_;
};
