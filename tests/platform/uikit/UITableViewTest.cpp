/*
 * Drives a table of 320 by 440 points through a scripted data source and checks which rows have
 * cells, where they lie and what the delegate hears. The source answers from plain fields that a
 * test changes at will; the table learns of a change only through a reload or an update call, and
 * the update tests rely on that gap. Table complaints go to a diagnostics handler that collects
 * them, so a test can demand a report or its absence. Expected positions are worked out from the
 * default row height of 44 points, except where a test turns on automatic heights.
 */
#include "platform/uikit/UITableView.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIKitDiagnostics.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// Counts live instances so a test can see how many cells exist at once.
class CountingTableCell : public UITableViewCell {
  public:
    // The counters separate three events: construction raises live and made, destruction lowers
    // live, and reuse raises only reused. A cell waiting off screen to be reused still counts as
    // live.
    CountingTableCell(UITableViewCellStyle style, const std::string& identifier)
        : UITableViewCell(style, identifier) {
        ++live;
        ++made;
    }
    ~CountingTableCell() override { --live; }
    // The base version runs as well, so the usual clearing of selection and highlight is kept.
    void prepareForReuse() override {
        UITableViewCell::prepareForReuse();
        ++reused;
    }
    // Shared by all instances, and therefore by all tests in the process; the fixture sets them
    // back to zero before it creates its table.
    static inline int live = 0;
    static inline int made = 0;
    static inline int reused = 0;
};

// A cell whose height follows a wrapping label pinned 10 points inside the content view.
class TextCell : public UITableViewCell {
  public:
    TextCell(UITableViewCellStyle style, const std::string& identifier)
        : UITableViewCell(style, identifier), label(std::make_shared<UILabel>()) {
        label->setFont(UIFont::systemFontOfSize(15));
        label->setNumberOfLines(0);
        contentView()->addSubview(label);
        // Pinning all four edges makes the label's height decide the cell's: the text height plus
        // 10 above and 10 below. The 15 points on each side leave 290 of a 320-point table for the
        // text.
        mas_makeConstraints(label, [this](MASConstraintMaker& make) {
            make.edges().equalTo(contentView()).insets({10, 15, 10, 15});
        });
    }
    UILabelPtr label;
};

// Serves as data source and delegate at once. Tests set the upper fields to choose the answers and
// read the recorded paths to see what the table called. Writing to a field tells the table
// nothing.
class TableSource : public UITableViewDataSource, public UITableViewDelegate {
  public:
    // One element per section, holding its number of rows; {3, 2} is two sections with three and
    // two rows.
    std::vector<long> rows{3};
    std::vector<std::string> texts;
    std::string identifier = "cell";
    std::vector<NSIndexPath> selections, deselections, highlights;
    std::vector<std::pair<UITableViewCellEditingStyle, NSIndexPath>> commits;
    // Applies to every section alike. When empty, the delegate gives no height and the table falls
    // back on its own.
    std::optional<double> headerHeight;
    std::map<long, std::string> headerTitles;
    int scrolls = 0;

    void scrollViewDidScroll(UIScrollView&) override { ++scrolls; }
    long numberOfSectionsInTableView(UITableView&) override { return static_cast<long>(rows.size()); }
    long numberOfRowsInSection(UITableView&, long section) override { return rows[section]; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        // The overload that takes a path is relied on to return a cell even for an unregistered
        // identifier, so the result is used without a null check.
        auto cell = table.dequeueReusableCellWithIdentifier(identifier, path);
        // Records which row the cell was filled for. In section 0 the tag is just the row, and
        // tags stay distinct as long as a section has at most 1000 rows.
        cell->tag = path.section() * 1000 + path.row();
        if (auto text = std::dynamic_pointer_cast<TextCell>(cell)) {
            // at() throws when a test gives fewer texts than rows, instead of reading past the
            // end.
            text->label->setText(texts.at(path.row()));
        }
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, long section) override {
        auto title = headerTitles.find(section);
        return title == headerTitles.end() ? std::nullopt : std::optional<std::string>(title->second);
    }
    void commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                            const NSIndexPath& path) override {
        commits.emplace_back(style, path);
    }
    std::optional<double> heightForHeaderInSection(UITableView&, long) override { return headerHeight; }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        selections.push_back(path);
    }
    void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        deselections.push_back(path);
    }
    void didHighlightRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        highlights.push_back(path);
    }
};

class UITableViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        // The handler captures the fixture, so the previous one must be put back in TearDown; a
        // report arriving later would otherwise write into a destroyed object.
        previous_ =
            UIKitDiagnostics::setHandler([this](const std::string& message) { reports.push_back(message); });
        CountingTableCell::live = CountingTableCell::made = CountingTableCell::reused = 0;
        source = std::make_shared<TableSource>();
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440));
        table->registerClass<CountingTableCell>("cell");
        table->setDataSource(source);
        table->setDelegate(source);
    }
    void TearDown() override {
        UIKitDiagnostics::setHandler(previous_);
        RunLoop::main().reset();
    }

    // Drops the sections, so the result is only unambiguous for a table with one.
    std::vector<long> visibleRows() {
        std::vector<long> rows;
        for (const auto& path : table->indexPathsForVisibleRows()) {
            rows.push_back(path.row());
        }
        return rows;
    }

    std::shared_ptr<TableSource> source;
    UITableViewPtr table;
    std::vector<std::string> reports;

  private:
    UIKitDiagnostics::Handler previous_;
};

// Both ends are included: range(0, 9) gives ten numbers. It is empty when to is below from.
std::vector<long> range(long from, long to) {
    std::vector<long> out;
    for (long i = from; i <= to; ++i) {
        out.push_back(i);
    }
    return out;
}

}  // namespace

TEST_F(UITableViewTest, OnlyVisibleRowsHaveCellsAndScrollingReusesThem) {
    source->rows = {1000};
    // 440 points hold exactly ten rows of 44, so row 10, which starts at the bottom edge, gets no
    // cell.
    EXPECT_EQ(visibleRows(), range(0, 9));
    EXPECT_EQ(table->contentSize().height, 44000);
    EXPECT_EQ(CountingTableCell::live, 10);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 10}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->tag, 3);

    int mostLive = 0;
    // The step of 97 is no multiple of 44, so the top edge cuts rows at many different places and
    // two or three rows change at each step. The inner checks make sure a recycled cell was
    // refilled and moved, not left with its old row.
    for (double offset = 0; offset <= 44000 - 440; offset += 97) {
        table->setContentOffset({0, offset});
        table->layoutIfNeeded();
        mostLive = std::max(mostLive, CountingTableCell::live);
        for (const auto& cell : table->visibleCells()) {
            auto path = table->indexPathForCell(*cell);
            ASSERT_TRUE(path);
            EXPECT_EQ(cell->tag, path->row());
            EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(*path));
            EXPECT_EQ(cell->superview(), table);
        }
    }
    // Never more cells than fit on screen plus the ones entering and leaving.
    EXPECT_LE(mostLive, 12);
    EXPECT_LE(CountingTableCell::made, 12);
    // About 990 rows come into view after the first ten, and at most twelve cells may be made, so
    // nearly all of them must come from reuse.
    EXPECT_GT(CountingTableCell::reused, 900);

    // 1000 / 44 is 22.7 and 1440 / 44 is 32.7: rows 22 and 32 are both cut by an edge, and eleven
    // rows show.
    table->setContentOffset({0, 1000});
    EXPECT_EQ(visibleRows(), range(22, 32));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 1000}), NSIndexPath(0, 22));
    // The bottom edge is exclusive: the last row ends at 44000, so that point already belongs to
    // no row.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 44000}), std::nullopt);
}

