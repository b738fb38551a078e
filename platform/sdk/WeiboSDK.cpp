/*
 * Records authorizations and shares for Weibo in one mutex-guarded state, turns callback URLs into
 * delegate responses, and sends HTTP requests through the shared URL session. registerApp comes
 * first, since sending and answering both need the app key. Authorization and share answers arrive
 * on the same host and are told apart by their kind item. WBHttpRequest works apart from that
 * state and takes its token from the caller.
 */
#include "platform/sdk/WeiboSDK.h"

#include <mutex>

#include "platform/sdk/SDKStandIn.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"

namespace {

using sdk_stand_in::encoded;
using sdk_stand_in::keep;

struct WBState {
    std::mutex mutex;
    std::optional<std::string> appKey;
    bool installed = false;
    bool debug = false;
    std::vector<WBAuthorizeRequest> authorizations;
    std::vector<WBSendMessageToWeiboRequest> messages;
};

WBState& wb() {
    static WBState state;
    return state;
}

}  // namespace

bool WeiboSDK::registerApp(const std::string& appKey) {
    std::lock_guard lock(wb().mutex);
    wb().appKey = appKey;
    return !appKey.empty();
}

void WeiboSDK::enableDebugMode(bool enabled) {
    std::lock_guard lock(wb().mutex);
    wb().debug = enabled;
}

bool WeiboSDK::debugMode() {
    std::lock_guard lock(wb().mutex);
    return wb().debug;
}

bool WeiboSDK::isWeiboAppInstalled() {
    std::lock_guard lock(wb().mutex);
    return wb().installed;
}

bool WeiboSDK::sendRequest(const WBAuthorizeRequest& request) {
    std::lock_guard lock(wb().mutex);
    if (!wb().installed || !wb().appKey) {
        return false;
    }
    keep(wb().authorizations, request);
    return true;
}

bool WeiboSDK::sendRequest(const WBSendMessageToWeiboRequest& request) {
    std::lock_guard lock(wb().mutex);
    // Unlike an authorization, a share is accepted without the Weibo app being installed.
    if (!wb().appKey) {
        return false;
    }
    keep(wb().messages, request);
    return true;
}

bool WeiboSDK::handleOpenURL(const std::string& url, WeiboSDKDelegate& delegate) {
    std::optional<std::string> appKey;
    {
        // The key is copied and the lock dropped here, so the delegate runs unlocked and may call
        // sendRequest itself.
        std::lock_guard lock(wb().mutex);
        appKey = wb().appKey;
    }
    if (!appKey || url.rfind("wb" + *appKey + "://", 0) != 0) {
        return false;
    }
    auto components = URLComponents::componentsWithString(url);
    if (!components || components->host != "response") {
        return false;
    }
    std::map<std::string, std::string> items;
    for (const auto& item : components->queryItems()) {
        // The last of several items with one name wins.
        items[item.name] = item.value.value_or("");
    }
    int status = std::atoi(items["status"].c_str());
    // Any kind other than share, or none, is handled as an authorization answer.
    if (items["kind"] == "share") {
        delegate.didReceiveWeiboResponse(WBSendMessageToWeiboResponse{status});
        return true;
    }
    WBAuthorizeResponse response{status, std::nullopt, std::nullopt};
    // count comes before the index because operator[] would insert a missing key, and an absent
    // state could then not be told from an empty one.
    if (items.count("state")) {
        response.requestState = items["state"];
    }
    // The userinfo item is a marker whose value is not read. With status=-3&userinfo=1 and no
    // further keys, userInfo is present but empty; without the marker it stays absent, even if a
    // token is in the URL.
    if (items.count("userinfo")) {
        response.userInfo.emplace();
        for (const char* key : {"access_token", "uid"}) {
            if (items.count(key)) {
                (*response.userInfo)[key] = items[key];
            }
        }
    }
    delegate.didReceiveWeiboResponse(response);
    return true;
}

void WeiboSDK::logOutWithToken(const std::string&) {}

