#pragma once
// The older way of finding an outside video's addresses: fetch the site's API address with a referring
// page, hand the text to a rule script in a hidden script web view (handler "retrieveStreamaddress") and
// read the addresses it returns per format and quality. Completions run on the main loop.
//
// Make it with std::make_shared; replies hold it weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/webview/ScriptWebView.h"
#include "stream/JSApiModels.h"

class Error;
class URLSessionDataTask;
class WebViewJavascriptBridge;

class OvJavascriptParser : public std::enable_shared_from_this<OvJavascriptParser> {
  public:
    static constexpr const char* kHandlerName = "retrieveStreamaddress";
    using Completion =
        std::function<void(const std::shared_ptr<JSApiOut_data>& result, std::shared_ptr<Error> error)>;

    explicit OvJavascriptParser(ScriptWebView::Limits limits = {}, double responseTimeout = 10.0);
    ~OvJavascriptParser();

    std::optional<std::string> apiUrl;
    std::optional<std::string> refererUrl;
    std::optional<std::string> jsonParam;
    std::optional<std::string> parseType;
    const std::optional<std::string>& jsscript() const { return jsscript_; }
    // Loads the rule page and joins it to a new bridge.
    void setJsscript(const std::string& page);

    void startParseWithCompleteBlock(Completion completion);
    void dealWithInit(const std::string& text);
    // The script's answer (none when it gave none).
    void dealWithResponse(const std::optional<std::string>& reply);

    int stepCounter() const { return step_; }

  private:
    std::shared_ptr<ScriptWebView> webView_;
    std::shared_ptr<WebViewJavascriptBridge> bridge_;
    std::optional<std::string> jsscript_;
    Completion completion_;
    std::shared_ptr<URLSessionDataTask> request_;
    ScriptWebView::Limits limits_;
    double responseTimeout_;
    int step_ = 0;
};
