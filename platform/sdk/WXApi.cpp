/*
 * Keeps the registered app id, the installed flags and the requests sent to WeChat in one
 * mutex-guarded state, and turns callback URLs into delegate calls. Sending needs both an
 * installed app and a registered id. The answer URLs are built from the same state, in the form
 * handleOpenURL takes apart again.
 */
#include "platform/sdk/WXApi.h"

#include <mutex>

#include "platform/sdk/SDKStandIn.h"

#include "platform/foundation/URLComponents.h"

namespace {

using sdk_stand_in::encoded;
using sdk_stand_in::keep;

struct WXState {
    std::mutex mutex;
    std::optional<std::string> appId;
    bool installed = false;
    bool supportsApi = true;
    std::vector<SendAuthReq> auths;
    std::vector<SendMessageToWXReq> messages;
};

WXState& wx() {
    static WXState state;
    return state;
}

}  // namespace

bool WXApi::registerApp(const std::string& appId) {
    std::lock_guard lock(wx().mutex);
    wx().appId = appId;
    return !appId.empty();
}

std::optional<std::string> WXApi::registeredAppId() {
    std::lock_guard lock(wx().mutex);
    return wx().appId;
}

bool WXApi::isWXAppInstalled() {
    std::lock_guard lock(wx().mutex);
    return wx().installed;
}

bool WXApi::isWXAppSupportApi() {
    std::lock_guard lock(wx().mutex);
    // An app that is not installed supports nothing, whatever supportsApi says.
    return wx().installed && wx().supportsApi;
}

bool WXApi::sendReq(const SendAuthReq& request) {
    std::lock_guard lock(wx().mutex);
    if (!wx().installed || !wx().appId) {
        return false;
    }
    keep(wx().auths, request);
    return true;
}

bool WXApi::sendReq(const SendMessageToWXReq& request) {
    std::lock_guard lock(wx().mutex);
    if (!wx().installed || !wx().appId) {
        return false;
    }
    keep(wx().messages, request);
    return true;
}

bool WXApi::handleOpenURL(const std::string& url, WXApiDelegate& delegate) {
    // registeredAppId gives back a copy and releases the mutex, so the delegate calls below run
    // unlocked and may send a new request.
    auto appId = registeredAppId();
    if (!appId) {
        return false;
    }
    // The :// closes the prefix, so app id 12 does not take a URL of app id 123.
    std::string prefix = "wx" + *appId + "://";
    if (url.rfind(prefix, 0) != 0) {
        return false;
    }
    auto components = URLComponents::componentsWithString(url);
    if (!components) {
        return false;
    }
    // The first item of that name wins; a missing item and one without a value both read as an
    // empty string.
    auto item = [&](const std::string& name) {
        for (const auto& query : components->queryItems()) {
            if (query.name == name) {
                return query.value.value_or("");
            }
        }
        return std::string();
    };
    // atoi turns "-2" into -2 and text that does not start with a number into 0.
    auto errCode = std::atoi(item("errCode").c_str());
    if (components->host == "oauth") {
        delegate.onAuthResp({errCode, item("code"), item("state")});
        return true;
    }
    if (components->host == "share") {
        delegate.onMessageResp({errCode});
        return true;
    }
    return false;
}

void WXApi::setInstalled(bool installed, bool supportsApi) {
    std::lock_guard lock(wx().mutex);
    wx().installed = installed;
    wx().supportsApi = supportsApi;
}

std::vector<SendAuthReq> WXApi::authRequests() {
    std::lock_guard lock(wx().mutex);
    return wx().auths;
}

std::vector<SendMessageToWXReq> WXApi::messageRequests() {
    std::lock_guard lock(wx().mutex);
    return wx().messages;
}

std::optional<std::string> WXApi::authAnswerURL(const std::string& code, int errCode) {
    std::lock_guard lock(wx().mutex);
    if (wx().auths.empty() || !wx().appId) {
        return std::nullopt;
    }
    return "wx" + *wx().appId + "://oauth?code=" + encoded(code) +
           "&state=" + encoded(wx().auths.back().state) + "&errCode=" + std::to_string(errCode);
}

std::string WXApi::shareAnswerURL(int errCode) {
    std::lock_guard lock(wx().mutex);
    return "wx" + wx().appId.value_or("") + "://share?errCode=" + std::to_string(errCode);
}

void WXApi::reset() {
    std::lock_guard lock(wx().mutex);
    wx().appId.reset();
    wx().installed = false;
    wx().supportsApi = true;
    wx().auths.clear();
    wx().messages.clear();
}
