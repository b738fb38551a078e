#pragma once
// The application's web play page: shows one http(s) page with the given title. Headless, the page is
// kept as its address and title (the address shown in a label); nothing of it runs.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

class QVWebViewController : public UIViewController {
  public:
    std::string className() const override { return "QVWebViewController"; }

    std::string url;

    // Whether `address` is one the page opens: an absolute http or https address with a host.
    static bool opensAddress(const std::string& address);

    void viewDidLoad() override;
};