TEST_F(UITableViewTest, AutomaticHeightsFollowTheCellConstraints) {
    table->registerClass<TextCell>("text");
    source->identifier = "text";
    // Font 15: lines of 18 points; 290 points of label width hold 19 full-width characters.
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "字";
    }
    source->texts = {"短", forty, "one two"};
    table->rowHeight = UITableViewAutomaticDimension;
    table->reloadData();
    // One line gives 18 + 20 = 38. Forty characters at 19 per line need three lines, 54 + 20 = 74.
    // Each row starts where the one before ends, at 0, 38 and 112, and the content is 150 tall.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), CGRectMake(0, 0, 320, 38));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), CGRectMake(0, 38, 320, 74));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), CGRectMake(0, 112, 320, 38));
    EXPECT_EQ(table->contentSize().height, 150);

    auto cell = std::static_pointer_cast<TextCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    table->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame(), CGRectMake(0, 0, 320, 74));
    // The label gets its measured 54 points without the insets, starting 10 down and 15 in.
    EXPECT_EQ(cell->label->frame(), CGRectMake(15, 10, 290, 54));

    // A narrower table measures again: the long text needs more lines.
    table->setFrame(CGRectMake(0, 0, 200, 440));
    // 170 points hold 11 characters: 40 need 4 lines.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).size.height, 20 + 4 * 18);
}

TEST_F(UITableViewTest, EstimatedHeightsAreReplacedWhenRowsAreShown) {
    table->registerClass<TextCell>("text");
    source->identifier = "text";
    source->rows = {40};
    std::string twoLines;
    // Thirty characters at 19 to a line wrap into two lines: 36 points of text and 20 of insets
    // make the 56-point rows below.
    for (int i = 0; i < 30; ++i) {
        twoLines += "字";
    }
    source->texts.assign(40, twoLines);
    table->rowHeight = UITableViewAutomaticDimension;
    table->estimatedRowHeight = 100;
    table->reloadData();
    // Nothing shown yet: every row stands at its estimate.
    EXPECT_EQ(table->contentSize().height, 4000);
    // The rectangle is still made of estimates, 30 * 100; asking for it must not measure the rows
    // before it.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 30}).origin.y, 3000);
    table->layoutIfNeeded();
    // 56-point rows: the first eight rows fill 440 points and are measured.
    EXPECT_EQ(visibleRows(), range(0, 7));
    // Measured rows stand at multiples of 56, so row 7 starts at 392 and row 8 at 448. Row 8 has
    // not been shown and keeps the estimate of 100, and the content height mixes both: 448 + 3200
    // = 3648.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 7}), CGRectMake(0, 392, 320, 56));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 8}), CGRectMake(0, 448, 320, 100));
    EXPECT_EQ(table->contentSize().height, 8 * 56 + 32 * 100);

    // Scrolling to a row far down measures it before placing it.
    table->scrollToRowAtIndexPath({0, 30}, UITableViewScrollPosition::Top, false);
    CGRect row = table->rectForRowAtIndexPath({0, 30});
    EXPECT_EQ(row.size.height, 56);
    // Compared with the row's position after measuring, because replacing estimates may shift
    // rows; an offset computed from the old heights would miss the row's top.
    EXPECT_EQ(table->contentOffset().y, row.origin.y);
}

TEST_F(UITableViewTest, ScrollPositions) {
    source->rows = {100};
    struct Case {
        UITableViewScrollPosition position;
        double startOffset;
        long row;
        double expected;
    };
    // Row 50 spans 2200 to 2244. None moves as little as possible: from offset 0 the row is below
    // the view and lands at the bottom edge, from 3000 it is above and lands at the top, and from
    // 2000 it already shows and nothing moves.
    const Case cases[] = {
        {UITableViewScrollPosition::Top, 0, 50, 2200},
        {UITableViewScrollPosition::Middle, 0, 50, 2200 + 22 - 220},
        {UITableViewScrollPosition::Bottom, 0, 50, 2244 - 440},
        {UITableViewScrollPosition::None, 0, 50, 2244 - 440},
        {UITableViewScrollPosition::None, 3000, 50, 2200},
        {UITableViewScrollPosition::None, 2000, 50, 2000},
        // Clamped to the scrollable range at both ends.
        {UITableViewScrollPosition::Top, 1000, 99, 4400 - 440},
        {UITableViewScrollPosition::Bottom, 1000, 1, 0},
    };
    for (const auto& c : cases) {
        // Each case sets its own starting offset, since None depends on where the table stands and
        // the last case left it elsewhere.
        table->setContentOffset({0, c.startOffset});
        table->scrollToRowAtIndexPath({0, c.row}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.expected) << static_cast<int>(c.position) << " row " << c.row;
    }
    // The table's delegate hears the scroll view's calls too.
    EXPECT_GT(source->scrolls, 0);
    // Row 100 is one past the last of the hundred. The request must be reported once.
    table->scrollToRowAtIndexPath({0, 100}, UITableViewScrollPosition::Top, false);
    EXPECT_EQ(reports.size(), 1u);
}

