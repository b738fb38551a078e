#pragma once
// Logs a user in with a Sina Weibo account: the Weibo app's authorization gives a token and a user id, the
// Weibo open API's /2/users/show.json (host: setting PALVUE_WEIBO_API_HOST) gives the profile, handed as a
// user record to `myUserinfo`. The token is kept in the session's secure store ("sinaToken"), where later
// shares read it; the SDK's debug mode stays off so the token reaches no log. Only the answer to the
// attempt waiting, recognised by its state, is taken. Also shares web pages to Weibo.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Scenes/Login/QVAuthorizeBaseManager.h"
#include "platform/sdk/WeiboSDK.h"

class QVShareDelegate;
class UIImage;
struct QVUserinfoModel;

class QVSinaAuthorizeManager : public QVAuthorizeBaseManager,
                               public WeiboSDKDelegate,
                               public WBHttpRequestDelegate,
                               public std::enable_shared_from_this<QVSinaAuthorizeManager> {
  public:
    static constexpr const char* kAppKeySetting = "PALVUE_WEIBO_APPKEY";
    static constexpr const char* kApiHostSetting = "PALVUE_WEIBO_API_HOST";
    static constexpr const char* kRedirectSetting = "PALVUE_WEIBO_REDIRECT_URI";

    static std::shared_ptr<QVSinaAuthorizeManager> shareInstance();
    static bool appInstalled() { return WeiboSDK::isWeiboAppInstalled(); }
    static bool appSupportApi() { return true; }
    // The authorization request of a login or share: the redirect page and the scope "all".
    static WBAuthorizeRequest authorizeRequest();

    std::shared_ptr<WBHttpRequest> httpRequest;
    std::optional<std::string> tokenString;
    std::optional<std::string> uidString;

    void registerApp() override;
    bool handleOpenURL(const std::string& url) override;
    void authorize(UserinfoHandler completion) override;
    void getUserinfo() override;
    void logout() override;

    void didReceiveWeiboResponse(const WBBaseResponse& response) override;
    void didFinishLoadingWithResult(const std::string& result) override;
    void didFailWithError(const std::shared_ptr<Error>&) override {}

    static void shareToSina(const std::string& title, const std::string& description, const std::string& url,
                            const std::shared_ptr<UIImage>& image,
                            const std::shared_ptr<QVShareDelegate>& delegate);
};
