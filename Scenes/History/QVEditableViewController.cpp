/*
 * Shows a data source's items in a table, newest first and grouped into day sections, with paging,
 * multiple selection and single-row delete. Items arrive from the source, are sorted into items_
 * and counted into sectionsInfo_; flatIndex maps a table position back to an item, so the two must
 * change together. There are two separate edit states: editing_ with its toolbar and
 * selectedIndexPaths_, and deleteIndexPath_ for the one row whose delete button is uncovered.
 * updateUIForReloadItems brings the views in line after a load. Callbacks hold the controller
 * weakly, so a late reply does nothing once it is gone.
 */
#include "Scenes/History/QVEditableViewController.h"

#include <algorithm>
#include <cmath>

#include "App/API/QVRequestWithResponseBase.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/QVDateHeaderView.h"
#include "App/View/QVEditBar.h"
#include "App/View/QVEditableTableCell.h"
#include "App/View/QVSwipeCellNotifications.h"
#include "App/View/UIButton+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Favorite/QVFavoriteController.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/History/QVListViews.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/vendor/UMeng.h"

namespace {

// Rows from these two sources get the two-line title in cellForRowAtIndexPath; other sources keep
// the title layout of the cell's nib.
bool isOneOfTheLists(const std::shared_ptr<QVEditableViewControllerDelegate>& source) {
    return std::dynamic_pointer_cast<QVHistoryController1>(source) ||
           std::dynamic_pointer_cast<QVFavoriteController>(source);
}

// Each item's time is read once: a favourite's is parsed from its date text.
std::vector<QVEditableItemPtr> newestFirst(std::vector<QVEditableItemPtr> items) {
    std::vector<std::pair<double, QVEditableItemPtr>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) {
        // The time must be read before the move, which leaves `item` null.
        double time = item->itemTimestamp();
        keyed.emplace_back(time, std::move(item));
    }
    // Larger timestamps go first, and the stable sort keeps items with equal times in the order
    // the source gave. Times 10, 30, 30 come out as the second, the third, then the first.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        items[i] = std::move(keyed[i].second);
    }
    return items;
}

}  // namespace

// The source must not be null, because it is asked for the title at once. Nothing here may call
// weakList: shared_from_this does not work until a shared_ptr owns the controller.
QVEditableViewController::QVEditableViewController(std::shared_ptr<QVEditableViewControllerDelegate> source,
                                                   QVDateSections days)
    : dataSource(std::move(source)), days_(std::move(days)) {
    setTitle(dataSource->titleForEditableController(*this));
}

QVEditableViewController::~QVEditableViewController() {
    // Observers are registered under the raw `this` pointer, so they have to go before that
    // address stops being valid.
    NotificationCenter::defaultCenter().removeObserver(this);
    removeRefreshViews();
}

std::weak_ptr<QVEditableViewController> QVEditableViewController::weakList() {
    return std::static_pointer_cast<QVEditableViewController>(shared_from_this());
}

// The start and the end of a page view both take their id from here, so they are logged under the
// same page. The id depends on the kind of source, since one controller class serves several
// lists.
std::string QVEditableViewController::getPageId() const {
    if (std::dynamic_pointer_cast<QVHistoryController1>(dataSource)) {
        return "00S0020015";
    }
    if (std::dynamic_pointer_cast<QVFavoriteController>(dataSource)) {
        return "00S0020014";
    }
    return "--";
}

void QVEditableViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // Items the source already holds are shown before any request is made. Passing false leaves
    // out the empty view, because an empty list at this point only means that the first load has
    // not answered.
    items_ = newestFirst(dataSource->getItemsForEditableController(*this));
    updateUIForReloadItems(false);
    auto weak = weakList();
    NotificationCenter::defaultCenter().addObserver(this, QVLogoutNotification, nullptr,
                                                    [weak](const Notification& notification) {
                                                        if (auto list = weak.lock()) {
                                                            list->userDidLogout(notification);
                                                        }
                                                    });
    NotificationCenter::defaultCenter().addObserver(this, QVSwipeCellEditingEndedNotification, nullptr,
                                                    [weak](const Notification&) {
                                                        if (auto list = weak.lock()) {
                                                            list->cellEditingDone();
                                                        }
                                                    });
}

void QVEditableViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVStatManager::defaultStat().pageviewStart(getPageId(), "-", "3");
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
    }
    // The button is dropped before the reload; updateUIForReloadItems makes a new one when there
    // are items to edit.
    navigationItem()->rightBarButtonItems.clear();
    editButton_ = nullptr;
    // Every appearance starts again from the first page.
    updateItems(true);
}

void QVEditableViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    MobClick::endLogPageView(QVStatManager::getMobPageName(getPageId()));
}

// Puts up the progress HUD, which loadCompleted or loadFailed takes down again. The source has to
// be reset before startLoad, or the request would carry on from the page reached so far.
void QVEditableViewController::updateItems(bool refresh) {
    MBProgressHUD::showHUDAddedTo(view(), true);
    if (refresh) {
        dataSource->editableControllerSetRefresh(*this);
    }
    startLoad();
}

// Does not show the HUD itself: callers put it up first, and either outcome hides it.
void QVEditableViewController::startLoad() {
    auto weak = weakList();
    dataSource->loadMoreItems(
        *this,
        [weak](const std::vector<QVEditableItemPtr>& items, bool noMore) {
            if (auto list = weak.lock()) {
                list->loadCompleted(items, noMore);
            }
        },
        [weak](std::shared_ptr<Error>) {
            if (auto list = weak.lock()) {
                list->loadFailed();
            }
        });
}

void QVEditableViewController::loadCompleted(std::vector<QVEditableItemPtr> items, bool noMore) {
    // The reply replaces items_ as a whole and nothing is appended, so the source has to hand over
    // the earlier pages along with the new one.
    items_ = newestFirst(std::move(items));
    if (noMoreFooterView_) {
        noMoreFooterView_->removeFromSuperview();
    }
    // This also ends editing, so a load that finishes during a selection discards that selection.
    updateUIForReloadItems(true);
    MBProgressHUD::hideHUDForView(view(), true);
    if (headerRefreshView_) {
        headerRefreshView_->endRefreshing();
    }
    if (footerRefreshView_) {
        footerRefreshView_->endRefreshing();
    }
    // On the last page the end label takes the place of the load-more footer. Otherwise a footer
    // is attached so that the next page can be pulled in; with no table, as after an empty reply,
    // the attach does nothing.
    if (noMore) {
        addNoMoreFooterView();
        if (footerRefreshView_) {
            footerRefreshView_->setHidden(true);
        }
    } else {
        attachHeaderRefreshView(dataSource->editableControllerShouldAllowRefresh(*this), true);
    }
}

// The rows already shown stay as they are; only the progress signs are taken down.
void QVEditableViewController::loadFailed() {
    MBProgressHUD::hideHUDForView(view(), true);
    if (headerRefreshView_) {
        headerRefreshView_->endRefreshing();
    }
    if (footerRefreshView_) {
        footerRefreshView_->endRefreshing();
    }
}

// Turns items_ into row counts, one for each section, in the order of items_. It has to run after
// each change to items_ and before the table asks for its rows, or index paths would lead to the
// wrong items.
void QVEditableViewController::updateSectionsInfo() {
    std::vector<double> times;
    times.reserve(items_.size());
    for (const auto& item : items_) {
        times.push_back(item->itemTimestamp());
    }
    sectionsInfo_ = days_.sectionsInfo(times);
}

CGRect QVEditableViewController::contentArea() {
    auto area = view()->bounds();
    auto navigation = navigationController();
    // The view lies under the status and navigation bars; the list starts below them.
    if (navigation && !navigation->isNavigationBarHidden()) {
        // The origin goes down and the height shrinks by the same amount, which leaves the bottom
        // edge where it was.
        area.origin.y += QVTableView::kTopBarsHeight;
        area.size.height -= QVTableView::kTopBarsHeight;
    }
    return area;
}