// A row brought to the top lands below the header its section pins there and below the top inset, where
// it can be seen and tapped; a grouped table pins no header.
TEST_F(UITableViewTest, TopPositionLeavesTheRowUncoveredByThePinnedHeaderAndTheInset) {
    source->rows = {60, 60};
    source->headerHeight = 30;
    source->headerTitles = {{0, "1-60"}, {1, "61-120"}};
    struct Case {
        UITableViewStyle style;
        double insetTop;
        UITableViewScrollPosition position;
        double startOffset;
        double expected;
    };
    // Row 3 of section 1 starts at 30 + 60 * 44 + 30 + 3 * 44 = 2832.
    const Case cases[] = {
        {UITableViewStyle::Plain, 0, UITableViewScrollPosition::Top, 0, 2832 - 30},
        {UITableViewStyle::Plain, 64, UITableViewScrollPosition::Top, 0, 2832 - 30 - 64},
        // Under the pinned header the row is out of sight: it is brought down below it.
        {UITableViewStyle::Plain, 0, UITableViewScrollPosition::None, 2832 - 10, 2832 - 30},
        {UITableViewStyle::Plain, 0, UITableViewScrollPosition::None, 2832 - 40, 2832 - 40},
        {UITableViewStyle::Grouped, 0, UITableViewScrollPosition::Top, 0, 0},
    };
    // A new table for each case, because style is given at construction and the inset should not
    // carry over.
    for (const auto& c : cases) {
        auto list = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440), c.style);
        list->registerClass<CountingTableCell>("cell");
        list->setDataSource(source);
        list->setDelegate(source);
        list->setContentInset({c.insetTop, 0, 0, 0});
        list->layoutIfNeeded();
        list->setContentOffset({0, c.startOffset});
        list->layoutIfNeeded();
        CGRect row = list->rectForRowAtIndexPath({1, 3});
        // A grouped table adds spacing of its own between the sections, so the 2832 worked out
        // above does not hold for it. The zero in the case is a filler, and the row's real top is
        // taken as the goal.
        double expected = c.style == UITableViewStyle::Grouped ? CGRectGetMinY(row) : c.expected;
        list->scrollToRowAtIndexPath({1, 3}, c.position, false);
        list->layoutIfNeeded();
        EXPECT_EQ(list->contentOffset().y, expected) << c.insetTop << " from " << c.startOffset;
        if (c.style == UITableViewStyle::Plain) {
            auto shown = list->headerViewForSection(1);
            ASSERT_TRUE(shown);
            CGRect header = shown->frame();
            // Less or equal, not equal: starting at 2832 - 40 the row already shows, nothing
            // scrolls, and a gap of 10 points remains between the header's bottom at 2822 and the
            // row.
            EXPECT_LE(CGRectGetMaxY(header), CGRectGetMinY(row)) << "the header covers the row";
            EXPECT_EQ(CGRectGetMinY(header), list->contentOffset().y + c.insetTop) << "the header is pinned";
        }
    }
}

