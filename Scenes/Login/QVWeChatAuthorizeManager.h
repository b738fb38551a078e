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

#include "platform/sdk/WXApi.h"

class QVShareDelegate;
class UIImage;
struct QVUserinfoModel;
struct QVWeChatTokenRequest_Item;
struct QVWeChatUserinfo_Item;

class QVWeChatAuthorizeManager : public WXApiDelegate,
                                 public std::enable_shared_from_this<QVWeChatAuthorizeManager> {
  public:
    static constexpr const char* kApiHostSetting = "PALVUE_WECHAT_API_HOST";
    using UserinfoHandler = std::function<void(const std::shared_ptr<QVUserinfoModel>&)>;

    static std::shared_ptr<QVWeChatAuthorizeManager> shareInstance();

    UserinfoHandler myUserinfo;
    std::function<void()> loginSuccessfulHandler;
    std::optional<std::string> accessToken;
    std::optional<std::string> openId;

    void registerApp();
    void handleOpenURL(const std::string& url);
    void authorize(UserinfoHandler completion);
    void getUserinfo();
    // The state of the attempt under way; none when no answer is awaited.
    const std::optional<std::string>& pendingState() const { return pendingState_; }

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

  private:
    std::optional<std::string> pendingState_;
};
