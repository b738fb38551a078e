/*
 * Drives the full-screen episode picker inside a window and checks what the table shows, which
 * episode is marked and what the delegate hears. A test builds an album and passes it through
 * prepare(), which hands over count, current episode, page and album before rebuilding the
 * sections; it then taps headers or episode buttons and reads back row counts and cells. Sections
 * hold 60 episodes in rows of six. Layout and queued main-queue work are flushed by settle(), so a
 * cell looked up before it may be outdated. Collected diagnostics must be empty when a test ends.
 */
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"

#include <gtest/gtest.h>

#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisodeCell.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Keeps the arguments in call order, so comparing a whole vector also catches a repeated or
// unexpected call.
class Recorder : public QVFullsizePlayEpisoViewDelegate {
  public:
    std::vector<long> chosen, asked;
    void fullEpisoChoosen(long tag) override { chosen.push_back(tag); }
    void episoFullopenHeaderViewForSection(long section) override { asked.push_back(section); }
};

class FullsizePicker : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 667, 375));
        window->setHidden(false);
        picker = QVFullsizePlayEpisoView::create(CGRectZero, UITableViewStyle::Plain);
        picker->episoDelegate = recorder;
        picker->rowHeight = 62 + 2 * episodeGridLineWidthInPoints();
        window->addSubview(picker);
        picker->setFrame(CGRectMake(300, 0, 367, 375));
    }
    // front() is evaluated when the expectation fails, and then the list holds at least one
    // report, so an empty list is not read.
    void TearDown() override { EXPECT_TRUE(diagnostics.reports.empty()) << diagnostics.reports.front(); }

    // The player's preparation on entering full screen.
    void prepare(const QVDetailsItemsModelPtr& album, long current) {
        picker->updateWithActualEpisoCount(album->videoNum);
        picker->setCurIndex(current);
        // Pages count from 0 and episodes from 1: episode 60 gives 59 / 60 = 0, episode 61 gives
        // 60 / 60 = 1. Set it before reloadSections(), which opens this page.
        picker->lastOpenPage = (current - 1) / 60;
        picker->detailsModel = album;
        picker->reloadSections();
        settle();
    }
    // The drained blocks may change views again, so a second layout pass follows them.
    void settle() {
        window->layoutIfNeeded();
        detail_test::drainMainQueue();
        window->layoutIfNeeded();
    }
    // Asks the table, not the album. The two can differ after a rebuild while the picker is
    // hidden, which one test below relies on.
    std::vector<long> rowCounts() {
        std::vector<long> counts;
        for (long s = 0; s < picker->numberOfSections(); ++s) {
            counts.push_back(picker->numberOfRowsInSection(s));
        }
        return counts;
    }
    // Null for a row that is off screen, as a table keeps cells for its visible rows; scroll there
    // and settle before asking for a low row.
    std::shared_ptr<QVFullsizePlayEpisodeCell> cellAt(long section, long row) {
        return std::dynamic_pointer_cast<QVFullsizePlayEpisodeCell>(
            picker->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    }
    // The header on screen, or the one the table would get for a section scrolled away.
    std::shared_ptr<QVFullsizeEpisoHeaderSectionView> headerOf(long section) {
        // With section 0 open, ten rows of at least 62 points outgrow the 375-point window, so the
        // headers of later sections come from the data-source call.
        auto shown = picker->headerViewForSection(section);
        return std::dynamic_pointer_cast<QVFullsizeEpisoHeaderSectionView>(
            shown ? shown : picker->viewForHeaderInSection(*picker, section));
    }

    detail_test::DiagnosticsRecorder diagnostics;
    std::shared_ptr<UIWindow> window;
    QVFullsizePlayEpisoViewPtr picker;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// The table expected once all sections are open. For 125 episodes, 60 + 60 + 5 gives 10, 10 and 1
// rows, and the last row shows 5 buttons.
struct ShapeCase {
    long episodes;
    std::vector<long> rows;
    long lastRowButtons;
};

class FullsizePickerShapes : public FullsizePicker, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(FullsizePickerShapes, SectionsAndTheLastRowFollowTheEpisodeCount) {
    const auto& c = GetParam();
    prepare(detail_test::makeAlbum(c.episodes, 1), 1);
    for (long s = 1; s < static_cast<long>(c.rows.size()); ++s) {
        picker->headerFoldAction(false, s);
        settle();
    }
    EXPECT_EQ(rowCounts(), c.rows);
    if (c.rows.empty()) {
        return;
    }
    long last = static_cast<long>(c.rows.size()) - 1;
    picker->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(c.rows.back() - 1, last),
                                   UITableViewScrollPosition::Bottom, false);
    settle();
    auto cell = cellAt(last, c.rows.back() - 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->useItemNum(), c.lastRowButtons);
    long shown = 0;
    for (const auto& button : *cell->buttonArray) {
        shown += button->isHidden() ? 0 : 1;
    }
    EXPECT_EQ(shown, c.lastRowButtons);
    // Tags are episode numbers, so the last shown button carries the total: with 61 episodes,
    // button 0 of the last row has tag 61.
    EXPECT_EQ((*cell->buttonArray)[static_cast<size_t>(c.lastRowButtons - 1)]->tag, c.episodes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullsizePickerShapes,
                         ::testing::Values(ShapeCase{0, {}, 0}, ShapeCase{60, {10}, 6},
                                           ShapeCase{61, {10, 1}, 1}, ShapeCase{125, {10, 10, 1}, 5}),
                         [](const auto& info) { return "E" + std::to_string(info.param.episodes); });

TEST_F(FullsizePicker, OpensThePageOfTheCurrentEpisodeAndScrollsItIntoView) {
    prepare(detail_test::makeAlbum(130, 1), 61);
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 10, 0}));
    picker->scrollCurIndexVisible();
    settle();
    EXPECT_EQ(picker->indexPathsForVisibleRows().front(), NSIndexPath::indexPathForRow(0, 1));
    EXPECT_TRUE(detail_test::showsPlayingMark((*cellAt(1, 0)->buttonArray)[0]));
    EXPECT_EQ(headerOf(1)->titleLabel->text(), "61-120");
    EXPECT_EQ(headerOf(1)->foldUnfoldImageView->image()->name(), "14-1 全屏播放综艺选集收起icon");
}

