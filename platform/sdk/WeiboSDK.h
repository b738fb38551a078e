#pragma once
// The Sina Weibo SDK stand-in. It records what the application sends and plays the Weibo app: a test or
// script decides whether Weibo is installed and answers the last authorization or share with a callback URL
// ("wb<app key>://response?...") that the application receives as an open URL; only URLs of the registered
// key's scheme are taken. Its HTTP request object really fetches the Weibo open API's address it is given.
// Debug mode is recorded but never logs anything, so tokens stay out of logs.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class Error;
class UIImage;

struct WBAuthorizeRequest {
    std::string redirectURI;
    std::string scope;
    // Given back unchanged with the answer, so the application knows the answer is to its own request.
    std::string state;
};

struct WBWebpageObject {
    std::string title;
    std::string description;
    std::string objectID;
    std::shared_ptr<UIImage> thumbnail;
    std::string webpageUrl;
};

struct WBMessageObject {
    std::string text;
    std::optional<WBWebpageObject> mediaObject;
};

struct WBSendMessageToWeiboRequest {
    WBMessageObject message;
    WBAuthorizeRequest authInfo;
    std::optional<std::string> accessToken;
};

struct WBAuthorizeResponse {
    int statusCode = 0;
    // Absent when Weibo sent none.
    std::optional<std::map<std::string, std::string>> userInfo;
    // The state of the request answered; absent when the callback carried none.
    std::optional<std::string> requestState;
};

struct WBSendMessageToWeiboResponse {
    int statusCode = 0;
};

using WBBaseResponse = std::variant<WBAuthorizeResponse, WBSendMessageToWeiboResponse>;

class WeiboSDKDelegate {
  public:
    virtual ~WeiboSDKDelegate() = default;
    virtual void didReceiveWeiboResponse(const WBBaseResponse& response) = 0;
};

class WeiboSDK {
  public:
    static bool registerApp(const std::string& appKey);
    static void enableDebugMode(bool enabled);
    static bool debugMode();
    static bool isWeiboAppInstalled();
    static bool sendRequest(const WBAuthorizeRequest& request);
    static bool sendRequest(const WBSendMessageToWeiboRequest& request);
    static bool handleOpenURL(const std::string& url, WeiboSDKDelegate& delegate);
    static void logOutWithToken(const std::string& token);

    // The Weibo app's side, for tests and scripts.
    static void setInstalled(bool installed);
    static std::vector<WBAuthorizeRequest> authorizeRequests();
    static std::vector<WBSendMessageToWeiboRequest> messageRequests();
    // The URL Weibo opens the application with after the last authorization, with its state: agreed
    // (token and user id) or refused (status -3, no user info keys). None when nothing was asked.
    static std::optional<std::string> authAnswerURL(const std::string& accessToken, const std::string& uid,
                                                    int statusCode = 0);
    static std::string shareAnswerURL(int statusCode);
    static void reset();
};

class WBHttpRequestDelegate {
  public:
    virtual ~WBHttpRequestDelegate() = default;
    virtual void didFinishLoadingWithResult(const std::string& result) = 0;
    virtual void didFailWithError(const std::shared_ptr<Error>& error) = 0;
};

// One request to the Weibo open API; the delegate hears its answer on the main run loop.
class WBHttpRequest {
  public:
    static std::shared_ptr<WBHttpRequest> requestWithAccessToken(
        const std::optional<std::string>& accessToken, const std::string& url, const std::string& httpMethod,
        const std::map<std::string, std::string>& params, std::weak_ptr<WBHttpRequestDelegate> delegate,
        const std::string& tag);

    std::string url;
    std::string tag;
};
