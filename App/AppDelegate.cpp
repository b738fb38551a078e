#include "App/AppDelegate.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "App/API/BaseCommand.h"
#include "App/API/MobTest.h"
#include "App/API/Models/QVRootMenuItem.h"
#include "App/API/QVGetBaseRequest.h"
#include "App/API/QVLogger.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserSession.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "App/InterstitialNavigationController.h"
#include "App/QVBarButtonAppearance.h"
#include "App/QVRevealViewController.h"
#include "App/QVShellRegistry.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/RedBadgeButton.h"
#include "App/View/UIImage+QV.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"

namespace {

std::function<void(const std::string&)>& appTraceHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// The analytics application key: a setting, with a neutral value for runs without one.
std::string analyticsAppKey() {
    return QVSettings::value("PALVUE_UMENG_APPKEY").value_or("000000000000000000000000");
}

bool isPersonalPage(QVRootMenuItemContentType type) {
    switch (type) {
        case QVRootMenuItemContentType::Download:
        case QVRootMenuItemContentType::Favor:
        case QVRootMenuItemContentType::Message:
        case QVRootMenuItemContentType::History:
        case QVRootMenuItemContentType::Order:
        case QVRootMenuItemContentType::Subscrib:
            return true;
        default:
            return false;
    }
}

}  // namespace

AppDelegate::AppDelegate() : titleLabel_(std::make_shared<UILabel>(CGRect{0, 0, 120, 40})) {}

AppDelegate::~AppDelegate() {
    for (auto token : observers_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
}

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication().delegate());
}

void AppDelegate::setTraceHandler(std::function<void(const std::string&)> handler) {
    appTraceHandler() = std::move(handler);
}

void AppDelegate::trace(const std::string& line) {
    if (appTraceHandler()) {
        appTraceHandler()(line);
    }
}

void AppDelegate::reportRequest() {
    if (startRequest) {
        startRequest->cancelRequest();
    }
    auto& start = QVShellRegistry::shared().startReport;
    startRequest = start ? start() : nullptr;
}

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication& application, const nlohmann::json& options) {
    auto defaults = UserDefaults::standardUserDefaults();

    // Home-screen shortcuts exist from system 9 on; an older system leaves the field as it was.
    if (std::atof(UIDevice::currentDevice().systemVersion.c_str()) >= 9.0) {
        if (options.is_object() && options.contains(UIApplicationLaunchOptionsShortcutItemKey)) {
            const auto& entry = options[UIApplicationLaunchOptionsShortcutItemKey];
            UIApplicationShortcutItem item;
            item.type = entry.value("type", "");
            item.localizedTitle = entry.value("localizedTitle", "");
            shortcutItem = item;
        } else {
            shortcutItem.reset();
        }
    }
    trace("launch 1: shortcut item " + (shortcutItem ? shortcutItem->type : std::string("none")));

    auto running = Bundle::mainBundle()->shortVersionString();
    auto granted = defaults->stringForKey(QVACCompleteVersionKey);
    if (!granted || granted != running) {
        defaults->setBool(false, QVACCompleteKey);
        defaults->removeObjectForKey(QVACCompleteVersionKey);
    }
    trace(std::string("launch 2: full-feature switch ") +
          (defaults->boolForKey(QVACCompleteKey) ? "on" : "off"));

    GlobalSingleton::setIsJustStartUp(true);
    trace("launch 3: just started up");

    QVUserSession::migrateFromUserDefaults();

    auto& registry = QVShellRegistry::shared();
    if (registry.startTracker) {
        registry.startTracker();
    }
    trace("launch 4: analytics tracker");

    opQueue = std::make_shared<OperationQueue>();
    BaseCommand::setOperationQueue(opQueue);
    trace("launch 5: command queue");

    auto login =
        registry.initialLoginScreen ? registry.initialLoginScreen() : std::make_shared<UIViewController>();
    loginViewController =
        registry.loginNavigation
            ? registry.loginNavigation(login)
            : UINavigationController::createSubclass<InterstitialNavigationController>(login);
    loginViewController->displayed = false;
    trace("launch 6: login navigation");

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto& center = NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserverForName(BaseCommand::getLoginNotificationName(), {},
                                                   [weak](const Notification& note) {
                                                       if (auto self = weak.lock()) {
                                                           self->loginNeeded(note);
                                                       }
                                                   }));
    trace("launch 7: login observer");

    application.statusBarStyle = UIStatusBarStyle::Default;
    application.statusBarOrientation = UIInterfaceOrientation::Portrait;
    trace("launch 8: status bar");

    // Back titles are pushed out of sight: only the arrow images show.
    auto& appearance = QVBarButtonAppearance::shared();
    for (auto [state, name] : {std::pair{UIControlStateNormal, "返回icon"},
                               std::pair{UIControlStateHighlighted, "点击返回icon"}}) {
        auto image = imageWithName(name);
        appearance.backButtonBackgroundImages[state] =
            image ? image->resizableImageWithCapInsets({0, 15, 0, 0}) : nullptr;
    }
    auto hidden = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    appearance.backButtonTitleOffsetX = hidden;
    appearance.backButtonTitleOffsetY = hidden;
    trace("launch 9: back-button appearance");

    window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    trace("launch 10: window");

    if (registry.registerSDKs) {
        registry.registerSDKs();
    }
    trace("launch 11: sharing and login SDKs registered");

    GlobalSingleton::setupCore();
    auto engine = GlobalSingleton::vrnEngine();
    trace("launch 12: core started, engine port " + std::to_string(engine ? engine->port() : 0));

    window->setRootViewController(registry.startScreen ? registry.startScreen()
                                                       : std::make_shared<UIViewController>());
    trace("launch 13: start screen");

    MobClick::startWithAppkey(analyticsAppKey(), 6, "");
    auto params = TovikAPI::sharedInstance().params();
    MobClick::setAppVersion(params.count("appv") ? params["appv"] : std::string());
    MobClick::setLogEnabled(true);
    MobClick::setLogSendInterval(30);
    trace("launch 14: analytics started");

    MobTest().test();
    trace("launch 15: analytics device identifier");

    auto observe = [&](const char* name, void (AppDelegate::*handler)()) {
        observers_.push_back(center.addObserverForName(name, {}, [weak, handler](const Notification&) {
            if (auto self = weak.lock()) {
                ((*self).*handler)();
            }
        }));
    };
    observe("willLogout", &AppDelegate::willLogoutHandler);
    observe("logout", &AppDelegate::logoutHandler);
    observe("haveNewsNotification", &AppDelegate::addRedDot);
    observe("dismissNewsNotification", &AppDelegate::dismissRedDot);
    trace("launch 16: login, logout and news observers");

    AVAudioSession::sharedInstance().setCategory(AVAudioSessionCategoryPlayback);
    trace("launch 17: audio session");

    window->makeKeyAndVisible();
    trace("launch 18: window shown");

    checkUpgrade();
    trace("launch 19: upgrade check");

    if (defaults->boolForKey(QVACCompleteKey)) {
        updateJSParseRule();
        trace("launch 20: extraction rule update");
    } else {
        trace("launch 20: no extraction rule update, full-feature switch off");
    }

    // The checker's own interval; the first look is one interval after launch, and the loop keeps the timer.
    RunLoop::main().scheduleTimer(108000, true, [](Timer&) {
        if (auto& update = QVShellRegistry::shared().updateRedDot) {
            update();
        }
    });
    trace("launch 21: news check every 108000 s");
    return true;
}

