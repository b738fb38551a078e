#pragma once
// The JavaScript bridge of a hidden web view: native code calls a handler that the page registered, with
// data and a response callback; the page sees one global object, WebViewJavascriptBridge, with
// registerHandler(name, handler(data, responseCallback)), callHandler(name, data) and send(data), the last
// two reaching the native default handler. Calls made before the page has loaded are held; every response
// and message arrives on the main run loop. A handler that does not answer within the response time-out
// is answered with nothing, so a caller always hears back exactly once.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/webview/ScriptWebView.h"

class Timer;

class WebViewJavascriptBridge : public std::enable_shared_from_this<WebViewJavascriptBridge> {
  public:
    // The page's answer as text (a string as it is, any other value as JSON); none for no answer.
    using ResponseCallback = std::function<void(const std::optional<std::string>& response)>;
    using Handler = std::function<void(const std::optional<std::string>& message)>;

    // Joins `webView` and its page; messages the page sends without a handler name go to `defaultHandler`.
    static std::shared_ptr<WebViewJavascriptBridge> bridgeForWebView(std::shared_ptr<ScriptWebView> webView,
                                                                     Handler defaultHandler,
                                                                     double responseTimeout = 10.0);

    // From any thread. The callback runs once on the main loop.
    void callHandler(const std::string& handlerName, const nlohmann::json& data, ResponseCallback callback);

    const std::shared_ptr<ScriptWebView>& webView() const { return webView_; }

  private:
    WebViewJavascriptBridge(std::shared_ptr<ScriptWebView> webView, Handler defaultHandler,
                            double responseTimeout);
    // Main loop only.
    void answer(std::uint64_t callId, const std::optional<std::string>& response);

    struct Pending {
        ResponseCallback callback;
        std::shared_ptr<Timer> timer;
    };

    std::shared_ptr<ScriptWebView> webView_;
    Handler defaultHandler_;
    double responseTimeout_;
    // Main loop only.
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t nextCallId_ = 1;
};
