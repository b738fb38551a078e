/*
 * Records what the application sends to QQ in one mutex-guarded state and turns callback URLs into
 * delegate calls. A login runs from initWithAppId, which registers the app id, through authorize,
 * which leaves a state waiting, to HandleOpenURL, which stores the token that getUserInfo then
 * needs. Shares go through sendReq and handleOpenURL under the same app id. Delegates are called
 * with the mutex released, so they may call back into these methods.
 */
#include "platform/sdk/TencentOpenAPI.h"

#include <mutex>

#include "platform/sdk/SDKStandIn.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLComponents.h"

namespace {

using sdk_stand_in::encoded;
using sdk_stand_in::keep;

struct QQState {
    std::mutex mutex;
    bool installed = false;
    bool supportsApi = true;
    // Held weakly, so the application owns the object. The app id is kept apart from it, so share
    // answers are still recognised once the object is gone.
    std::weak_ptr<TencentOAuth> oauth;
    std::optional<std::string> appId;
    std::vector<std::vector<std::string>> authorizations;
    std::optional<std::string> lastState;
    std::vector<SendMessageToQQReq> messages;
    std::optional<std::map<std::string, std::string>> profile;
};

QQState& qq() {
    static QQState state;
    return state;
}

// The query items of a callback URL of the registered app with that host; none for any other URL.
std::optional<std::map<std::string, std::string>> callback(const std::string& url, const std::string& host) {
    std::optional<std::string> appId;
    {
        std::lock_guard lock(qq().mutex);
        appId = qq().appId;
    }
    if (!appId || url.rfind("tencent" + *appId + "://", 0) != 0) {
        return std::nullopt;
    }
    auto components = URLComponents::componentsWithString(url);
    if (!components || components->host != host) {
        return std::nullopt;
    }
    std::map<std::string, std::string> items;
    for (const auto& item : components->queryItems()) {
        // A repeated name keeps its last value; a name without a value gets an empty string.
        items[item.name] = item.value.value_or("");
    }
    return items;
}

}  // namespace

std::shared_ptr<TencentOAuth> TencentOAuth::initWithAppId(const std::string& appId,
                                                          std::weak_ptr<TencentSessionDelegate> delegate) {
    auto oauth = std::make_shared<TencentOAuth>(appId, std::move(delegate));
    std::lock_guard lock(qq().mutex);
    qq().oauth = oauth;
    qq().appId = appId;
    return oauth;
}

TencentOAuth::TencentOAuth(std::string appId, std::weak_ptr<TencentSessionDelegate> delegate)
    : appId_(std::move(appId)), delegate_(std::move(delegate)) {}

bool TencentOAuth::iphoneQQInstalled() {
    return QQApi::isQQInstalled();
}

bool TencentOAuth::authorize(const std::vector<std::string>& permissions, bool, const std::string& state) {
    std::lock_guard lock(qq().mutex);
    if (!qq().installed) {
        return false;
    }
    keep(qq().authorizations, permissions);
    // lastState feeds authAnswerURL, while pendingState_ is what HandleOpenURL compares. A second
    // authorize replaces both, so an answer carrying the first one's different state is refused.
    qq().lastState = state;
    pendingState_ = state;
    return true;
}

bool TencentOAuth::getUserInfo() {
    if (!accessToken_) {
        return false;
    }
    APIResponse response;
    {
        std::lock_guard lock(qq().mutex);
        // Copied now, so a setUserInfo made before the posted task runs does not change this
        // answer. The task holds the delegate weakly and does nothing if it is gone.
        response.jsonResponse = qq().profile;
    }
    RunLoop::main().post([delegate = delegate_, response] {
        if (auto listener = delegate.lock()) {
            listener->getUserInfoResponse(response);
        }
    });
    return true;
}

void TencentOAuth::logout() {
    // Cleared before the delegate is told, so it finds no token in tencentDidLogout.
    accessToken_.reset();
    openId_.reset();
    if (auto listener = delegate_.lock()) {
        listener->tencentDidLogout();
    }
}

