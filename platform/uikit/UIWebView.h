#pragma once
// A web view without a page engine: it records what it was asked to load (requests and HTML strings) and
// walks its delegate through the load as the phone would: should-start, did-start, then on the main run
// loop did-finish, or did-fail when the load outcome hook answers an error. Scripts go to an evaluator
// hook; without one they evaluate to the empty text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWebViewDelegate.h"

class UIWebView : public UIView {
  public:
    // Answers a script run in the page; given the web view and the script text.
    using ScriptEvaluator = std::function<std::string(UIWebView& webView, const std::string& script)>;
    // Decides how a load ends: null for success, else the error it fails with.
    using LoadOutcome = std::function<std::shared_ptr<Error>(const URLRequest& request)>;

    explicit UIWebView(CGRect frame = CGRectZero);
    std::string className() const override { return "UIWebView"; }
    std::string debugText() const override;

    std::weak_ptr<UIWebViewDelegate> delegate;
    ScriptEvaluator scriptEvaluator;
    LoadOutcome loadOutcome;
    // The evaluator new web views start with.
    static void setDefaultScriptEvaluator(ScriptEvaluator evaluator);

    void loadRequest(const URLRequest& request);
    // `baseURL` empty means "about:blank".
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void stopLoading();
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // The request of the current (or last) load.
    const std::optional<URLRequest>& request() const { return request_; }
    bool isLoading() const { return loading_; }
    // What was loaded, in order: request addresses, and the HTML strings given.
    const std::vector<std::string>& loadedURLs() const { return loadedURLs_; }
    const std::vector<std::string>& loadedHTMLStrings() const { return loadedHTML_; }
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }

  private:
    bool start(const URLRequest& request);

    std::optional<URLRequest> request_;
    bool loading_ = false;
    unsigned generation_ = 0;
    std::vector<std::string> loadedURLs_;
    std::vector<std::string> loadedHTML_;
    std::vector<std::string> scripts_;
};

using UIWebViewPtr = std::shared_ptr<UIWebView>;
