#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "App/QVShellRegistry.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The raw value of parameter `name` in a link: the first "name=" (name without regard to case, then one or
// more "=") at the start of the text or right after "?" or "&", running to the next "&". The fragment after
// "#" belongs to no parameter. One pass, no backtracking: links come from other applications.
std::optional<std::string_view> rawLinkParameter(std::string_view name, std::string_view address) {
    address = address.substr(0, address.find('#'));
    for (std::size_t at = 0; at + name.size() < address.size(); ++at) {
        if (at > 0 && address[at - 1] != '&' && address[at - 1] != '?') {
            continue;
        }
        std::size_t equals = at + name.size();
        if (address[equals] != '=' || !equalsIgnoringCase(address.substr(at, name.size()), name)) {
            continue;
        }
        auto value = address.substr(std::min(address.find_first_not_of('=', equals), address.size()));
        return value.substr(0, value.find('&'));
    }
    return std::nullopt;
}

bool holdsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The decimal value of a link parameter; 0 when it is missing or not a number.
std::int64_t linkNumber(const std::string& text) {
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' && !text.empty() ? value : 0;
}

}  // namespace

void AppDelegate::storeSearchHistory() {
    auto defaults = UserDefaults::standardUserDefaults();
    if (auto& keywords = QVShellRegistry::shared().searchHistoryKeywords) {
        defaults->setStringArray(keywords(), kSearchHistoryKey);
    }
    defaults->synchronize();
}

void AppDelegate::uploadLocalHistory() {
    auto& upload = QVShellRegistry::shared().uploadHistory;
    auto context = CoreDataStack::defaultContext();
    if (!upload || !context) {
        return;
    }
    std::vector<std::shared_ptr<QVHistoryItem>> records;
    for (const auto& row : context->findAll<HistoryItem>()) {
        if (auto record = row->history()) {
            records.push_back(record);
        }
    }
    upload(records);
}

void AppDelegate::applicationWillResignActive(UIApplication&) {
    UserDefaults::standardUserDefaults()->synchronize();
}

void AppDelegate::applicationDidEnterBackground(UIApplication&) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(true, kFromBackgroundKey);
    defaults->synchronize();
    storeSearchHistory();
    uploadLocalHistory();
    trace("entered the background");
}

void AppDelegate::applicationWillEnterForeground(UIApplication&) {
    auto& registry = QVShellRegistry::shared();
    bool sideBar = registry.statSideBarAppear && registry.statSideBarAppear();
    if (UserDefaults::standardUserDefaults()->boolForKey("startupFlag") && !sideBar &&
        registry.pageviewStart) {
        auto page = registry.statPageFromBackground ? registry.statPageFromBackground() : std::string();
        registry.pageviewStart(page, "-", "1");
        if (!GlobalSingleton::isJustStartUp()) {
            registry.pageviewStart(page, "-", "3");
        }
    }
    if (registry.sendStat) {
        registry.sendStat({}, 7, true);
    }
    trace("entering the foreground");
}

void AppDelegate::applicationDidBecomeActive(UIApplication&) {
    auto user = GlobalSingleton::userinfoModel();
    if (user && user->token) {
        if (auto& refresh = QVShellRegistry::shared().refreshHistory) {
            refresh();
        }
    }
    if (auto engine = GlobalSingleton::vrnEngine()) {
        engine->activate();
    }
    trace("active");
}

void AppDelegate::applicationWillTerminate(UIApplication&) {
    storeSearchHistory();
    if (auto& cancel = QVShellRegistry::shared().cancelDownloads) {
        cancel();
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
    auto raw = rawLinkParameter(name, address);
    if (!raw) {
        return {};
    }
    std::string value(*raw);
    std::replace(value.begin(), value.end(), '+', ' ');
    // An escape that does not decode leaves the value as it came.
    value = removingPercentEncoding(value).value_or(value);
    // Ids and types are printable; a control character ("%00") would end up inside page titles and requests.
    return holdsControlCharacter(value) ? std::string() : value;
}

void AppDelegate::handleURL(const std::string& url) {
    if (url.size() > kMaxOpenURLLength) {
        trace("open URL ignored: " + std::to_string(url.size()) + " bytes is longer than any link we take");
        return;
    }
    auto window = UIWindow::keyWindow();
    if (!window || !std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController())) {
        storedOpenURL = url;
        trace("open URL kept for later: " + url);
        return;
    }
    auto& registry = QVShellRegistry::shared();
    if (registry.handleSDKURL) {
        registry.handleSDKURL(url);
    }
    auto parsed = URL::URLWithString(url);
    // Schemes are compared without regard to case (RFC 3986).
    if (!parsed || !equalsIgnoringCase(parsed->scheme(), "tovik")) {
        return;
    }
    auto type = resolutionWithParameter("type", url);
    auto id = resolutionWithParameter("id", url);
    QVDeepLink link{type, id, linkNumber(resolutionWithParameter("cid", url))};
    auto page = registry.deepLinkScreen ? registry.deepLinkScreen(link) : nullptr;
    if (!page) {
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
    if (auto top = navigation->topViewController(); top && top->className() == "QVPlayerViewController") {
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
    auto menu = menu_;
    auto& registry = QVShellRegistry::shared();
    if (!menu) {
        return;
    }
    // A selection made here in code must not open a page by itself.
    auto block = menu->takeSelectionHandler();
    bool opened = false;
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(container->contentViewController);
    auto openList = [&](const std::function<UIViewControllerPtr()>& make,
                        const std::function<bool(const UIViewControllerPtr&)>& isShown,
                        QVRootMenuItemContentType type) {
        if (!navigation || !make) {
            return;
        }
        auto top = navigation->topViewController();
        if (top && isShown(top)) {
            return;
        }
        navigation->pushViewController(make(), false);
        closeMenu();
        long index = menu->indexForContentType(type);
        menu->setCurrentItemIndex(index);
        currentMenuSelectedIndex = index;
        opened = true;
    };
    if (item.type == "one") {
        openList(
            registry.historyScreen,
            [&](const UIViewControllerPtr& top) {
                return registry.isHistoryScreen && registry.isHistoryScreen(top);
            },
            QVRootMenuItemContentType::History);
    } else if (item.type == "two") {
        openList(
            registry.downloadsScreen,
            [](const UIViewControllerPtr& top) {
                return top->className() == "QVDownloadManagerViewController";
            },
            QVRootMenuItemContentType::Download);
    } else if (item.type == "three" && registry.showSearchPage) {
        registry.showSearchPage();
        if (registry.showVoiceSearch) {
            registry.showVoiceSearch();
        }
        opened = true;
    }
    if (opened) {
        shortcutItem.reset();
        trace("shortcut " + item.type);
    }
    menu->setSelectionHandler(std::move(block));
}
