/*
 * Loads an album's episode list page by page and starts playback from it. getForIndexRequest finds
 * the position of the wanted episode, requestDetailData fetches the page around it, and
 * detailReply merges the reply, settles curIndex and plays. requestDetailDataByPage only fills in
 * a further page for the episode pickers; downloads and single videos bypass the details request.
 * The merges keep detailsModel->videos and midArray in step slot by slot, an empty id in midArray
 * marking an episode not loaded yet. curIndex counts from 1, so its episode sits in slot curIndex
 * - 1.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <algorithm>
#include <cmath>

#include "App/API/QVGetIndexRequest.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/VideoDetail/QVAccessFailView.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "Scenes/VideoDetail/QVDetailsRequest.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UITableView.h"

namespace {

// Episodes page `page` (1-based) of an album of `videoNum` episodes must hold.
long expectedVideoCount(long pageSize, long videoNum, long page) {
    // With 130 episodes in pages of 60, page 1 gives 60, page 3 gives 130 - 120 = 10, and page 4
    // gives 0 because the negative rest is clamped.
    return std::clamp(videoNum - (page - 1) * pageSize, 0L, pageSize);
}

// Completes a short page with placeholders whose id is "error".
void padPage(const QVDetailsItemsModelPtr& model, long expected) {
    // Only adds, never trims. The model is changed in place, and the filler's id is deliberately
    // not empty: the merges read an empty id as "not loaded" and would otherwise fill the slot
    // again.
    while (static_cast<long>(model->videos.size()) < expected) {
        auto filler = std::make_shared<QVDetailsItemsVideosModel>();
        filler->gvid = "error";
        model->videos.push_back(filler);
    }
}

}  // namespace

long QVPlayerViewController::pageSize() const {
    // Missing parameters count as category 0 and give 10. The result is never 0, which the
    // divisions by pageSize() rely on.
    long cid = parameterData ? static_cast<long>(parameterData->cid) : 0;
    return cid == 1 || cid == 3 ? 60 : 10;
}

void QVPlayerViewController::getForIndexRequest() {
    // Asking for a position takes both an episode id and an album id. Local items and those
    // lacking either id go straight to requestDetailData with position 1.
    if (parameterData && !parameterData->isLocal && !parameterData->gvid.empty() &&
        !parameterData->gaid.empty()) {
        if (getIndexRequest) {
            getIndexRequest->cancelRequest();
        }
        // The album reopens at the episode last watched.
        if (!parameterData->isForcePlayCur) {
            // Replacing gvid before the request makes the server look up the watched episode, and
            // later lets takeResumePosition find that the record matches.
            auto record = lastPlayRecord(*parameterData);
            if (!record.vid.empty()) {
                parameterData->gvid = record.vid;
            }
        }
        loadShow();
        auto request = std::make_shared<QVGetIndexRequest>();
        request->dynamicParameters["gaid"] = parameterData->gaid;
        request->dynamicParameters["gvid"] = parameterData->gvid;
        auto weak = weakSelf();
        request->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->loadHidden();
            // The pointer form of any_cast yields null for a reply of another type instead of
            // throwing, so a wrong type ends up in the same branch as a network error.
            const auto* index = std::any_cast<std::int64_t>(&model);
            if (error || !index) {
                self->dealWithNetError();
                return;
            }
            self->curIndex = static_cast<long>(*index);
            self->requestDetailData(static_cast<long>(*index), true);
        });
        getIndexRequest = request;
        return;
    }
    requestDetailData(1, true);
}

// Picks one of three sources: downloads, a single video, or the album request. isFirst marks the
// opening of the page; for a later choice curIndex stays as it is until detailReply has a usable
// list, so a failed request does not move it.
void QVPlayerViewController::requestDetailData(long index, bool isFirst) {
    if (!parameterData) {
        return;
    }
    if (playsFromDownloads()) {
        playLocalAlbum(isFirst);
        return;
    }
    if (parameterData->type == QVFeedItemContentType::Video) {
        playSingleVideo();
        return;
    }
    if (isFirst) {
        curIndex = index;
        // Must run before the request starts, because detailReply tests playVideoTime to decide
        // how curIndex is found.
        takeResumePosition();
    }
    loadShow();
    // Stays set while the reply is awaited; detailReply clears it before looking at the result.
    bLocked = true;
    if (detailsRequest) {
        detailsRequest->cancelRequest();
    }
    auto request = std::make_shared<QVDetailsRequest>();
    request->dynamicParameters["id"] = parameterData->gaid;
    request->dynamicParameters["cid"] = parameterData->cid;
    request->dynamicParameters["index"] = std::to_string(index);
    auto weak = weakSelf();
    request->startRequest([weak, index, isFirst](const std::any& model, std::shared_ptr<Error> error) {
        if (auto self = weak.lock()) {
            self->detailReply(model, error, index, isFirst);
        }
    });
    detailsRequest = request;
}

void QVPlayerViewController::takeResumePosition() {
    auto record = lastPlayRecord(*parameterData);
    // The record's position belongs to its own episode; any other episode starts from its beginning.
    if (record.vid.empty() || record.vid != parameterData->gvid) {
        return;
    }
    // A forced episode takes the recorded time as it stands, without the test for having been
    // watched to its end.
    if (parameterData->isForcePlayCur) {
        playVideoTime = record.playTime;
        return;
    }
    // An episode watched to its end starts again from its beginning.
    bool watchedToEnd = record.duration > 0 &&
                        std::abs(std::trunc(record.playTime) - static_cast<double>(record.duration)) < 2;
    // For a duration of 2700, a time of 2699.2 truncates to 2699, differs by 1 and restarts at 0;
    // 2698.9 truncates to 2698, differs by 2 and resumes. A recorded duration of 0 never counts as
    // watched to the end.
    playVideoTime = watchedToEnd ? 0 : record.playTime;
    bufferView->connectionPlay = true;
}

// Builds an album of one video from the page's parameters, so that the table and the player can
// work from detailsModel, midArray and curIndex just as they do for a real album.
void QVPlayerViewController::playSingleVideo() {
    midArray.push_back(parameterData->gvid);
    curIndex = 1;
    mockData.push_back(true);
    detailsModel = std::make_shared<QVDetailsItemsModel>();
    updateDownloadButtonImage();
    detailsModel->title = parameterData->title;
    detailsModel->source = parameterData->source;
    detailsModel->categoryId = parameterData->cid;
    detailsModel->videoNum = 1;
    auto video = std::make_shared<QVDetailsItemsVideosModel>();
    video->title = parameterData->title;
    video->gvid = parameterData->gvid;
    video->order = "1";
    detailsModel->videos.push_back(video);
    if (bottomView) {
        bottomView->episodeListButton->setEnabled(false);
    }
    playVideo(curIndex, true);
    if (commentTableView) {
        commentTableView->reloadData();
    }
}

void QVPlayerViewController::detailReply(const std::any& reply, const std::shared_ptr<Error>& error,
                                         long index, bool isFirst) {
    // Unlocking and hiding the indicator come before the error test, so a failed request leaves
    // neither the lock nor the cover in place.
    bLocked = false;
    loadHidden();
    if (error) {
        dealWithNetError();
        return;
    }
    removeAccessFailView();
    const auto* model = std::any_cast<QVDetailsItemsModelPtr>(&reply);
    if (!model || !*model) {
        dealWithNetError();
        return;
    }
    const auto& album = *model;
    // Only ever grows: marks already set survive and new entries start as false. Three page titles
    // with pages of 60 give at least 180 entries.
    mockData.resize(
        std::max(mockData.size(), album->pageTitles.size() * static_cast<std::size_t>(pageSize())), false);
    if (detailsModel) {
        // An index beyond the slots held so far is appended, one within them is filled in. With 60
        // slots, episode 61 appends while episode 45 goes to its existing place.
        mergeDetailsByIndex(album, index, static_cast<long>(midArray.size()) < index);
    } else {
        firstDetailReply(album);
    }
    if (detailsModel->videos.empty()) {
        showToastMessage(kDataErrorText, view(), 1);
        failToBack(false);
        return;
    }
    if (midArray.size() == 1 && bottomView) {
        bottomView->nextEpisodeButton->setEnabled(false);
        bottomView->episodeListButton->setEnabled(false);
    }
    // Position 1 may just be the default from getForIndexRequest, so with no resume time the id
    // decides: if gvid stands in slot 4, curIndex becomes 5. Should the id occur twice, the last
    // slot wins; without a match curIndex is left alone.
    if (playVideoTime == 0 && index == 1) {
        for (std::size_t i = 0; i < midArray.size(); ++i) {
            if (midArray[i] == parameterData->gvid) {
                curIndex = static_cast<long>(i) + 1;
            }
        }
    } else if (!isFirst) {
        curIndex = index;
    }
    // Rebuilt from the metadata on each reply, so the description is always the last entry and
    // does not pile up.
    synopsisArray = detailsModel->metadata;
    synopsisArray.push_back("简介：" + detailsModel->description);
    markCurrent();
    checkFavourite();
    if (commentTableView) {
        commentTableView->reloadData();
    }
    playVideo(curIndex, true);
    removeErrorView();
    removeAccessFailView();
}

// Stores the first reply, reading curIndex, which must be set by then. If the episode lies past
// the first page, the earlier pages are laid out as empty slots so that positions still match.
void QVPlayerViewController::firstDetailReply(const QVDetailsItemsModelPtr& album) {
    if (pageSize() < curIndex) {
        // The copy is needed because clearing the videos of album itself would throw away the very
        // episodes merged a few steps later.
        detailsModel = album->copy();
        detailsModel->videos.clear();
        updateDownloadButtonImage();
        appendMidVideosWithEmpty(curIndex);
        mergeDetailsByIndex(album, curIndex, true);
    } else {
        detailsModel = album;
        updateDownloadButtonImage();
        for (const auto& video : album->videos) {
            midArray.push_back(video->gvid);
        }
    }
}

void QVPlayerViewController::updateDownloadButtonImage() {
    if (!bottomFunctionView) {
        return;
    }
    // Only a loaded album with flag 0 disables the button; without an album it is enabled.
    if (detailsModel && detailsModel->downloadFlag == 0) {
        bottomFunctionView->setDownloadBtnDisableDownload();
    } else {
        bottomFunctionView->setDownloadBtnEnableDownload();
    }
}

void QVPlayerViewController::markCurrent() {
    if (curIndex >= 0 && static_cast<std::size_t>(curIndex) < mockData.size()) {
        mockData[static_cast<std::size_t>(curIndex)] = true;
    }
}

// Here page counts from 0, unlike expectedVideoCount. The merged page leaves curIndex and playback
// alone. finishedBlock may be empty, and it receives true only once the pickers have been
// refreshed.
void QVPlayerViewController::requestDetailDataByPage(long page, std::function<void(bool)> finishedBlock) {
    if (!parameterData) {
        return;
    }
    loadShow();
    if (detailsRequest) {
        detailsRequest->cancelRequest();
    }
    auto request = std::make_shared<QVDetailsRequest>();
    request->dynamicParameters["id"] = parameterData->gaid;
    request->dynamicParameters["cid"] = parameterData->cid;
    request->dynamicParameters["pn"] = std::to_string(page);
    auto weak = weakSelf();
    request->startRequest([weak, page, finishedBlock](const std::any& reply, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        // Captures the block alone and not the page, so the caller can still be told false after
        // the page has gone.
        auto finish = [&finishedBlock](bool merged) {
            if (finishedBlock) {
                finishedBlock(merged);
            }
        };
        if (self) {
            self->loadHidden();
        }
        if (!self || error) {
            finish(false);
            return;
        }
        self->removeAccessFailView();
        const auto* model = std::any_cast<QVDetailsItemsModelPtr>(&reply);
        if (!model || !*model) {
            return;
        }
        const auto& album = *model;
        self->mockData.resize(std::max(self->mockData.size(),
                                       album->pageTitles.size() * static_cast<std::size_t>(self->pageSize())),
                              false);
        if (self->detailsModel) {
            // With 60 slots held, page 1 starts at 60 and is appended, while page 0 starts at 0
            // and can only fill slots already there.
            self->mergeDetailsByPage(album, page,
                                     page * self->pageSize() >= static_cast<long>(self->midArray.size()));
        } else {
            self->firstDetailReply(album);
        }
        if (self->detailsModel->videos.empty()) {
            showToastMessage(kDataErrorText, self->view(), 1);
            finish(false);
            return;
        }
        if (self->midArray.size() == 1 && self->bottomView) {
            self->bottomView->nextEpisodeButton->setEnabled(false);
            self->bottomView->episodeListButton->setEnabled(false);
        }
        self->synopsisArray = self->detailsModel->metadata;
        self->synopsisArray.push_back("简介：" + self->detailsModel->description);
        self->markCurrent();
        self->checkFavourite();
        self->refreshPickers(page);
        finish(true);
    });
    detailsRequest = request;
}

// Each picker that exists gets its page and data before reloadSections, so the reload works on the
// new values. The variety pickers take the plain video list, the series pickers the whole album.
void QVPlayerViewController::refreshPickers(long page) {
    const auto& videos = detailsModel->videos;
    if (zongyiEpisoView) {
        zongyiEpisoView->lastOpenPage = page;
        zongyiEpisoView->videosModel = videos;
        zongyiEpisoView->reloadSections();
    }
    if (halfsizeEpisoView) {
        halfsizeEpisoView->lastOpenPage = page;
        halfsizeEpisoView->detailsModel = detailsModel;
        halfsizeEpisoView->reloadSections();
    }
    if (zyEpisoView) {
        zyEpisoView->lastOpenPage = page;
        zyEpisoView->videosModel = videos;
        zyEpisoView->reloadSections();
    }
    if (tvEpisoView) {
        tvEpisoView->lastOpenPage = page;
        tvEpisoView->detailsModel = detailsModel;
        tvEpisoView->reloadSections();
    }
}

void QVPlayerViewController::appendMidVideosWithEmpty(long n) {
    if (!detailsModel) {
        return;
    }
    long missing = (n - 1) - static_cast<long>(detailsModel->videos.size());
    // Rounds down to whole pages, leaving out the one that holds episode n. For n = 130 and pages
    // of 60, 129 / 60 * 60 gives 120 blanks, so page 3 starts at slot 120. Counting from n - 1
    // matters at page ends: n = 120 gives 60 blanks, where 120 itself would give a page too many.
    long count = missing / pageSize() * pageSize();
    for (long i = 0; i < count; ++i) {
        detailsModel->videos.push_back(std::make_shared<QVDetailsItemsVideosModel>());
        midArray.emplace_back();
    }
}

void QVPlayerViewController::mergeDetailsByIndex(const QVDetailsItemsModelPtr& model, long index,
                                                 bool append) {
    // With pages of 60, episode 60 falls on page 1 and episode 61 on page 2.
    long page = (index - 1) / pageSize() + 1;
    // A short page is filled up first, so that pages appended after it still begin at a multiple
    // of the page size.
    padPage(model, expectedVideoCount(pageSize(), model->videoNum, page));
    if (append) {
        for (const auto& video : model->videos) {
            detailsModel->videos.push_back(video);
            midArray.push_back(video->gvid);
        }
        return;
    }
    long slot = index - 1;
    // Only an empty slot is filled; an episode already loaded, or an index outside the list,
    // leaves everything unchanged.
    if (slot < 0 || slot >= static_cast<long>(midArray.size()) ||
        !midArray[static_cast<std::size_t>(slot)].empty()) {
        return;
    }
    // Goes back to the page's first slot, since the reply holds the whole page: episode 130 has
    // slot 129, and with pages of 60 filling starts at 120.
    long start = pageSize() * (slot / pageSize());
    for (std::size_t i = 0; i < model->videos.size(); ++i) {
        std::size_t at = static_cast<std::size_t>(start) + i;
        if (at >= midArray.size() || at >= detailsModel->videos.size()) {
            break;
        }
        midArray[at] = model->videos[i]->gvid;
        detailsModel->videos[at] = model->videos[i];
    }
}

void QVPlayerViewController::mergeDetailsByPage(const QVDetailsItemsModelPtr& model, long page, bool append) {
    // page counts from 0 here, hence the + 1 for expectedVideoCount.
    padPage(model, expectedVideoCount(pageSize(), model->videoNum, page + 1));
    if (append) {
        for (const auto& video : model->videos) {
            detailsModel->videos.push_back(video);
            midArray.push_back(video->gvid);
        }
        return;
    }
    long start = page * pageSize();
    // The page's first slot stands for the whole page: if it has an id, the page counts as loaded
    // and is not overwritten.
    if (start >= static_cast<long>(midArray.size()) || !midArray[static_cast<std::size_t>(start)].empty()) {
        return;
    }
    for (std::size_t i = 0; i < model->videos.size(); ++i) {
        std::size_t at = static_cast<std::size_t>(start) + i;
        if (at >= midArray.size() || at >= detailsModel->videos.size()) {
            break;
        }
        midArray[at] = model->videos[i]->gvid;
        detailsModel->videos[at] = model->videos[i];
    }
}

void QVPlayerViewController::loadShow() {
    auto cover = view()->viewWithTag(kLoadingCoverTag);
    if (cover) {
        cover->setHidden(false);
        // The indicator leaves the cover each time it hides.
        if (loadHUD && !loadHUD->superview()) {
            cover->addSubview(loadHUD);
        }
    }
    if (loadHUD) {
        loadHUD->show(true);
    }
}

// Cover and indicator are handled separately, as either may be missing.
void QVPlayerViewController::loadHidden() {
    if (auto cover = view()->viewWithTag(kLoadingCoverTag)) {
        cover->setHidden(true);
    }
    if (loadHUD) {
        loadHUD->hide(true);
    }
}

void QVPlayerViewController::dealWithNetError() {
    // The area under the 16:9 video, which stands below the status strip: starting at the video's own
    // height would lay the view over the player's bottom bar.
    double width = view()->bounds().size.width;
    double top = playerView ? CGRectGetMaxY(playerView->frame()) : width * 9 / 16;
    CGRect frame{0, top, width, view()->bounds().size.height - top};
    if (!acessFailView) {
        acessFailView = QVAccessFailView::create(frame);
        auto weak = weakSelf();
        // The page holds this view and the view holds the handler, so a strong capture would keep
        // both alive for good. Retrying starts over from the position lookup.
        acessFailView->completeHandler = [weak] {
            if (auto self = weak.lock()) {
                self->removeAccessFailView();
                self->getForIndexRequest();
            }
        };
    }
    // Set on each failure and not just at creation, because the view is kept for reuse and the
    // player's frame may have changed since.
    acessFailView->setFrame(frame);
    view()->addSubview(acessFailView);
}

void QVPlayerViewController::removeAccessFailView() {
    if (acessFailView) {
        acessFailView->removeFromSuperview();
    }
}
