#include "Scenes/Player/QVPlayerViewController.h"

#include "Scenes/Player/QVWebViewController.h"
#include "platform/uikit/UINavigationController.h"

void QVPlayerViewController::playInWebView() {
    if (reachDispose) {
        reachDispose->dispose();
        reachDispose = nullptr;
    }
    clearPlayerObservations();
    if (webViewShowFlag || !playPageUrl || !QVWebViewController::opensAddress(*playPageUrl)) {
        return;
    }
    auto navigation = navigationController();
    if (!navigation || navigation->topViewController() != shared_from_this()) {
        return;
    }
    webViewShowFlag = true;
    auto page = std::make_shared<QVWebViewController>();
    page->setTitle(parameterData ? parameterData->title : std::string());
    page->url = *playPageUrl;
    navigation->pushViewController(page, true);
}
