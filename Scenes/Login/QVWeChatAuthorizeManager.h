#pragma once
// Logs a user in with a WeChat account: asks the WeChat app for an authorization, exchanges the returned
// code for an access token and the profile on the WeChat open API (host: setting PALVUE_WECHAT_API_HOST),
// and hands the profile as a user record to `myUserinfo`. Each attempt carries a fresh random state; an
// answer whose state is not that of the attempt under way (an older attempt, or another app's link) is
// ignored, and a state is good for one answer only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Scenes/Login/QVAuthorizeBaseManager.h"
#include "platform/sdk/WXApi.h"

class QVShareDelegate;
class UIImage;
struct QVUserinfoModel;
struct QVWeChatTokenRequest_Item;
struct QVWeChatUserinfo_Item;

class QVWeChatAuthorizeManager : public QVAuthorizeBaseManager,
                                 public WXApiDelegate,
                                 public std::enable_shared_from_this<QVWeChatAuthorizeManager> {
  public:
    static constexpr const char* kApiHostSetting = "PALVUE_WECHAT_API_HOST";

    static std::shared_ptr<QVWeChatAuthorizeManager> shareInstance();
    static bool appInstalled() { return WXApi::isWXAppInstalled(); }
    static bool appSupportApi() { return WXApi::isWXAppSupportApi(); }

    std::function<void()> loginSuccessfulHandler;
    std::optional<std::string> accessToken;
    std::optional<std::string> openId;

    void registerApp() override;
    bool handleOpenURL(const std::string& url) override;
    void authorize(UserinfoHandler completion) override;
    void getUserinfo() override;
    // WeChat keeps no session of its own to end.
    void logout() override {}

    // Chats get the link as a video, Moments as a web page; a missing or too old WeChat is told to the
    // delegate instead.
    static void shareToWeChat(const std::string& title, const std::string& description,
                              const std::string& url, const std::shared_ptr<UIImage>& image,
                              const std::shared_ptr<QVShareDelegate>& delegate);
    static void shareToWeChatFriends(const std::string& title, const std::string& description,
                                     const std::string& url, const std::shared_ptr<UIImage>& image,
                                     const std::shared_ptr<QVShareDelegate>& delegate);

    void onAuthResp(const SendAuthResp& response) override;
    void onMessageResp(const SendMessageToWXResp& response) override;

    void tokenRequestDidFinish(const QVWeChatTokenRequest_Item& item);
    void userinfoRequestDidFinish(const QVWeChatUserinfo_Item& item);
};
