#pragma once
// Logs a user in with a QQ account through the QQ SDK's OAuth object, fetches the profile through the same
// SDK and hands it as a user record to `myUserinfo`; shares links to QQ chats and to Qzone as news. The
// coordinator makes the OAuth object at launch and routes QQ's callbacks here. A login answer counts only
// for the attempt waiting, recognised by its state.

#include <functional>
#include <memory>
#include <string>

#include "Scenes/Login/QVAuthorizeBaseManager.h"
#include "platform/sdk/TencentOpenAPI.h"

class QVShareDelegate;
class UIImage;
struct QVUserinfoModel;

class QVQQAuthorizeManager : public QVAuthorizeBaseManager,
                             public TencentSessionDelegate,
                             public QQApiInterfaceDelegate,
                             public std::enable_shared_from_this<QVQQAuthorizeManager> {
  public:
    static constexpr const char* kAppIdSetting = "PALVUE_QQ_APPID";

    static std::shared_ptr<QVQQAuthorizeManager> shareInstance();
    static bool appInstalled() { return QQApi::isQQInstalled(); }
    static bool appSupportApi() { return QQApi::isQQSupportApi(); }

    std::shared_ptr<TencentOAuth> tencentAuth;

    void registerApp() override;
    bool handleOpenURL(const std::string& url) override;
    void authorize(UserinfoHandler completion) override;
    void getUserinfo() override;
    void logout() override;

    void tencentDidLogin() override;
    void tencentDidNotLogin(bool) override;
    void tencentDidNotNetWork() override {}
    void getUserInfoResponse(const APIResponse& response) override;
    void onResp(const SendMessageToQQResp& response) override;

    static void shareToQQ(const std::string& title, const std::string& description, const std::string& url,
                          const std::shared_ptr<UIImage>& image,
                          const std::shared_ptr<QVShareDelegate>& delegate);
    static void shareToQQZone(const std::string& title, const std::string& description,
                              const std::string& url, const std::shared_ptr<UIImage>& image,
                              const std::shared_ptr<QVShareDelegate>& delegate);
};
