#include "App/API/BaseCommand.h"
#include "App/API/Models/HistoryItem.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/InterstitialNavigationController.h"
#include "App/QVRevealViewController.h"
#include "App/QVShellRegistry.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/RedBadgeButton.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIWindow.h"

void AppDelegate::loginNeeded(const Notification& notification) {
    auto login = loginViewController;
    if (!login) {
        return;
    }
    if (auto command = notification.objectAs<BaseCommand>()) {
        login->addTriggeringCommand(command);
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    DispatchQueue::main().async([weak, login] {
        auto self = weak.lock();
        if (!self || login->displayed || !self->window) {
            return;
        }
        auto presenter = self->window->rootViewController();
        while (presenter && presenter->presentedViewController()) {
            presenter = presenter->presentedViewController();
        }
        if (!presenter) {
            return;
        }
        presenter->presentViewController(login, true);
        login->displayed = true;
        trace("login presented for a command");
    });
}

bool AppDelegate::isLogin() {
    if (GlobalSingleton::userinfoModel()) {
        return true;
    }
    if (GlobalSingleton::reachability()->currentReachabilityStatus() != NotReachable) {
        auto& make = QVShellRegistry::shared().initialLoginScreen;
        auto screen = make ? make() : std::make_shared<UIViewController>();
        auto navigation = UINavigationController::create(screen);
        reveal()->presentViewController(navigation, true);
        loginVC = screen;
        trace("login presented");
        return false;
    }
    if (auto key = UIWindow::keyWindow()) {
        showToastMessage("请检查网络！", key, 0.5);
    }
    return false;
}

bool AppDelegate::isFirstLogin() {
    auto defaults = UserDefaults::standardUserDefaults();
    if (!defaults->boolForKey(GlobalSingleton::kStartupFlagKey)) {
        defaults->setBool(true, GlobalSingleton::kStartupFlagKey);
        defaults->synchronize();
        return true;
    }
    return false;
}

void AppDelegate::willLogoutHandler() {
    uploadLocalHistory();
    trace("logging out");
}

void AppDelegate::logoutHandler() {
    // Without a store (it could not be opened) there is no local history, but the favourites list still
    // holds the leaving user's items.
    if (auto context = CoreDataStack::defaultContext()) {
        // Only records the history upload marked as received by the server (syncFlag) go; the others would
        // be lost for good, so they stay for the next upload.
        bool removed = false;
        for (const auto& record : context->findAll<HistoryItem>()) {
            if (record->syncFlag() != 0) {
                context->deleteObject(record);
                removed = true;
            }
        }
        if (removed) {
            context->saveAndWait();
        }
    }
    if (auto& clear = QVShellRegistry::shared().clearFavorites) {
        clear();
    }
    trace("logged out");
}

void AppDelegate::addRedDot() {
    if (menuButton) {
        menuButton->showBadge(8, {24, 8});
    }
}

void AppDelegate::dismissRedDot() {
    if (menuButton) {
        menuButton->hideBadge();
    }
}