// Position in items_ of a table row, or -1 when the path lies outside the sections. With counts
// {3, 2}, section 1 row 1 starts at 1, adds the 3 rows of section 0 and gives 4.
long QVEditableViewController::flatIndex(const NSIndexPath& indexPath) const {
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(sectionsInfo_.size()) ||
        indexPath.row() < 0 ||
        indexPath.row() >= sectionsInfo_[static_cast<std::size_t>(indexPath.section())]) {
        return -1;
    }
    long index = indexPath.row();
    for (long s = 0; s < indexPath.section(); ++s) {
        index += sectionsInfo_[static_cast<std::size_t>(s)];
    }
    // A second check against items_ itself, so that counts which are out of step with the items
    // cannot lead to a read past the end.
    return index < static_cast<long>(items_.size()) ? index : -1;
}

// Null for a path that has no item; callers test for it before using the result.
QVEditableItemPtr QVEditableViewController::itemAtIndexPath(const NSIndexPath& indexPath) const {
    long index = flatIndex(indexPath);
    return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)];
}

// Builds a new button on each call and replaces the whole right side of the bar. The same button
// serves both edit states: toggleEditing decides from deleteIndexPath_ what a tap means.
void QVEditableViewController::makeEditButton(const std::string& title) {
    editButton_ = navigationEditBtn();
    editButton_->setTitle(title, UIControlStateNormal);
    auto weak = weakList();
    editButton_->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto list = weak.lock()) {
                list->toggleEditing();
            }
        },
        UIControlEventTouchUpInside, "toggleEditing:");
    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    // A fixed space of negative width, listed first and so outermost, pulls the button 14 points
    // towards the right edge.
    space->width = -14;
    navigationItem()->rightBarButtonItems = {space, UIBarButtonItem::withCustomView(editButton_)};
}

void QVEditableViewController::removeRefreshViews() {
    if (headerRefreshView_) {
        headerRefreshView_->removeFromSuperview();
        // Clearing the pointer matters as much as removing the view, because
        // attachHeaderRefreshView creates a view only where the pointer is null.
        headerRefreshView_ = nullptr;
    }
    if (footerRefreshView_) {
        footerRefreshView_->removeFromSuperview();
        footerRefreshView_ = nullptr;
    }
}

// Rebuilds the screen from items_. With items, the table is created once and reloaded after that;
// without items, the table and its attachments are torn down, and the source's empty view is shown
// if `showEmpty` asks for it.
void QVEditableViewController::updateUIForReloadItems(bool showEmpty) {
    updateSectionsInfo();
    // Comes before the reload because selected index paths belong to the old rows, and because
    // cellForRowAtIndexPath reads editing_ while the table builds its new cells.
    setEditing(false, false);
    if (!items_.empty()) {
        if (emptyView_) {
            emptyView_->removeFromSuperview();
            emptyView_ = nullptr;
        }
        makeEditButton("编辑");
        if (tableView_) {
            tableView_->reloadData();
        } else {
            tableView_ = QVTableView::create(contentArea());
            tableView_->autoresizingMask = UIViewAutoresizingFlexibleHeight;
            auto self = std::static_pointer_cast<QVEditableViewController>(shared_from_this());
            tableView_->setDataSource(self);
            tableView_->setDelegate(self);
            tableView_->menuDataSource = self;
            tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
            tableView_->registerClass(kCellReuseId, [](const std::string&) -> UITableViewCellPtr {
                return QVEditableTableCell::fromNib();
            });
            tableView_->registerClassForHeaderFooterView<QVDateHeaderView>(kDateHeaderReuseId);
            tableView_->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
            view()->addSubview(tableView_);
        }
        // Only the pull-down header is settled here. Whether there is a further page is known only
        // from a reply, so loadCompleted attaches the footer.
        if (dataSource->editableControllerShouldAllowRefresh(*this)) {
            attachHeaderRefreshView(true, false);
        }
        placeNoMoreFooter();
        return;
    }
    navigationItem()->rightBarButtonItems.clear();
    editButton_ = nullptr;
    removeRefreshViews();
    // The loop goes over the addresses of the two members, so that the null assignment reaches the
    // members themselves and not copies.
    for (auto* gone : {&emptyView_, &noMoreFooterView_}) {
        if (*gone) {
            (*gone)->removeFromSuperview();
            *gone = nullptr;
        }
    }
    if (tableView_) {
        tableView_->removeFromSuperview();
        // With the pointer cleared, the next non-empty load builds a new table, registers its
        // cells again and takes a new frame from contentArea.
        tableView_ = nullptr;
    }
    if (editToolBar_) {
        editToolBar_->removeFromSuperview();
        editToolBar_ = nullptr;
    }
    if (showEmpty) {
        emptyView_ = dataSource->getEmptyViewForEditableController(*this);
        if (emptyView_) {
            emptyView_->setFrame(view()->bounds());
            emptyView_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
            view()->addSubview(emptyView_);
        }
    }
}

