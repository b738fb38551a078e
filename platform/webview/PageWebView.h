#pragma once
// A headless web view that really fetches the page it is asked to load, over http or https only, through
// the shared URL session, and keeps what it loaded: the HTML, the page's title and every address it went
// to. Pictures show the page laid out to the view's width over its opaque white, below the navigation
// bar when the view fills a screen that lies under one (the phone insets the page as it does a screen's
// first scroll view). Page scripts never run. Any other scheme fails at once as unsupported, with nothing
// fetched. The delegate hears a load's start at once and its finish or failure later, on the main run loop;
// an answer with an HTTP error status is a page like any other.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/URLRequest.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "platform/webview/PageWebViewDelegate.h"

class PageRendering;
class URLSessionDataTask;

class PageWebView : public UIView, public PicturePaintedContent {
  public:
    // Seconds a load may take in all before it fails as timed out.
    static constexpr double kDefaultLoadDeadline = 60;
    // Bytes of page kept at most; a longer page fails to load as too long. A play page's HTML is tens of
    // KiB and the heaviest pages on the web carry one or two MiB of markup, so 4 MiB shows every real page
    // while a server that never ends its body costs the app no more than that.
    static constexpr std::uint64_t kMaxPageBytes = 4 * 1024 * 1024;

    explicit PageWebView(CGRect frame = CGRectZero);
    ~PageWebView() override;
    std::string className() const override { return "PageWebView"; }
    // The address of the current (or last) load and the shown page's title.
    std::string debugText() const override;

    std::weak_ptr<PageWebViewDelegate> delegate;
    // Read when a load starts.
    double loadDeadline = kDefaultLoadDeadline;

    // Whether the view loads `url`: an http or https address with a host.
    static bool canLoadURL(const URL& url);

    // Ends the load in progress, unheard, and starts this one.
    void loadRequest(const URLRequest& request);
    // Ends the load in progress; its delegate hears nothing more of it.
    void stopLoading();

    bool isLoading() const { return loading_; }
    // The request of the current (or last) load.
    const std::optional<URLRequest>& request() const { return request_; }
    // The page shown: the body and title of the last load that finished ("" before the first).
    const std::string& HTML() const { return html_; }
    const std::string& pageTitle() const { return title_; }
    // The addresses of the loads started, in order (refused ones are not loads).
    const std::vector<std::string>& loadedURLs() const { return loadedURLs_; }
    // The texts of the shown page that lie within the view, a line of the page a line.
    std::string shownPageText() const;

    int paintPicture(cairo_t* canvas) const override;
    std::uint64_t pictureFingerprint() const override;

  private:
    // Points of the view's top the navigation bar lies over, which the page starts below.
    double coveredTop() const;
    void endLoad();
    void fail(unsigned generation, const std::shared_ptr<Error>& error);

    std::optional<URLRequest> request_;
    bool loading_ = false;
    // Tells a late callback of an ended load from the current one.
    unsigned generation_ = 0;
    std::shared_ptr<URLSessionDataTask> task_;
    std::string html_;
    std::string title_;
    std::vector<std::string> loadedURLs_;
    // Laid out when first pictured or read, not when loaded.
    std::unique_ptr<PageRendering> rendering_;
};

using PageWebViewPtr = std::shared_ptr<PageWebView>;
