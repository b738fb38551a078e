#include <cstdlib>

#include "App/API/Models/HistoryItem.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Download/QVDownloadManagerViewController.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/RankDetail/QVRankDetailViewController.h"
#include "Scenes/SideBar/QVMenuViewController.h"
#include "Scenes/TopicDetail/QVSubjectViewController1.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RegularExpression.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace {

std::string escapedForPattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// The decimal value of a link parameter; 0 when it is missing or not a number.
std::int64_t linkNumber(const std::string& text) {
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' && !text.empty() ? value : 0;
}

}  // namespace

void AppDelegate::applicationWillResignActive(UIApplication&) {
    UserDefaults::standardUserDefaults()->synchronize();
}

void AppDelegate::applicationDidEnterBackground(UIApplication&) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(true, kFromBackgroundKey);
    defaults->synchronize();
    trace("entered the background");
}

void AppDelegate::applicationWillEnterForeground(UIApplication&) {
    trace("entering the foreground");
}

void AppDelegate::applicationDidBecomeActive(UIApplication&) {
    if (auto engine = GlobalSingleton::vrnEngine()) {
        engine->activate();
    }
    trace("active");
}

void AppDelegate::applicationWillTerminate(UIApplication&) {
    UserDefaults::standardUserDefaults()->synchronize();
    for (const auto& item : QVDownloadController::shared().allItems) {
        item->cancelDownload();
    }
    GlobalSingleton::clearCore();
    trace("terminating");
}

bool AppDelegate::openURL(UIApplication&, const std::string& url, const std::string&) {
    handleURL(url);
    return true;
}

void AppDelegate::processOpenURL() {
    if (!storedOpenURL) {
        return;
    }
    auto url = *storedOpenURL;
    storedOpenURL.reset();
    handleURL(url);
}

std::string AppDelegate::resolutionWithParameter(const std::string& name, const std::string& address) {
    RegularExpression expression("(^|&|\\?)+" + escapedForPattern(name) + "=+([^&]*)(&|$)", true);
    auto match = expression.firstMatch(address);
    if (!match || match->size() < 3) {
        return {};
    }
    std::string value = (*match)[2];
    for (auto& c : value) {
        if (c == '+') {
            c = ' ';
        }
    }
    // An escape that does not decode leaves the value as it came.
    return removingPercentEncoding(value).value_or(value);
}

void AppDelegate::handleURL(const std::string& url) {
    auto window = UIWindow::keyWindow();
    if (!window || !std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController())) {
        storedOpenURL = url;
        trace("open URL kept for later: " + url);
        return;
    }
    QVAuthorizeCoordinator::shareInstance().handleOpenURL(url);
    auto parsed = URL::URLWithString(url);
    if (!parsed || parsed->scheme() != "tovik") {
        return;
    }
    auto type = resolutionWithParameter("type", url);
    auto id = resolutionWithParameter("id", url);
    UIViewControllerPtr page;
    if (type == "1" || type == "2") {
        auto player = std::make_shared<QVPlayerViewController>();
        QVDetailsParameterData data;
        data.cid = linkNumber(resolutionWithParameter("cid", url));
        data.type = static_cast<QVFeedItemContentType>(linkNumber(type));
        (type == "1" ? data.gaid : data.gvid) = id;
        player->parameterData = data;
        page = player;
    } else if (type == "4") {
        auto topic = std::make_shared<QVSubjectViewController1>();
        topic->tid = id;
        page = topic;
    } else if (type == "5") {
        auto rank = std::make_shared<QVRankDetailViewController>();
        rank->singleRankModel.rid = id;
        page = rank;
    } else {
        return;
    }
    trace("open URL " + url + " -> " + page->className());
    pushDeepLinkPage(page);
}

void AppDelegate::pushDeepLinkPage(const UIViewControllerPtr& page) {
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(reveal()->contentViewController);
    if (!navigation || navigation->viewControllers().empty()) {
        return;
    }
    auto root = navigation->viewControllers().front();
    if (auto presented = std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController())) {
        presented->pushViewController(page, true);
        return;
    }
    closeMenu();
    if (std::dynamic_pointer_cast<QVPlayerViewController>(navigation->topViewController())) {
        navigation->popViewControllerAnimated(false);
    }
    navigation->pushViewController(page, true);
}

void AppDelegate::performActionForShortcutItem(UIApplication&, const UIApplicationShortcutItem& item,
                                               std::function<void(bool)> completion) {
    auto window = UIWindow::keyWindow();
    if (window && std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController())) {
        performActionForShortcutItem(item);
    }
    if (completion) {
        completion(true);
    }
}

void AppDelegate::performActionForShortcutItem(const UIApplicationShortcutItem& item) {
    auto container = reveal();
    auto menu = std::dynamic_pointer_cast<QVMenuViewController>(container->menuViewController);
    if (!menu) {
        return;
    }
    // A selection made here in code must not open a page by itself.
    auto block = std::move(menu->selectedDidChangedBlock);
    menu->selectedDidChangedBlock = nullptr;
    bool opened = false;
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(container->contentViewController);
    if (item.type == "two" && navigation) {
        if (!std::dynamic_pointer_cast<QVDownloadManagerViewController>(navigation->topViewController())) {
            navigation->pushViewController(std::make_shared<QVDownloadManagerViewController>(), false);
            closeMenu();
            long index = menu->indexForContentType(QVRootMenuItemContentType::Download);
            menu->currentItemIndex = index;
            currentMenuSelectedIndex = index;
            opened = true;
        }
    }
    if (opened) {
        shortcutItem.reset();
        trace("shortcut " + item.type);
    }
    menu->selectedDidChangedBlock = std::move(block);
}
