#include "Scenes/Login/QVSinaAuthorizeManager.h"

#include <nlohmann/json.hpp>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserSession.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"

namespace {

std::optional<std::string> textAt(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? std::optional<std::string>(found->get<std::string>())
                                                       : std::nullopt;
}

}  // namespace

std::shared_ptr<QVSinaAuthorizeManager> QVSinaAuthorizeManager::shareInstance() {
    static auto manager = std::make_shared<QVSinaAuthorizeManager>();
    return manager;
}

WBAuthorizeRequest QVSinaAuthorizeManager::authorizeRequest() {
    auto redirect = QVSettings::value(kRedirectSetting);
    if (!redirect) {
        redirect = QVSettings::value(kApiHostSetting).value_or("") + "/oauth2/default.html";
    }
    // The base manager gives every attempt its own state.
    return {*redirect, "all", {}};
}

void QVSinaAuthorizeManager::registerApp() {
    WeiboSDK::registerApp(QVSettings::value(kAppKeySetting).value_or(""));
    WeiboSDK::enableDebugMode(false);
}

bool QVSinaAuthorizeManager::handleOpenURL(const std::string& url) {
    return WeiboSDK::handleOpenURL(url, *shareInstance());
}

void QVSinaAuthorizeManager::authorize(UserinfoHandler completion) {
    myUserinfo = std::move(completion);
    QVAuthorizeCoordinator::shareInstance().authorizeState = QVAuthorizeCoordinator::authorizeTypeSina;
    abandonAttempt();
    if (!WeiboSDK::isWeiboAppInstalled()) {
        return;
    }
    auto request = authorizeRequest();
    request.state = beginAttempt();
    if (!WeiboSDK::sendRequest(request)) {
        abandonAttempt();
    }
}

void QVSinaAuthorizeManager::getUserinfo() {
    if (!uidString) {
        return;
    }
    httpRequest = WBHttpRequest::requestWithAccessToken(
        tokenString, QVSettings::value(kApiHostSetting).value_or("") + "/2/users/show.json", "GET",
        {{"uid", *uidString}}, shareInstance(), "1");
}

void QVSinaAuthorizeManager::logout() {
    WeiboSDK::logOutWithToken("");
}

void QVSinaAuthorizeManager::didReceiveWeiboResponse(const WBBaseResponse& response) {
    auto& coordinator = QVAuthorizeCoordinator::shareInstance();
    if (coordinator.handleType == QVAuthorizeCoordinator::Share) {
        if (auto* sent = std::get_if<WBSendMessageToWeiboResponse>(&response)) {
            QVAuthorizeCoordinator::reportShareResult(sent->statusCode == 0);
        }
        return;
    }
    auto* authorized = std::get_if<WBAuthorizeResponse>(&response);
    // Anything but the answer to the attempt waiting (another app's link, an older attempt, a replay) is
    // dropped before it can touch the stored token.
    if (!authorized || !takeAttempt(authorized->requestState)) {
        return;
    }
    if (authorized->userInfo) {
        auto value = [&](const char* key) {
            auto found = authorized->userInfo->find(key);
            return found == authorized->userInfo->end() ? std::nullopt
                                                        : std::optional<std::string>(found->second);
        };
        tokenString = value("access_token");
        uidString = value("uid");
        QVUserSession::setSecret(tokenString, QVUserSession::kSinaTokenKey);
    }
    if (tokenString && uidString) {
        getUserinfo();
    }
}

void QVSinaAuthorizeManager::didFinishLoadingWithResult(const std::string& result) {
    auto json = nlohmann::json::parse(result, nullptr, false);
    if (!json.is_object()) {
        json = nlohmann::json::object();
    }
    auto user = std::make_shared<QVUserinfoModel>();
    user->accessToken = tokenString;
    user->userName = textAt(json, "name");
    user->openId = textAt(json, "idstr");
    user->imageUrl = textAt(json, "avatar_large");
    auto gender = textAt(json, "gender");
    user->gender = gender == "m" ? "男" : gender == "f" ? "女" : "保密";
    if (myUserinfo) {
        myUserinfo(user);
    }
}

void QVSinaAuthorizeManager::shareToSina(const std::string& title, const std::string& description,
                                         const std::string& url, const std::shared_ptr<UIImage>& image,
                                         const std::shared_ptr<QVShareDelegate>& delegate) {
    QVAuthorizeCoordinator::setShareResultDelegate(delegate);
    WBMessageObject message;
    std::string pageDescription = description;
    if (title != "Palvue") {
        message.text = "我在Palvue免费观看《" + title + "》" + url + "【分享来自@Palvue官网】";
    } else {
        message.text = description;
        pageDescription = "看视频一个就够了！";
    }
    WBWebpageObject page;
    page.title = title;
    page.description = pageDescription;
    page.objectID = "identifier1";
    page.thumbnail = image ? imageWithImage(*image, {100, 100}) : nullptr;
    page.webpageUrl = url;
    message.mediaObject = page;
    WeiboSDK::sendRequest(WBSendMessageToWeiboRequest{message, authorizeRequest(),
                                                      QVUserSession::secret(QVUserSession::kSinaTokenKey)});
}
