#include "Scenes/Live/QVLiveReplayStreamController.h"

#include "App/API/QVEnumerations.h"
#include "platform/foundation/Error.h"
#include "stream/QVOrvuStreamParser.h"
#include "stream/UrlFetcherManager.h"

void QVLiveReplayStreamController::fetchStreamUrl(QVLiveStreamCompletion completion) {
    completeHandler = std::move(completion);
    fetcherMgr =
        PlayerOrvuStreamFetcherManager::create(liveItem ? liveItem->recordingId : "", StreamType::m3u8);
    std::weak_ptr<QVLiveReplayStreamController> weakSelf = shared_from_this();
    fetcherMgr->nextUrlFetcherItem([weakSelf](const UrlFetcherItemPtr& item, bool end) {
        auto self = weakSelf.lock();
        if (!item || end || !self || !self->completeHandler) {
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
