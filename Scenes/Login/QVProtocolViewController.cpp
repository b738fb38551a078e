/*
 * Builds the agreement page once its view loads: title, web view, and a back button that pops it.
 * The address comes from the settings and is loaded only after it has parsed as a URL and the web
 * view accepts it.
 */
#include "Scenes/Login/QVProtocolViewController.h"

#include "App/API/QVSettings.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/webview/PageWebView.h"

void QVProtocolViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    login_support::setPageTitle(*this, "隐私协议", true);
    webView = std::make_shared<PageWebView>(view()->frame());
    auto address = QVSettings::value(kAddressSetting);
    // A missing setting and an unparsable address both end as nullopt, and the && keeps canLoadURL
    // from dereferencing it.
    if (auto url = address ? URL::URLWithString(*address) : std::nullopt;
        url && PageWebView::canLoadURL(*url)) {
        webView->loadRequest(URLRequest(*url));
    }
    view()->addSubview(webView);
    std::weak_ptr<UIViewController> weak = shared_from_this();
    navigationItem()->leftBarButtonItems = login_support::backItems(weak, [weak](UIControl&) {
        // The locked pointer keeps the page alive while it is being popped.
        auto self = weak.lock();
        if (auto navigation = self ? self->navigationController() : nullptr) {
            navigation->popViewControllerAnimated(true);
        }
    });
}
