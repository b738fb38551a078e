#pragma once
// The agreement page: the user agreement and privacy policy in a web view, opened from the login pages.
// Its address is the setting PALVUE_AGREEMENT_URL; without a loadable address the page stays blank.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

class PageWebView;

class QVProtocolViewController : public UIViewController {
  public:
    static constexpr const char* kAddressSetting = "PALVUE_AGREEMENT_URL";

    std::string className() const override { return "QVProtocolViewController"; }
    void viewDidLoad() override;

    std::shared_ptr<PageWebView> webView;
};
