/*
 * Runs the application's life cycle on one shared object: a call such as enterBackground moves the
 * state, tells the delegate if there is one, and broadcasts through the default
 * NotificationCenter. launch and enterBackground chain into other steps, so observers get more
 * than one notification from them. Window queries are forwarded to UIWindow, which holds that
 * list. Without a delegate the states and notifications still run.
 */
#include "platform/uikit/UIApplication.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIWindow.h"

bool UIApplicationDelegate::didFinishLaunchingWithOptions(UIApplication& application,
                                                          const nlohmann::json& options) {
    (void)application;
    (void)options;
    return true;
}

UIApplication& UIApplication::sharedApplication() {
    static UIApplication application;
    return application;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const {
    return UIWindow::keyWindow();
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    return UIWindow::windows();
}

// The URL is recorded before it is judged, so openedURLs_ also holds those answered with false.
bool UIApplication::openURL(const std::string& url) {
    openedURLs_.push_back(url);
    return canOpenURL(url);
}

bool UIApplication::canOpenURL(const std::string& url) const {
    auto colon = url.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string scheme = url.substr(0, colon);
    if (scheme == "http" || scheme == "https" || scheme == "prefs") {
        return true;
    }
    for (const auto& installed : installedSchemes) {
        if (installed == scheme) {
            return true;
        }
    }
    return false;
}

void UIApplication::post(const char* name) {
    NotificationCenter::defaultCenter().postNotificationName(name);
}

bool UIApplication::launch(const nlohmann::json& options) {
    // A delegate's false is only handed back at the end; the launch notification and becomeActive
    // follow regardless.
    bool result = delegate_ ? delegate_->didFinishLaunchingWithOptions(*this, options) : true;
    post(UIApplicationDidFinishLaunchingNotification);
    becomeActive();
    return result;
}

void UIApplication::resignActive() {
    // The delegate is called before the state changes, so during applicationWillResignActive it
    // still reads the old state.
    if (delegate_) {
        delegate_->applicationWillResignActive(*this);
    }
    state_ = UIApplicationState::Inactive;
    post(UIApplicationWillResignActiveNotification);
}

void UIApplication::enterBackground() {
    // An active application passes through Inactive first, so observers see resign-active before
    // did-enter-background; from Inactive that step is skipped.
    if (state_ == UIApplicationState::Active) {
        resignActive();
    }
    state_ = UIApplicationState::Background;
    if (delegate_) {
        delegate_->applicationDidEnterBackground(*this);
    }
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    if (delegate_) {
        delegate_->applicationWillEnterForeground(*this);
    }
    state_ = UIApplicationState::Inactive;
    post(UIApplicationWillEnterForegroundNotification);
}

void UIApplication::becomeActive() {
    state_ = UIApplicationState::Active;
    if (delegate_) {
        delegate_->applicationDidBecomeActive(*this);
    }
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::terminate() {
    if (delegate_) {
        delegate_->applicationWillTerminate(*this);
    }
    post(UIApplicationWillTerminateNotification);
}

void UIApplication::receiveMemoryWarning() {
    if (delegate_) {
        delegate_->applicationDidReceiveMemoryWarning(*this);
    }
    post(UIApplicationDidReceiveMemoryWarningNotification);
}

bool UIApplication::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    return delegate_ ? delegate_->openURL(*this, url, sourceApplication) : false;
}

void UIApplication::performShortcut(const UIApplicationShortcutItem& item) {
    if (delegate_) {
        delegate_->performActionForShortcutItem(*this, item, {});
    }
}

// Nothing is posted and the delegate is not told. Windows are left alone, since they belong to
// UIWindow.
void UIApplication::reset() {
    delegate_.reset();
    state_ = UIApplicationState::Inactive;
    openedURLs_.clear();
    installedSchemes.clear();
    statusBarStyle = UIStatusBarStyle::Default;
    statusBarHidden = false;
    statusBarOrientation = UIInterfaceOrientation::Portrait;
    idleTimerDisabled = false;
    networkActivityIndicatorVisible = false;
    shortcutItems.clear();
}