TEST_F(UITableViewTest, BatchUpdatesMoveCellsAndKeepHeights) {
    source->rows = {3, 2};
    // Keeps the cells themselves, so that the checks after the update can tell a moved cell from a
    // newly made one for the same row.
    auto row1 = table->cellForRowAtIndexPath({0, 1});
    auto row2 = table->cellForRowAtIndexPath({0, 2});
    table->selectRowAtIndexPath({0, 2}, false, UITableViewScrollPosition::None);

    // The counts stay as they were because the batch removes one row and adds one. The source must
    // hold the new state before endUpdates(), which compares the two.
    source->rows = {3, 2};
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({{0, 0}});
    // The deleted index counts in the old arrangement and the inserted one in the new. Removing
    // old row 0 leaves two rows, so index 2 is the place after them.
    table->insertRowsAtIndexPaths({{0, 2}});
    table->endUpdates();
    EXPECT_TRUE(reports.empty());
    // The old rows 1 and 2 are now rows 0 and 1; row 2 is new.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), row1);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), row2);
    // The selection belongs to the row and not to its position, so it moves from row 2 to row 1
    // with the cell.
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(0, 1));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->tag, 2);
    EXPECT_EQ(row2->frame().origin.y, 44);

    // The new section of two rows goes in front, and the former sections 0 and 1 become 1 and 2. A
    // call outside beginUpdates() and endUpdates() is an update of its own, and cells and
    // selection move along with their section.
    source->rows = {2, 3, 2};
    table->insertSections({0});
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0}), row1);
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(1, 1));
}

TEST_F(UITableViewTest, MismatchedUpdatesAreReportedAndRefused) {
    // The table is loaded with "before", the source then switches to "after" unannounced, and
    // "update" tells the table what supposedly changed. It is valid only if the counts before,
    // with the update applied, give the counts after.
    struct Case {
        const char* name;
        std::vector<long> before;
        std::vector<long> after;
        std::function<void(UITableView&)> update;
        bool valid;
    };
    // Some cases fail although the counts add up. "insert past the end" goes from 3 to 4 rows, but
    // the new arrangement has only rows 0 to 3, so index 4 does not exist; "delete a missing row"
    // names row 3 of three. Reloading a section accepts any new count, as the whole section is
    // asked for again.
    const Case cases[] = {
        {"insert matches",
         {3},
         {4},
         [](UITableView& t) {
             t.insertRowsAtIndexPaths({{0, 3}});
         },
         true},
        {"insert without a new row",
         {3},
         {3},
         [](UITableView& t) {
             t.insertRowsAtIndexPaths({{0, 1}});
         },
         false},
        {"insert past the end",
         {3},
         {4},
         [](UITableView& t) {
             t.insertRowsAtIndexPaths({{0, 4}});
         },
         false},
        {"delete matches",
         {3},
         {2},
         [](UITableView& t) {
             t.deleteRowsAtIndexPaths({{0, 2}});
         },
         true},
        {"delete a missing row",
         {3},
         {2},
         [](UITableView& t) {
             t.deleteRowsAtIndexPaths({{0, 3}});
         },
         false},
        {"delete without removing",
         {3},
         {3},
         [](UITableView& t) {
             t.deleteRowsAtIndexPaths({{0, 0}});
         },
         false},
        {"section insert matches", {3}, {3, 5}, [](UITableView& t) { t.insertSections({1}); }, true},
        {"section count off", {3}, {3, 5}, [](UITableView& t) { t.deleteSections({0}); }, false},
        {"section delete matches", {3, 1}, {1}, [](UITableView& t) { t.deleteSections({0}); }, true},
        {"reload section with new count", {3}, {7}, [](UITableView& t) { t.reloadSections({0}); }, true},
        {"batch of both",
         {3, 2},
         {3, 2},
         [](UITableView& t) {
             t.beginUpdates();
             t.deleteRowsAtIndexPaths({{1, 0}});
             t.insertRowsAtIndexPaths({{1, 1}});
             t.endUpdates();
         },
         true},
        {"batch that does not add up",
         {3, 2},
         {3, 2},
         [](UITableView& t) {
             t.beginUpdates();
             t.deleteRowsAtIndexPaths({{1, 0}});
             t.endUpdates();
         },
         false},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that an earlier refusal does not count against the next one.
        reports.clear();
        source->rows = c.before;
        table->reloadData();
        table->layoutIfNeeded();
        source->rows = c.after;
        c.update(*table);
        EXPECT_EQ(reports.empty(), c.valid) << c.name;
        // Either way the table ends up matching its data source.
        ASSERT_EQ(table->numberOfSections(), static_cast<long>(c.after.size())) << c.name;
        for (size_t section = 0; section < c.after.size(); ++section) {
            EXPECT_EQ(table->numberOfRowsInSection(static_cast<long>(section)), c.after[section]) << c.name;
        }
        long shown = 0;
        for (long count : c.after) {
            shown += count;
        }
        // The visible cells can stand for all rows only because everything fits: the largest case
        // has 8 rows, 352 of 440 points. A larger case would need a taller table.
        EXPECT_EQ(static_cast<long>(table->visibleCells().size()), shown) << c.name;
    }
}

