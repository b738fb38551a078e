/*
 * Builds the page on which the episodes of an album are picked and sent to the download queue.
 * Tapping an episode or the select-all button changes the set of picked video ids, and the whole
 * grid is then laid out again from the video list, that set and the queue. Starting the downloads
 * turns each picked id into a queue item at the selected level, then empties the set. What is
 * already taken is asked of the shared queue each time, so the page keeps no copy of that state.
 */
#include "Scenes/Download/QVDownloadEpisodeController.h"

#include <algorithm>
#include <cmath>

#include "Scenes/Download/QVChooseResolutionController.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Download/QVDownloadManagerViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIWindow.h"
#include "stream/QVResolution.h"

namespace {

// Size of a short name's button; the column count of the grid is worked out from this width.
constexpr double kEpisodeButtonWidth = 56;
constexpr double kEpisodeButtonHeight = 36;

// Makes a button, adds it to the page's view and returns it. The page's view must exist by then,
// and the caller needs the returned pointer only if it wants to change or remove the button later.
std::shared_ptr<UIButton> episodePageButton(UIViewController& page, const std::string& title, CGRect frame,
                                            std::function<void()> action) {
    auto button = std::make_shared<UIButton>(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithHexString(kDownloadPageInk), UIControlStateNormal);
    // Picked episodes in the app's selection red, those already queued greyed out.
    button->setTitleColor(UIColor::colorWithHexString("C5242B"), UIControlStateSelected);
    button->setTitleColor(UIColor::colorWithHexString("BBBBBB"), UIControlStateDisabled);
    // A queued episode is both taken and marked: it reads as taken.
    button->setTitleColor(UIColor::colorWithHexString("BBBBBB"),
                          UIControlStateDisabled | UIControlStateSelected);
    // The action is posted to the main loop instead of being run inside the touch. A tap on an
    // episode rebuilds the grid, which removes the very button whose touch is still being handled.
    button->addTarget(
        page.shared_from_this(), [action = std::move(action)](UIControl&) { RunLoop::main().post(action); },
        UIControlEventTouchUpInside, title);
    page.view()->addSubview(button);
    return button;
}

}  // namespace

void QVDownloadEpisodeController::viewDidLoad() {
    // Opaque, as the other download pages.
    view()->setBackgroundColor(UIColor::whiteColor());
    setTitle(albumTitle);
    // The level is settled in three steps: one set before the page loads wins, then the player's
    // current level, then the level a new download item expects by default.
    if (!selectedResolution) {
        selectedResolution = curResolution;
    }
    if (!selectedResolution) {
        // A throwaway item, made just to read the default level from its constructor. It gets no
        // record and does not enter the queue.
        QVDownloadItem fresh;
        selectedResolution = fresh.exspectResolution;
    }
    // The buttons belong to the page's view, so their actions hold the page weakly. A strong
    // pointer would form a cycle and keep the page alive after it is closed.
    std::weak_ptr<UIViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<QVDownloadEpisodeController>(weak.lock()); };
    double width = view()->bounds().size.width;
    double bottom = view()->bounds().size.height - 50;
    resolutionButton_ = episodePageButton(
        *this, selectedResolution ? qv_resolution::displayName(*selectedResolution) : "标清",
        CGRect{10, bottom, 60, 40}, [self] {
            if (auto page = self()) {
                page->chooseResolution();
            }
        });
    // Adds to what is already picked and clears nothing. Videos without an id and those already in
    // the queue are passed over, so a second tap changes nothing.
    episodePageButton(*this, "全选", CGRect{80, bottom, 60, 40}, [self] {
        auto page = self();
        if (!page) {
            return;
        }
        for (const auto& video : page->videoList) {
            if (video && !video->gvid.empty() &&
                !QVDownloadController::shared().videoInQueue(page->aid, video->gvid)) {
                page->picked.insert(video->gvid);
            }
        }
        page->reloadEpisodes();
    });
    episodePageButton(*this, "开始缓存", CGRect{150, bottom, 90, 40}, [self] {
        if (auto page = self()) {
            page->startDownloads();
        }
    });
    episodePageButton(*this, "查看缓存", CGRect{width - 100, bottom, 90, 40}, [self] {
        if (auto page = self()) {
            auto downloads = std::make_shared<QVDownloadManagerViewController>();
            downloads->isFirst = false;
            page->showViewController(downloads);
        }
    });
    reloadEpisodes();
}

void QVDownloadEpisodeController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Pushed over the play page, which turns the status bar light for its black video: dark on this light
    // bar.
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
}

