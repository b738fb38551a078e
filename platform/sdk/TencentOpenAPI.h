#pragma once
// The QQ open SDK stand-in: the OAuth object (TencentOAuth) and the message interface (QQApiInterface).
// It records what the application sends and plays the QQ app: a test or script decides whether QQ is
// installed, what profile QQ holds, and answers the last authorization or share with a callback URL
// ("tencent<app id>://...") that the application receives as an open URL. Only URLs of the registered
// app's scheme are taken, and an authorization answer only when it carries the state of the authorization
// waiting, once. Profiles and answers reach the delegates on the main run loop.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TencentOAuth;
class UIImage;

// The SDK's profile answer: the JSON object QQ gave (absent when it gave none).
struct APIResponse {
    std::optional<std::map<std::string, std::string>> jsonResponse;
    int retCode = 0;
};

class TencentSessionDelegate {
  public:
    virtual ~TencentSessionDelegate() = default;
    virtual void tencentDidLogin() = 0;
    virtual void tencentDidNotLogin(bool cancelled) = 0;
    virtual void tencentDidNotNetWork() = 0;
    virtual void getUserInfoResponse(const APIResponse& response) = 0;
    virtual void tencentDidLogout() {}
};

class TencentOAuth {
  public:
    // The OAuth object of the application; QQ's answers go to the latest one made.
    static std::shared_ptr<TencentOAuth> initWithAppId(const std::string& appId,
                                                       std::weak_ptr<TencentSessionDelegate> delegate);
    TencentOAuth(std::string appId, std::weak_ptr<TencentSessionDelegate> delegate);

    const std::string& appId() const { return appId_; }
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    const std::optional<std::string>& openId() const { return openId_; }
    // The state of the authorization the latest login answer belonged to.
    const std::optional<std::string>& answeredState() const { return answeredState_; }

    static bool iphoneQQInstalled();
    // Sends the authorization to QQ with the application's state for it, which QQ gives back with the
    // answer; false when QQ is not installed.
    bool authorize(const std::vector<std::string>& permissions, bool inSafari, const std::string& state);
    // Asks QQ for the logged-in user's profile; the delegate hears getUserInfoResponse.
    bool getUserInfo();
    // Forgets the token and open id.
    void logout();
    // Takes QQ's answer to the authorization waiting: the delegate hears tencentDidLogin or
    // tencentDidNotLogin. An answer with any other state is not taken and changes nothing.
    static bool HandleOpenURL(const std::string& url);

    // The QQ app's side, for tests and scripts.
    static std::vector<std::vector<std::string>> authorizeRequests();
    // The URL QQ opens the application with after the last authorization, with its state: agreed (with
    // token and open id) or cancelled. None when nothing was asked.
    static std::optional<std::string> authAnswerURL(const std::string& accessToken, const std::string& openId,
                                                    bool cancelled = false);
    // The profile QQ gives for the next getUserInfo.
    static void setUserInfo(std::optional<std::map<std::string, std::string>> profile);

  private:
    std::string appId_;
    std::weak_ptr<TencentSessionDelegate> delegate_;
    std::optional<std::string> accessToken_;
    std::optional<std::string> openId_;
    std::optional<std::string> pendingState_;
    std::optional<std::string> answeredState_;
};

// A link shared as news.
struct QQApiNewsObject {
    std::string url;
    std::string title;
    std::string description;
    // The preview picture as the application gave it.
    std::shared_ptr<UIImage> previewImage;
};

struct SendMessageToQQReq {
    QQApiNewsObject message;
    bool toQZone = false;
};

struct SendMessageToQQResp {
    std::optional<std::string> result;
};

class QQApiInterfaceDelegate {
  public:
    virtual ~QQApiInterfaceDelegate() = default;
    virtual void onResp(const SendMessageToQQResp& response) = 0;
};

class QQApiInterface {
  public:
    static int sendReq(const SendMessageToQQReq& request);
    static int SendReqToQZone(const SendMessageToQQReq& request);
    // Takes QQ's answer to a share; false for any other URL.
    static bool handleOpenURL(const std::string& url, QQApiInterfaceDelegate& delegate);

    static std::vector<SendMessageToQQReq> messageRequests();
    static std::string shareAnswerURL(const std::string& result);
};

class QQApi {
  public:
    static bool isQQInstalled();
    static bool isQQSupportApi();
    static void setInstalled(bool installed, bool supportsApi = true);
    // Forgets every registration, request, answer and installation (between tests).
    static void reset();
};
