/*
 * Shows one web address in a page of its own and keeps the navigation, statistics and play history
 * around it in step. The static openers build a page, give it title and address and push it;
 * viewDidLoad then creates the web view and the back button and reports a missing address. While
 * the page is on screen it listens for a window being hidden, which it takes as a video leaving
 * full screen. The web view is held only by the view hierarchy, so webView() looks it up there.
 */
#include "Scenes/Player/QVWebViewController.h"

#include "App/API/Models/QVPlayableItem.h"
#include "App/View/UIBarButtonItem+QV.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/vendor/UMeng.h"
#include "platform/webview/PageWebView.h"

bool QVWebViewController::opensAddress(const std::string& address) {
    auto parsed = URL::URLWithString(address);
    return parsed && PageWebView::canLoadURL(*parsed);
}

void QVWebViewController::showInWebView(const std::string& address, const std::string& title,
                                        const std::shared_ptr<UIViewController>& target) {
    auto navigation = target ? target->navigationController() : nullptr;
    if (!navigation) {
        return;
    }
    auto page = std::make_shared<QVWebViewController>();
    // Title and address are set before the push, because viewDidLoad reads url once and a later
    // change would load nothing.
    page->setTitle(title);
    page->url = address;
    navigation->pushViewController(page, true);
}

void QVWebViewController::showListedAlbum(QVWebAlbumVisit album, const std::string& firstVideoId,
                                          const std::string& firstVideoUrl,
                                          const std::shared_ptr<UIViewController>& target) {
    showInWebView(firstVideoUrl, album.title, target);
    auto video = std::make_shared<QVPlayableItem>();
    video->title = album.title;
    video->id = firstVideoId;
    video->url = firstVideoUrl;
    // The album came in by value, so replacing its videos leaves the caller's copy as it was. The
    // visit is recorded even when the target has no navigation controller.
    album.videos = {video};
    QVHistoryController1::shared()->addWebAlbumVisit(album);
}

void QVWebViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto web = std::make_shared<PageWebView>(view()->bounds());
    view()->addSubview(web);
    // Anything but a web address (a local file, a script, another app's scheme) leaves the page blank.
    if (auto address = URL::URLWithString(url); address && PageWebView::canLoadURL(*address)) {
        web->loadRequest(URLRequest(*address));
    }
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
    }
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
    // The page owns its navigation item and so the button's handler; a strong capture there would
    // keep the page alive after it was popped.
    std::weak_ptr<QVWebViewController> weak =
        std::static_pointer_cast<QVWebViewController>(shared_from_this());
    navigationItem()->leftBarButtonItems = navigationBackButtonItems(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->back();
            }
        },
        "");
    if (url.empty()) {
        statError(kEmptyAddressErrorCode);
    }
}

void QVWebViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    std::weak_ptr<QVWebViewController> weak =
        std::static_pointer_cast<QVWebViewController>(shared_from_this());
    // Registered on each appearance and removed in viewWillDisappear. The two must stay paired, or
    // a page that returns to the screen would handle one notification several times.
    NotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<void>(weak), UIWindowDidBecomeHiddenNotification, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock()) {
                self->videoExitFullScreen();
            }
        });
    MobClick::beginLogPageView(kMobPageName);
}

void QVWebViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    NotificationCenter::defaultCenter().removeObserver(this);
    MobClick::endLogPageView(kMobPageName);
}

std::shared_ptr<PageWebView> QVWebViewController::webView() {
    // In UIKit, asking for view() creates it, so this check keeps a mere lookup from loading the
    // page.
    if (!isViewLoaded()) {
        return nullptr;
    }
    for (const auto& subview : view()->subviews()) {
        if (auto web = std::dynamic_pointer_cast<PageWebView>(subview)) {
            return web;
        }
    }
    return nullptr;
}

void QVWebViewController::videoExitFullScreen() {
    if (auto navigation = navigationController()) {
        // Hiding and showing at once, both without animation, makes the bar lay itself out again
        // and always leaves it visible.
        navigation->setNavigationBarHidden(true, false);
        navigation->setNavigationBarHidden(false, false);
    }
}

void QVWebViewController::back() {
    auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    const auto& stack = navigation->viewControllers();
    std::size_t count = stack.size();
    // A page at the bottom of its stack has nothing to go back to.
    if (count < 2) {
        return;
    }
    // A player at the bottom cannot close with the page: then the page closes alone.
    if (count >= 3 && std::dynamic_pointer_cast<QVPlayerViewController>(stack[count - 2])) {
        // With the stack list, player, page the count is 3: stack[1] is the player, so the pop
        // goes to stack[0], the list. With only player and page the count is 2 and index count - 3
        // would not exist.
        navigation->popToViewController(stack[count - 3], true);
        return;
    }
    navigation->popViewControllerAnimated(true);
}

void QVWebViewController::statError(const std::string& code) {
    QVStatManager::defaultStat().sendStat({{"errcode", code}}, QVStatManager::kRecordError, false);
}