void WeiboSDK::setInstalled(bool installed) {
    std::lock_guard lock(wb().mutex);
    wb().installed = installed;
}

std::vector<WBAuthorizeRequest> WeiboSDK::authorizeRequests() {
    std::lock_guard lock(wb().mutex);
    return wb().authorizations;
}

std::vector<WBSendMessageToWeiboRequest> WeiboSDK::messageRequests() {
    std::lock_guard lock(wb().mutex);
    return wb().messages;
}

std::optional<std::string> WeiboSDK::authAnswerURL(const std::string& accessToken, const std::string& uid,
                                                   int statusCode) {
    std::lock_guard lock(wb().mutex);
    if (wb().authorizations.empty() || !wb().appKey) {
        return std::nullopt;
    }
    std::string url = "wb" + *wb().appKey + "://response?kind=auth&status=" + std::to_string(statusCode) +
                      "&state=" + encoded(wb().authorizations.back().state) + "&userinfo=1";
    // For any other status the token and uid are left out, though the userinfo marker remains.
    if (statusCode == 0) {
        url += "&access_token=" + encoded(accessToken) + "&uid=" + encoded(uid);
    }
    return url;
}

std::string WeiboSDK::shareAnswerURL(int statusCode) {
    std::lock_guard lock(wb().mutex);
    return "wb" + wb().appKey.value_or("") + "://response?kind=share&status=" + std::to_string(statusCode);
}

void WeiboSDK::reset() {
    std::lock_guard lock(wb().mutex);
    wb().appKey.reset();
    wb().installed = false;
    wb().debug = false;
    wb().authorizations.clear();
    wb().messages.clear();
}

std::shared_ptr<WBHttpRequest> WBHttpRequest::requestWithAccessToken(
    const std::optional<std::string>& accessToken, const std::string& url, const std::string& httpMethod,
    const std::map<std::string, std::string>& params, std::weak_ptr<WBHttpRequestDelegate> delegate,
    const std::string& tag) {
    auto request = std::make_shared<WBHttpRequest>();
    // The returned object carries the address as given, without the query, and the tag. It has no
    // link to the running task, so releasing it does not stop the request.
    request->url = url;
    request->tag = tag;
    std::string query;
    auto add = [&](const std::string& key, const std::string& value) {
        // Keys and values are encoded separately, so an & or = inside one cannot split the query.
        query += (query.empty() ? "" : "&") + encoded(key) + "=" + encoded(value);
    };
    if (accessToken) {
        add("access_token", *accessToken);
    }
    // The map is walked in key order after the token: token t with params count=5 and page=2 gives
    // access_token=t&count=5&page=2.
    for (const auto& [key, value] : params) {
        add(key, value);
    }
    // The parameters go into the address for every HTTP method, and url must come without a query
    // of its own, since a ? is added here.
    auto address = URL::URLWithString(url + (query.empty() ? "" : "?" + query));
    if (!address) {
        // This failure is reported before the method returns, so the delegate hears it before the
        // caller has the request object.
        if (auto listener = delegate.lock()) {
            listener->didFailWithError(std::make_shared<Error>("WBHttpRequest", -1));
        }
        return request;
    }
    URLRequest http(*address);
    http.setHTTPMethod(httpMethod);
    // The handler captures the delegate weakly, so a pending request does not keep it alive and an
    // answer that comes too late is dropped.
    auto task = URLSession::sharedSession()->dataTaskWithRequest(
        http, [delegate](const std::string& body, std::shared_ptr<HTTPURLResponse> response,
                         std::shared_ptr<Error> error) {
            auto listener = delegate.lock();
            if (!listener) {
                return;
            }
            // The HTTP status is not looked at here: a response without an error passes its body
            // on, whatever its code.
            if (error || !response) {
                listener->didFailWithError(error ? error : std::make_shared<Error>("WBHttpRequest", -1));
                return;
            }
            listener->didFinishLoadingWithResult(body);
        });
    task->resume();
    return request;
}
