/*
 * Walks a load through its delegate without fetching anything: the start is reported at once, the
 * end from a block posted to the main run loop. Both load methods go through start and record
 * their input only if the delegate did not refuse. A generation counter ties each posted block to
 * its load.
 */
#include "platform/uikit/UIWebView.h"

#include "platform/foundation/RunLoop.h"

namespace {
UIWebView::ScriptEvaluator& defaultEvaluator() {
    static UIWebView::ScriptEvaluator evaluator;
    return evaluator;
}
}  // namespace

// Copies the default evaluator, so changing the default later leaves existing web views as they
// are.
UIWebView::UIWebView(CGRect frame) : UIView(frame), scriptEvaluator(defaultEvaluator()) {}

void UIWebView::setDefaultScriptEvaluator(ScriptEvaluator evaluator) {
    defaultEvaluator() = std::move(evaluator);
}

std::string UIWebView::debugText() const {
    return request_ ? request_->url().absoluteString() : std::string();
}

bool UIWebView::start(const URLRequest& request) {
    auto listener = delegate.lock();
    if (listener && !listener->shouldStartLoadWithRequest(*this, request, UIWebViewNavigationType::Other)) {
        return false;
    }
    request_ = request;
    loading_ = true;
    // Two loads started in one run loop turn get, say, 1 and 2; the first block then finds 2 and
    // returns, so one ending is reported. Taken before webViewDidStartLoad, it also lets a
    // delegate stop or replace the load there.
    unsigned generation = ++generation_;
    if (listener) {
        listener->webViewDidStartLoad(*this);
    }
    std::weak_ptr<UIView> weak = weak_from_this();
    RunLoop::main().post([weak, generation] {
        auto self = std::static_pointer_cast<UIWebView>(weak.lock());
        if (!self || self->generation_ != generation || !self->loading_) {
            return;
        }
        // Cleared before the delegate hears of the ending, so a new load started from that
        // callback stays marked as loading.
        self->loading_ = false;
        std::shared_ptr<Error> error = self->loadOutcome ? self->loadOutcome(*self->request_) : nullptr;
        auto listener = self->delegate.lock();
        if (!listener) {
            return;
        }
        if (error) {
            listener->didFailLoadWithError(*self, *error);
        } else {
            listener->webViewDidFinishLoad(*self);
        }
    });
    return true;
}

void UIWebView::loadRequest(const URLRequest& request) {
    if (start(request)) {
        loadedURLs_.push_back(request.url().absoluteString());
    }
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    auto url = URL::URLWithString(baseURL.empty() ? "about:blank" : baseURL);
    if (!url) {
        url = URL::URLWithString("about:blank");
    }
    if (start(URLRequest(url.value_or(URL())))) {
        loadedHTML_.push_back(html);
    }
}

void UIWebView::stopLoading() {
    loading_ = false;
    ++generation_;
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    return scriptEvaluator ? scriptEvaluator(*this, script) : std::string();
}
