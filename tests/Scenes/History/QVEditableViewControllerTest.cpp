// The date-grouped editable list with a small data source of its own: order and day sections, loads and
// their failures, edit mode, selection, deletion (a refused one brings the rows back) and the row menu.
#include "Scenes/History/QVEditableViewController.h"

#include <gtest/gtest.h>

#include "App/View/QVDateHeaderView.h"
#include "App/View/QVEditBar.h"
#include "App/View/QVEditableTableCell.h"
#include "Scenes/History/QVListViews.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// 2026-12-18 12:00 UTC; the list reads days in UTC.
constexpr double kListNow = 1797595200;
constexpr double kListHour = 3600;
constexpr double kListDay = 86400;

// A row with only an id and a timestamp, the two values that the ordering, the day sections and
// the deletes are checked by. The title is built from the id and the optional parts are absent.
struct ListRow : QVEditableItemType {
    ListRow(std::string id, double time) : id(std::move(id)), time(time) {}
    std::string id;
    double time;
    double itemTimestamp() const override { return time; }
    std::string itemId() const override { return id; }
    bool itemNewFlag() const override { return false; }
    std::string itemTitle() const override { return "title " + id; }
    std::optional<std::string> itemCategory() const override { return std::nullopt; }
    std::optional<std::string> itemDescription() const override { return std::nullopt; }
    std::optional<std::string> itemLeftText() const override { return std::nullopt; }
    std::optional<std::string> itemRightText() const override { return std::nullopt; }
    std::optional<std::string> itemImageUrl() const override { return std::nullopt; }
    std::optional<double> itemProgress() const override { return std::nullopt; }
};

// Answers loads at once from `rows`; keeps each delete's completion for the test to answer.
class ListSource : public QVEditableViewControllerDelegate {
  public:
    // The rows the source offers without a load. It stays empty in these tests, so what a list
    // shows comes through loadMoreItems.
    std::vector<QVEditableItemPtr> held;
    std::vector<QVEditableItemPtr> rows;
    // Passed on with each successful load. False tells the list that more pages follow, which is
    // what gives it a load-more footer.
    bool noMore = true;
    bool failLoads = false;
    int loads = 0;
    int refreshes = 0;
    std::vector<std::vector<std::string>> deletes;
    // Holds the completion of the latest delete only. Until a test calls it, the delete counts as
    // unanswered.
    std::function<void(bool)> pendingDelete;
    std::vector<std::string> opened;

    std::string titleForEditableController(QVEditableViewController&) override { return "列表"; }
    std::vector<QVEditableItemPtr> getItemsForEditableController(QVEditableViewController&) override {
        return held;
    }
    void editableControllerSetRefresh(QVEditableViewController&) override { ++refreshes; }
    // Calls one of the two callbacks before returning, so tests can check the list right after a
    // load without running the main loop.
    void loadMoreItems(QVEditableViewController&, LoadCompletion completion,
                       ErrorProcesser failure) override {
        // Counted before the outcome is chosen, so failed loads are included.
        ++loads;
        if (failLoads) {
            failure(nullptr);
        } else {
            completion(rows, noMore);
        }
    }
    // Drops the rows from the store at once but leaves the answer open. A test that plays a
    // refusal has to put the rows back itself before it answers false.
    void deleteItemsByIds(QVEditableViewController&, const std::vector<std::string>& ids,
                          std::function<void(bool)> completion) override {
        deletes.push_back(ids);
        // What the store keeps once the delete is through.
        std::erase_if(rows, [&](const QVEditableItemPtr& row) {
            return std::find(ids.begin(), ids.end(), row->itemId()) != ids.end();
        });
        pendingDelete = std::move(completion);
    }
    UIViewPtr getEmptyViewForEditableController(QVEditableViewController&) override {
        return QVFavorEmptyView::create(CGRectZero);
    }
    void didSelectItemId(QVEditableViewController&, const std::string& itemId) override {
        opened.push_back(itemId);
    }
};