// Adds the refresh views that are asked for and not yet there. A false flag leaves an existing
// view in place; taking views off is the job of removeRefreshViews.
void QVEditableViewController::attachHeaderRefreshView(bool header, bool footer) {
    if (!tableView_) {
        return;
    }
    auto weak = weakList();
    if (header && !headerRefreshView_) {
        headerRefreshView_ = MJRefreshHeader::headerWithRefreshingBlock([weak](MJRefreshComponent&) {
            if (auto list = weak.lock()) {
                // Pulling down resets the source first and so starts over. The footer's block
                // below leaves out this call, which makes its load continue with the next page.
                list->dataSource->editableControllerSetRefresh(*list);
                MBProgressHUD::showHUDAddedTo(list->view(), true);
                list->startLoad();
            }
        });
        headerRefreshView_->autoresizingMask = UIViewAutoresizingFlexibleWidth;
        headerRefreshView_->attachToScrollView(tableView_);
    }
    if (footer && !footerRefreshView_) {
        footerRefreshView_ = MJRefreshFooter::footerWithRefreshingBlock([weak](MJRefreshComponent&) {
            if (auto list = weak.lock()) {
                MBProgressHUD::showHUDAddedTo(list->view(), true);
                list->startLoad();
            }
        });
        footerRefreshView_->autoresizingMask = UIViewAutoresizingFlexibleWidth;
        footerRefreshView_->attachToScrollView(tableView_);
    }
}

void QVEditableViewController::addNoMoreFooterView() {
    if (!tableView_) {
        return;
    }
    // The content size is brought up to date by layout; without this the height test below could
    // still see the size from before the reload.
    tableView_->layoutIfNeeded();
    // A list that fits on the screen needs no word that it ends.
    if (tableView_->contentSize().height <= UIScreen::mainScreen().bounds().size.height) {
        return;
    }
    if (noMoreFooterView_) {
        noMoreFooterView_->removeFromSuperview();
    }
    auto label = std::make_shared<UILabel>();
    label->setText(kNoMoreText);
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextColor(UIColor::colorWithHexString("999999"));
    label->textAlignment = NSTextAlignment::Center;
    noMoreFooterView_ = label;
    tableView_->addSubview(noMoreFooterView_);
    placeNoMoreFooter();
    // Deleting rows or reloading changes the content height, and the label is positioned by that
    // height, so it is placed again on each change.
    auto weak = weakList();
    tableView_->addObserver(noMoreFooterView_, "contentSize", NSKeyValueObservingOptionNew,
                            [weak](const KeyValueChange&) {
                                if (auto list = weak.lock()) {
                                    list->placeNoMoreFooter();
                                }
                            });
}

