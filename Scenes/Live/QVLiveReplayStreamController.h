#pragma once
// The stream source of a finished programme's recording: asks the maker platform's fetcher for the
// programme's recordingId and answers with the engine's local play address of the best candidate, or an
// error when there is none. Every request starts again from the best candidate.

#include <memory>

#include "App/API/Models/QVLiveItem.h"
#include "Scenes/Live/QVLivePage.h"

class UrlFetcherManager;

class QVLiveReplayStreamController : public QVLiveStreamSource,
                                     public std::enable_shared_from_this<QVLiveReplayStreamController> {
  public:
    explicit QVLiveReplayStreamController(std::shared_ptr<QVLiveItem> item) : liveItem(std::move(item)) {}

    std::shared_ptr<QVLiveItem> liveItem;
    QVLiveStreamCompletion completeHandler;
    // The fetcher of the latest request, kept so that its work goes on.
    std::shared_ptr<UrlFetcherManager> fetcherMgr;

    void fetchLiveStream(QVLiveStreamCompletion completion) override;
};