std::shared_ptr<QVRevealViewController> AppDelegate::reveal() {
    if (reveal_) {
        return reveal_;
    }
    auto& registry = QVShellRegistry::shared();
    menu_ = registry.menu ? registry.menu() : nullptr;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    if (menu_) {
        menu_->setSelectionHandler([weak](long index) {
            if (auto self = weak.lock()) {
                self->menuSelectionChanged(index);
            }
        });
        currentMenuSelectedIndex = menu_->currentItemIndex();
    }
    UIViewControllerPtr first;
    if (auto item = menu_ ? menu_->rootMenuItemAt(menu_->currentItemIndex()) : nullptr) {
        first = viewControllerForMenuItem(*item);
    } else {
        // A menu without entries: an empty page still carries the menu button, so the menu can be opened.
        first = std::make_shared<UIViewController>();
        setupNavigationBar(first, false, true, "");
    }
    reveal_ = QVRevealViewController::initWithDefaultViewController(
        first, menu_ ? menu_->viewController() : std::make_shared<UIViewController>());
    reveal_->view()->setBackgroundColor(UIColor::colorWithHexString("#444444"));
    reveal_->didAppearHandler = [weak] {
        if (auto self = weak.lock()) {
            self->checkUpgrade();
        }
    };
    trace("side menu container made, first page " + first->className());
    return reveal_;
}

UIViewControllerPtr AppDelegate::viewControllerForMenuItem(const QVRootMenuItem& item) {
    auto type = item.contentType;
    auto& registry = QVShellRegistry::shared();
    auto& cache = cachedViewControllerManager.viewControllers;
    UIViewControllerPtr found;
    if (registry.pageShowsItem) {
        for (const auto& page : cache) {
            if (registry.pageShowsItem(page, item)) {
                found = page;
            }
        }
    }
    if (found) {
        setupNavigationBar(found, type != QVRootMenuItemContentType::Live, true, item.title);
        return found;
    }
    UIViewControllerPtr page = registry.menuPage ? registry.menuPage(item) : nullptr;
    if (!page) {
        // Separator lines, and the lists not built yet, open a plain page.
        page = std::make_shared<UIViewController>();
    }
    if (type == QVRootMenuItemContentType::Live || type == QVRootMenuItemContentType::Suggest ||
        type == QVRootMenuItemContentType::Subject || type == QVRootMenuItemContentType::Rank) {
        setupNavigationBar(page, type != QVRootMenuItemContentType::Live, true, item.title);
    }
    cache.push_back(page);
    return page;
}