// Puts the label directly under the last row. For a table 375 wide with content 1200 high, its
// frame starts at (0, 1200) and is 375 wide. A table without a width has not been laid out yet and
// is skipped.
void QVEditableViewController::placeNoMoreFooter() {
    if (!tableView_ || !noMoreFooterView_ || tableView_->bounds().size.width <= 0) {
        return;
    }
    noMoreFooterView_->setFrame(CGRectMake(0, tableView_->contentSize().height,
                                           tableView_->bounds().size.width, kNoMoreFooterHeight));
}

// Logging out changes what the source may show, so the list starts again from the first page while
// the old rows stay up until the reply.
void QVEditableViewController::userDidLogout(const Notification& notification) {
    MBProgressHUD::showHUDAddedTo(view(), true);
    dataSource->editableControllerSetRefresh(*this);
    startLoad();
    const auto& info = notification.userInfo();
    // The message is optional. Its type is tested before it is read, since get<std::string> throws
    // on a JSON value of another type.
    if (info.is_object() && info.contains("message") && info["message"].is_string()) {
        showToastMessage(info["message"].get<std::string>(), view(), 2);
    }
}

long QVEditableViewController::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(sectionsInfo_.size());
}

long QVEditableViewController::numberOfRowsInSection(UITableView&, long section) {
    return section >= 0 && section < static_cast<long>(sectionsInfo_.size())
               ? static_cast<long>(sectionsInfo_[static_cast<std::size_t>(section)])
               : 0;
}

UITableViewCellPtr QVEditableViewController::cellForRowAtIndexPath(UITableView& table,
                                                                   const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVEditableTableCell>(
        table.dequeueReusableCellWithIdentifier(kCellReuseId, indexPath));
    // The table must be given a cell for each row, so a failed dequeue or cast yields a plain
    // empty one instead of null.
    if (!cell) {
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, kCellReuseId);
    }
    // Cells are reused, so the tick is set from selectedIndexPaths_ and not from what the cell
    // last showed. This is how rows that were off screen during a selection change get the right
    // state when they scroll in.
    if (editing_) {
        cell->switchEditing(true, false);
        if (auto button = cell->selectButton.lock()) {
            button->setSelected(selectedIndexPaths_.count(indexPath) > 0);
        }
    }
    if (isOneOfTheLists(dataSource)) {
        if (auto title = cell->titleLabel.lock()) {
            title->setNumberOfLines(2);
        }
        // The height constraint has to grow along with the line count, or the second line would
        // not fit.
        if (auto height = cell->titleHeightConstraint.lock()) {
            height->setConstant(42);
        }
    }
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    if (auto item = itemAtIndexPath(indexPath)) {
        cell->showItem(*item);
    }
    return cell;
}

std::optional<double> QVEditableViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

std::optional<double> QVEditableViewController::heightForHeaderInSection(UITableView&, long) {
    // A height of 0 hides the date header for sources that do not want one.
    return dataSource->editableControllerShouldShowHeaderView(*this) ? kHeaderHeight : 0;
}

UIViewPtr QVEditableViewController::viewForHeaderInSection(UITableView& table, long section) {
    auto header = std::dynamic_pointer_cast<QVDateHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(kDateHeaderReuseId));
    // The section's first item supplies the date, because the rows of a section share a header. If
    // there is no such item, the header goes back with its date unset.
    auto first = itemAtIndexPath(NSIndexPath(section, 0));
    if (!header || !first) {
        return header;
    }
    header->setDate(days_.headerText(first->itemTimestamp()));
    return header;
}