TEST_F(UITableViewTest, HeadersFootersAndTableHeaderView) {
    source->rows = {2, 2};
    source->headerTitles = {{1, "Section B"}};
    // Deliberately narrower than the table: the table must stretch it to 320 and keep its height
    // of 60, below which the first section starts.
    auto banner = std::make_shared<UIView>(CGRectMake(0, 0, 100, 60));
    table->setTableHeaderView(banner);
    table->reloadData();
    // Plain style: only the titled section gets a header.
    EXPECT_EQ(table->rectForHeaderInSection(0), CGRectMake(0, 60, 320, 0));
    // 60 for the banner plus two rows of 44 is 148, since section 0 has no title and its header
    // takes no height.
    EXPECT_EQ(table->rectForHeaderInSection(1), CGRectMake(0, 148, 320, UITableView::kTitledHeaderHeight));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).origin.y, 148 + UITableView::kTitledHeaderHeight);
    EXPECT_EQ(banner->frame(), CGRectMake(0, 0, 320, 60));
    auto header = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(table->headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->textLabel()->text(), "Section B");
    EXPECT_EQ(table->headerViewForSection(0), nullptr);

    // Grouped style with delegate heights.
    auto grouped = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440), UITableViewStyle::Grouped);
    grouped->registerClass<CountingTableCell>("cell");
    source->headerHeight = 30;
    grouped->setDataSource(source);
    grouped->setDelegate(source);
    // A header of 30, two rows making 88 and a footer of 18 give 136, where the next section
    // starts. The source gives no footer height, so the 18 is the grouped table's own.
    EXPECT_EQ(grouped->rectForSection(0), CGRectMake(0, 0, 320, 30 + 88 + 18));
    EXPECT_EQ(grouped->rectForFooterInSection(0), CGRectMake(0, 118, 320, 18));
    EXPECT_EQ(grouped->rectForHeaderInSection(1), CGRectMake(0, 136, 320, 30));
}

TEST_F(UITableViewTest, TapsHighlightAndSelectRows) {
    source->rows = {5};
    // Touches are delivered through a window, so the table has to be in one and laid out before
    // the first tap.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->addSubview(table);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    // 66 / 44 is 1.5, the middle of row 1. The later taps work the same way: 150 hits row 3, 10
    // hits row 0 and 100 hits row 2.
    EXPECT_TRUE(UITouchInjector::tapAt(window, {100, 66}));
    EXPECT_EQ(source->highlights, std::vector<NSIndexPath>{NSIndexPath(0, 1)});
    EXPECT_EQ(source->selections, std::vector<NSIndexPath>{NSIndexPath(0, 1)});
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    // The highlight lasts only as long as the touch, while the selection stays.
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isHighlighted());

    UITouchInjector::tapAt(window, {100, 150});
    // With single selection, choosing row 3 must first give up row 1 and tell the delegate so.
    EXPECT_EQ(source->deselections, std::vector<NSIndexPath>{NSIndexPath(0, 1)});
    EXPECT_EQ(table->indexPathsForSelectedRows(), std::vector<NSIndexPath>{NSIndexPath(0, 3)});
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());

    // From here a tap adds to the selection, and a second tap on the same row removes it. The
    // selected rows are listed in path order, not in the order of the taps.
    table->allowsMultipleSelection = true;
    UITouchInjector::tapAt(window, {100, 10});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<NSIndexPath>{{0, 0}, {0, 3}}));
    UITouchInjector::tapAt(window, {100, 10});
    EXPECT_EQ(table->indexPathsForSelectedRows(), std::vector<NSIndexPath>{NSIndexPath(0, 3)});

    // Selection off: taps do nothing; code may still select.
    table->allowsSelection = false;
    size_t before = source->selections.size();
    UITouchInjector::tapAt(window, {100, 100});
    EXPECT_EQ(source->selections.size(), before);

    // A drag scrolls instead of selecting.
    table->allowsSelection = true;
    // Five rows are only 220 points tall and could not scroll, so the table is given enough rows
    // for the drag to move it.
    source->rows = {50};
    table->reloadData();
    UITouchInjector::drag(window, {100, 300}, {100, 100});
    EXPECT_EQ(source->selections.size(), before);
    EXPECT_GT(table->contentOffset().y, 0);
}

