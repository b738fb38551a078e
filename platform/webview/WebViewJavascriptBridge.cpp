/*
 * Carries native calls from any thread to the page behind a ScriptWebView and brings the answers
 * back on the main run loop, where the table of pending calls is used. callHandler posts a task
 * that numbers the call, files its callback with a timer and hands it to the view. The view's
 * reply and the timer both lead to answer, where the first to arrive takes the entry and the other
 * finds nothing.
 */
#include "platform/webview/WebViewJavascriptBridge.h"

#include "platform/foundation/RunLoop.h"

WebViewJavascriptBridge::WebViewJavascriptBridge(std::shared_ptr<ScriptWebView> webView,
                                                 Handler defaultHandler, double responseTimeout)
    : webView_(std::move(webView)),
      defaultHandler_(std::move(defaultHandler)),
      responseTimeout_(responseTimeout) {}

std::shared_ptr<WebViewJavascriptBridge> WebViewJavascriptBridge::bridgeForWebView(
    std::shared_ptr<ScriptWebView> webView, Handler defaultHandler, double responseTimeout) {
    std::shared_ptr<WebViewJavascriptBridge> bridge(
        new WebViewJavascriptBridge(std::move(webView), std::move(defaultHandler), responseTimeout));
    // The bridge owns the view and the view is given these sinks, so a strong pointer here would
    // make a cycle that keeps both alive.
    std::weak_ptr<WebViewJavascriptBridge> weakBridge = bridge;
    bridge->webView_->setSinks(
        [weakBridge](std::uint64_t callId, ScriptWebView::Reply reply) {
            RunLoop::main().post([weakBridge, callId, reply = std::move(reply)] {
                if (auto self = weakBridge.lock()) {
                    self->answer(callId, reply);
                }
            });
        },
        [weakBridge](ScriptWebView::Reply message) {
            RunLoop::main().post([weakBridge, message = std::move(message)] {
                auto self = weakBridge.lock();
                if (self && self->defaultHandler_) {
                    self->defaultHandler_(message);
                }
            });
        });
    return bridge;
}

void WebViewJavascriptBridge::callHandler(const std::string& handlerName, const nlohmann::json& data,
                                          ResponseCallback callback) {
    auto self = shared_from_this();
    // Invalid UTF-8 in a string is replaced here; with its default setting dump would throw.
    auto dataJSON = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    RunLoop::main().post([self, handlerName, dataJSON, callback = std::move(callback)]() mutable {
        std::uint64_t callId = self->nextCallId_++;
        std::weak_ptr<WebViewJavascriptBridge> weakSelf = self;
        Pending pending;
        pending.callback = std::move(callback);
        // A page that keeps the response callback and never calls it must not leave the caller waiting.
        pending.timer = RunLoop::main().performAfter(self->responseTimeout_, [weakSelf, callId] {
            if (auto bridge = weakSelf.lock()) {
                bridge->answer(callId, std::nullopt);
            }
        });
        self->pending_.emplace(callId, std::move(pending));
        self->webView_->callHandler(callId, handlerName, dataJSON);
    });
}

void WebViewJavascriptBridge::answer(std::uint64_t callId, const std::optional<std::string>& response) {
    auto found = pending_.find(callId);
    if (found == pending_.end()) {
        return;
    }
    // Taken out of the table before the callback runs, so the callback may start another call and
    // a late reply is dropped.
    Pending pending = std::move(found->second);
    pending_.erase(found);
    if (pending.timer) {
        pending.timer->invalidate();
    }
    if (pending.callback) {
        pending.callback(response);
    }
}