// Outside editing a tap opens the item through the source; during editing it switches the row's
// selection.
void QVEditableViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    if (!editing_) {
        if (auto item = itemAtIndexPath(indexPath)) {
            dataSource->didSelectItemId(*this, item->itemId());
        }
        return;
    }
    if (!itemAtIndexPath(indexPath)) {
        return;
    }
    // erase returns how many entries it removed: 0 means the row was not selected and now becomes
    // so, 1 means it was selected and has just been taken out.
    const bool selected = selectedIndexPaths_.erase(indexPath) == 0;
    if (selected) {
        selectedIndexPaths_.insert(indexPath);
    }
    showSelectionState();
    // The row's cell may be missing here; the set already holds the new state, and
    // cellForRowAtIndexPath applies it later.
    if (auto cell = std::dynamic_pointer_cast<QVEditableTableCell>(table.cellForRowAtIndexPath(indexPath))) {
        if (auto button = cell->selectButton.lock()) {
            button->setSelected(selected);
        }
    }
}

void QVEditableViewController::showSelectionState() {
    if (!editToolBar_) {
        return;
    }
    // Comparing sizes is enough, because the set holds each path once and only paths that had an
    // item when they were added.
    editToolBar_->setAllSelected(!items_.empty() && selectedIndexPaths_.size() == items_.size());
    editToolBar_->setCanDelete(!selectedIndexPaths_.empty());
}

void QVEditableViewController::toggleEditing() {
    if (deleteIndexPath_) {
        // A tap while a row's delete is uncovered only covers it again.
        deleteIndexPath_.reset();
        // deleteIndexPath_ is cleared before this point; while it is set, setEditing refuses to
        // change the mode.
        if (tableView_) {
            tableView_->cancel();
        }
        return;
    }
    setEditing(!editing_, true);
}

void QVEditableViewController::setEditing(bool editing, bool animated) {
    (void)animated;
    // While a row's delete button is uncovered, the table is only told to reset, and editing_, the
    // button title and the layout stay untouched. Callers that need the mode to change must clear
    // deleteIndexPath_ first, as the delete of a whole list does.
    if (deleteIndexPath_) {
        if (tableView_) {
            tableView_->reset();
        }
        return;
    }
    editing_ = editing;
    if (editButton_) {
        editButton_->setTitle(editing ? "取消" : "编辑", UIControlStateNormal);
    }
    setEditingState(editing);
}

// Applies the mode to the cells, the toolbar, the table frame and the refresh views. Only visible
// cells are switched here; the others take their state when they are dequeued.
void QVEditableViewController::setEditingState(bool editing) {
    if (!tableView_) {
        return;
    }
    for (const auto& cell : tableView_->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<QVEditableTableCell>(cell)) {
            row->switchEditing(editing, true);
        }
    }
    auto area = contentArea();
    if (editing) {
        if (!editToolBar_) {
            editToolBar_ = QVEditBar::create(CGRectMake(0, area.origin.y, area.size.width, kEditBarHeight));
            auto weak = weakList();
            editToolBar_->selectAllHandler = [weak] {
                if (auto list = weak.lock()) {
                    list->switchAllSelectedState();
                }
            };
            editToolBar_->deleteHandler = [weak] {
                if (auto list = weak.lock()) {
                    list->deleteSelected();
                }
            };
            // Nothing is selected when editing begins, so deleting starts out disabled;
            // showSelectionState enables it from the first tick on.
            editToolBar_->setCanDelete(false);
            view()->addSubview(editToolBar_);
        }
        // The toolbar takes the top kEditBarHeight of the content area, and the table moves down
        // and shrinks by that much.
        tableView_->setFrame(CGRectMake(0, area.origin.y + kEditBarHeight, area.size.width,
                                        area.size.height - kEditBarHeight));
        // Remembers that there was a load-more footer before it is removed. The `||` keeps the
        // answer if editing is entered twice in a row: by the second time the footer is already
        // null, and the pointer alone would give false.
        hasFooter_ = hasFooter_ || footerRefreshView_ != nullptr;
        // A refresh during editing would end in loadCompleted, which leaves edit mode and clears
        // the selection, so the refresh views are taken off meanwhile.
        removeRefreshViews();
        return;
    }
    selectedIndexPaths_.clear();
    tableView_->setFrame(area);
    if (editToolBar_) {
        editToolBar_->removeFromSuperview();
        editToolBar_ = nullptr;
    }
    // Brings back the footer only if one was there when editing began. The flag is used up here,
    // so a later pass does not add a footer on the strength of an old answer.
    attachHeaderRefreshView(dataSource->editableControllerShouldAllowRefresh(*this), hasFooter_);
    hasFooter_ = false;
}