TEST_F(UITableViewTest, EditingCommitsThroughTheDataSource) {
    source->rows = {2};
    table->setEditing(true, false);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isEditing());
    // Stands for the user confirming the edit of row 1. The table passes it to the data source
    // with the delete style, since nothing here asks for another.
    EXPECT_TRUE(table->commitEditingForRowAtIndexPath({0, 1}));
    ASSERT_EQ(source->commits.size(), 1u);
    EXPECT_EQ(source->commits[0].first, UITableViewCellEditingStyle::Delete);
    EXPECT_EQ(source->commits[0].second, NSIndexPath(0, 1));
    // The section has two rows, so row 5 is refused and the call returns false.
    EXPECT_FALSE(table->commitEditingForRowAtIndexPath({0, 5}));
}

TEST_F(UITableViewTest, UnregisteredIdentifierIsReportedNotFatal) {
    source->identifier = "missing";
    source->rows = {2};
    EXPECT_EQ(table->visibleCells().size(), 2u);
    // One report for each of the two rows, which still get a cell so that the table keeps its
    // rows.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("missing"), std::string::npos);
    // The overload without a path may return null, unlike the one the data source uses, so its
    // callers have to check.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("nothing"), nullptr);
}

namespace {
// Counts how many headers are ever built. The fixture does not know this counter, so the test that
// uses it sets it to zero itself.
class CountingHeader : public UITableViewHeaderFooterView {
  public:
    explicit CountingHeader(const std::string& identifier) : UITableViewHeaderFooterView(identifier) {
        ++made;
    }
    static inline int made = 0;
};

// Supplies dequeued header views instead of titles, tagged with their section so a recycled header
// that was not refilled can be noticed.
class HeaderSource : public TableSource {
  public:
    UIViewPtr viewForHeaderInSection(UITableView& table, long section) override {
        auto header = table.dequeueReusableHeaderFooterViewWithIdentifier("header");
        header->tag = section;
        return header;
    }
};
}  // namespace

TEST_F(UITableViewTest, HeaderViewsAreDequeuedAndReused) {
    CountingHeader::made = 0;
    auto headers = std::make_shared<HeaderSource>();
    headers->rows.assign(50, 2);
    headers->headerHeight = 30;
    table->registerClassForHeaderFooterView<CountingHeader>("header");
    table->setDataSource(headers);
    table->setDelegate(headers);
    // Sections are 118 points tall: four start in the first 440 points.
    EXPECT_EQ(table->headerViewForSection(3)->tag, 3);
    // Section 4 starts at 4 * 118 = 472, below the visible 440 points, so it has no header view
    // yet.
    EXPECT_EQ(table->headerViewForSection(4), nullptr);
    // The last step stops at 5450, where the view reaches down to 5890 and so includes the header
    // of section 49 at 49 * 118 = 5782.
    for (double offset = 0; offset < 50 * 118 - 440; offset += 50) {
        table->setContentOffset({0, offset});
        table->layoutIfNeeded();
    }
    // 440 points touch at most five sections of 118, so six leaves one to spare; without reuse
    // there would be 50.
    EXPECT_LE(CountingHeader::made, 6);
    auto last = table->headerViewForSection(49);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->tag, 49);
    EXPECT_EQ(last->frame(), table->rectForHeaderInSection(49));
    // Headers stay above the cells.
    EXPECT_EQ(table->subviews().back()->tag, 49);
}