TEST_F(FullsizePicker, TapMarksOnlyTheTappedEpisodeAndReportsIt) {
    prepare(detail_test::makeAlbum(130, 1), 3);
    // Row 1, button 0 is episode 1 * 6 + 0 + 1 = 7.
    auto tapped = (*cellAt(0, 1)->buttonArray)[0];
    ASSERT_EQ(tapped->tag, 7);
    ASSERT_TRUE(UITouchInjector::tap(tapped));
    settle();
    EXPECT_EQ(recorder->chosen, std::vector<long>{7});
    // Marks are indexed by episode number. A single mark, at entry 7, shows that the one for
    // episode 3 was cleared.
    EXPECT_EQ(std::count(picker->episoArray.begin(), picker->episoArray.end(), true), 1);
    EXPECT_TRUE(picker->episoArray[7]);
    long chosenButtons = 0;
    for (const auto& cell : picker->visibleCells()) {
        for (const auto& button : *std::dynamic_pointer_cast<QVFullsizePlayEpisodeCell>(cell)->buttonArray) {
            chosenButtons += detail_test::showsPlayingMark(button) && !button->isHidden() ? 1 : 0;
        }
    }
    EXPECT_EQ(chosenButtons, 1);
    // Looked up again, since the tap may have replaced or reloaded the cell.
    EXPECT_TRUE(detail_test::showsPlayingMark((*cellAt(0, 1)->buttonArray)[0]));
    EXPECT_EQ((*cellAt(0, 1)->buttonArray)[0]->currentTitleColor()->hexString(), "#FF1E27");
}

TEST_F(FullsizePicker, LocalModeFollowsPlayIndex) {
    auto album = detail_test::makeAlbum(20, 1);
    prepare(album, 1);
    // Episode 12 sits at row 11 / 6 = 1, button 11 % 6 = 5. Episode 1, made current by prepare(),
    // must lose its mark once local mode is on.
    picker->playIndex = "12";
    picker->isLocal = true;
    picker->reloadData();
    settle();
    auto button = (*cellAt(0, 1)->buttonArray)[5];
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "12");
    EXPECT_TRUE(detail_test::showsPlayingMark(button));
    EXPECT_FALSE(detail_test::showsPlayingMark((*cellAt(0, 0)->buttonArray)[0]));
}

TEST_F(FullsizePicker, PagesThatCannotOpenAskOrToastAndInsertNothing) {
    // Page 1 answers with the toast, page 2 with a request to the delegate. The exact {2} below
    // also shows that page 1 was not requested.
    auto album = detail_test::makeAlbum(130, 1, {2}, {1});
    prepare(album, 1);
    headerOf(1)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto toast = MBProgressHUD::HUDForView(picker);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->label()->text(), "数据错误");
    headerOf(2)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->asked, std::vector<long>{2});
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 0, 0}));
    // The header now shows the page open; tapping it again folds nothing that is not shown.
    headerOf(2)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 0, 0}));
}

TEST_F(FullsizePicker, PageOpenedAfterAHiddenRebuildMovesRowsInStepWithTheData) {
    auto album = detail_test::makeAlbum(130, 1);
    prepare(album, 1);
    // Prepared again while hidden: the new pages reach the data, not the table.
    picker->setHidden(true);
    prepare(album, 61);
    picker->setHidden(false);
    ASSERT_EQ(rowCounts(), (std::vector<long>{10, 0, 0}));
    headerOf(2)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Opening section 2 also brings the table up to the rebuilt data: page 0 loses its ten rows,
    // page 1 gains ten, and episodes 121 to 130 take two.
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 10, 2}));
}

TEST_F(FullsizePicker, PaddedErrorEpisodesShowTheirOrderAndReportTheirPosition) {
    auto album = detail_test::makeAlbum(61, 1);
    album->videos[60] = QVDetailsItemsVideosModel::errorPlaceholder();
    album->videos[59] = QVDetailsItemsVideosModel::errorPlaceholder();
    prepare(album, 1);
    picker->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(9, 0), UITableViewScrollPosition::Bottom,
                                   false);
    settle();
    // Episode 60 is at row 59 / 6 = 9, button 59 % 6 = 5. Its title comes from the placeholder's
    // order, while the number reported is its place in the list.
    auto padded = (*cellAt(0, 9)->buttonArray)[5];
    EXPECT_EQ(padded->titleForState(UIControlStateNormal), "-1");
    padded->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->chosen, std::vector<long>{60});
    // Folding the open page deletes exactly its rows.
    headerOf(0)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 0}));
}

}  // namespace
