#pragma once
// The application delegate: owns the window, the command queue, the login navigation and the side-menu
// container, runs the launch sequence, turns menu choices into pages, handles lifecycle events, deep links
// ("tovik://...?type=&id=&cid="), home-screen shortcuts, login prompts, logout and the menu's red dot.
// Other screens reach it through UIApplication::sharedApplication().delegate() (see AppDelegate::shared).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVEnumerations.h"
#include "App/QVCachedViewControllerManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

class OperationQueue;
class QVGetBaseRequest;
class InterstitialNavigationController;
class QVRevealViewController;
class QVShellMenu;
class RedBadgeButton;
class UILabel;
class Notification;
class UIButton;
class UIBarButtonItem;
struct QVRootMenuItem;
struct QVUpgradeRequest_Item;

// The launch options' entry of a home-screen shortcut: {"type": ..., "localizedTitle": ...}.
inline constexpr const char* UIApplicationLaunchOptionsShortcutItemKey =
    "UIApplicationLaunchOptionsShortcutItemKey";

class AppDelegate : public UIApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
  public:
    static constexpr const char* QVACCompleteKey = "QVACCompleteKey";
    static constexpr const char* QVACCompleteVersionKey = "QVACCompleteVersionKey";
    static constexpr const char* kFromBackgroundKey = "QVFrombackground";
    static constexpr const char* kSearchHistoryKey = "search_history_key";
    static constexpr const char* kNoNetworkToast = "网络不能用鸟，请检查网络设置";
    // Opened URLs longer than this (bytes) are ignored: no link or login callback comes near it.
    static constexpr std::size_t kMaxOpenURLLength = 8192;

    AppDelegate();
    ~AppDelegate() override;
    // The application's delegate when it is an AppDelegate.
    static std::shared_ptr<AppDelegate> shared();

    // Every launch step and every page change, as one line each, for people and tests following a run.
    static void setTraceHandler(std::function<void(const std::string&)> handler);
    static void trace(const std::string& line);

    QVCachedViewControllerManager cachedViewControllerManager;
    std::shared_ptr<OperationQueue> opQueue;
    std::shared_ptr<InterstitialNavigationController> loginViewController;
    std::weak_ptr<UIViewController> loginVC;
    std::shared_ptr<RedBadgeButton> menuButton;
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    std::optional<UIApplicationShortcutItem> shortcutItem;
    // The URL that arrived before the side-menu container was on screen (the phone's `openURL` field).
    std::optional<std::string> storedOpenURL;
    long currentMenuSelectedIndex = 0;

    // The side-menu container, made on first use.
    std::shared_ptr<QVRevealViewController> reveal();
    bool hasReveal() const { return reveal_ != nullptr; }
    // The side menu of the container; empty before the container is made.
    const std::shared_ptr<QVShellMenu>& menu() const { return menu_; }

    // UIApplicationDelegate.
    bool didFinishLaunchingWithOptions(UIApplication& application, const nlohmann::json& options) override;
    void applicationWillResignActive(UIApplication& application) override;
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void applicationDidBecomeActive(UIApplication& application) override;
    void applicationWillTerminate(UIApplication& application) override;
    void applicationDidReceiveMemoryWarning(UIApplication& application) override;
    bool openURL(UIApplication& application, const std::string& url,
                 const std::string& sourceApplication) override;
    void performActionForShortcutItem(UIApplication& application, const UIApplicationShortcutItem& item,
                                      std::function<void(bool)> completion) override;

    // Pages and the navigation bar.
    UIViewControllerPtr viewControllerForMenuItem(const QVRootMenuItem& item);
    void setupNavigationBar(const UIViewControllerPtr& page, bool isFeed, bool leftPosTitle,
                            const std::string& title);
    void setupNavigationBar(const UIViewControllerPtr& page, bool isFeed);
    std::shared_ptr<UIBarButtonItem> buildNaviButtonItem(const std::string& image,
                                                         const std::string& selectImage,
                                                         std::function<void(UIButton&)> action);
    void menuSelectionChanged(long index);
    void showMenu(UIButton& button);
    void showDownload();
    // Pushes a new play-history list over the content.
    void showHistory(UIButton& button);
    // Counts the search event; without network it tells the user on the key window instead of searching.
    void showSearch();
    void closeHistory();
    std::shared_ptr<class UIImageView> windowBackgroundView();
    // The "play" host of the API configuration.
    std::string getADDRESS();
    void pushInRevealVc(const UIViewControllerPtr& page);
    void showSecondLevelVC(const UIViewControllerPtr& page);
    // Closes the side menu with the container's closing animation.
    void closeMenu();
    UIViewControllerPtr getCurrentViewController();

    // Open URLs and shortcuts.
    void handleURL(const std::string& url);
    void processOpenURL();
    static std::string resolutionWithParameter(const std::string& name, const std::string& address);
    void performActionForShortcutItem(const UIApplicationShortcutItem& item);

    // Login, logout and the red dot.
    void loginNeeded(const Notification& notification);
    bool isLogin();
    bool isFirstLogin();
    void willLogoutHandler();
    void logoutHandler();
    void addRedDot();
    void dismissRedDot();

    // The upgrade check runs once per process; its reply is kept under "kUpgradeResponse" and may grant the
    // full-feature switch for the running version.
    static constexpr const char* kUpgradeResponseKey = "kUpgradeResponse";
    std::shared_ptr<void> upgradeRequest;
    void checkUpgrade();
    void handleUpgradeReply(const std::shared_ptr<QVUpgradeRequest_Item>& reply);
    void showUpgradePrompt(const QVUpgradeRequest_Item& reply);
    // The start-up environment report; a new one cancels the one before. The launch does not send it: the
    // statistics environment record it sends carries the same keys, and two would count the start twice.
    std::shared_ptr<QVGetBaseRequest> startRequest;
    void reportRequest();
    // Fetches the page-extraction rule; held until it answers.
    std::shared_ptr<void> parseRuleRequest;
    void updateJSParseRule();

  private:
    // Keeps the search keeper's keywords under kSearchHistoryKey and synchronises the user defaults.
    void storeSearchHistory();
    // Hands every local play-history record to the history upload, which sends those not yet on the server.
    void uploadLocalHistory();
    void pushDeepLinkPage(const UIViewControllerPtr& page);
    // Calls the login screen's completion set for a menu choice made while logged out.
    void afterLogin(std::function<void()> onSuccess);

    std::shared_ptr<QVRevealViewController> reveal_;
    std::shared_ptr<QVShellMenu> menu_;
    std::shared_ptr<UILabel> titleLabel_;
    std::vector<NotificationCenter::Token> observers_;
};
