/*
 * Passes a source's stream address on to the movie page as text, and presents that page with the
 * source as its delegate.
 */
#include "Scenes/Live/QVLivePage.h"

void QVLiveStreamSource::fetchStreamUrl(FetchCompletion completion) {
    fetchLiveStream(
        [completion = std::move(completion)](std::optional<URL> url, std::shared_ptr<Error> error) {
            completion(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, error);
        });
}

std::shared_ptr<QVLivePageViewController> openLivePage(const UIViewControllerPtr& presenter,
                                                       const std::shared_ptr<QVLiveItem>&,
                                                       const std::string& title, QVLivePageConfig config,
                                                       const std::shared_ptr<QVLiveStreamSource>& source) {
    auto page = QVMovieViewController::create();
    page->setTitle(title);
    page->playerConfig = config;
    page->fullscreenOnly = true;
    page->delegate = source;
    // The page is set up completely before it is shown. With no presenter it is still returned, so
    // a non-null result does not prove that it is on screen.
    if (presenter) {
        presenter->presentViewController(page, true);
    }
    return page;
}
