#include "Scenes/Login/QVWeChatAuthorizeManager.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/Models/QVWeChatTokenRequest.h"
#include "App/API/Models/QVWeChatTokenRequest_Item.h"
#include "App/API/Models/QVWeChatUserinfoRequest.h"
#include "App/API/Models/QVWeChatUserinfo_Item.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"

namespace {

constexpr double kOpenApiTimeout = 15;

// GET of the WeChat open API; `handle` receives the reply text only when it arrived without an error.
void openApiGet(const std::string& path, const QVTextParams& query,
                std::function<void(const std::string&)> handle) {
    auto host = QVSettings::value(QVWeChatAuthorizeManager::kApiHostSetting).value_or("");
    if (host.empty()) {
        return;
    }
    QVHTTPClient::defaultClient().request("GET", host + path, query, QVHTTPClient::ParameterEncoding::URL, {},
                                          kOpenApiTimeout,
                                          [handle = std::move(handle)](const std::optional<std::string>& text,
                                                                       auto, std::shared_ptr<Error> error) {
                                              if (!error && text) {
                                                  handle(*text);
                                              }
                                          });
}

}  // namespace

std::shared_ptr<QVWeChatAuthorizeManager> QVWeChatAuthorizeManager::shareInstance() {
    static auto manager = std::make_shared<QVWeChatAuthorizeManager>();
    return manager;
}

void QVWeChatAuthorizeManager::registerApp() {
    WXApi::registerApp(QVSettings::value(QVWeChatTokenRequest::kAppIdSetting).value_or(""));
}

bool QVWeChatAuthorizeManager::handleOpenURL(const std::string& url) {
    return WXApi::handleOpenURL(url, *this);
}

void QVWeChatAuthorizeManager::authorize(UserinfoHandler completion) {
    myUserinfo = std::move(completion);
    QVAuthorizeCoordinator::shareInstance().authorizeState = QVAuthorizeCoordinator::authorizeTypeWeChat;
    abandonAttempt();
    if (!WXApi::isWXAppInstalled()) {
        return;
    }
    SendAuthReq request{"snsapi_userinfo", beginAttempt()};
    if (!WXApi::sendReq(request)) {
        abandonAttempt();
    }
}

void QVWeChatAuthorizeManager::onAuthResp(const SendAuthResp& response) {
    if (QVAuthorizeCoordinator::shareInstance().handleType != QVAuthorizeCoordinator::Login) {
        return;
    }
    if (!takeAttempt(response.state)) {
        return;
    }
    if (response.errCode != 0) {
        return;
    }
    QVWeChatTokenRequest token;
    token.code = response.code;
    QVTextParams query;
    auto fields = QVMapper<QVWeChatTokenRequest>::toObject(token);
    for (const auto& [key, value] : fields.items()) {
        if (value.is_string()) {
            query[key] = value.get<std::string>();
        }
    }
    std::weak_ptr<QVWeChatAuthorizeManager> weak = weak_from_this();
    openApiGet(QVWeChatTokenRequest::kPath, query, [weak](const std::string& text) {
        auto item = QVMapper<QVWeChatTokenRequest_Item>::fromJSONString(text);
        if (auto self = weak.lock(); self && item) {
            self->tokenRequestDidFinish(*item);
        }
    });
}

void QVWeChatAuthorizeManager::onMessageResp(const SendMessageToWXResp& response) {
    if (QVAuthorizeCoordinator::shareInstance().handleType != QVAuthorizeCoordinator::Share) {
        return;
    }
    QVAuthorizeCoordinator::reportShareResult(response.errCode == 0);
}

void QVWeChatAuthorizeManager::tokenRequestDidFinish(const QVWeChatTokenRequest_Item& item) {
    accessToken = item.access_token;
    openId = item.openid;
    getUserinfo();
}

void QVWeChatAuthorizeManager::getUserinfo() {
    QVTextParams query;
    if (accessToken) {
        query["access_token"] = *accessToken;
    }
    if (openId) {
        query["openid"] = *openId;
    }
    std::weak_ptr<QVWeChatAuthorizeManager> weak = weak_from_this();
    openApiGet(QVWeChatUserinfoRequest::kPath, query, [weak](const std::string& text) {
        auto item = QVMapper<QVWeChatUserinfo_Item>::fromJSONString(text);
        if (auto self = weak.lock(); self && item) {
            self->userinfoRequestDidFinish(*item);
        }
    });
}

void QVWeChatAuthorizeManager::userinfoRequestDidFinish(const QVWeChatUserinfo_Item& item) {
    auto user = QVMapper<QVUserinfoModel>::fromJSONString("{}");
    user->openId = openId;
    user->userName = item.userNameKey;
    user->imageUrl = item.userPicKey;
    user->accessToken = accessToken;
    user->gender = item.sexKey == 1 ? "男" : "女";
    if (myUserinfo) {
        myUserinfo(user);
    }
}

namespace {

void shareToScene(int scene, const std::string& title, const std::string& description, const std::string& url,
                  const std::shared_ptr<UIImage>& image, const std::shared_ptr<QVShareDelegate>& delegate) {
    QVAuthorizeCoordinator::setShareResultDelegate(delegate);
    int pending = QVAuthorizeCoordinator::shareInstance().authorizeState;
    if (!WXApi::isWXAppInstalled()) {
        if (auto listener = QVAuthorizeCoordinator::shareResultDelegate()) {
            listener->appNotInstalledForShareType(pending);
        }
        return;
    }
    if (!WXApi::isWXAppSupportApi()) {
        if (auto listener = QVAuthorizeCoordinator::shareResultDelegate()) {
            listener->appNotSupportedForShareType(pending);
        }
        return;
    }
    SendMessageToWXReq request;
    request.bText = false;
    request.scene = scene;
    request.title = title;
    request.description = description;
    request.url = url;
    request.thumbImage = image ? imageWithImage(*image, {100, 100}) : nullptr;
    WXApi::sendReq(request);
}

}  // namespace

void QVWeChatAuthorizeManager::shareToWeChat(const std::string& title, const std::string& description,
                                             const std::string& url, const std::shared_ptr<UIImage>& image,
                                             const std::shared_ptr<QVShareDelegate>& delegate) {
    shareToScene(0, title, description, url, image, delegate);
}

void QVWeChatAuthorizeManager::shareToWeChatFriends(const std::string& title, const std::string& description,
                                                    const std::string& url,
                                                    const std::shared_ptr<UIImage>& image,
                                                    const std::shared_ptr<QVShareDelegate>& delegate) {
    shareToScene(1, title, description, url, image, delegate);
}
