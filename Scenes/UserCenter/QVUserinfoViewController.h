#pragma once
// The profile page of the logged-in user: nickname, sex, age and phone from the stored record, and the
// logout. Logging out always ends the session on this device, also without a network: the server is told
// when it can be reached, but the stored record and outside tokens are removed whatever it answers.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

class QVLogoutRequest;

class QVUserinfoViewController : public UIViewController {
  public:
    std::string className() const override { return "QVUserinfoViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Row texts from the stored record (nickname, sex, age group, phone).
    void initUserInfo();
    void requestForLogout();

    std::shared_ptr<QVLogoutRequest> logoutRequest;

  private:
    std::shared_ptr<UIView> rows_;
};