void QVEditableViewController::switchAllSelectedState() {
    // A partial selection is completed; only a full one is cleared. With 5 items, 3 selected gives
    // 3 < 5 and selects all, while 5 selected gives 5 < 5 and clears. An empty list gives 0 < 0
    // and selects nothing.
    const bool all = selectedIndexPaths_.size() < items_.size();
    selectedIndexPaths_.clear();
    if (all) {
        for (long s = 0; s < static_cast<long>(sectionsInfo_.size()); ++s) {
            for (long r = 0; r < sectionsInfo_[static_cast<std::size_t>(s)]; ++r) {
                selectedIndexPaths_.insert(NSIndexPath(s, r));
            }
        }
    }
    showSelectionState();
    if (!tableView_) {
        return;
    }
    for (const auto& cell : tableView_->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<QVEditableTableCell>(cell)) {
            if (auto button = row->selectButton.lock()) {
                button->setSelected(all);
            }
        }
    }
}

void QVEditableViewController::deleteSelected() {
    // The paths are copied out before the selection is cleared. They must not stay in the set,
    // since after the delete the same paths would stand for other rows.
    std::vector<NSIndexPath> chosen(selectedIndexPaths_.begin(), selectedIndexPaths_.end());
    selectedIndexPaths_.clear();
    showSelectionState();
    deleteItemsAtIndexPaths(chosen);
}

void QVEditableViewController::deleteAction() {
    if (deleteIndexPath_) {
        deleteItemsAtIndexPaths({*deleteIndexPath_});
    }
}

// Tells the source to delete and removes the rows locally without waiting for the outcome; the
// callback restores them if the delete is refused.
void QVEditableViewController::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    std::vector<NSIndexPath> valid;
    std::vector<std::string> ids;
    std::set<long> flat;
    for (const auto& indexPath : indexPaths) {
        long index = flatIndex(indexPath);
        // Skips paths without an item and repeated ones. A duplicate would lower its section's
        // count twice below and could mark the section as emptied while it still has rows.
        if (index >= 0 && flat.insert(index).second) {
            valid.push_back(indexPath);
            ids.push_back(items_[static_cast<std::size_t>(index)]->itemId());
        }
    }
    auto weak = weakList();
    dataSource->deleteItemsByIds(*this, ids, [weak](bool success) {
        auto list = weak.lock();
        if (!list) {
            return;
        }
        // A refused delete brings the rows back at once from what the data source holds again, also when
        // its server stays out of reach, then reloads; an emptied history reloads from its source too.
        const bool history = std::dynamic_pointer_cast<QVHistoryController1>(list->dataSource) != nullptr;
        if (!success) {
            list->items_ = newestFirst(list->dataSource->getItemsForEditableController(*list));
            list->updateUIForReloadItems(true);
        }
        if (!success || (history && list->items_.empty())) {
            list->updateItems(true);
        }
    });
    if (valid.empty()) {
        return;
    }
    // When everything goes there are no single rows to animate: the table is dropped and the empty
    // view takes its place.
    if (valid.size() == items_.size()) {
        items_.clear();
        // Must be cleared before updateUIForReloadItems, because setEditing would otherwise return
        // early and leave editing_ as it was.
        deleteIndexPath_.reset();
        updateUIForReloadItems(true);
        return;
    }
    // Works on a copy of the old counts to find sections that lose their last row. Counts {3, 1}
    // with (0, 0) and (1, 0) deleted become {2, 0}, so section 1 goes as a whole and only (0, 0)
    // is deleted as a row.
    auto counts = sectionsInfo_;
    std::vector<long> emptied;
    for (const auto& indexPath : valid) {
        if (--counts[static_cast<std::size_t>(indexPath.section())] == 0) {
            emptied.push_back(indexPath.section());
        }
    }
    std::vector<QVEditableItemPtr> kept;
    for (long i = 0; i < static_cast<long>(items_.size()); ++i) {
        if (!flat.count(i)) {
            kept.push_back(items_[static_cast<std::size_t>(i)]);
        }
    }
    // The items and counts have to be new before the table update ends, since the table then asks
    // for its sections and rows and expects them to match the deletions. The paths passed to it
    // still use the numbering from before the update.
    items_ = std::move(kept);
    updateSectionsInfo();
    if (tableView_) {
        tableView_->beginUpdates();
        tableView_->deleteSections(emptied);
        // Rows of a section that goes as a whole go with it.
        std::vector<NSIndexPath> rows;
        for (const auto& indexPath : valid) {
            if (std::find(emptied.begin(), emptied.end(), indexPath.section()) == emptied.end()) {
                rows.push_back(indexPath);
            }
        }
        tableView_->deleteRowsAtIndexPaths(rows);
        tableView_->endUpdates();
        // The delete came from an uncovered row, so the table is also told to put away its swipe
        // state.
        if (deleteIndexPath_) {
            tableView_->reset();
        }
    }
    // The number of items has changed, so the toolbar's "all selected" and delete states are
    // worked out again.
    showSelectionState();
}

