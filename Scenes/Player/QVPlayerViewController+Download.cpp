/*
 * Plays downloaded copies in the player page and starts new downloads from it. On the local side,
 * updateDownloadLocal gathers an album's finished items into parameterData->downloadLocal, one of
 * them is chosen by its order text, and playLocalCopy hands its address to the player, after a
 * check of the local server when the copy is not an MP4. On the download side, the function bar or
 * the full-screen panel leads to downloadCurrentVideo, then to makeDownloadItem and a toast that
 * opens the downloads page. Both sides share curIndex, which counts from 1, and midArray, whose
 * ids lie at curIndex - 1. updateDownloadLocal has to run before a copy is looked up, since the
 * lookup reads only that list.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "App/API/Models/HistoryItem.h"
#include "App/API/QVGetIndexRequest.h"
#include "App/GlobalSingleton.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Download/QVChooseResolutionController.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Download/QVDownloadEpisodeController.h"
#include "Scenes/Download/QVDownloadManagerViewController.h"
#include "Scenes/Feed/QVToastView.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVFullScreenDownloadToast.h"
#include "Scenes/Player/Views/QVHttpserverStart.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Player/Views/QVResolutionTitle.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "stream/QVResolution.h"
#include "stream/QVResolutionStreamFetcher.h"

namespace {

constexpr double kDownloadToastSeconds = 4;
constexpr const char* kLocalToastText = "播放本地缓存视频";
constexpr const char* kLocalTitlePrefix = "[本地]";
constexpr const char* kDownloadsPageTitle = "我的缓存";

// Order texts compared as the episode numbers they hold: runs of digits by value, so "2" < "10".
int compareOrders(const std::string& a, const std::string& b) {
    // Both texts are walked together, a whole digit run or a single character at a time. "ep2"
    // against "ep10" matches "ep", then compares the runs 2 and 10 and gives -1, where a plain
    // text comparison would put "ep10" first.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // isdigit is undefined for negative values, and the bytes of non-ASCII text can be
        // negative as plain char, so each is cast first.
        bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) {
                ++ei;
            }
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) {
                ++ej;
            }
            auto na = a.substr(i, ei - i);
            auto nb = b.substr(j, ej - j);
            // Leading zeros go, so "007" equals "7". For a run of zeros only, find_first_not_of
            // gives npos; min cuts that to the length and the run becomes empty, which sorts below
            // any other number.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            // Without leading zeros the longer run is the larger number: "10" has two digits and
            // beats "9". Runs of equal length compare as text, so no run is ever converted and a
            // very long one cannot overflow.
            if (na.size() != nb.size()) {
                return na.size() < nb.size() ? -1 : 1;
            }
            if (int c = na.compare(nb); c != 0) {
                return c < 0 ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // One text has run out. The one with something left sorts later, so "1" comes before "1a";
    // when both are used up they are equal.
    if (i < a.size()) {
        return 1;
    }
    return j < b.size() ? -1 : 0;
}

// Whole milliseconds since 1970.
double nowMilliseconds() {
    return std::floor(statNowMilliseconds());
}

// The copy's folder name: the last component of its path, trailing slashes ignored.
std::string lastPathComponent(std::string path) {
    // A path ending in a slash has an empty filename() in std::filesystem, so "/a/b/" is cut to
    // "/a/b" to yield "b". The size test leaves a lone "/" alone.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return std::filesystem::path(path).filename().string();
}

// The play address of a downloaded copy: its file for an MP4 copy, else its playlist on the local file
// server, which is started when it does not run. None when there is no copy.
std::optional<URL> localPlayAddress(const QVDownloadItem& item) {
    if (item.fileType == QVDownloadItemType::MP4) {
        if (!item.destinationPath || item.destinationPath->empty()) {
            return std::nullopt;
        }
        return URL::fileURLWithPath(*item.destinationPath);
    }
    GlobalSingleton::startHTTPServer();
    if (!item.destinationPath || item.destinationPath->empty()) {
        return std::nullopt;
    }
    // Only the folder name goes into the address: a copy at "/x/abc" becomes the base address,
    // then "/abc/", then the playlist name.
    return URL::URLWithString(GlobalSingleton::getHTTPServerBaseUrl() + "/" +
                              lastPathComponent(*item.destinationPath) + "/" +
                              QVPlayerViewController::kLocalPlaylistName);
}

// The downloaded item of the play request with that order (the last one when several have it); the first
// one for an empty order. A placeholder when there is none.
std::pair<std::shared_ptr<QVDownloadItem>, long> chooseDownloadedItem(QVDetailsParameterData& data,
                                                                      const std::string& order) {
    // The number returned with the item counts from 1, and 0 means that no item has the order. The
    // item itself is never null, so callers can read its fields, but a placeholder has no path and
    // localPlayAddress gives no address for it.
    auto chosen = std::make_shared<QVDownloadItem>();
    long position = 0;
    if (order.empty()) {
        if (!data.downloadLocal.empty() && data.downloadLocal.front()) {
            chosen = data.downloadLocal.front();
        }
        return {chosen, 1};
    }
    for (std::size_t j = 0; j < data.downloadLocal.size(); ++j) {
        const auto& item = data.downloadLocal[j];
        if (item && item->order == order) {
            chosen = item;
            position = static_cast<long>(j) + 1;
            // The request remembers the order only when a download really has it.
            data.order = order;
        }
    }
    return {chosen, position};
}

// Takes a page toast off the screen and forgets it.
template <class Toast>
void dismissPageToast(std::shared_ptr<Toast>& slot) {
    if (!slot) {
        return;
    }
    slot->setHidden(true);
    slot->removeFromSuperview();
    // Emptying the slot also tells a timer still pending in hidePageToastLater that there is
    // nothing left to hide.
    slot.reset();
}

// Hides the toast now in `slot` after the toast time, unless a newer one has taken its place: that one keeps
// its own time.
template <class Toast>
void hidePageToastLater(const std::weak_ptr<QVPlayerViewController>& weak,
                        std::shared_ptr<Toast> QVPlayerViewController::*slot,
                        void (QVPlayerViewController::*hide)()) {
    // The toast must already be in the slot when this is called, because it is read here to
    // remember which one the timer belongs to.
    auto self = weak.lock();
    std::weak_ptr<Toast> shown = self ? (*self).*slot : nullptr;
    DispatchQueue::main().after(kDownloadToastSeconds, [weak, shown, slot, hide] {
        auto alive = weak.lock();
        // Compares the toasts themselves, not just whether one is there. If toast A appears at 0 s
        // and B replaces it at 3 s, A's timer at 4 s finds B and leaves it, and B goes at 7 s.
        if (alive && (*alive).*slot && (*alive).*slot == shown.lock()) {
            ((*alive).*hide)();
        }
    });
}

}  // namespace

// An item counts only when album id, episode id and the Finished status all match, so a download
// still in progress gives false.
bool QVPlayerViewController::isVideoDownloaded(const std::string& vid) const {
    if (!parameterData) {
        return false;
    }
    for (const auto& item : QVDownloadController::shared().allItems) {
        if (item->aid == parameterData->gaid && item->vid == vid &&
            item->status == QVDownloadItemStatus::Finished) {
            return true;
        }
    }
    return false;
}

// Replaces downloadLocal with the album's finished downloads as they are now; later changes in the
// download list show only after another call. The stable sort keeps items with equal orders, such
// as "7" and "07", in the download list's own sequence.
void QVPlayerViewController::updateDownloadLocal() {
    if (!parameterData) {
        return;
    }
    std::vector<std::shared_ptr<QVDownloadItem>> local;
    for (const auto& item : QVDownloadController::shared().allItems) {
        if (item->status == QVDownloadItemStatus::Finished && item->aid == parameterData->gaid) {
            local.push_back(item);
        }
    }
    std::stable_sort(local.begin(), local.end(),
                     [](const auto& a, const auto& b) { return compareOrders(a->order, b->order) < 0; });
    parameterData->downloadLocal = std::move(local);
}

// An MP4 file goes straight to the player. Any other copy is served by the local server, so the
// server is asked first and the player gets its address only in the callback.
void QVPlayerViewController::playLocalCopy(const QVDownloadItem& item, const URL& address) {
    // An earlier check still on its way would otherwise set the address of the previous copy over
    // this one.
    httpServerRequest->cancelRequest();
    if (item.fileType == QVDownloadItemType::MP4) {
        player->setVideoUrl(address);
        return;
    }
    httpServerRequest->urlHeader = address.absoluteString();
    httpServerRequest->startRequest(
        [weak = weakSelf(), address](const std::any&, std::shared_ptr<Error> error) {
            auto self = weak.lock();
            // An online episode chosen meanwhile keeps the player.
            if (!self || !self->isCurrentVideoLocal) {
                return;
            }
            if (error) {
                // The server does not answer for its own folder: a new one takes its port.
                GlobalSingleton::stopHTTPServer();
                if (!GlobalSingleton::startHTTPServer()) {
                    // With no server running the playlist cannot be read, so the player gets no
                    // address.
                    return;
                }
            }
            self->player->setVideoUrl(address);
        });
}

// Takes an index that counts from 1. False means that nothing was changed and no local copy is
// played, so the caller can still choose another source.
bool QVPlayerViewController::playDownloadedEpisode(long index) {
    if (index < 1 || index > static_cast<long>(midArray.size())) {
        return false;
    }
    const auto& vid = midArray[static_cast<std::size_t>(index - 1)];
    if (vid.empty() || !isVideoDownloaded(vid)) {
        return false;
    }
    std::string order;
    if (detailsModel && index <= static_cast<long>(detailsModel->videos.size()) &&
        detailsModel->videos[static_cast<std::size_t>(index - 1)]) {
        order = detailsModel->videos[static_cast<std::size_t>(index - 1)]->order;
    }
    // The list is refreshed first because goForLocalVideo picks from downloadLocal, and a download
    // may have finished since it was last built.
    updateDownloadLocal();
    goForLocalVideo(order);
    return true;
}

// Takes the first matching row that has a history and ignores the rest. With no database context
// or no such row, the record comes back with its default values.
QVPlayerViewController::PlayRecord QVPlayerViewController::lastPlayRecord(
    const QVDetailsParameterData& data) {
    PlayRecord record;
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return record;
    }
    // A single video is found by its episode id, anything else by its album id.
    auto rows = data.type == QVFeedItemContentType::Video ? HistoryItem::findByVideoID(*context, data.gvid)
                                                          : HistoryItem::findByRecordID(*context, data.gaid);
    for (const auto& row : rows) {
        if (auto history = row->history()) {
            record.episode = static_cast<long>(history->playEpisode);
            record.playTime = history->playTime;
            record.duration = history->duration;
            if (!history->videos.empty() && history->videos.front()) {
                record.vid = history->videos.front()->id;
            }
            break;
        }
    }
    return record;
}

// Switches the page to the copy with that order, or to the first one for an empty order. It works
// out the start time itself, unlike makeLocalStreamsAndGo, which leaves playVideoTime as its
// caller set it.
void QVPlayerViewController::goForLocalVideo(const std::string& order) {
    if (!parameterData) {
        return;
    }
    // Set before playLocalCopy, whose callback gives up when this flag is off.
    isCurrentVideoLocal = true;
    showToastMessage(kLocalToastText, view(), 1);
    bufferView->setIsLocal(true);
    // An address fetch of the episode before must not replace the copy once it answers.
    if (resolutionFetcher) {
        resolutionFetcher->cancelFetch();
        resolutionFetcher.reset();
    }
    resolutionItems.reset();
    auto item = chooseDownloadedItem(*parameterData, order).first;
    if (order.empty()) {
        curIndex = 1;
    }

    auto record = lastPlayRecord(*parameterData);
    // A record that stopped within a second of the end starts over. The play time is cut to whole
    // seconds first: with a duration of 1200, 1199.6 becomes 1199 and restarts, while 1198.9
    // becomes 1198 and resumes. Durations below 1 are not tested, so an empty record does not
    // count as watched to the end.
    if (record.duration >= 1 && std::abs(static_cast<double>(static_cast<std::int64_t>(record.playTime)) -
                                         static_cast<double>(record.duration)) <= 1) {
        playVideoTime = 0;
    } else {
        // A resume time set on the page wins over the one in the history.
        playVideoTime = resumePlayTime > 0 ? resumePlayTime : record.playTime;
    }
    shareVid = item->vid;
    QVDownloadController::shared().setViedoWatched(item->aid, item->vid);
    auto address = localPlayAddress(*item);
    if (!address) {
        // No copy to read: nothing is handed to the player.
        return;
    }
    playLocalCopy(*item, *address);
    commentVid = item->vid;
    startCommentList(item->vid);
    if (topView && topView->titleLabel) {
        topView->titleLabel->setText(item->vtitle);
    }
    currentResolution = item->downloadResolution;
    if (bottomView) {
        bottomView->setAlpha(0);
        // The copy exists only in its own downloadResolution, so the list for switching is
        // disabled.
        bottomView->resolutionListButton->setEnabled(false);
        bottomView->setCurrentResolution(item->downloadResolution);
    }
    gestureView->setUserInteractionEnabled(false);
}

// Starts a copy for an album whose episode list is built from the downloads. Besides playing, it
// marks the chosen episode in mockData and moves curIndex to it.
void QVPlayerViewController::makeLocalStreamsAndGo(const std::string& order) {
    if (!parameterData) {
        return;
    }
    isCurrentVideoLocal = true;
    bufferView->setIsLocal(true);
    if (currentErrorView) {
        removeErrorView();
    }
    // As in goForLocalVideo, a pending address fetch is cancelled so that its answer cannot
    // replace the copy.
    if (resolutionFetcher) {
        resolutionFetcher->cancelFetch();
        resolutionFetcher.reset();
    }
    resolutionItems.reset();
    // One flag more than there are downloads, because positions count from 1 and slot 0 stays
    // unused: 3 downloads give 4 flags.
    mockData.assign(parameterData->downloadLocal.size() + 1, false);
    auto [item, position] = chooseDownloadedItem(*parameterData, order);
    // Position 0 means no match. An empty order yields position 1 even with no downloads, but
    // mockData then has a single flag and the upper bound rejects it. In both cases curIndex stays
    // as it was.
    if (position >= 1 && static_cast<std::size_t>(position) < mockData.size()) {
        mockData[static_cast<std::size_t>(position)] = true;
        curIndex = position;
    }
    shareVid = item->vid;
    QVDownloadController::shared().setViedoWatched(item->aid, item->vid);
    auto address = localPlayAddress(*item);
    if (!address) {
        return;
    }
    playLocalCopy(*item, *address);
    commentVid = item->vid;
    startCommentList(item->vid);
    if (topView && topView->titleLabel) {
        topView->titleLabel->setText(kLocalTitlePrefix + item->vtitle);
    }
    currentResolution = item->downloadResolution;
    if (bottomView) {
        bottomView->setAlpha(0);
        bottomView->setCurrentResolution(item->downloadResolution);
        bottomView->resolutionListButton->setEnabled(false);
    }
    gestureView->setUserInteractionEnabled(false);
}

// Builds a details model from downloaded items, so that the page can list episodes without the
// network. It replaces detailsModel but appends to midArray and mockData, which is why
// playLocalAlbum clears midArray beforehand.
void QVPlayerViewController::initLocalVideosOfCurent(
    const std::vector<std::shared_ptr<QVDownloadItem>>& list) {
    if (!parameterData) {
        return;
    }
    mockData.push_back(false);
    detailsModel = std::make_shared<QVDetailsItemsModel>();
    // An album built from the downloads offers nothing more to download.
    if (bottomFunctionView) {
        bottomFunctionView->setDownloadBtnDisableDownload();
    }
    detailsModel->title = parameterData->title;
    detailsModel->categoryId = parameterData->cid;
    detailsModel->id = parameterData->gaid;
    std::vector<QVDetailsItemsVideosModelPtr> videos;
    for (const auto& item : list) {
        if (!item) {
            // A null item is left out of both videos and midArray, so an index means the same
            // episode in each.
            continue;
        }
        auto video = std::make_shared<QVDetailsItemsVideosModel>();
        video->title = item->vtitle;
        video->order = item->order;
        video->image = item->vimage;
        video->gvid = item->vid;
        videos.push_back(video);
        mockData.push_back(false);
        midArray.push_back(item->vid);
    }
    long count = static_cast<long>(videos.size());
    // Division rounded up. With a page size of 50, 101 videos give (101 + 49) / 50 = 3 pages, 100
    // give 2 and none give 0. Each page gets the album's title.
    long pages = (count + pageSize() - 1) / pageSize();
    detailsModel->pageTitles.assign(static_cast<std::size_t>(pages), parameterData->title);
    detailsModel->episoNum = std::to_string(count);
    detailsModel->videoNum = count;
    detailsModel->videos = std::move(videos);
}

// The sequence matters: the model is built before its source is set, and the start time is set
// before makeLocalStreamsAndGo hands the copy to the player.
void QVPlayerViewController::playLocalAlbum(bool isFirst) {
    if (!parameterData) {
        return;
    }
    if (isFirst) {
        curIndex = 1;
    }
    // Built afresh each time: a replay must not list the downloads twice.
    midArray.clear();
    initLocalVideosOfCurent(parameterData->downloadLocal);
    detailsModel->source = parameterData->source;
    auto record = lastPlayRecord(*parameterData);
    // The remembered time belongs to one episode, so it is used only when the record is about the
    // requested one; otherwise playVideoTime is left alone.
    if (record.vid == parameterData->gvid) {
        playVideoTime = record.playTime;
    }
    if (commentTableView) {
        commentTableView->reloadData();
    }
    makeLocalStreamsAndGo(parameterData->order);
}

// Keeps the flag on the page and in the episode picker equal. requestLocalStateDetailData later
// reads the page's flag to learn whether the present model came from downloads.
void QVPlayerViewController::markPickerLocal(bool local) {
    lastRequestIsLocal = local;
    if (tvEpisoView) {
        tvEpisoView->isLocal = local;
    }
}

// Makes sure that a page opened from a download has a details model, then calls done. Without a
// network the model is built from the downloads; with one, an existing online model is kept or a
// new one is requested. A page not opened that way just gets done called.
void QVPlayerViewController::requestLocalStateDetailData(std::function<void()> done) {
    auto finish = [done] {
        if (done) {
            done();
        }
    };
    if (!parameterData || !parameterData->isLocal) {
        finish();
        return;
    }
    long network = GlobalSingleton::shared()->networkStatusValue();
    // Anything other than mobile data or Wi-Fi counts as offline.
    if (network != ReachableViaWWAN && network != ReachableViaWiFi) {
        updateDownloadLocal();
        initLocalVideosOfCurent(parameterData->downloadLocal);
        finish();
        markPickerLocal(true);
        return;
    }
    // The model at hand was built from downloads while offline. It is dropped with its ids, so
    // that the test below finds none and the online details are requested.
    if (lastRequestIsLocal) {
        detailsModel.reset();
        if (bottomFunctionView) {
            bottomFunctionView->setDownloadBtnEnableDownload();
        }
        midArray.clear();
        markPickerLocal(false);
    }
    if (detailsModel) {
        finish();
        return;
    }
    // The index request is made only with both ids. Without one of them, done is called with no
    // model.
    if (parameterData->gvid.empty() || parameterData->gaid.empty()) {
        markPickerLocal(false);
        finish();
        return;
    }
    if (getIndexRequest) {
        getIndexRequest->cancelRequest();
    }
    loadShow();
    auto request = std::make_shared<QVGetIndexRequest>();
    request->dynamicParameters["gaid"] = parameterData->gaid;
    request->dynamicParameters["gvid"] = parameterData->gvid;
    auto weak = weakSelf();
    request->startRequest([weak, finish](const std::any& model, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->loadHidden();
        // The pointer form of any_cast gives null for an empty or differently typed value instead
        // of throwing. The answer must hold exactly a std::int64_t, or it is handled like an
        // error.
        const auto* index = std::any_cast<std::int64_t>(&model);
        if (error || !index) {
            self->markPickerLocal(false);
            finish();
            return;
        }
        self->curIndex = static_cast<long>(*index);
        // The index counts from 1 and pages from 0, hence the subtraction before dividing. With a
        // page size of 50, episode 50 gives 49 / 50 = page 0 and episode 51 gives page 1.
        self->requestDetailDataByPage((self->curIndex - 1) / self->pageSize(), [finish](bool merged) {
            // Here done waits for the page of episodes, and runs only if that page was merged into
            // the model.
            if (merged) {
                finish();
            }
        });
    });
    getIndexRequest = request;
}

// Decides between refusing, downloading the current video and opening an episode chooser. A
// downloadFlag of 0 refuses; cid 2 or a missing album id goes to the single video, as there is no
// album to choose from.
void QVPlayerViewController::downloadFromFunctionBar() {
    if (!detailsModel || !parameterData) {
        return;
    }
    if (detailsModel->downloadFlag == 0) {
        showToastMessage("视频资源暂不能缓存", view(), 2);
        return;
    }
    if (parameterData->cid == 2 || parameterData->gaid.empty()) {
        downloadCurrentVideo(false);
        return;
    }
    long cid = static_cast<long>(parameterData->cid);
    // cid 1 and 3 get the TV chooser with 60 episodes a page, starting at page 0 and told which
    // episode is playing. Every other cid that gets here has the ZY chooser with 10 a page and a
    // curPage of -1.
    bool series = cid == 1 || cid == 3;
    std::shared_ptr<QVDownloadEpisodeController> chooser;
    if (series) {
        auto tv = std::make_shared<QVDownloadTVEpisodeController>();
        tv->curPage = 0;
        tv->curIdxPlaying = curIndex;
        chooser = tv;
    } else {
        chooser = std::make_shared<QVDownloadZYEpisodeController>();
        chooser->curPage = -1;
    }
    chooser->albumTitle = detailsModel->title;
    chooser->aid = parameterData->gaid;
    chooser->cid = parameterData->cid;
    chooser->source = detailsModel->source;
    chooser->type = "";
    chooser->label = detailsModel->categoryName;
    chooser->pageSize = series ? 60 : 10;
    chooser->episodeNum = static_cast<long>(detailsModel->videoNum);
    chooser->pageTitles = detailsModel->pageTitles;
    chooser->videoList = detailsModel->videos;
    chooser->curResolution = currentResolution;
    chooser->allResolutions = allResolutions;
    chooser->refPageId = QVStatManager::kPageIdHalfPlay;
    if (auto navigation = navigationController()) {
        navigation->pushViewController(chooser, true);
    }
}

// Downloads the episode at curIndex. In full screen the resolution has already been picked in the
// side panel, so the item is made at once; in half size a chooser is shown first. An episode
// already downloaded or queued only brings up a message.
void QVPlayerViewController::downloadCurrentVideo(bool fullScreen) {
    if (!detailsModel || !parameterData || curIndex < 1) {
        return;
    }
    // curIndex is at least 1 here; a 0 would wrap to a huge unsigned slot. The ids and the videos
    // are bounded separately, because the two lists need not be equally long.
    auto slot = static_cast<std::size_t>(curIndex - 1);
    std::string vid = slot < midArray.size() ? midArray[slot] : "";
    QVDetailsItemsVideosModelPtr video =
        slot < detailsModel->videos.size() ? detailsModel->videos[slot] : nullptr;
    if (isVideoDownloaded(vid)) {
        showToastMessage(kAlreadyDownloadedText, view(), 2);
        return;
    }
    // midArray can hold the text "error" in place of an id, and such an entry is not downloaded.
    if (vid.empty() || vid == "error" || !video) {
        return;
    }
    std::string aid = parameterData->gaid;
    if (QVDownloadController::shared().videoInQueue(aid, vid)) {
        showToastMessage(kAlreadyQueuedText, view(), 2);
        return;
    }
    if (fullScreen) {
        if (!currentDownloadResolution) {
            return;
        }
        makeDownloadItem(*currentDownloadResolution, aid, vid, video, true);
        externalFeedbackLogger.bTime = nowMilliseconds();
        showFullScreenDownloadToast();
        // The bars come back over the toast and hide again 5 s later.
        showTop();
        showBottom();
        bTopBottomHidden = false;
        resetTopBottomHideTimer();
        return;
    }
    std::vector<QVResolution> levels;
    // With a fetcher the choice is limited to the resolutions it found. Without one, as when a
    // local copy plays, every known level is offered.
    if (resolutionFetcher) {
        levels = fetchedResolutions();
    } else {
        for (int i = 0; i < qv_resolution::kLevelCount; ++i) {
            levels.push_back(*qv_resolution::fromIndex(i));
        }
    }
    auto chooser = std::make_shared<QVChooseResolutionController>(levels);
    chooser->view = QVChooseResolutionView::initWithDelegate(chooser);
    view()->addSubview(chooser->view);
    UIView::animateWithDuration(0.3, [chooser] { chooser->slideIn(); });
    if (currentResolution) {
        chooser->currentResolution = *currentResolution;
        chooser->markSelected(*currentResolution);
        chooser->updateTableView();
    }
    auto weak = weakSelf();
    // The ids and the video are captured by value, so the choice applies to the episode for which
    // the chooser was opened, even if curIndex has moved on since.
    chooser->selectCellBlock = [weak, aid, vid, video](QVResolution level) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The item is made in a later turn of the main queue, after the toast has been put up, and
        // not at all if the page has gone by then.
        DispatchQueue::main().async([weak, level, aid, vid, video] {
            if (auto alive = weak.lock()) {
                alive->makeDownloadItem(level, aid, vid, video, false);
            }
        });
        self->externalFeedbackLogger.bTime = nowMilliseconds();
        self->showDownloadToast();
    };
    chooseResolutionController = chooser;
}

// Builds one menu row for each level, with the highest index first. A copy is sorted, so
// allResolutions keeps its own sequence. With no resolutions known the menu is empty, and
// showDownloadResolutionSideBar then opens no panel.
std::vector<PlayerPopMenuItemPtr> QVPlayerViewController::setupDownloadResolutionItems() {
    std::vector<PlayerPopMenuItemPtr> items;
    if (!allResolutions) {
        return items;
    }
    auto levels = *allResolutions;
    std::stable_sort(levels.begin(), levels.end(), [](QVResolution a, QVResolution b) {
        return qv_resolution::index(a) > qv_resolution::index(b);
    });
    auto weak = weakSelf();
    for (QVResolution level : levels) {
        // The row keeps its own level: a fetch listing a level twice cannot shift a choice to another one.
        auto item = std::make_shared<PlayerPopMenuItem>(QVResolutionTitle(level), "", [weak, level] {
            auto self = weak.lock();
            if (!self || !self->resolutionFetcher) {
                return;
            }
            // The fetched levels are read again at the tap, because they may have changed since
            // the menu was built. A level no longer among them is ignored.
            auto fetched = self->fetchedResolutions();
            if (std::find(fetched.begin(), fetched.end(), level) == fetched.end()) {
                return;
            }
            // Must be set before the call, since downloadCurrentVideo takes the full-screen
            // resolution from this field and returns when it is empty.
            self->currentDownloadResolution = level;
            self->downloadCurrentVideo(true);
        });
        if (currentDownloadResolution == level) {
            item->markSelected();
        }
        items.push_back(item);
    }
    return items;
}

void QVPlayerViewController::showDownloadResolutionSideBar() {
    auto items = setupDownloadResolutionItems();
    if (items.empty()) {
        return;
    }
    openSidePanel(std::move(items), PlayerPopMenuViewStyle::DownloadResolution, donwloadResolutionLayer);
}

// Fills in the whole item before createRecord and addItem, so the record is made and the item
// queued with complete data. The click is reported last, with the page that matches fullScreen.
void QVPlayerViewController::makeDownloadItem(QVResolution level, const std::string& aid,
                                              const std::string& vid,
                                              const QVDetailsItemsVideosModelPtr& video, bool fullScreen) {
    auto item = std::make_shared<QVDownloadItem>();
    item->exspectResolution = level;
    item->aid = aid;
    item->vid = vid;
    item->type = "";
    item->source = detailsModel ? detailsModel->source : "";
    item->label = detailsModel ? detailsModel->categoryName : "";
    if (video) {
        item->vtitle = video->title;
        item->vimage = video->image;
        item->order = video->order;
    }
    item->aimage = "";
    std::int64_t cid = parameterData ? parameterData->cid : 0;
    if (parameterData) {
        item->atitle = parameterData->title;
    }
    item->cid = cid;
    item->createRecord();
    QVDownloadController::shared().addItem(item);
    reportDownloadClick(cid, aid, vid, fullScreen);
}

void QVPlayerViewController::reportDownloadClick(std::int64_t cid, const std::string& aid,
                                                 const std::string& vid, bool fullScreen) {
    std::string page = fullScreen ? QVStatManager::kPageIdFullPlay : QVStatManager::kPageIdHalfPlay;
    QVStatManager::defaultStat().pageviewClick(
        page, -1, "-",
        {{"cid", std::to_string(cid)}, {"aid", aid}, {"vid", vid}, {"isall", "0"}, {"ref", page}});
}

void QVPlayerViewController::showDownloadToast() {
    // Any earlier toast goes first, as downLoadToast can track only one and an older view would be
    // left on screen.
    hiddenToast();
    double width = playerView ? playerView->bounds().size.width : view()->bounds().size.width;
    auto toast = QVToastView::create(CGRect{0, 20, width, 44});
    toast->setBackgroundColor(UIColor::colorWithHexString("FCBD04"));
    toast->toastLabel->setText("已添加至缓存列表，点击前往");
    // A UILabel ignores touches by default, so without this the tap recognizer added to it would
    // never fire.
    toast->toastLabel->setUserInteractionEnabled(true);
    auto weak = weakSelf();
    tapDownloadController = std::make_shared<UITapGestureRecognizer>();
    tapDownloadController->addTarget(weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) {
            self->tapDownloadAction();
        }
    });
    toast->toastLabel->addGestureRecognizer(tapDownloadController);
    toast->toastButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->hiddenToast();
            }
        },
        UIControlEventTouchUpInside, "hiddenToast");
    (playerView ? playerView : view())->addSubview(toast);
    // Filled before the timer is set up, because hidePageToastLater reads the slot to learn which
    // toast to hide.
    downLoadToast = toast;
    hidePageToastLater(weak, &QVPlayerViewController::downLoadToast, &QVPlayerViewController::hiddenToast);
}

void QVPlayerViewController::hiddenToast() {
    dismissPageToast(downLoadToast);
}

namespace {

void openDownloadsPage(QVPlayerViewController& screen) {
    auto page = std::make_shared<QVDownloadManagerViewController>();
    page->setTitle(kDownloadsPageTitle);
    page->isFirst = false;
    screen.showViewController(page);
}

}  // namespace

// Leaves the full size before the downloads page is opened: the device is turned to portrait and
// the page is laid out again for half size.
void QVPlayerViewController::tapDownloadAction() {
    hiddenToast();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
    remakeForHalfSize();
    openDownloadsPage(*this);
}

void QVPlayerViewController::showFullScreenDownloadToast() {
    hiddenDownloadToast();
    CGRect screen = UIScreen::mainScreen().bounds();
    double barHeight = bottomView ? bottomView->frame().size.height : 0;
    // Places the toast 10 points from the right edge and 5 above the bottom bar. On a 667 by 375
    // screen with a bar of 49, x is 433 and y is 285; the toast ends at 321 and the bar begins at
    // 326.
    auto toast = QVFullScreenDownloadToast::create(
        CGRect{screen.size.width - 234, screen.size.height - barHeight - 41, 224, 36});
    toast->layer()->cornerRadius = 5;
    toast->setClipsToBounds(true);
    auto weak = weakSelf();
    tapDownloadGesture = std::make_shared<UITapGestureRecognizer>();
    tapDownloadGesture->addTarget(weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) {
            self->tapDownloadToastAction();
        }
    });
    toast->addGestureRecognizer(tapDownloadGesture);
    (playerView ? playerView : view())->addSubview(toast);
    fullScreenDownloadToast = toast;
    hidePageToastLater(weak, &QVPlayerViewController::fullScreenDownloadToast,
                       &QVPlayerViewController::hiddenDownloadToast);
}

void QVPlayerViewController::hiddenDownloadToast() {
    dismissPageToast(fullScreenDownloadToast);
}

// The flag is set before the rotation, so code that reacts to the turn can already see it. Unlike
// tapDownloadAction, this path does not call remakeForHalfSize itself.
void QVPlayerViewController::tapDownloadToastAction() {
    hiddenDownloadToast();
    isFullScreenDownload = true;
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
    openDownloadsPage(*this);
}

void QVPlayerViewController::observeDownloadStates() {
    auto weak = weakSelf();
    auto& center = NotificationCenter::defaultCenter();
    // A token of 0 means no observer yet. Removing the old one makes a second call harmless;
    // otherwise each notification would be handled twice.
    if (downloadStateToken_ != 0) {
        center.removeObserver(downloadStateToken_);
    }
    downloadStateToken_ =
        center.addObserverForName(kDownloadStateNotification, {}, [weak](const Notification& notification) {
            if (auto self = weak.lock()) {
                self->onDownloadStateReceived(notification);
            }
        });
}

// Closes the time span that downloadCurrentVideo opened with bTime and submits it with the album's
// id and source. A notification whose object is not a string is logged with an empty state.
void QVPlayerViewController::onDownloadStateReceived(const Notification& notification) {
    auto state = notification.objectAs<std::string>();
    externalFeedbackLogger.eTime = nowMilliseconds();
    externalFeedbackLogger.submitPlayableLog("1", parameterData ? parameterData->gaid : "",
                                             parameterData ? parameterData->source : "", state ? *state : "");
}