// Throws away the episode buttons and lays out new ones, which is how a changed pick or queue
// becomes visible. The bar's buttons are not in the list cleared here and stay.
void QVDownloadEpisodeController::reloadEpisodes() {
    for (const auto& button : episodeButtons_) {
        button->removeFromSuperview();
    }
    episodeButtons_.clear();
    std::weak_ptr<UIViewController> weak = shared_from_this();
    double width = view()->bounds().size.width;
    // The grid of numbers stands in the middle of the page, as many to a row as fit between 10-point margins.
    constexpr double kGap = 8;
    // With n columns there are n - 1 gaps, hence the added gap before dividing. A width of 320
    // gives floor(308 / 64) = 4 columns, 248 points wide, so the grid starts at 36. The lower
    // bound of 1 keeps a very narrow page from having no column.
    double columns = std::max(1.0, std::floor((width - 20 + kGap) / (kEpisodeButtonWidth + kGap)));
    double gridLeft = (width - (columns * kEpisodeButtonWidth + (columns - 1) * kGap)) / 2;
    // 0: the row is still empty.
    double x = 0;
    double y = 74;
    for (const auto& video : videoList) {
        // Placeholders of pages the album reply did not bring cannot be downloaded.
        if (!video || video->gvid.empty()) {
            continue;
        }
        std::string vid = video->gvid;
        std::string name = episodeName(*video);
        // The size counts bytes, not characters: "120" stays narrow, while a Chinese title of
        // three characters takes 9 bytes in UTF-8 and gets a full-width row.
        bool wide = name.size() > 6;
        double buttonWidth = wide ? width - 20 : kEpisodeButtonWidth;
        double rowLeft = wide ? 10 : gridLeft;
        // Wraps when the button would pass the right edge of its row; the half point absorbs
        // rounding. At width 320 the fourth narrow button ends at 284 and fits, while a fifth
        // would end at 348 and moves down. A wide button after a narrow one wraps by the same
        // test.
        if (x > 0 && x + buttonWidth > width - rowLeft + 0.5) {
            x = 0;
            y += kEpisodeButtonHeight + kGap;
        }
        if (x == 0) {
            x = rowLeft;
        }
        auto button =
            episodePageButton(*this, name, CGRect{x, y, buttonWidth, kEpisodeButtonHeight}, [weak, vid] {
                // The queue is asked again here, because the episode may have been queued after
                // this button was drawn.
                auto page = std::dynamic_pointer_cast<QVDownloadEpisodeController>(weak.lock());
                if (!page || QVDownloadController::shared().videoInQueue(page->aid, vid)) {
                    return;
                }
                // A toggle: erase returns 0 when the id was not picked, and then it is inserted.
                if (!page->picked.erase(vid)) {
                    page->picked.insert(vid);
                }
                page->reloadEpisodes();
            });
        bool queued = QVDownloadController::shared().videoInQueue(aid, vid);
        button->setEnabled(!queued);
        button->setSelected(queued || picked.count(vid) > 0);
        episodeButtons_.push_back(button);
        x += buttonWidth + kGap;
    }
}

void QVDownloadEpisodeController::startDownloads() {
    auto& queue = QVDownloadController::shared();
    for (const auto& video : videoList) {
        // Walking the video list rather than the set gives list order, since the set is sorted by
        // id. The queue is checked for each video, so an id listed twice is queued once.
        if (!video || !picked.count(video->gvid) || queue.videoInQueue(aid, video->gvid)) {
            continue;
        }
        auto item = std::make_shared<QVDownloadItem>();
        item->exspectResolution = selectedResolution;
        item->aid = aid;
        item->vid = video->gvid;
        item->atitle = albumTitle;
        item->vtitle = video->title;
        item->vimage = video->image;
        item->order = video->order;
        item->source = source;
        item->label = label;
        item->type = type;
        item->cid = cid;
        item->createRecord();
        queue.addItem(item);
    }
    // The picks are now in the queue. The reload redraws them as taken and disabled.
    picked.clear();
    reloadEpisodes();
}

void QVDownloadEpisodeController::chooseResolution() {
    if (!allResolutions || allResolutions->empty()) {
        return;
    }
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window) {
        return;
    }
    auto chooser = std::make_shared<QVChooseResolutionController>(*allResolutions);
    chooser->view = QVChooseResolutionView::initWithDelegate(chooser);
    window->addSubview(chooser->view);
    UIView::animateWithDuration(0.3, [chooser] { chooser->slideIn(); });
    // The sheet marks the current level. Without one it opens with nothing marked, even though the
    // button shows the default level.
    if (curResolution) {
        chooser->currentResolution = *curResolution;
        chooser->markSelected(*curResolution);
        chooser->updateTableView();
    }
    std::weak_ptr<UIViewController> weak = shared_from_this();
    // The page owns the chooser and the chooser owns this block, so the block holds the page
    // weakly to avoid a cycle.
    chooser->selectCellBlock = [weak](QVResolution level) {
        auto page = std::dynamic_pointer_cast<QVDownloadEpisodeController>(weak.lock());
        if (!page) {
            return;
        }
        page->selectedResolution = level;
        // Stored as the current level too, so the next sheet opens with this choice marked.
        // Episodes queued earlier keep the level they were given.
        page->curResolution = level;
        page->resolutionButton_->setTitle(qv_resolution::displayName(level), UIControlStateNormal);
    };
    // The page holds the chooser until the next sheet replaces it.
    chooser_ = chooser;
}