// Supplies the button uncovered by swiping a row and records which row it belongs to. During
// editing it returns no buttons, which keeps the two edit states apart.
std::vector<UIViewPtr> QVEditableViewController::menuForRowAtIndexPath(QVTableView&,
                                                                       const NSIndexPath& indexPath) {
    if (editing_) {
        return {};
    }
    // The bar button now offers to cancel: with deleteIndexPath_ set, a tap on it covers the row
    // again instead of starting multiple selection.
    makeEditButton("取消");
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 100, 75, 83));
    ::setBackgroundColor(*button, *UIColor::colorWithHexString("444444"), UIControlStateNormal);
    ::setBackgroundColor(*button, *UIColor::colorWithHexString("c5242b"), UIControlStateHighlighted);
    button->setImage(imageWithName("15-6 下载列表单独删除icon"), UIControlStateNormal);
    button->setImage(imageWithName("15-6 下载列表单独删除点击icon"), UIControlStateHighlighted);
    button->setTitle("删除", UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    NSTextAttributes measure;
    measure.font = UIFont::systemFontOfSize(12);
    const double w = std::ceil(sizeWithAttributes("删除", measure).width);
    // Opposite insets of equal size move the content without resizing it. A text width of 23.4
    // rounds up to 24, so the image moves 12 right and 11 up; the title below moves 15.5 left and
    // 20 down, which stacks the two.
    button->setImageEdgeInsets(UIEdgeInsets{-11, w / 2, 11, -w / 2});
    button->setTitleEdgeInsets(UIEdgeInsets{20, -15.5, -20, 15.5});
    auto weak = weakList();
    button->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto list = weak.lock()) {
                list->deleteAction();
            }
        },
        UIControlEventTouchUpInside, "deleteAction:");
    // From here until it is cleared, deleteAction takes its target from this path, and
    // toggleEditing and setEditing treat the row as open.
    deleteIndexPath_ = indexPath;
    return {button};
}

// Runs when the swipe-ended notification arrives. It forgets the open row and gives the bar button
// the title that fits editing_, undoing the cancel title set by menuForRowAtIndexPath.
void QVEditableViewController::cellEditingDone() {
    deleteIndexPath_.reset();
    if (editButton_) {
        editButton_->setTitle(editing_ ? "取消" : "编辑", UIControlStateNormal);
    }
}
