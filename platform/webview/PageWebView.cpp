/*
 * Fetches a web page through the shared URL session and hands its HTML to a renderer that paints
 * it and reads its text. Starting, stopping, failing and finishing a load all pass through
 * endLoad, which moves generation_ on, and each callback carries the number its load began with,
 * so a late one is dropped. A finished load replaces the HTML and title together; a failed or
 * refused one leaves the shown page as it was. Painting, fingerprint and text share coveredTop, so
 * they agree on where the page begins.
 */
#include "platform/webview/PageWebView.h"

#include <algorithm>
#include <cstring>

#include <cairo.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/webview/HTMLDocumentTitle.h"
#include "platform/webview/PageRendering.h"

namespace {

// Folds only `text`, so `lower` must already be lower case. Both must end together: "HTTP" matches
// "http", but "https" does not, as one character is left over.
bool sameCaseless(const std::string& text, const char* lower) {
    std::size_t i = 0;
    for (; i < text.size() && lower[i] != '\0'; ++i) {
        char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) {
            return false;
        }
    }
    return i == text.size() && lower[i] == '\0';
}

std::shared_ptr<Error> loadError(long code, const URL& url) {
    return Error::make(URLErrorDomain, code, {{URLErrorFailingURLStringKey, url.absoluteString()}});
}

}  // namespace

PageWebView::PageWebView(CGRect frame) : UIView(frame), rendering_(std::make_unique<PageRendering>()) {
    // A web view is opaque: what lies under it never shows through a page without a background.
    setBackgroundColor(UIColor::whiteColor());
}

PageWebView::~PageWebView() {
    endLoad();
}

double PageWebView::coveredTop() const {
    auto parent = superview();
    auto controller = parent ? parent->owningViewController() : nullptr;
    // Only the first subview of the controller's own view is inset.
    if (!controller || !controller->automaticallyAdjustsScrollViewInsets || parent->subviews().empty() ||
        parent->subviews().front().get() != this) {
        return 0;
    }
    auto navigation = controller->navigationController();
    if (!navigation || navigation->isNavigationBarHidden() || !window()) {
        return 0;
    }
    const auto& bar = navigation->navigationBar();
    CGRect covered = bar->convertRectToView(bar->bounds(), this);
    // A bar whose bottom edge falls at 64 in this view covers 64 points; one ending above the view
    // gives 0, and one reaching past the bottom gives the full height.
    return std::clamp(CGRectGetMaxY(covered), 0.0, bounds().size.height);
}

int PageWebView::paintPicture(cairo_t* canvas) const {
    CGSize size = bounds().size;
    double top = coveredTop();
    cairo_translate(canvas, 0, top);
    return rendering_->paint(canvas, size.width, size.height - top);
}

std::uint64_t PageWebView::pictureFingerprint() const {
    double top = coveredTop();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &top, sizeof bits);
    // The covered height is mixed in because a bar shown or hidden moves the picture though the
    // page is unchanged.
    return rendering_->generation() * 0x100000001b3ull ^ bits;
}

std::string PageWebView::shownPageText() const {
    CGSize size = bounds().size;
    return rendering_->shownText(size.width, size.height - coveredTop());
}

std::string PageWebView::debugText() const {
    // During a load this is the new address, while the title is still that of the last page that
    // finished.
    std::string text = request_ ? request_->url().absoluteString() : std::string();
    if (!title_.empty()) {
        text += " \"" + title_ + "\"";
    }
    return text;
}

bool PageWebView::canLoadURL(const URL& url) {
    return !url.host().empty() && (sameCaseless(url.scheme(), "http") || sameCaseless(url.scheme(), "https"));
}

void PageWebView::endLoad() {
    loading_ = false;
    // Moved on before the cancel and even without a task, so a refusal still waiting on the run
    // loop goes stale too.
    ++generation_;
    if (task_) {
        task_->cancel();
        task_.reset();
    }
}

void PageWebView::stopLoading() {
    endLoad();
}

void PageWebView::fail(unsigned generation, const std::shared_ptr<Error>& error) {
    if (generation != generation_) {
        return;
    }
    // Ended before the delegate hears, so it sees isLoading() false and can start another load
    // from inside the call.
    endLoad();
    if (auto listener = delegate.lock()) {
        listener->didFailLoadWithError(*this, *error);
    }
}

void PageWebView::loadRequest(const URLRequest& request) {
    endLoad();
    // Taken after endLoad: if that made it 5, a later stop makes it 6 and an answer carrying 5 is
    // ignored.
    unsigned generation = generation_;
    // Weak, so a pending load does not keep the view alive.
    std::weak_ptr<UIView> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<PageWebView>(weak.lock()); };
    if (!canLoadURL(request.url())) {
        // Other schemes would reach local files or other apps; the page only ever comes from the web.
        auto error = loadError(URLErrorUnsupportedURL, request.url());
        RunLoop::main().post([self, generation, error] {
            if (auto view = self()) {
                view->fail(generation, error);
            }
        });
        return;
    }
    request_ = request;
    // The whole load, however its bytes come, ends at the deadline unless the request names its own.
    if (!request_->totalTimeoutInterval()) {
        request_->setTotalTimeoutInterval(loadDeadline);
    }
    if (!request_->maxBodyBytes()) {
        request_->setMaxBodyBytes(kMaxPageBytes);
    }
    loading_ = true;
    loadedURLs_.push_back(request.url().absoluteString());
    task_ = URLSession::sharedSession()->dataTaskWithRequest(
        *request_,
        [self, weak, generation](const std::string& body, std::shared_ptr<HTTPURLResponse> response,
                                 std::shared_ptr<Error> error) {
            // Held to the end of the callback, so the view outlives a delegate that lets go of it.
            auto view = self();
            if (!view || generation != view->generation_) {
                return;
            }
            if (error || !response) {
                view->fail(generation,
                           error ? error : loadError(URLErrorBadServerResponse, view->request_->url()));
                return;
            }
            view->endLoad();
            view->html_ = body;
            view->title_ = documentTitleOfHTML(view->html_);
            // A page laid out past the picture's deadline shows once it is.
            view->rendering_->whenLaidOutLate = [weak] {
                if (auto shown = weak.lock()) {
                    shown->setNeedsDisplay();
                }
            };
            view->rendering_->setPage(view->html_, view->request_->url().absoluteString());
            if (auto listener = view->delegate.lock()) {
                listener->webViewDidFinishLoad(*view);
            }
        });
    // Told before the task is resumed, so the start is heard ahead of any result.
    if (auto listener = delegate.lock()) {
        listener->webViewDidStartLoad(*this);
    }
    // A delegate may have ended or replaced the load it was told of.
    if (generation == generation_ && task_) {
        // After a replacement task_ belongs to the newer load, which the nested call has already
        // dealt with.
        task_->resume();
    }
}
