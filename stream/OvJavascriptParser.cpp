#include "stream/OvJavascriptParser.h"

#include "App/API/QVMapper.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/HTMLEntities.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "platform/webview/WebViewJavascriptBridge.h"

namespace {

std::shared_ptr<Error> parserError(const char* domain, long code, const char* detail) {
    return Error::make(domain, code, nlohmann::json{{"detail", detail}});
}

std::string escapedForURL(const std::string& text) {
    return addingPercentEncoding(text, CharacterSet::URLQueryAllowedCharacterSet());
}

void cleanAddresses(JSApiResolution& resolution) {
    for (auto* field : {&resolution.low, &resolution.middle, &resolution.high, &resolution.superHigh}) {
        if (*field && !(*field)->empty()) {
            *field = stringByDecodingHTMLEntities(**field);
        }
        if (*field) {
            *field = escapedForURL(**field);
        }
    }
}

}  // namespace

OvJavascriptParser::OvJavascriptParser(ScriptWebView::Limits limits, double responseTimeout)
    : webView_(std::make_shared<ScriptWebView>(limits)), limits_(limits), responseTimeout_(responseTimeout) {}

OvJavascriptParser::~OvJavascriptParser() {
    if (request_) {
        request_->cancel();
    }
}

void OvJavascriptParser::setJsscript(const std::string& page) {
    jsscript_ = page;
    // A page replaces the whole page, so it gets a fresh view as a loaded web view would start over.
    webView_ = std::make_shared<ScriptWebView>(limits_);
    webView_->loadHTMLString(page);
    bridge_ = WebViewJavascriptBridge::bridgeForWebView(
        webView_, [](const std::optional<std::string>&) {}, responseTimeout_);
}

void OvJavascriptParser::startParseWithCompleteBlock(Completion completion) {
    step_ = 0;
    completion_ = std::move(completion);
    if (!apiUrl) {
        if (completion_) {
            completion_(nullptr, parserError("javascript parser", 0, "no init url provided"));
        }
        return;
    }
    URLRequest request;
    if (auto url = URL::URLWithString(*apiUrl)) {
        request.setURL(*url);
    }
    request.setValue(refererUrl.value_or(""), "Referer");
    std::weak_ptr<OvJavascriptParser> weakSelf = weak_from_this();
    request_ = URLSession::sharedSession()->dataTaskWithRequest(
        request, [weakSelf](const std::string& body, std::shared_ptr<HTTPURLResponse> response,
                            std::shared_ptr<Error> error) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            int status = response ? response->statusCode() : 0;
            if (error || status < 200 || status >= 300) {
                if (self->completion_) {
                    self->completion_(nullptr, parserError("javascript parser", 1, "network error"));
                }
                return;
            }
            self->dealWithInit(body);
        });
    request_->resume();
}

void OvJavascriptParser::dealWithInit(const std::string& text) {
    JSApiIn in;
    in.requestUrl = escapedForURL(refererUrl.value_or(""));
    in.apiContent = escapedForURL(text);
    // The reply comes from outside: one the script's heap could not even hold fails here.
    if (in.apiContent->size() > limits_.memoryLimit) {
        dealWithResponse(std::nullopt);
        return;
    }
    in.type = escapedForURL(parseType.value_or(""));
    in.jsonParam = jsonParam;
    if (!bridge_) {
        dealWithResponse(std::nullopt);
        return;
    }
    std::weak_ptr<OvJavascriptParser> weakSelf = weak_from_this();
    bridge_->callHandler(kHandlerName, QVMapper<JSApiIn>::toJSONString(in),
                         [weakSelf](const std::optional<std::string>& reply) {
                             if (auto self = weakSelf.lock()) {
                                 self->dealWithResponse(reply);
                             }
                         });
}

void OvJavascriptParser::dealWithResponse(const std::optional<std::string>& reply) {
    ++step_;
    auto out = reply ? QVMapper<JSApiOut>::fromJSONString(*reply) : nullptr;
    if (!out) {
        if (completion_) {
            completion_(nullptr, Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                                        "The script's answer is not a JSON object."));
        }
        return;
    }
    if (out->state == "success") {
        auto data = out->data ? out->data : std::make_shared<JSApiOut_data>();
        for (const auto& resolution : {data->m3u8, data->mp4}) {
            if (resolution) {
                cleanAddresses(*resolution);
            }
        }
        if (completion_) {
            completion_(data, nullptr);
        }
    } else if (out->state == "failed") {
        if (completion_) {
            completion_(nullptr, parserError("javascreipt parser", 2, "script returned failed"));
        }
    }
}
