/*
 * Shows three settings rows out of titleModel and acts on a tapped row by its title, so the titles
 * compared here must stay equal to the strings in titleModel. Loading the screen builds the table
 * and then asks the service for editor replies. New replies raise the unread flag in UserDefaults
 * and go into the feedback store, after which the table reloads. That flag links the parts:
 * cellForRowAtIndexPath draws the red dot from it and openFeedback lowers it.
 */
#include "Scenes/Settings/QVSetingViewController.h"

#include <algorithm>

#include "App/API/Models/FeedbackDetail.h"
#include "App/API/Models/FeedbackDetailItem.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/Models/QVFeedbackResponse.h"
#include "App/AppDelegate.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Feedback/QVFeedbackController.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"
#include "Scenes/Feedback/QVFeedbackRequests.h"
#include "Scenes/Settings/QVAboutViewController.h"
#include "Scenes/Settings/QVImageDiskCache.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/vendor/UMeng.h"

namespace {

// Relies on shared_from_this, so the screen must already be owned by a shared_ptr when viewDidLoad
// runs.
std::shared_ptr<QVSetingViewController> settingsSelf(QVSetingViewController& screen) {
    return std::dynamic_pointer_cast<QVSetingViewController>(screen.shared_from_this());
}

}  // namespace

// The table goes in first, so the spinner that the fetch adds to the same view lies over it.
void QVSetingViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setupUI();
    fetchFeedbackResponse();
}

void QVSetingViewController::setupUI() {
    tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Grouped);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView->setScrollEnabled(false);
    tableView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    auto self = settingsSelf(*this);
    // The aliasing constructor shares ownership with self while pointing at this as the interface
    // type; a shared_ptr built from this alone would start a second owner and delete the screen
    // twice.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    view()->addSubview(tableView);

    if (auto navigation = navigationController()) {
        // Taken by reference, so the bar's own attributes change. The bar belongs to the
        // navigation controller, not to this screen alone.
        auto& attributes = navigation->navigationBar()->titleTextAttributes;
        attributes.foregroundColor = UIColor::colorWithHexString("#444444");
        attributes.font = UIFont::systemFontOfSize(18);
    }
    setTitle("设置");
}

void QVSetingViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    view()->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    QVStatManager::defaultStat().pageviewStart(kPageId, "-", "3");
}

void QVSetingViewController::viewWillDisappear(bool animated) {
    QVBaseViewController::viewWillDisappear(animated);
    MobClick::endLogPageView(kMobPage);
}

// Walks the whole cache folder on the calling thread, and does so each time the cache row is
// built.
std::string QVSetingViewController::getCacheImageSize() {
    return QVImageDiskCache::sizeText(QVImageDiskCache::diskSize());
}

long QVSetingViewController::numberOfSectionsInTableView(UITableView&) {
    return 2;
}

// Section 0 holds the first two titles and section 1 the rest, at present 3 - 2 = 1 row. The 2
// here and the 2 in titleIndex must change together.
long QVSetingViewController::numberOfRowsInSection(UITableView&, long section) {
    return section == 0 ? 2 : static_cast<long>(titleModel.size()) - 2;
}

// Section 0, row 1 gives 1, the about row; section 1, row 0 gives 0 + 2 = 2, the feedback row.
long QVSetingViewController::titleIndex(const NSIndexPath& indexPath) const {
    return indexPath.row() + (indexPath.section() > 0 ? 2 : 0);
}

UITableViewCellPtr QVSetingViewController::cellForRowAtIndexPath(UITableView& table,
                                                                 const NSIndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, "cell");
    }
    // A reused cell may still carry a dot from an earlier build. Each pass removes the one found,
    // and the loop ends when the lookup comes back empty.
    while (auto dot = cell->viewWithTag(kUnreadDotTag)) {
        dot->removeFromSuperview();
    }
    // A reused cell drops the arrow it had; the row adds its own below.
    auto previous = cell->contentView()->subviews();
    // The loop runs over a copy of the list, so removing views does not disturb it. The cell's
    // built-in image view is spared.
    for (const auto& subview : previous) {
        if (std::dynamic_pointer_cast<UIImageView>(subview) && subview != cell->imageView()) {
            subview->removeFromSuperview();
        }
    }
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    const auto& title = titleModel[static_cast<std::size_t>(titleIndex(indexPath))];
    cell->textLabel()->setText(title);
    cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    cell->textLabel()->setTextColor(UIColor::colorWithHexString("#444444"));
    auto detail = cell->detailTextLabel();
    detail->setFont(UIFont::systemFontOfSize(15));
    detail->setTextColor(UIColor::colorWithHexString("#999999"));
    // The empty text matters too: it wipes the size a reused cell may still show from the cache
    // row.
    detail->setText(title == "清除缓存" ? getCacheImageSize() : "");

    double width = view()->bounds().size.width;
    // On a view 375 wide the arrow's frame runs from x = 331 to 375, filling the 44-point row
    // height at the right edge.
    if (title == "关于我们" || title == "有事找小编") {
        auto arrow = std::make_shared<UIImageView>(CGRect{width - 44, 0, 44, 44});
        arrow->setImage(imageWithName("18-1 设置关于我们"));
        cell->contentView()->addSubview(arrow);
    }
    // Added after the arrow so that it is drawn on top: at width 375 the dot spans x = 360 to 368,
    // inside the arrow's frame.
    if (title == "有事找小编" && UserDefaults::standardUserDefaults()->boolForKey(QVHasUnreadFeedbackKey)) {
        auto dot = std::make_shared<UIImageView>(CGRect{width - 15, 10, 8, 8});
        dot->tag = kUnreadDotTag;
        dot->setImage(imageWithName("18-1 设置新版本"));
        cell->contentView()->addSubview(dot);
    }
    return cell;
}