void AppDelegate::setupNavigationBar(const UIViewControllerPtr& page, bool isFeed, bool leftPosTitle,
                                     const std::string& title) {
    menuButton = std::make_shared<RedBadgeButton>(CGRectZero);
    menuButton->tag = 1;
    menuButton->setBackgroundColor(UIColor::clearColor());
    auto normal = imageWithName("菜单");
    menuButton->setImage(normal, UIControlStateNormal);
    menuButton->setImage(imageWithName("点击菜单icon"), UIControlStateHighlighted);
    menuButton->setImage(imageWithName("点击菜单icon"), UIControlStateSelected);
    menuButton->setImageEdgeInsets({0, 9, 0, -9});
    CGSize size = normal ? normal->size() : CGSize{};
    // A missing asset still leaves a button a finger can find.
    if (size.width <= 0 || size.height <= 0) {
        size = {44, 44};
    }
    menuButton->setFrame({0, 0, size.width, size.height});
    menuButton->accessibilityLabel = "菜单";
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    menuButton->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) {
                self->showMenu(static_cast<UIButton&>(sender));
            }
        },
        UIControlEventTouchUpInside);

    auto space = [](double width) {
        auto item = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
        item->width = width;
        return item;
    };
    auto menuItem = UIBarButtonItem::withCustomView(menuButton);
    auto& left = page->navigationItem()->leftBarButtonItems;
    if (leftPosTitle) {
        titleLabel_->setTextColor(UIColor::colorWithHexString("444444"));
        titleLabel_->setFont(UIFont::systemFontOfSize(18));
        titleLabel_->setText(title);
        left = {space(-16), menuItem, space(24), UIBarButtonItem::withCustomView(titleLabel_)};
    } else {
        page->setTitle(title);
        left = {space(-16), menuItem};
    }
    setupNavigationBar(page, isFeed);
}

std::shared_ptr<UIBarButtonItem> AppDelegate::buildNaviButtonItem(const std::string& image,
                                                                  const std::string& selectImage,
                                                                  std::function<void(UIButton&)> action) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    auto normal = imageWithName(image);
    button->setImage(normal, UIControlStateNormal);
    button->setImage(imageWithName(selectImage), UIControlStateHighlighted);
    CGSize size = normal ? normal->size() : CGSize{};
    button->setFrame({0, 0, size.width, size.height});
    button->accessibilityLabel = image;
    button->addAction([action](UIControl& sender) { action(static_cast<UIButton&>(sender)); },
                      UIControlEventTouchUpInside);
    return UIBarButtonItem::withCustomView(button);
}

