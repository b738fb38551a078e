#pragma once
// The WeChat open SDK stand-in. It records what the application sends, and plays the WeChat app: a test
// or script decides whether WeChat is installed and answers the last authorization request with a
// callback URL ("wx<app id>://oauth?code=...&state=...") that the application receives as an open URL.
// handleOpenURL takes only URLs of the registered app's scheme. Debug logging is off and cannot be turned
// on, so tokens never reach a log.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIImage;

struct SendAuthReq {
    std::string scope;
    std::string state;
};

struct SendMessageToWXReq {
    bool bText = false;
    // 0 a chat (the link as a video), 1 Moments (the link as a web page).
    int scene = 0;
    std::string title;
    std::string description;
    std::string url;
    std::shared_ptr<UIImage> thumbImage;
};

struct SendAuthResp {
    int errCode = 0;
    std::string code;
    std::string state;
};

struct SendMessageToWXResp {
    int errCode = 0;
};

class WXApiDelegate {
  public:
    virtual ~WXApiDelegate() = default;
    virtual void onAuthResp(const SendAuthResp& response) = 0;
    virtual void onMessageResp(const SendMessageToWXResp& response) = 0;
};

class WXApi {
  public:
    static bool registerApp(const std::string& appId);
    static std::optional<std::string> registeredAppId();
    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();
    static bool sendReq(const SendAuthReq& request);
    static bool sendReq(const SendMessageToWXReq& request);
    // Hands a callback URL of the registered app to the delegate; false for any other URL.
    static bool handleOpenURL(const std::string& url, WXApiDelegate& delegate);

    // The WeChat app's side, for tests and scripts.
    static void setInstalled(bool installed, bool supportsApi = true);
    static std::vector<SendAuthReq> authRequests();
    static std::vector<SendMessageToWXReq> messageRequests();
    // The URL WeChat opens the application with after the last authorization request: the user agreed
    // (errCode 0, with `code`) or refused (-4) or cancelled (-2). None when nothing was asked.
    static std::optional<std::string> authAnswerURL(const std::string& code, int errCode = 0);
    static std::string shareAnswerURL(int errCode);
    static void reset();
};