TEST_F(UITableViewTest, PlainSectionHeadersStayPinnedAtTheTopWhileTheirSectionScrolls) {
    // Three sections of a 28-point header and ten 44-point rows: each section is 468 points tall.
    source->rows = {10, 10, 10};
    source->headerTitles = {{0, "A"}, {1, "B"}, {2, "C"}};
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    table->setFrame(window->bounds());
    window->addSubview(table);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // Gives the header's top in the table's content coordinates, where a pinned header moves with
    // the offset, or nothing when the section has no header view.
    auto headerTop = [this](long section) {
        auto header = table->headerViewForSection(section);
        return header ? std::optional<double>(header->frame().origin.y) : std::nullopt;
    };

    // Scrolled by the finger: the first header rides along at the top edge at every step of the drag.
    UITouchInjector finger(window);
    finger.touchDown({160, 475});
    int pinnedSteps = 0;
    int pushedSteps = 0;
    // The finger travels 470 points in steps of 10, with a little clock time between them, far
    // enough to take the offset past 440 and into the stretch where the second header pushes.
    for (double y = 465; y >= 5; y -= 10) {
        UITouchInjector::wait(0.02);
        finger.touchMove({160, y});
        double offset = table->contentOffset().y;
        // The 28-point header fits above its section's end at 468 as long as the offset is at most
        // 440. Up to there its top equals the offset.
        if (offset > 0 && offset <= 440) {
            EXPECT_EQ(headerTop(0), offset) << offset;
            EXPECT_EQ(headerTop(1), 468) << offset;
            ++pinnedSteps;
        } else if (offset > 440 && offset < 468) {
            // Past the end of its section, the next header pushes it up and out.
            EXPECT_EQ(headerTop(0), 440) << offset;
            ++pushedSteps;
        }
    }
    // The checks in the loop depend on the offset reached, so these two counts make sure that both
    // branches really ran.
    EXPECT_GT(pinnedSteps, 30);
    EXPECT_GT(pushedSteps, 0);
    finger.touchUp();
    // Lets any movement after the release come to rest before the offsets are set by hand.
    UITouchInjector::wait(1);

    struct Case {
        double offset;
        std::optional<double> first, second;
    };
    // Between 440 and 468 the first header stays at 440 and slides out of view; at 468 it is gone
    // and the second takes over. The last offset, 918, does the same with the second: its section
    // ends at 936, so its header stops at 908.
    const Case cases[] = {
        {0, 0, 468},    {100, 100, 468}, {440, 440, 468},          {450, 440, 468},
        {468, {}, 468}, {500, {}, 500},  {936 - 28 + 10, {}, 908},
    };
    for (const auto& c : cases) {
        table->setContentOffset({0, c.offset});
        EXPECT_EQ(headerTop(0), c.first) << c.offset;
        EXPECT_EQ(headerTop(1), c.second) << c.offset;
    }
    // Below a top inset (under a bar), headers pin at the inset's edge.
    table->setContentInset({64, 0, 0, 0});
    table->setContentOffset({0, 36});
    // The offset 36 plus the inset 64 is 100, the first point not under the bar.
    EXPECT_EQ(headerTop(0), 100);

    // Grouped tables, and subclasses that say so, keep headers in place.
    class Fixed : public UITableView {
      public:
        using UITableView::UITableView;
        bool allowsHeaderViewsToFloat() const override { return false; }
    };
    // The cast gives both elements the same pointer type, which the braced list needs. One table
    // is grouped, the other plain but refusing floating headers, and both must behave alike.
    for (auto other :
         {std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440), UITableViewStyle::Grouped),
          std::static_pointer_cast<UITableView>(std::make_shared<Fixed>(CGRectMake(0, 0, 320, 440)))}) {
        other->registerClass<CountingTableCell>("cell");
        other->setDataSource(source);
        other->setDelegate(source);
        other->setContentOffset({0, 100});
        ASSERT_TRUE(other->headerViewForSection(1));
        EXPECT_EQ(other->headerViewForSection(1)->frame().origin.y,
                  other->rectForHeaderInSection(1).origin.y);
        // At offset 100 a pinned header would still show for section 0; one that stays in place
        // has scrolled away and has no view.
        EXPECT_EQ(other->headerViewForSection(0), nullptr);
    }
}