void AppDelegate::setupNavigationBar(const UIViewControllerPtr& page, bool isFeed) {
    if (!isFeed) {
        return;
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto history = buildNaviButtonItem("历史记录icon", "点击历史记录icon", [weak](UIButton& button) {
        if (auto self = weak.lock()) {
            self->showHistory(button);
        }
    });
    auto search = buildNaviButtonItem("搜索icon", "点击搜索icon", [weak](UIButton&) {
        if (auto self = weak.lock()) {
            self->showSearch();
        }
    });
    auto download = buildNaviButtonItem("下载icon", "点击下载icon", [weak](UIButton&) {
        if (auto self = weak.lock()) {
            self->showDownload();
        }
    });
    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    space->width = 24;
    if (UserDefaults::standardUserDefaults()->boolForKey(QVACCompleteKey)) {
        page->navigationItem()->rightBarButtonItems = {download, space, history, space, search};
    } else {
        page->navigationItem()->rightBarButtonItems = {history, space, search};
    }
}

void AppDelegate::menuSelectionChanged(long index) {
    auto& registry = QVShellRegistry::shared();
    auto screen = [](const std::function<UIViewControllerPtr()>& make) {
        return make ? make() : std::make_shared<UIViewController>();
    };
    if (index == QVShellMenu::settingIndex) {
        showSecondLevelVC(screen(registry.settingsScreen));
        return;
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    if (index == QVShellMenu::userCenterIndex) {
        if (isLogin()) {
            showSecondLevelVC(screen(registry.userInfoScreen));
        } else {
            afterLogin([weak, screen] {
                if (auto self = weak.lock()) {
                    self->showSecondLevelVC(screen(QVShellRegistry::shared().userInfoScreen));
                }
            });
        }
        return;
    }
    auto item = menu_ ? menu_->rootMenuItemAt(index) : nullptr;
    if (!item) {
        return;
    }
    if (item->contentType == QVRootMenuItemContentType::Favor && !isLogin()) {
        afterLogin([weak, item] {
            if (auto self = weak.lock()) {
                self->showSecondLevelVC(self->viewControllerForMenuItem(*item));
            }
        });
        return;
    }
    if (isPersonalPage(item->contentType)) {
        showSecondLevelVC(viewControllerForMenuItem(*item));
        return;
    }
    if (index == currentMenuSelectedIndex) {
        return;
    }
    auto page = viewControllerForMenuItem(*item);
    reveal()->showViewController(page);
    currentMenuSelectedIndex = index;
    trace("content page " + page->className() + " \"" + item->title + "\"");
    closeMenu();
}

void AppDelegate::afterLogin(std::function<void()> onSuccess) {
    auto screen = loginVC.lock();
    auto& registry = QVShellRegistry::shared();
    if (!screen || !registry.onLoginFinished) {
        return;
    }
    std::weak_ptr<QVShellMenu> weakMenu = menu_;
    registry.onLoginFinished(screen, [onSuccess, weakMenu](bool success) {
        if (success) {
            onSuccess();
        }
        if (auto menu = weakMenu.lock()) {
            menu->reloadData();
        }
    });
}

void AppDelegate::closeMenu() {
    if (reveal_) {
        reveal_->moveContentToOriginalPosition();
    }
}

void AppDelegate::showMenu(UIButton& button) {
    if (button.tag == 1) {
        reveal()->moveContentLeft();
    } else if (button.tag == 0) {
        closeMenu();
    }
}

void AppDelegate::showDownload() {
    auto& make = QVShellRegistry::shared().downloadsScreen;
    pushInRevealVc(make ? make() : std::make_shared<UIViewController>());
}

void AppDelegate::showSearch() {
    MobClick::event("search_btn");
    if (GlobalSingleton::shared()->networkStatusValue() == 0) {
        if (auto key = UIWindow::keyWindow()) {
            showToastMessage(kNoNetworkToast, key, 1.5);
        }
        return;
    }
    auto& registry = QVShellRegistry::shared();
    auto from = UserDefaults::standardUserDefaults()->stringForKey("FromVoice");
    if (registry.showSearchPage) {
        registry.showSearchPage();
    }
    if ((!from || *from == "FromVoice") && registry.showVoiceSearch) {
        registry.showVoiceSearch();
    }
}

void AppDelegate::showHistory(UIButton&) {
    auto& make = QVShellRegistry::shared().historyScreen;
    pushInRevealVc(make ? make() : std::make_shared<UIViewController>());
}

void AppDelegate::closeHistory() {
    if (reveal_) {
        reveal_->dismissViewControllerAnimated(true);
    }
}

std::shared_ptr<UIImageView> AppDelegate::windowBackgroundView() {
    auto view = std::make_shared<UIImageView>(imageWithName("windowBackgroundImage"));
    view->setFrame(window ? window->bounds() : UIScreen::mainScreen().bounds());
    view->contentMode = UIViewContentMode::ScaleToFill;
    return view;
}

std::string AppDelegate::getADDRESS() {
    auto& api = TovikAPI::sharedInstance();
    return api._hosts ? api._hosts->play : std::string();
}

void AppDelegate::pushInRevealVc(const UIViewControllerPtr& page) {
    auto content = reveal()->contentViewController;
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(content)) {
        navigation->pushViewController(page, true);
    } else if (content && content->navigationController()) {
        content->navigationController()->pushViewController(page, true);
    }
}

void AppDelegate::showSecondLevelVC(const UIViewControllerPtr& page) {
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(reveal()->contentViewController);
    if (!navigation) {
        QVLogger::error([] { return std::optional<std::string>("show second level error"); }, __func__,
                        __FILE__, __LINE__);
        return;
    }
    navigation->pushViewController(page, false);
    trace("second-level page " + page->className());
    closeMenu();
}

void AppDelegate::applicationDidReceiveMemoryWarning(UIApplication&) {
    auto& cache = cachedViewControllerManager.viewControllers;
    while (cache.size() > 3) {
        cache.pop_back();
    }
}

UIViewControllerPtr AppDelegate::getCurrentViewController() {
    auto window = UIWindow::keyWindow();
    if (!window || window->windowLevel != 0) {
        auto windows = UIWindow::windows();
        if (windows.empty()) {
            return nullptr;
        }
        window = windows.front();
        window->windowLevel = 0;
    }
    if (!window->subviews().empty()) {
        if (auto owner = window->subviews().front()->owningViewController()) {
            return owner;
        }
    }
    return window->rootViewController();
}
