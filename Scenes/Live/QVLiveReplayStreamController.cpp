/*
 * Answers a request for a recording with the first candidate its fetcher reports, passed through
 * testVrnServerWithUrl, or with an error.
 */
#include "Scenes/Live/QVLiveReplayStreamController.h"

#include "App/API/QVEnumerations.h"
#include "platform/foundation/Error.h"
#include "stream/QVOrvuStreamParser.h"
#include "stream/UrlFetcherManager.h"

void QVLiveReplayStreamController::fetchLiveStream(QVLiveStreamCompletion completion) {
    // Set before the fetcher is asked, because the callback takes the completion from this member
    // and does nothing while it is empty.
    completeHandler = std::move(completion);
    fetcherMgr =
        PlayerOrvuStreamFetcherManager::create(liveItem ? liveItem->recordingId : "", StreamType::m3u8);
    // This object owns the fetcher, so the callback holds it only weakly and a late candidate
    // cannot prolong its life.
    std::weak_ptr<QVLiveReplayStreamController> weakSelf = shared_from_this();
    fetcherMgr->nextUrlFetcherItem([weakSelf](const UrlFetcherItemPtr& item, bool end) {
        auto self = weakSelf.lock();
        if (!self || !self->completeHandler) {
            return;
        }
        // Every fetcher answered without a candidate: the page is told, rather than left waiting.
        if (!item || end) {
            self->completeHandler(std::nullopt,
                                  Error::make("Fatal Error", 0, {{"description", "no stream"}}));
            return;
        }
        item->state = 1;
        if (item->url.absoluteString().empty()) {
            self->completeHandler(std::nullopt,
                                  Error::make("Fatal Error", 0, {{"description", "empty url"}}));
            return;
        }
        testVrnServerWithUrl(item->url, self->completeHandler);
    });
}