std::vector<QVEditableItemPtr> listRows(const std::vector<std::pair<const char*, double>>& rows) {
    std::vector<QVEditableItemPtr> made;
    for (const auto& [id, time] : rows) {
        made.push_back(std::make_shared<ListRow>(id, time));
    }
    return made;
}

// Holds one source per test and builds the list only in open(), so that a test can first fill the
// source or make its loads fail.
class EditableListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        source = std::make_shared<ListSource>();
    }
    void open() {
        // The clock is fixed at kListNow, so which rows count as today does not depend on when the
        // test runs.
        list = std::make_shared<QVEditableViewController>(source, QVDateSections([] { return kListNow; }, 0));
        navigation = UINavigationController::create(list);
        list->view();
        list->viewWillAppear(false);
        // There is no table when the load failed or found nothing, so the layout step is skipped
        // then.
        if (auto table = list->tableView()) {
            table->layoutIfNeeded();
        }
    }
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        for (const auto& item : list->items()) {
            ids.push_back(item->itemId());
        }
        return ids;
    }
    // Asks the list for the section's header and reads its date. "(none)" stands for a missing
    // header, another kind of view or a header without a date, so a comparison fails with readable
    // text.
    std::string header(long section) {
        auto view = std::dynamic_pointer_cast<QVDateHeaderView>(
            list->viewForHeaderInSection(*list->tableView(), section));
        return view && view->date() ? *view->date() : std::string("(none)");
    }
    bool progressShown() const {
        // Indicators may still be attached to the view after they stop showing, so each one is
        // asked and not merely counted.
        for (const auto& hud : MBProgressHUD::allHUDsForView(list->view())) {
            if (hud->isShowing()) {
                return true;
            }
        }
        return false;
    }
    // Calls the selection handler directly, which lets a test pass index paths that the table does
    // not have.
    void tapRow(long section, long row) {
        list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(section, row));
    }

    std::shared_ptr<ListSource> source;
    std::shared_ptr<QVEditableViewController> list;
    std::shared_ptr<UINavigationController> navigation;
};

// Now is noon on the 18th, so 12 hours back is exactly midnight and still today, while one second
// earlier falls on the 17th. 16 and 28 hours back are 20:00 and 08:00 of the 17th, and five days
// back is the 13th. That makes sections of 3, 3 and 1 rows. The source hands the rows over
// unsorted, so the order has to come from the list.
TEST_F(EditableListTest, RowsComeNewestFirstInOneSectionPerDay) {
    source->rows = listRows({{"old", kListNow - 5 * kListDay},
                             {"y8", kListNow - 28 * kListHour},
                             {"y20", kListNow - 16 * kListHour},
                             {"t9", kListNow - 3 * kListHour},
                             {"t10", kListNow - 2 * kListHour},
                             {"midnight", kListNow - 12 * kListHour},
                             {"before", kListNow - 12 * kListHour - 1}});
    open();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"t10", "t9", "midnight", "before", "y20", "y8", "old"}));
    EXPECT_EQ(list->sectionsInfo(), (std::vector<std::int64_t>{3, 3, 1}));
    EXPECT_EQ(header(0), "今天");
    EXPECT_EQ(header(1), "2026-12-17");
    EXPECT_EQ(header(2), "2026-12-13");
    EXPECT_EQ(list->title(), "列表");
    ASSERT_TRUE(list->editButton());
    EXPECT_EQ(list->editButton()->titleForState(UIControlStateNormal), "编辑");
    // Section 1 begins after the three rows of today, so its row 2 is item 3 + 2 = 5 of the flat
    // list, "y8".
    tapRow(1, 2);
    EXPECT_EQ(source->opened, (std::vector<std::string>{"y8"}));
    // There are sections 0 to 2, so section 3 is past the end.
    tapRow(3, 0);
    // Today has rows 0 to 2. Row 3 must be refused by the section's own count: as a flat index it
    // would land on "before", the first row of the next day.
    tapRow(0, 3);
    EXPECT_EQ(source->opened.size(), 1u) << "a row outside the list opens nothing";
}

