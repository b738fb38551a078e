/*
 * Fills, opens and closes the player page's episode pickers, turns a pick into playback and
 * supplies the rows of the table under the video. The category decides between grid and variety
 * pickers, each with a half-size and a full-screen panel. A pick goes to chooseEpisode for an
 * album played from the network and to makeLocalStreamsAndGo for one played from its downloads.
 * Episode numbers, curIndex among them, start at 1 and index mockData directly, while midArray and
 * the album's videos start at 0.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <charconv>

#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "Scenes/VideoDetail/QVDetailsSynopsisCell.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr double kPickerSlideSeconds = 0.3;
// Taken off the view's height for a closed half-size panel: in a view 667 high the panel parks at
// y 667 with a height of 667 - 255 = 412.
constexpr double kClosedPickerGap = 211 + 44;
// An album of 6 episodes does not open the half-size grid; one of 7 does.
constexpr long kSmallestGridAlbum = 7;
constexpr long kSmallestVarietyAlbum = 3;
constexpr long kVarietyPageSize = 10;
constexpr double kVarietyPanelVisible = 350;

// The album's episode count text as a number; text that is not a decimal number counts as no episodes.
std::int64_t episodeCountText(const std::string& text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "24" gives 24, while "24a", an empty text and a
    // number too large for 64 bits give 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

// Categories 1 and 3 take the grid, other categories the variety list. Without a model the answer
// is false as well, so callers check detailsModel themselves before they read it.
bool QVPlayerViewController::isShowZhongYiStyle() const {
    return detailsModel && detailsModel->categoryId != 1 && detailsModel->categoryId != 3;
}

// Loads the picker with the album's state first, then slides it up to fill the space from the
// bottom edge of the function bar to the bottom of the view. An album too small for its kind of
// picker returns before the panel is unhidden.
void QVPlayerViewController::openEpisodePlayListAction() {
    if (!detailsModel) {
        return;
    }
    double y = CGRectGetMaxY(bottomFunctionView->frame());
    long current = curIndex - 1;
    std::shared_ptr<UIView> panel;
    if (isShowZhongYiStyle()) {
        if (detailsModel->videoNum < kSmallestVarietyAlbum) {
            return;
        }
        zongyiEpisoView->setHidden(false);
        zongyiEpisoView->playingIndex = current;
        // With 10 episodes to a page, episode 23 is position 22 and opens page 2. Division
        // truncates towards zero, so a curIndex of 0 gives -1 / 10 = 0, still the first page.
        zongyiEpisoView->lastOpenPage = current / pageSize();
        zongyiEpisoView->episoNum = detailsModel->videoNum;
        zongyiEpisoView->titles = detailsModel->pageTitles;
        zongyiEpisoView->videosModel = detailsModel->videos;
        zongyiEpisoView->reloadSections();
        panel = zongyiEpisoView;
    } else {
        if (detailsModel->videoNum < kSmallestGridAlbum) {
            return;
        }
        halfsizeEpisoView->setHidden(false);
        halfsizeEpisoView->playIndex = parameterData ? parameterData->order : "";
        halfsizeEpisoView->isLocal = parameterData && parameterData->isLocal;
        halfsizeEpisoView->lastOpenPage = current / pageSize();
        halfsizeEpisoView->setEpisoNumber(detailsModel->videoNum);
        halfsizeEpisoView->detailsModel = detailsModel;
        halfsizeEpisoView->reloadSections();
        halfsizeEpisoView->setCurIndex(curIndex);
        panel = halfsizeEpisoView;
    }
    CGSize size = view()->bounds().size;
    // The block refers to locals of this method, so it must run before animateWithDuration
    // returns.
    UIView::animateWithDuration(kPickerSlideSeconds, [&] {
        panel->setFrame(CGRect{0, y, size.width, size.height - y});
    });
}

void QVPlayerViewController::closeHalfPanel(const std::shared_ptr<UIView>& panel) {
    CGSize size = view()->bounds().size;
    CGRect closed{0, size.height, size.width, size.height - kClosedPickerGap};
    // The completion runs after this method has returned, so it holds its own copies of the panel
    // pointer and the closed frame.
    UIView::animateWithDuration(
        kPickerSlideSeconds, [&] { panel->setFrame(closed); },
        [panel, closed](bool) {
            // A panel opened again meanwhile stays.
            if (panel->frame() == closed) {
                panel->setHidden(true);
            }
        });
}

void QVPlayerViewController::closeHalfEpisoView() {
    closeHalfPanel(halfsizeEpisoView);
}

void QVPlayerViewController::closeZongyiHalfEpisoView() {
    closeHalfPanel(zongyiEpisoView);
}

// Marks episode n and starts it in one pass over the flags. A midArray slot holds an id, an empty
// string until its page is loaded, or "error"; the first plays, the second requests the data, the
// third is refused with a toast. curIndex moves here for an id alone.
void QVPlayerViewController::chooseEpisode(long n) {
    for (std::size_t i = 0; i < mockData.size(); ++i) {
        // Episodes count from 1: flag 0 stands for none and is never chosen.
        if (static_cast<long>(i) != n || n < 1) {
            mockData[i] = false;
            continue;
        }
        mockData[i] = true;
        // With 60 slots and n = 75 there is no slot 74 to read, so the data is requested and the
        // continue skips the slot checks below.
        if (static_cast<long>(midArray.size()) < n) {
            appendMidVideosWithEmpty(n);
            requestDetailData(n, false);
            continue;
        }
        const std::string& vid = midArray[static_cast<std::size_t>(n - 1)];
        if (vid == "error") {
            if (curIndex >= 0 && static_cast<std::size_t>(curIndex) < mockData.size()) {
                mockData[static_cast<std::size_t>(curIndex)] = true;
            }
            mockData[i] = false;
            showToastMessage(kDataErrorText, view(), 1);
        } else if (vid.empty()) {
            requestDetailData(n, false);
        } else {
            // Set before playback starts, because goForVideo compares curIndex with the episode
            // count to enable the next button.
            curIndex = n;
            // A downloaded episode plays from its copy even when the album came from the network.
            std::string prefix;
            if (playDownloadedEpisode(n)) {
                prefix = kDownloadedTitlePrefix;
            } else {
                goForVideo(vid);
            }
            if (detailsModel && n - 1 < static_cast<long>(detailsModel->videos.size())) {
                topView->titleLabel->setText(prefix +
                                             detailsModel->videos[static_cast<std::size_t>(n - 1)]->title);
            }
        }
    }
    reloadEpisodeSection();
}

void QVPlayerViewController::reloadEpisodeSection() {
    // Section 1 holds the episodes. UITableView raises an exception when asked to reload a section
    // it does not have, hence the count check.
    if (commentTableView && commentTableView->numberOfSections() > 1) {
        commentTableView->reloadSections({1}, UITableViewRowAnimation::Automatic);
    }
}

void QVPlayerViewController::slideOutFullPanels() {
    auto weak = weakSelf();
    // tapToClearAction runs inside the animation block so that the view changes it makes are
    // animated.
    UIView::animateWithDuration(kPickerSlideSeconds, [weak] {
        if (auto alive = weak.lock()) {
            alive->tapToClearAction();
        }
    });
}

// Both flags are needed: once an album opened on its downloads has lastRequestIsLocal false, picks
// go through chooseEpisode like those of a network album.
bool QVPlayerViewController::playsFromDownloads() const {
    return parameterData && parameterData->isLocal && lastRequestIsLocal;
}

// The grid pickers of an album from the downloads number their buttons by the episodes' orders.
void QVPlayerViewController::btnAction(long episode) {
    if (playsFromDownloads()) {
        makeLocalStreamsAndGo(std::to_string(episode));
        if (commentTableView && commentTableView->numberOfSections() > 1 &&
            commentTableView->numberOfRowsInSection(1) > 0) {
            commentTableView->reloadRowsAtIndexPaths({NSIndexPath(1, 0)}, UITableViewRowAnimation::None);
        }
        return;
    }
    chooseEpisode(episode);
}

void QVPlayerViewController::halfEpisoChoose(long episode) {
    btnAction(episode);
}

// Unlike the half-size pick, this one also slides the full-screen panels out, whether or not the
// episode could start.
void QVPlayerViewController::fullEpisoChoosen(long episode) {
    btnAction(episode);
    slideOutFullPanels();
}

// The variety lists number their rows by position: the download at that position gives the order.
void QVPlayerViewController::zongyiHalfEpisoChoose(long episode) {
    if (!playsFromDownloads()) {
        chooseEpisode(episode);
        return;
    }
    const auto& local = parameterData->downloadLocal;
    // Row 3 reads local[2]; if that download's order is "7", episode 7 plays. A row below 1, past
    // the end or with a null entry is ignored.
    if (episode >= 1 && static_cast<std::size_t>(episode) <= local.size() &&
        local[static_cast<std::size_t>(episode - 1)]) {
        makeLocalStreamsAndGo(local[static_cast<std::size_t>(episode - 1)]->order);
    }
}

void QVPlayerViewController::zongyiFullEpisoChoose(long episode) {
    zongyiHalfEpisoChoose(episode);
    slideOutFullPanels();
}

// The first slot of a page stands for the whole page. Section 2 with 60 to a page begins at slot
// 120, so fewer than 121 slots, or an empty slot there, means the page must be requested. An id
// there means nothing is left to do, and "error" gives a toast without another request.
void QVPlayerViewController::openPageSection(long section, long size) {
    long first = section * size;
    if (static_cast<long>(midArray.size()) < first + 1) {
        appendMidVideosWithEmpty(first + 1);
        requestDetailDataByPage(section, nullptr);
        return;
    }
    const std::string& slot = midArray[static_cast<std::size_t>(first)];
    if (slot == "error") {
        showToastMessage(kDataErrorText, view(), 1);
    } else if (slot.empty()) {
        requestDetailDataByPage(section, nullptr);
    }
}

void QVPlayerViewController::episoFullopenHeaderViewForSection(long section) {
    // The grid pages by the album's own category.
    if (detailsModel) {
        // Section 1 starts at slot 60 in categories 1 and 3 and at slot 10 in the others.
        long category = static_cast<long>(detailsModel->categoryId);
        openPageSection(section, category == 1 || category == 3 ? 60 : 10);
    }
}

void QVPlayerViewController::zongyiFullopenHeaderViewForSection(long section) {
    openPageSection(section, kVarietyPageSize);
}

void QVPlayerViewController::episodeAction() {
    MobClick::event("fullscreen_episode");
    // An album opened on its downloads is first rebuilt from the downloads or reloaded from the network.
    requestLocalStateDetailData([weak = weakSelf()] {
        if (auto alive = weak.lock()) {
            alive->openFullEpisoView();
        }
    });
}

void QVPlayerViewController::openFullEpisoView() {
    if (!detailsModel) {
        return;
    }
    episoViewFlag = true;
    hideTop(false);
    hideBottom(false);
    removePopMenu();
    long current = curIndex - 1;
    bool variety = isShowZhongYiStyle();
    UIView::animateWithDuration(kPickerSlideSeconds, [&] {
        if (variety) {
            zyEpisoView->playingIndex = current;
            zyEpisoView->episoNum = episodeCountText(detailsModel->episoNum);
            zyEpisoView->titles = detailsModel->pageTitles;
            zyEpisoView->lastOpenPage = current / pageSize();
            zyEpisoView->videosModel = detailsModel->videos;
            zyEpisoView->reloadSections();
            mas_updateConstraints(zyEpisoView, [&](MASConstraintMaker& make) {
                // Moves the left edge alone: in a view 812 wide it lands at 812 - 350 = 462.
                make.left().equalTo(mas_right(view())).offset(-kVarietyPanelVisible);
            });
        } else {
            tvEpisoView->updateWithActualEpisoCount(detailsModel->videoNum);
            tvEpisoView->setCurIndex(curIndex);
            tvEpisoView->lastOpenPage = current / pageSize();
            tvEpisoView->detailsModel = detailsModel;
            tvEpisoView->reloadSections();
            tvEpisoView->playIndex = parameterData ? parameterData->order : "";
            tvEpisoView->isLocal = parameterData && parameterData->isLocal && lastRequestIsLocal;
            double panelWidth = fullSizeEpisodePanelWidth();
            // Remaking drops the panel's earlier constraints, so top, bottom, width and right are
            // stated again in full.
            mas_remakeConstraints(tvEpisoView, [&](MASConstraintMaker& make) {
                make.top().equalTo(mas_top(view()));
                make.bottom().equalTo(mas_bottom(view()));
                make.width().equalTo(panelWidth);
                make.right().equalTo(mas_right(playerView));
            });
        }
        // A constraint change moves nothing until layout runs; laying out inside the block is what
        // makes the panel slide instead of jump.
        playerView->layoutIfNeeded();
        view()->layoutIfNeeded();
    });
    // Placed above gestureView so that it gets the touches first. It must be in the hierarchy
    // before the constraints below tie it to playerView.
    playerView->insertSubviewAbove(tapToClearGestureView, gestureView);
    mas_remakeConstraints(tapToClearGestureView,
                          [&](MASConstraintMaker& make) { make.edges().equalTo(playerView); });
    view()->layoutIfNeeded();
}

void QVPlayerViewController::localReplay() {
    if (currentErrorView && currentErrorView->className() == "QVPlayerReplayView") {
        removeErrorView();
    }
    requestDetailData(curIndex, false);
}

// Section 0 is the synopsis, with rows only while it is open, section 1 the episodes, and sections
// from 2 on the comments. commentListCell splits the sections the same way, and the two must stay
// in step.
long QVPlayerViewController::commentListRows(long section) const {
    if (section >= 2) {
        return commentList ? commentList->numberOfRows(section) : 0;
    }
    if (section == 1) {
        return episodeSectionRows();
    }
    return section == 0 && bOpenSynopsis ? static_cast<long>(synopsisArray.size()) : 0;
}

std::shared_ptr<UITableViewCell> QVPlayerViewController::commentListCell(UITableView& table,
                                                                         const NSIndexPath& indexPath) {
    if (indexPath.section() >= 2) {
        return commentFloorCell(table, indexPath);
    }
    if (indexPath.section() == 1) {
        return episodeSectionCell(table, indexPath.row());
    }
    auto cell = table.dequeueReusableCellWithIdentifier(kSynopsisCellId, indexPath);
    auto synopsis = std::dynamic_pointer_cast<QVDetailsSynopsisCell>(cell);
    // A cell of another class or a row outside synopsisArray is returned unfilled.
    if (synopsis && indexPath.section() == 0 && indexPath.row() >= 0 &&
        indexPath.row() < static_cast<long>(synopsisArray.size())) {
        synopsis->setShowContent(synopsisArray[static_cast<std::size_t>(indexPath.row())]);
        synopsis->selectionStyle = UITableViewCellSelectionStyle::None;
    }
    return cell;
}

void QVPlayerViewController::openDisplaySynopsis(UIControl& sender) {
    sender.setSelected(!sender.isSelected());
    // Flipped before the batch update, because the table compares its row count after the update
    // with the rows inserted or deleted. With three synopsis rows, opening must take
    // commentListRows from 0 to 3 as three rows go in; a mismatch makes UITableView raise an
    // exception.
    bOpenSynopsis = !bOpenSynopsis;
    std::vector<NSIndexPath> rows;
    for (long row = 0; row < static_cast<long>(synopsisArray.size()); ++row) {
        rows.push_back(NSIndexPath::indexPathForRow(row, 0));
    }
    commentTableView->beginUpdates();
    if (bOpenSynopsis) {
        commentTableView->insertRowsAtIndexPaths(rows, UITableViewRowAnimation::Top);
    } else {
        commentTableView->deleteRowsAtIndexPaths(rows, UITableViewRowAnimation::Top);
    }
    commentTableView->endUpdates();
}