bool TencentOAuth::HandleOpenURL(const std::string& url) {
    // Must run before the lock below: callback takes the same mutex, which is not recursive.
    auto items = callback(url, "qzapp");
    std::shared_ptr<TencentOAuth> oauth;
    {
        std::lock_guard lock(qq().mutex);
        oauth = qq().oauth.lock();
    }
    if (!items || !oauth || !oauth->pendingState_ || (*items)["state"] != *oauth->pendingState_) {
        return false;
    }
    // The waiting state is used up before the delegate is called, so an authorize made from within
    // the delegate keeps its new state waiting.
    oauth->answeredState_ = oauth->pendingState_;
    oauth->pendingState_.reset();
    auto listener = oauth->delegate_.lock();
    // A failed login still returns true, since the URL was the awaited answer. A missing ret
    // counts as failure, and a token from an earlier login stays in place.
    if ((*items)["ret"] != "0" || (*items)["access_token"].empty()) {
        if (listener) {
            listener->tencentDidNotLogin((*items)["ret"] == "-2");
        }
        return true;
    }
    // Stored before tencentDidLogin, so the delegate can call getUserInfo from there.
    oauth->accessToken_ = (*items)["access_token"];
    oauth->openId_ = (*items)["openid"];
    if (listener) {
        listener->tencentDidLogin();
    }
    return true;
}

std::vector<std::vector<std::string>> TencentOAuth::authorizeRequests() {
    std::lock_guard lock(qq().mutex);
    return qq().authorizations;
}

std::optional<std::string> TencentOAuth::authAnswerURL(const std::string& accessToken,
                                                       const std::string& openId, bool cancelled) {
    std::lock_guard lock(qq().mutex);
    if (qq().authorizations.empty() || !qq().appId) {
        return std::nullopt;
    }
    return "tencent" + *qq().appId + "://qzapp/mqzone/0?ret=" + (cancelled ? "-2" : "0") +
           "&access_token=" + encoded(cancelled ? "" : accessToken) + "&openid=" + encoded(openId) +
           "&state=" + encoded(qq().lastState.value_or(""));
}

void TencentOAuth::setUserInfo(std::optional<std::map<std::string, std::string>> profile) {
    std::lock_guard lock(qq().mutex);
    qq().profile = std::move(profile);
}

int QQApiInterface::sendReq(const SendMessageToQQReq& request) {
    std::lock_guard lock(qq().mutex);
    if (!qq().installed || !qq().appId) {
        return -1;
    }
    keep(qq().messages, request);
    return 0;
}

int QQApiInterface::SendReqToQZone(const SendMessageToQQReq& request) {
    auto zone = request;
    zone.toQZone = true;
    return sendReq(zone);
}

bool QQApiInterface::handleOpenURL(const std::string& url, QQApiInterfaceDelegate& delegate) {
    auto items = callback(url, "response_from_qq");
    if (!items) {
        return false;
    }
    SendMessageToQQResp response;
    if (auto found = items->find("result"); found != items->end()) {
        response.result = found->second;
    }
    delegate.onResp(response);
    return true;
}

std::vector<SendMessageToQQReq> QQApiInterface::messageRequests() {
    std::lock_guard lock(qq().mutex);
    return qq().messages;
}

std::string QQApiInterface::shareAnswerURL(const std::string& result) {
    std::lock_guard lock(qq().mutex);
    return "tencent" + qq().appId.value_or("") + "://response_from_qq?result=" + encoded(result);
}

bool QQApi::isQQInstalled() {
    std::lock_guard lock(qq().mutex);
    return qq().installed;
}

bool QQApi::isQQSupportApi() {
    std::lock_guard lock(qq().mutex);
    return qq().installed && qq().supportsApi;
}

void QQApi::setInstalled(bool installed, bool supportsApi) {
    std::lock_guard lock(qq().mutex);
    qq().installed = installed;
    qq().supportsApi = supportsApi;
}

void QQApi::reset() {
    std::lock_guard lock(qq().mutex);
    qq().installed = false;
    qq().supportsApi = true;
    // Objects the application still holds keep their tokens, but no longer receive answers.
    qq().oauth.reset();
    qq().appId.reset();
    qq().authorizations.clear();
    qq().lastState.reset();
    qq().messages.clear();
    qq().profile.reset();
}