// A failed load says nothing about whether there are rows, so neither the empty view nor a table
// may appear. Only the second load, which succeeds with no rows, may bring the empty view, and it
// leaves no edit button.
TEST_F(EditableListTest, EmptyViewOnlyAfterALoadThatFoundNothing) {
    source->failLoads = true;
    open();
    EXPECT_FALSE(list->emptyView());
    EXPECT_FALSE(list->tableView());
    EXPECT_FALSE(progressShown()) << "a failed load hides the progress indicator";
    source->failLoads = false;
    list->updateItems(true);
    ASSERT_TRUE(std::dynamic_pointer_cast<QVFavorEmptyView>(list->emptyView()));
    EXPECT_FALSE(list->editButton());
}

TEST_F(EditableListTest, AFailedLoadKeepsTheRows) {
    source->rows = listRows({{"a", kListNow}, {"b", kListNow - kListDay}});
    source->noMore = false;
    open();
    ASSERT_TRUE(list->footerRefreshView()) << "a page with more to come gets load-more";
    source->failLoads = true;
    // The source is emptied as well, so the rows still shown can only be those the list kept from
    // its first load.
    source->rows.clear();
    list->updateItems(false);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(progressShown());
}

TEST_F(EditableListTest, DeletingSelectedRowsKeepsEditModeAndDropsEmptiedDays) {
    source->rows = listRows({{"a", kListNow}, {"b", kListNow - kListDay}, {"c", kListNow - 2 * kListDay}});
    open();
    // Created before edit mode starts, so that misuse reported during the row and section removals
    // below is collected. The list and its table have to agree on the counts at each step.
    detail_test::DiagnosticsRecorder misuse;
    list->editButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(list->isEditing());
    auto bar = list->editToolBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(list->editButton()->titleForState(UIControlStateNormal), "取消");
    EXPECT_EQ(bar->frame().origin.y, QVTableView::kTopBarsHeight) << "the bar lies below the navigation bar";
    EXPECT_EQ(list->tableView()->frame().origin.y,
              QVTableView::kTopBarsHeight + QVEditableViewController::kEditBarHeight);
    EXPECT_FALSE(list->headerRefreshView()) << "no refreshing while editing";
    // Each of the three days has a single row, so these taps select "a" and "b". In edit mode a
    // tap selects a row instead of opening it.
    tapRow(0, 0);
    tapRow(1, 0);
    EXPECT_TRUE(bar->deleteButton->isEnabled());
    // Selecting the last remaining row by hand must switch the bar to all selected, and tapping it
    // again must switch it back.
    tapRow(2, 0);
    EXPECT_TRUE(bar->allSelected());
    tapRow(2, 0);
    EXPECT_FALSE(bar->allSelected());
    bar->deleteButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(source->deletes.size(), 1u);
    auto ids = source->deletes[0];
    // The ids are sorted because the order in which selected rows are handed over is not part of
    // the check.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"c"}));
    // The days of "a" and "b" lost their only row, so their sections go too and {1, 1, 1} becomes
    // {1}.
    EXPECT_EQ(list->sectionsInfo(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(list->tableView()->numberOfSections(), 1);
    // The message after the check is evaluated only when the check fails, so front() is never
    // called on an empty list of reports.
    EXPECT_TRUE(misuse.reports.empty()) << misuse.reports.front();
    // One row is left, so edit mode goes on with an empty selection, and the bar falls back to its
    // unselected state.
    EXPECT_TRUE(list->isEditing());
    EXPECT_TRUE(list->selectedIndexPaths().empty());
    EXPECT_FALSE(bar->deleteButton->isEnabled());
    EXPECT_EQ(bar->selectAllButton->currentTitle(), "全选");
    source->pendingDelete(true);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"c"})) << "an accepted delete reloads nothing";
}

