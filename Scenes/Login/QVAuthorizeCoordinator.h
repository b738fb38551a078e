#pragma once
// The hand-off point for the callbacks of the WeChat, QQ and Weibo apps: a callback URL reaches a
// platform's SDK only while a login or share of that platform is under way and only when its scheme is
// that platform's, so a link from any other app cannot complete a login it did not start.

#include <functional>
#include <map>
#include <optional>
#include <string>

class QVAuthorizeCoordinator {
  public:
    enum class Platform { WeChat, Weibo, QQLogin, QQShare };
    // What the SDK does with a callback that reached it.
    using SDKHandler = std::function<void(const std::string& url)>;

    static QVAuthorizeCoordinator& shareInstance();
    // Registers the three SDKs with the application's identifiers; their callback schemes follow from them.
    static void registerApp();
    static bool isRegistered();

    // The callback scheme of a platform ("wx<id>", "tencent<id>", "wb<key>").
    static std::string schemeFor(Platform platform);

    void beginOperation(Platform platform);
    void endOperation();
    std::optional<Platform> operationInProgress() const { return current_; }
    void setSDKHandler(Platform platform, SDKHandler handler);

    // Passes the URL to the SDK of the operation under way when the URL belongs to it; true when it did.
    bool handleOpenURL(const std::string& url);

  private:
    std::optional<Platform> current_;
    std::map<Platform, SDKHandler> handlers_;
};