std::optional<double> QVSetingViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return 44;
}

std::optional<double> QVSetingViewController::heightForHeaderInSection(UITableView&, long) {
    return 15;
}

std::optional<double> QVSetingViewController::heightForFooterInSection(UITableView&, long) {
    return 1;
}

// One point high and in the page's own background colour, so the footer adds a gap without a
// visible line.
UIViewPtr QVSetingViewController::viewForFooterInSection(UITableView& table, long) {
    auto footer = std::make_shared<UIView>(CGRect{0, 0, table.bounds().size.width, 1});
    footer->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    return footer;
}

// The title is read from the cell on screen, or from titleModel when the table has no cell for the
// row. The last branch takes every other title, so a row added to titleModel would clear the cache
// until it gets a branch of its own.
void QVSetingViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    auto cell = table.cellForRowAtIndexPath(indexPath);
    std::string title =
        cell ? cell->textLabel()->text() : titleModel[static_cast<std::size_t>(titleIndex(indexPath))];
    if (title == "关于我们") {
        showViewController(std::make_shared<QVAboutViewController>());
    } else if (title == "有事找小编") {
        openFeedback();
    } else {
        clearCache();
    }
}

void QVSetingViewController::openFeedback() {
    // Lowered before the reload, because the rebuilt row reads this flag to decide on the dot.
    UserDefaults::standardUserDefaults()->setBool(false, QVHasUnreadFeedbackKey);
    if (tableView) {
        tableView->reloadRowsAtIndexPaths({NSIndexPath(1, 0)}, UITableViewRowAnimation::None);
    }
    showViewController(std::make_shared<QVFeedbackController>());
}

// Measures the image folder before and after the removal. The stack logs go as well, but the
// figures cover the image folder alone.
void QVSetingViewController::clearCache() {
    auto before = QVImageDiskCache::diskSize();
    QVImageDiskCache::removeStackLogs();
    QVImageDiskCache::clearDisk();
    // The row shows what is left, so an entry that could not be removed is not reported as freed.
    auto left = QVImageDiskCache::diskSize();
    // The sizes are unsigned, so a plain subtraction would wrap if the folder had grown meanwhile:
    // 5 before and 8 left gives 0, not a huge number.
    AppDelegate::trace("cache cleared, " + std::to_string(before > left ? before - left : 0) +
                       " bytes freed, " + std::to_string(left) + " left");
    showToastMessage("清除成功", view(), 1.5);
    if (tableView) {
        // Without a cell on screen there is nothing to update; the row measures the folder again
        // when it is next built.
        if (auto cell = tableView->cellForRowAtIndexPath(NSIndexPath(0, 0))) {
            cell->detailTextLabel()->setText(QVImageDiskCache::sizeText(left));
        }
    }
}

// A request still held from an earlier call is cancelled before a new one replaces it.
void QVSetingViewController::fetchFeedbackResponse() {
    if (fetchFeedbackRequest) {
        fetchFeedbackRequest->cancelRequest();
    }
    // The poll only looks for editor replies in the background: its spinner shows over the page but takes
    // no taps, so a slow service never holds the page's rows until its time-out.
    MBProgressHUD::showHUDAddedTo(view(), true)->setUserInteractionEnabled(false);
    fetchFeedbackRequest = std::make_shared<QVFetchFeedbackRequest>();
    // Held weakly, so a reply that arrives after the screen is gone is dropped.
    std::weak_ptr<QVSetingViewController> weak = settingsSelf(*this);
    fetchFeedbackRequest->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Comes before the checks below, so the spinner also goes away on an error or an empty
        // reply.
        MBProgressHUD::hideHUDForView(self->view(), false);
        // The pointer form of any_cast returns null for another type instead of throwing. The
        // chain below then tests each level before it reads the next.
        auto reply = std::any_cast<std::shared_ptr<QVFeedbackResponse>>(&model);
        if (error || !reply || !*reply || !(*reply)->data || !(*reply)->data->feeds ||
            (*reply)->data->feeds->empty()) {
            return;
        }
        // The service answers with every reply each time: one already in the chat is not stored again.
        auto stored = QVFeedbackItemStore::loadHistory();
        // A match needs an editor as sender, the same time and the same text, so an equal message
        // written by the user does not hide a reply.
        auto known = [&stored](const FeedbackDetailItem& feed) {
            return feed.time && std::any_of(stored.begin(), stored.end(), [&feed](const auto& item) {
                       return item->userRaw == static_cast<std::int64_t>(QVFeedbackItemUser::Compiler) &&
                              item->timeStamp == feed.time && item->message == feed.content;
                   });
        };
        std::vector<std::shared_ptr<QVFeedbackItem>> items;
        for (const auto& feed : *(*reply)->data->feeds) {
            if (!feed || known(*feed)) {
                continue;
            }
            auto item = std::make_shared<QVFeedbackItem>();
            item->userRaw = static_cast<std::int64_t>(QVFeedbackItemUser::Compiler);
            item->message = feed->content;
            // A reply without a time is stamped with the moment it is stored.
            item->timeStamp = feed->time ? *feed->time : QVFeedbackItemStore::now();
            items.push_back(item);
        }
        // With nothing new the flag stays as it is, so a dot the user has not yet answered by
        // opening the chat remains.
        if (items.empty()) {
            return;
        }
        // Raised before the save, so the reload in its completion already finds the flag and draws
        // the dot.
        UserDefaults::standardUserDefaults()->setBool(true, QVHasUnreadFeedbackKey);
        QVFeedbackItemStore::saveToDB(items, [weak](bool) {
            if (auto screen = weak.lock(); screen && screen->tableView) {
                screen->tableView->reloadData();
            }
        });
    });
}