TEST_F(EditableListTest, SelectAllThenDeleteShowsTheEmptyView) {
    source->rows = listRows({{"a", kListNow}, {"b", kListNow - kListDay}});
    open();
    list->setEditing(true, false);
    auto bar = list->editToolBar();
    ASSERT_TRUE(bar);
    // The button toggles: the first tap selects both rows, the second clears them and the third
    // selects them again for the delete.
    bar->selectAllButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(list->selectedIndexPaths().size(), 2u);
    EXPECT_EQ(bar->selectAllButton->currentTitle(), "取消全选");
    bar->selectAllButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(list->selectedIndexPaths().empty());
    EXPECT_FALSE(bar->deleteButton->isEnabled());
    bar->selectAllButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    bar->deleteButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // These checks run while the delete is still unanswered. With no rows left, the list closes
    // edit mode and swaps the table for the empty view without waiting for the source.
    EXPECT_TRUE(list->items().empty());
    EXPECT_FALSE(list->tableView());
    EXPECT_FALSE(list->editToolBar());
    EXPECT_FALSE(list->isEditing());
    EXPECT_FALSE(list->editButton());
    EXPECT_TRUE(list->emptyView());
}

TEST_F(EditableListTest, ARefusedDeleteBringsTheRowsBack) {
    source->rows = listRows({{"a", kListNow}, {"b", kListNow - kListDay}});
    open();
    // Asking for a row's menu puts the list in its menu-open state, which is why the edit button
    // reads as cancel although edit mode is off.
    auto menu = list->menuForRowAtIndexPath(*list->tableView(), NSIndexPath(1, 0));
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(list->editButton()->titleForState(UIControlStateNormal), "取消");
    std::dynamic_pointer_cast<UIButton>(menu[0])->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a"}));
    // The data source could not delete it: its store holds the row again.
    source->rows = listRows({{"a", kListNow}, {"b", kListNow - kListDay}});
    const int loads = source->loads;
    // The refusal sets off exactly one load, and the source answers it at once, so the restored
    // rows can be checked straight away.
    source->pendingDelete(false);
    EXPECT_EQ(source->loads, loads + 1);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(EditableListTest, NoRowMenuInEditModeAndTheButtonFirstClosesAnOpenMenu) {
    source->rows = listRows({{"a", kListNow}});
    open();
    // Asking for the menu counts as opening it, so the next tap on the button is spent on closing.
    ASSERT_EQ(list->menuForRowAtIndexPath(*list->tableView(), NSIndexPath(0, 0)).size(), 1u);
    list->editButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(list->isEditing()) << "the first tap only closes the menu";
    // Posted by hand in place of a cell that has finished closing. Only after it does the button
    // return to its edit title and start edit mode on the next tap.
    NotificationCenter::defaultCenter().postNotificationName("QVSwipeCellEditingEnded", list->tableView());
    EXPECT_EQ(list->editButton()->titleForState(UIControlStateNormal), "编辑");
    list->editButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(list->isEditing());
    EXPECT_TRUE(list->menuForRowAtIndexPath(*list->tableView(), NSIndexPath(0, 0)).empty());
}

TEST_F(EditableListTest, ALogoutReloadsAndShowsItsMessage) {
    source->rows = listRows({{"a", kListNow}});
    open();
    // Taken after open(), so that a refresh made while opening does not count towards the one
    // expected from the logout.
    const int refreshes = source->refreshes;
    source->rows.clear();
    // Observers run before the post returns, so the reload and the message can be checked without
    // waiting.
    NotificationCenter::defaultCenter().postNotificationName("logout", nullptr, {{"message", "登录已过期"}});
    EXPECT_EQ(source->refreshes, refreshes + 1);
    EXPECT_TRUE(list->items().empty());
    auto toast = MBProgressHUD::HUDForView(list->view());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->label()->text(), "登录已过期");
}

}  // namespace
