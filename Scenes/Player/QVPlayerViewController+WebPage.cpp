#include "Scenes/Player/QVPlayerViewController.h"

#include "Scenes/Player/QVWebViewController.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"

void QVPlayerViewController::playInWebView() {
    invalidateTopBottomHiddenTimer();
    disposeNetworkStatus();
    // The screen stays under the page, deaf to its player and to every notification, until the page's
    // back closes both.
    clearPlayerObservations();
    removeGlobalObservers();
    removePlayPageObserver();
    if (UIDevice::currentDevice().isLandscape()) {
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
    }
    if (webViewShowFlag) {
        return;
    }
    auto navigation = navigationController();
    if (!navigation || navigation->topViewController() != shared_from_this()) {
        return;
    }
    webViewShowFlag = true;
    // The page itself loads only web addresses and reports an empty one.
    auto page = std::make_shared<QVWebViewController>();
    page->setTitle(parameterData ? parameterData->title : std::string());
    page->url = playPageUrl.value_or(std::string());
    navigation->pushViewController(page, true);
}
