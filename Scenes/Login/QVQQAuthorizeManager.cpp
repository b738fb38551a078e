/*
 * Connects QQ login and sharing to the rest of the application. For a login, authorize keeps the
 * caller's handler and opens an attempt, the login callback matches the answer to that attempt and
 * asks for the profile, and the profile response is turned into a user model for the handler. For
 * a share, the delegate is registered with the coordinator before the request leaves, and the
 * response is reported through the coordinator. Both paths depend on the TencentOAuth object held
 * by the shared instance, so registerApp has to run first.
 */
#include "Scenes/Login/QVQQAuthorizeManager.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVSettings.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"

namespace {

// Gives nullopt both for a response without JSON and for a missing key, so callers need not tell
// the two apart.
std::optional<std::string> entry(const std::optional<std::map<std::string, std::string>>& json,
                                 const char* key) {
    if (!json) {
        return std::nullopt;
    }
    auto found = json->find(key);
    return found == json->end() ? std::nullopt : std::optional<std::string>(found->second);
}

SendMessageToQQReq newsRequest(const std::string& title, const std::string& description,
                               const std::string& url, const std::shared_ptr<UIImage>& image,
                               const std::shared_ptr<QVShareDelegate>& delegate) {
    // Set while the request is still being built, hence before either share method sends it, so
    // the answer finds its receiver.
    QVAuthorizeCoordinator::setShareResultDelegate(delegate);
    return SendMessageToQQReq{{url, title, description, image}, false};
}

}  // namespace

std::shared_ptr<QVQQAuthorizeManager> QVQQAuthorizeManager::shareInstance() {
    static auto manager = std::make_shared<QVQQAuthorizeManager>();
    return manager;
}

// Must run on the shared instance, because authorize and getUserInfoResponse copy tencentAuth from
// there.
void QVQQAuthorizeManager::registerApp() {
    tencentAuth = TencentOAuth::initWithAppId(QVSettings::value(kAppIdSetting).value_or(""), shareInstance());
}

bool QVQQAuthorizeManager::handleOpenURL(const std::string& url) {
    // Login and share answers both come back as URLs; the coordinator's handleType decides which
    // half of the SDK reads this one.
    if (QVAuthorizeCoordinator::shareInstance().handleType == QVAuthorizeCoordinator::Share) {
        return QQApiInterface::handleOpenURL(url, *shareInstance());
    }
    return TencentOAuth::HandleOpenURL(url);
}

void QVQQAuthorizeManager::authorize(UserinfoHandler completion) {
    myUserinfo = std::move(completion);
    QVAuthorizeCoordinator::shareInstance().authorizeState = QVAuthorizeCoordinator::authorizeTypeQQ;
    tencentAuth = shareInstance()->tencentAuth;
    // The earlier attempt is given up before the checks, so it ends even when QQ is not installed
    // and no new one starts.
    abandonAttempt();
    if (!tencentAuth || !TencentOAuth::iphoneQQInstalled()) {
        return;
    }
    // The attempt is begun as the argument is evaluated, before the SDK call, so a refused call
    // has to abandon it again.
    if (!tencentAuth->authorize({"get_user_info", "get_info", "get_idollist", "get_simple_userinfo"}, true,
                                beginAttempt())) {
        abandonAttempt();
    }
}

void QVQQAuthorizeManager::getUserinfo() {
    if (tencentAuth) {
        tencentAuth->getUserInfo();
    }
}

void QVQQAuthorizeManager::logout() {
    if (tencentAuth) {
        tencentAuth->logout();
    }
}

void QVQQAuthorizeManager::tencentDidLogin() {
    // An answer whose state does not match the open attempt is ignored, so a late reply to an
    // earlier login cannot fetch a profile for the current handler.
    if (!tencentAuth || !takeAttempt(tencentAuth->answeredState())) {
        return;
    }
    if (tencentAuth->accessToken() && !tencentAuth->accessToken()->empty()) {
        tencentAuth->getUserInfo();
    }
}

// Uses up the attempt without calling the handler: a cancelled or failed login stays silent.
void QVQQAuthorizeManager::tencentDidNotLogin(bool) {
    if (tencentAuth) {
        takeAttempt(tencentAuth->answeredState());
    }
}

void QVQQAuthorizeManager::getUserInfoResponse(const APIResponse& response) {
    tencentAuth = shareInstance()->tencentAuth;
    auto user = std::make_shared<QVUserinfoModel>();
    user->userName = entry(response.jsonResponse, "nickname");
    user->imageUrl = entry(response.jsonResponse, "figureurl_qq_2");
    user->gender = entry(response.jsonResponse, "gender");
    if (tencentAuth) {
        // The profile JSON supplies name, picture and gender, while the identity and token come
        // from the OAuth object. Fields may be unset, and the model is handed over all the same,
        // so the handler has to check it.
        user->openId = tencentAuth->openId();
        user->accessToken = tencentAuth->accessToken();
    }
    if (myUserinfo) {
        myUserinfo(user);
    }
}

void QVQQAuthorizeManager::onResp(const SendMessageToQQResp& response) {
    // "0" is reported as success and another value as failure; a response without a result reports
    // nothing.
    if (response.result) {
        QVAuthorizeCoordinator::reportShareResult(*response.result == "0");
    }
}

void QVQQAuthorizeManager::shareToQQ(const std::string& title, const std::string& description,
                                     const std::string& url, const std::shared_ptr<UIImage>& image,
                                     const std::shared_ptr<QVShareDelegate>& delegate) {
    QQApiInterface::sendReq(newsRequest(title, description, url, image, delegate));
}

void QVQQAuthorizeManager::shareToQQZone(const std::string& title, const std::string& description,
                                         const std::string& url, const std::shared_ptr<UIImage>& image,
                                         const std::shared_ptr<QVShareDelegate>& delegate) {
    QQApiInterface::SendReqToQZone(newsRequest(title, description, url, image, delegate));
}
