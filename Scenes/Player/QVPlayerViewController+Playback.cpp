/*
 * Takes an episode from its number to an address in the player, and on to the next episode.
 * startEpisode looks up the id, goForVideo starts a fetcher chosen by the album's source,
 * fetchCompleted queues the fetched items by level, and playNextResolutionItem hands out one
 * address per call, directly or through the engine. resolutionItems and currentUrlIndex keep the
 * place in that queue between calls. Callbacks hold the page weakly, since it can close while a
 * request is under way.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <algorithm>

#include "App/API/QVLogger.h"
#include "App/GlobalSingleton.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/vendor/UMeng.h"
#include "stream/ExternalStreamFetcher.h"
#include "stream/NetsStreamFetcher.h"
#include "stream/OrvuStreamFetcher.h"
#include "stream/QVOrvuStreamParser.h"

namespace {

std::string lowered(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // so each byte goes through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The closure owns a copy of the text, so it stays valid whenever the logger asks for it. The
// caller passes its own function name and line, because __LINE__ written here would name this
// helper.
void logLine(const std::string& text, const char* function, int line) {
    QVLogger::info([text] { return std::optional<std::string>(text); }, function, __FILE__, line);
}

}  // namespace

void QVPlayerViewController::playVideo(long index, bool isFirst) {
    episoChoosen(index, isFirst);
}

void QVPlayerViewController::episoChoosen(long index, bool isFirst) {
    startEpisode(index, isFirst);
    // The table under the video shows the marks of the episode chosen, whatever comes of it.
    if (!isFirst) {
        reloadEpisodeSection();
    }
}

// Ends in one of three ways: the episode's page is requested and the start is repeated later, an
// "error" slot is refused, or the episode plays. curIndex changes in the last case alone.
void QVPlayerViewController::startEpisode(long index, bool isFirst) {
    stopEnginePlay();
    for (std::size_t i = 0; i < mockData.size(); ++i) {
        mockData[i] = static_cast<long>(i) == index;
    }
    // For episode 75 with 60 slots the first test is true and the second is not evaluated, which
    // keeps slot 74 from being read out of range. An empty slot within the range counts as missing
    // too.
    bool missing = index > static_cast<long>(midArray.size()) ||
                   (index >= 1 && midArray[static_cast<std::size_t>(index - 1)].empty());
    if (detailsModel && index >= 1 && index <= detailsModel->videoNum && missing) {
        if (index <= static_cast<long>(midArray.size())) {
            // A slot of a page not loaded yet has no id to play.
            statError("a1504");
        }
        // The episode's page is not loaded yet: load it, then come back here.
        long page = (index - 1) / pageSize();
        auto weak = weakSelf();
        // With 60 episodes to a page, episode 60 is position 59 on page 0 and episode 61 is
        // position 60 on page 1.
        requestDetailDataByPage(page, [weak, index, isFirst](bool merged) {
            auto self = weak.lock();
            // Starts again only if the slot is now filled; with a slot still empty, episoChoosen
            // would request the same page over and over. An "error" slot does pass and ends in the
            // refusal below.
            if (self && merged && index <= static_cast<long>(self->midArray.size()) &&
                !self->midArray[static_cast<std::size_t>(index - 1)].empty()) {
                self->episoChoosen(index, isFirst);
            }
        });
        return;
    }
    std::string vid;
    if (index >= 1 && index <= static_cast<long>(midArray.size())) {
        vid = midArray[static_cast<std::size_t>(index - 1)];
    } else if (parameterData) {
        // Without a slot for this index, the id the page was opened with is used. If that is empty
        // as well, goForVideo reports it and shows the error toast.
        vid = parameterData->gvid;
    }
    if (vid == "error") {
        // Its page's reply lacked this episode: the one that plays keeps its place and its mark.
        statError("a1504");
        if (index >= 0 && static_cast<std::size_t>(index) < mockData.size()) {
            mockData[static_cast<std::size_t>(index)] = false;
        }
        markCurrent();
        showToastMessage(kDataErrorText, view(), 1);
        return;
    }
    curIndex = index;
    std::string prefix;
    // A downloaded copy comes first; when it plays, goForVideo and its fetch are skipped.
    if (playDownloadedEpisode(index)) {
        prefix = kDownloadedTitlePrefix;
    } else {
        goForVideo(vid);
    }
    if (detailsModel && index >= 1 && index <= static_cast<long>(detailsModel->videos.size()) &&
        detailsModel->videos[static_cast<std::size_t>(index - 1)]) {
        topView->titleLabel->setText(prefix +
                                     detailsModel->videos[static_cast<std::size_t>(index - 1)]->title);
    }
}

// Prepares the page for a network episode and then fetches its addresses. The views, the end
// report and the comments are handled on each call, but a fetch starts only for an id that is not
// empty and not already being fetched.
void QVPlayerViewController::goForVideo(const std::string& vid) {
    if (currentErrorView) {
        removeErrorView();
    }
    // The retry count survives a restart of the same episode and goes back to 0 for another one.
    // The old id is read from the fetcher, so this must come before the fetcher is reset below.
    if (resolutionFetcher && resolutionFetcher->vid && *resolutionFetcher->vid != vid) {
        retryNumberForExternal = 0;
    }
    if (bottomFunctionView) {
        bottomFunctionView->downloadButton->setEnabled(false);
    }
    isCurrentVideoLocal = false;
    bufferView->setIsLocal(false);
    bufferView->setHidden(false);
    bufferView->start();
    if (bottomView) {
        bottomView->resolutionListButton->setEnabled(true);
    }
    // Sent before beginTime and the fetcher are replaced further down, while the state of the
    // previous playback still stands.
    dataReportForEnd();
    commentVid = vid;
    startCommentList(vid);
    if (vid.empty()) {
        statError("a1504");
        showToastMessage(kDataErrorText, view(), 1);
        return;
    }
    // A missing album id is reported but does not stop playback.
    if (!parameterData || parameterData->gaid.empty()) {
        statError("a1503");
    }
    logLine("------------播放log-------------", "goForVideo", __LINE__);
    logLine("视频id: " + vid, "goForVideo", __LINE__);
    if (bottomView && detailsModel) {
        // Off on the last episode, such as number 24 of 24.
        bottomView->nextEpisodeButton->setEnabled(curIndex != detailsModel->videoNum);
    }
    // The same episode started again while its addresses are on their way (the network's first word right
    // after the page's own start): its fetcher hears every reply for the episode, so a second fetch would
    // play, fail, report and retry each address twice. The fetch under way serves the later start.
    if (resolutionFetcher && fetchingVid == vid) {
        return;
    }
    if (resolutionFetcher) {
        resolutionFetcher->cancelFetch();
    }
    resolutionFetcher.reset();
    // With the queue cleared, a call to playNextResolutionItem before the new addresses arrive
    // returns at once instead of playing one of the previous episode.
    resolutionItems.reset();
    currentUrlIndex = 0;
    QVStatManager::defaultStat().beginTime = statNowMilliseconds();

    std::string source = detailsModel ? detailsModel->source : "";
    std::shared_ptr<QVResolutionStreamFetcher> fetcher;
    if (source == "orvu") {
        fetcher = std::make_shared<OrvuStreamFetcher>(vid, StreamType::m3u8);
    } else if (source == "nets") {
        fetcher = std::make_shared<NetsStreamFetcher>(vid, StreamType::m3u8);
    } else {
        auto external = std::make_shared<ExternalStreamFetcher>(vid, StreamType::m3u8);
        external->logger = externalLogger;
        externalFeedbackLogger.bTime = statNowMilliseconds();
        fetcher = external;
    }
    auto weak = weakSelf();
    fetchingVid = vid;
    // The error argument is ignored; fetchCompleted judges the outcome by the fetcher's
    // resolutionItems. It finds the fetcher through resolutionFetcher, assigned below, so it
    // counts on the callback coming after that assignment.
    fetcher->startFetch([weak](const std::shared_ptr<Error>&) {
        if (auto self = weak.lock()) {
            self->fetchCompleted();
        }
    });
    resolutionFetcher = fetcher;
}

void QVPlayerViewController::fetchCompleted() {
    // Cleared first, so that a new start of the same episode gets past the check for a fetch under
    // way in goForVideo.
    fetchingVid.reset();
    // This copy keeps the fetcher alive to the end of the method, even if a call below replaces
    // the member.
    auto fetcher = resolutionFetcher;
    if (!fetcher) {
        return;
    }
    bool external = std::dynamic_pointer_cast<ExternalStreamFetcher>(fetcher) != nullptr;
    if (fetcher->resolutionItems && fetcher->resolutionItems->empty()) {
        failToBack(false);
        statError("a0408");
        if (external) {
            statError("a0019");
        }
        return;
    }
    (external ? isOtherStreamNull : isOrvuStreamNull) = false;
    if (!fetcher->resolutionItems) {
        return;
    }
    const auto& fetched = *fetcher->resolutionItems;
    std::vector<QVResolutionItemPtr> tries;
    if (forceResolution) {
        // A forced level queues its first matching item alone. If there is none, the queue stays
        // empty and playNextResolutionItem shows the failure view for that level.
        auto found = std::find_if(fetched.begin(), fetched.end(), [this](const QVResolutionItemPtr& item) {
            return item->resolution == *forceResolution;
        });
        if (found != fetched.end()) {
            tries.push_back(*found);
        }
    } else {
        // The outer loop sets the order: with preferred levels A, B and fetched items B, A, C, the
        // queue is A, B. C is not preferred and is left out, though allResolutions still lists it.
        for (QVResolution level : preferredResolutionLevels()) {
            for (const auto& item : fetched) {
                if (item->resolution == level) {
                    tries.push_back(item);
                }
            }
        }
    }
    std::vector<QVResolution> levels;
    for (const auto& item : fetched) {
        levels.push_back(item->resolution);
    }
    allResolutions = levels;
    resolutionItems = tries;
    playNextResolutionItem();
}

// Each call hands out the next address. For two items with 2 and 1 addresses, three calls give the
// first item's two and then the second's one; a fourth finds the queue empty.
void QVPlayerViewController::playNextResolutionItem() {
    if (!resolutionItems) {
        return;
    }
    if (resolutionItems->empty()) {
        // The viewer chose this level: the bars stay up so another one can be chosen.
        if (forceResolution) {
            invalidateTopBottomHiddenTimer();
            showTop();
            showBottom();
            showNeterrorView(qv_resolution::displayName(*forceResolution) + kLevelFailedSuffix, false);
        }
        return;
    }
    const auto& first = resolutionItems->front();
    if (currentUrlIndex >= first->urlList.size()) {
        // Erasing invalidates the reference `first`, so the method returns after the recursive
        // call without using it again. The recursion also passes over items without addresses and
        // ends when the queue is empty.
        resolutionItems->erase(resolutionItems->begin());
        currentUrlIndex = 0;
        playNextResolutionItem();
        return;
    }
    URL url = first->urlList[currentUrlIndex];
    std::string source = detailsModel ? lowered(detailsModel->source) : "";
    if (source == "orvu" || source == "nets") {
        handToEngine(url);
    } else {
        isFirstEnterPlaying = true;
        player->setVideoUrl(url);
        statPlayInit(url.absoluteString(), "unknown");
        if (bottomView) {
            bottomView->setAlpha(0);
        }
        gestureView->setUserInteractionEnabled(false);
    }
    // Advanced when the address is handed out, not when it plays, so calling again after a failure
    // moves on to the next one.
    ++currentUrlIndex;
}

void QVPlayerViewController::handToEngine(const URL& url) {
    // The engine road keeps the stream's address where every stop and error report of the process finds it.
    testVrnServerWithUrl(url, [weak = weakSelf()](std::optional<URL> local, const std::shared_ptr<Error>&) {
        auto self = weak.lock();
        if (!self || !local) {
            return;
        }
        logLine("------------播放log-------------", "playUrlUseVRN", __LINE__);
        logLine("视频url: " + local->absoluteString(), "playUrlUseVRN", __LINE__);
        // The player opens the local address supplied by the engine, not the stream's own.
        self->player->setVideoUrl(local);
        self->statPlayInit(local->absoluteString(), "unknown");
        if (self->bottomView) {
            self->bottomView->setAlpha(0);
        }
        self->gestureView->setUserInteractionEnabled(false);
    });
}

void QVPlayerViewController::playNext() {
    MobClick::event("fullscreen_next");
    // An album opened on its downloads is first rebuilt from the downloads or reloaded from the network.
    requestLocalStateDetailData([weak = weakSelf()] {
        if (auto alive = weak.lock()) {
            alive->playNextEpisode();
        }
    });
}

void QVPlayerViewController::playNextEpisode() {
    if (playsFromDownloads()) {
        const auto& local = parameterData->downloadLocal;
        if (curIndex == static_cast<long>(local.size())) {
            player->pause();
            showReplayView();
            return;
        }
        // Matches by order, because downloads can have gaps: with orders "2", "5", "9" and "5"
        // playing, "9" follows. Writing i + 1 < size() keeps local[i + 1] in range and avoids the
        // unsigned wrap of size() - 1 on an empty list.
        for (std::size_t i = 0; i + 1 < local.size(); ++i) {
            if (local[i] && local[i]->order == parameterData->order) {
                if (local[i + 1]) {
                    makeLocalStreamsAndGo(local[i + 1]->order);
                }
                return;
            }
        }
        return;
    }
    if (!detailsModel) {
        return;
    }
    // An album of category 2 waits for the viewer to choose its next episode; only the position is kept.
    if (parameterData && parameterData->cid == 2) {
        saveRecord();
        return;
    }
    long next = curIndex + 1;
    curIndex = next;
    if (static_cast<long>(midArray.size()) < next) {
        // With 60 to a page, 120 slots give 119 / 60 = 1; if the album has two page titles, page 1
        // is its last and nothing follows.
        long lastSection = (static_cast<long>(midArray.size()) - 1) / pageSize();
        if (lastSection + 1 == static_cast<long>(detailsModel->pageTitles.size())) {
            // The album's last page is loaded: the album has ended.
            curIndex = next - 1;
            // curIndex is back on the episode that just played before the record is saved.
            saveRecord();
            return;
        }
        requestDetailData(next, false);
        // This path returns before the picker updates at the end, so the full-screen grid is told
        // here.
        if (parameterData && parameterData->isLocal && !lastRequestIsLocal && tvEpisoView) {
            tvEpisoView->setCurIndex(next);
        }
        return;
    }
    if (midArray[static_cast<std::size_t>(next - 1)].empty()) {
        requestDetailData(next, false);
        return;
    }
    playVideo(next, false);
    // The pickers follow the episode that plays now.
    if (isShowZhongYiStyle()) {
        if (zyEpisoView) {
            // The variety lists count from 0 and the grids from 1: for episode 5 the former get 4
            // and the latter 5.
            zyEpisoView->playingIndex = next - 1;
        }
        if (zongyiEpisoView) {
            zongyiEpisoView->playingIndex = next - 1;
        }
        return;
    }
    if (tvEpisoView) {
        tvEpisoView->setCurIndex(next);
    }
    if (halfsizeEpisoView) {
        halfsizeEpisoView->setEpisoNumber(detailsModel->videoNum);
        halfsizeEpisoView->setCurIndex(next);
    }
}
