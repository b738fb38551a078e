#pragma once
// The application object: its delegate and the life-cycle calls and notifications the phone sends
// (driven here by tests and the process entry), windows, URLs it was asked to open (recorded), the status
// bar and other process-wide switches, and home-screen shortcut items.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/uikit/UIViewController.h"

class UIApplication;
class UIWindow;

inline constexpr const char* UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* UIWindowDidBecomeHiddenNotification = "UIWindowDidBecomeHiddenNotification";

enum class UIApplicationState { Active, Inactive, Background };

struct UIApplicationShortcutItem {
    std::string type;
    std::string localizedTitle;
};

// The delegate's calls; each defaults to doing nothing (launch answers true).
class UIApplicationDelegate {
  public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(UIApplication& application, const nlohmann::json& options);
    virtual void applicationWillResignActive(UIApplication& application) { (void)application; }
    virtual void applicationDidEnterBackground(UIApplication& application) { (void)application; }
    virtual void applicationWillEnterForeground(UIApplication& application) { (void)application; }
    virtual void applicationDidBecomeActive(UIApplication& application) { (void)application; }
    virtual void applicationWillTerminate(UIApplication& application) { (void)application; }
    virtual void applicationDidReceiveMemoryWarning(UIApplication& application) { (void)application; }
    virtual bool openURL(UIApplication& application, const std::string& url,
                         const std::string& sourceApplication) {
        (void)application;
        (void)url;
        (void)sourceApplication;
        return false;
    }
    virtual void performActionForShortcutItem(UIApplication& application,
                                              const UIApplicationShortcutItem& item,
                                              std::function<void(bool)> completion) {
        (void)application;
        (void)item;
        if (completion) {
            completion(false);
        }
    }
    virtual unsigned supportedInterfaceOrientationsForWindow(UIApplication& application) {
        (void)application;
        return UIInterfaceOrientationMaskAll;
    }
    std::shared_ptr<UIWindow> window;
};

class UIApplication {
  public:
    static UIApplication& sharedApplication();

    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    UIApplicationState applicationState() const { return state_; }

    std::shared_ptr<UIWindow> keyWindow() const;
    std::vector<std::shared_ptr<UIWindow>> windows() const;

    // Opening URLs of other apps and settings is recorded; canOpenURL answers from the installed schemes.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    std::vector<std::string> installedSchemes;

    UIStatusBarStyle statusBarStyle = UIStatusBarStyle::Default;
    bool statusBarHidden = false;
    UIInterfaceOrientation statusBarOrientation = UIInterfaceOrientation::Portrait;
    bool idleTimerDisabled = false;
    bool networkActivityIndicatorVisible = false;
    std::vector<UIApplicationShortcutItem> shortcutItems;

    // The phone's life-cycle events: each calls the delegate, then posts the matching notification.
    bool launch(const nlohmann::json& options);
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    void receiveMemoryWarning();
    // Another app hands over a URL; answers what the delegate answers.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication);
    void performShortcut(const UIApplicationShortcutItem& item);

    // Back to a fresh state (between tests).
    void reset();

  private:
    void post(const char* name);
    std::shared_ptr<UIApplicationDelegate> delegate_;
    UIApplicationState state_ = UIApplicationState::Inactive;
    std::vector<std::string> openedURLs_;
};
