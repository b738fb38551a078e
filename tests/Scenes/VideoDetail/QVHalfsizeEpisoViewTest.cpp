/*
 * Exercises the half-size episode view from the player's side and the user's: open() feeds it an
 * album and the playing episode, then tests tap headers and buttons and compare the table's rows,
 * the marks and the delegate calls. A header tap has three outcomes: a loaded page inserts or
 * deletes rows, a page not yet loaded is requested from the delegate, and a failed page shows a
 * toast. The fold state lives in sectionItemArray and the table keeps its own row counts, so many
 * tests check that the two move together. Table updates need settle() before cells are read.
 */
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"

#include <gtest/gtest.h>

#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/VideoDetail/QVDetailsEpisoSectionHeaderView.h"
#include "Scenes/VideoDetail/QVDetailsTVEpisodeCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class HalfsizeViewRecorder : public QVHalfsizeEpisoViewDelegate {
  public:
    std::vector<long> chosen, asked;
    // A plain count is enough here, since closing carries no argument.
    int closes = 0;
    void halfEpisoChoose(long episode) override { chosen.push_back(episode); }
    void closeHalfEpisoView() override { ++closes; }
    void episoHalfopenHeaderViewForSection(long section) override { asked.push_back(section); }
};

class HalfsizeEpisoView : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setHidden(false);
        view = QVHalfsizeEpisoView::create(CGRectMake(0, 0, 375, 50));
        view->delegate = recorder;
        window->addSubview(view);
        // Created 50 points high and enlarged after being added, so the table inside has to take
        // its height from layout and not from the initial frame.
        view->setFrame(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override { EXPECT_TRUE(diagnostics.reports.empty()) << diagnostics.reports.front(); }

    // What the player does when the user opens the list while episode `playing` plays.
    void open(const QVDetailsItemsModelPtr& album, long playing) {
        view->playIndex = std::to_string(playing);
        view->lastOpenPage = (playing - 1) / 60;
        // Setting the count clears the marks, so it has to come before setCurIndex(); the other
        // way round the playing episode would end up unmarked.
        view->setEpisoNumber(album->videoNum);
        view->detailsModel = album;
        view->reloadSections();
        view->setCurIndex(playing);
        settle();
    }
    void settle() {
        window->layoutIfNeeded();
        detail_test::drainMainQueue();
        window->layoutIfNeeded();
    }
    std::shared_ptr<QVDetailsTVEpisodeCell> cellAt(long section, long row) {
        return std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(
            view->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    }
    // Inverse of the tag numbering. Episode 75 gives section 74 / 60 = 1, row (74 % 60) / 6 = 2
    // and button 74 % 6 = 2. Null when that row has no cell on screen, for instance because its
    // section is folded.
    QVEpisodeBaseButtonPtr buttonFor(long episode) {
        auto cell = cellAt((episode - 1) / 60, ((episode - 1) % 60) / 6);
        return cell ? (*cell->buttonArray)[static_cast<size_t>((episode - 1) % 6)] : nullptr;
    }
    // Returns headers on screen, otherwise null. A three-page album with one full page open still
    // fits: 10 rows of 50 plus 3 headers of 40 make 620 points, and the table has 667 - 44 = 623.
    std::shared_ptr<QVDetailsEpisoSectionHeaderView> headerOf(long section) {
        return std::dynamic_pointer_cast<QVDetailsEpisoSectionHeaderView>(
            view->tableView->headerViewForSection(section));
    }
    std::vector<long> rowCounts() {
        std::vector<long> counts;
        for (long s = 0; s < view->tableView->numberOfSections(); ++s) {
            counts.push_back(view->tableView->numberOfRowsInSection(s));
        }
        return counts;
    }
    // The cell is used without a null check, so the row must be on screen. Unused buttons stay in
    // the array and are merely hidden, which is why the array's size would not do.
    long shownButtons(long section, long row) {
        long shown = 0;
        for (const auto& button : *cellAt(section, row)->buttonArray) {
            shown += button->isHidden() ? 0 : 1;
        }
        return shown;
    }

    detail_test::DiagnosticsRecorder diagnostics;
    std::shared_ptr<UIWindow> window;
    QVHalfsizeEpisoViewPtr view;
    std::shared_ptr<HalfsizeViewRecorder> recorder = std::make_shared<HalfsizeViewRecorder>();
};

TEST_F(HalfsizeEpisoView, ShowsTheLongAlbumFromTheServerAndMovesThePlayingMark) {
    auto album = detail_test::loadAlbum({{"id", "a130"}, {"cid", 1}, {"pn", "0"}});
    ASSERT_NE(album, nullptr);
    open(album, 3);

    EXPECT_EQ(view->titles, (std::vector<std::string>{"1-60", "61-120", "121-130"}));
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 0, 0}));
    EXPECT_EQ(headerOf(0)->titleLabel->text(), "1-60");
    EXPECT_FALSE(headerOf(0)->isFolded());
    EXPECT_EQ(headerOf(0)->foldUnfoldImageView->image()->name(), "12-1 半屏播放页_剧集下载收起icon");
    EXPECT_TRUE(headerOf(1)->isFolded());
    EXPECT_EQ(headerOf(1)->foldUnfoldImageView->image()->name(), "12-1 半屏播放页_剧集下载展开icon");
    // The title comes from the loaded album, while buttonFor() finds the button by position; the
    // two agree when the server list is in order.
    EXPECT_EQ(buttonFor(3)->titleForState(UIControlStateNormal), "3");
    EXPECT_TRUE(detail_test::showsPlayingMark(buttonFor(3)));
    EXPECT_FALSE(detail_test::showsPlayingMark(buttonFor(4)));

    // The player moving on by itself: the count clears every mark, then the new episode is marked.
    view->setEpisoNumber(album->videoNum);
    view->setCurIndex(4);
    EXPECT_FALSE(detail_test::showsPlayingMark(buttonFor(3)));
    EXPECT_TRUE(detail_test::showsPlayingMark(buttonFor(4)));
    // Counting over the whole array also covers episodes whose cells are not on screen.
    EXPECT_EQ(std::count(view->episoArray.begin(), view->episoArray.end(), true), 1);
    EXPECT_TRUE(view->episoArray[4]);

    // Opening a page not loaded asks for it and changes nothing in the table.
    headerOf(1)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->asked, std::vector<long>{1});
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 0, 0}));
    // A second tap on that header asks to fold a section that shows nothing: no rows go.
    settle();
    headerOf(1)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 0, 0}));

    // The page arrives: the player rebuilds with that page open.
    for (long n = 61; n <= 120; ++n) {
        // An id and an order turn the entries of page 1 into loaded ones. Episode n lives at index
        // n - 1, so 61 to 120 fill entries 60 to 119.
        album->videos[static_cast<size_t>(n - 1)]->gvid = "a130_v" + std::to_string(n);
        album->videos[static_cast<size_t>(n - 1)]->order = std::to_string(n);
    }
    view->lastOpenPage = 1;
    view->detailsModel = album;
    view->reloadSections();
    settle();
    // A rebuild leaves just lastOpenPage open, so page 0 gives up its ten rows although nobody
    // folded it.
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 10, 0}));
    EXPECT_EQ(cellAt(1, 0)->buttonArray->front()->titleForState(UIControlStateNormal), "61");
}

TEST_F(HalfsizeEpisoView, FailedPageShowsTheToastAndStaysFolded) {
    open(detail_test::makeAlbum(130, 1, {2}, {1}), 1);
    headerOf(1)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto toast = MBProgressHUD::HUDForView(view);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->label()->text(), "数据错误");
    EXPECT_TRUE(recorder->asked.empty());
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 0, 0}));
    // The fold flag must stay in step with the table. Were it cleared without rows being inserted,
    // the next fold would try to delete rows that the table does not have.
    EXPECT_TRUE(view->sectionItemArray[1]->folded);
    // Sections beyond those built are asked for too.
    view->headerFoldAction(false, 5);
    EXPECT_EQ(recorder->asked, std::vector<long>{5});
}

TEST_F(HalfsizeEpisoView, FoldingAndUnfoldingALoadedSectionMovesExactlyItsRows) {
    // 75 episodes: the last section holds 15 in 3 rows, its last row 3 buttons.
    open(detail_test::makeAlbum(75, 1), 1);
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 0}));
    // Inserts (75 - 60) / 6 rounded up, that is 3 rows, and leaves section 0 open: several
    // sections can be open at once.
    headerOf(1)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 3}));
    headerOf(0)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 3}));
    EXPECT_EQ(shownButtons(1, 2), 3);
    EXPECT_EQ(shownButtons(1, 1), 6);
    // Section 1, row 2, button 2 is episode 60 + 2 * 6 + 2 + 1 = 75.
    EXPECT_EQ(cellAt(1, 2)->buttonArray->at(2)->tag, 75);
}

// Rows per section with all sections open, and the visible buttons of the very last row. For 130
// episodes the last section holds 10, so it needs 2 rows and the second shows 4 buttons.
struct HalfsizeShapeCase {
    long episodes;
    std::vector<long> rows;
    long lastRowButtons;
};

class HalfsizeEpisoShapes : public HalfsizeEpisoView,
                            public ::testing::WithParamInterface<HalfsizeShapeCase> {};

TEST_P(HalfsizeEpisoShapes, SectionsRowsAndButtonsNeverPassTheEpisodes) {
    const auto& c = GetParam();
    auto album = detail_test::makeAlbum(c.episodes, 1);
    open(album, 1);
    // Open every section, as a user would, one header at a time.
    for (long s = 1; s < static_cast<long>(c.rows.size()); ++s) {
        // Section 0 was opened by open(), so the loop starts at 1. Settling in between lets one
        // batch of row insertions finish before the next begins.
        view->headerFoldAction(false, s);
        settle();
    }
    EXPECT_EQ(rowCounts(), c.rows);
    if (!c.rows.empty()) {
        long last = static_cast<long>(c.rows.size()) - 1;
        // With several sections open the last row lies below the visible part, and shownButtons()
        // needs its cell. An empty album has no such row, hence the check around this.
        view->tableView->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(c.rows.back() - 1, last),
                                                UITableViewScrollPosition::Bottom, false);
        settle();
        EXPECT_EQ(shownButtons(last, c.rows.back() - 1), c.lastRowButtons);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HalfsizeEpisoShapes,
                         ::testing::Values(HalfsizeShapeCase{0, {}, 0}, HalfsizeShapeCase{1, {1}, 1},
                                           HalfsizeShapeCase{60, {10}, 6}, HalfsizeShapeCase{61, {10, 1}, 1},
                                           HalfsizeShapeCase{125, {10, 10, 1}, 5},
                                           HalfsizeShapeCase{130, {10, 10, 2}, 4}),
                         [](const auto& info) { return "E" + std::to_string(info.param.episodes); });

TEST_F(HalfsizeEpisoView, AlbumWhoseListEndsEarlyShowsOnlyWhatItHas) {
    auto album = detail_test::makeAlbum(70, 1);
    // The count says 70, but the list holds 64 episodes: the last section has only 4 to show.
    album->videos.resize(64);
    open(album, 1);
    view->headerFoldAction(false, 1);
    settle();
    // The shorter of count and list decides: 64 - 60 = 4 episodes need 1 row, where the count
    // alone would give 10 episodes and 2 rows.
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 1}));
    EXPECT_EQ(shownButtons(1, 0), 4);
    view->headerFoldAction(true, 1);
    settle();
    // The fold has to delete the same single row that the unfold inserted; a number worked out
    // from the count of 70 would not match the table.
    EXPECT_EQ(rowCounts(), (std::vector<long>{10, 0}));
}

TEST_F(HalfsizeEpisoView, SectionThatIsNotTheLastShowsWholeRowsOnlyAndFoldsThem) {
    // 32 episodes under two page titles: the one built section is not the last title.
    auto album = detail_test::makeAlbum(32, 1);
    album->pageTitles.push_back("61-120");
    open(album, 1);
    // Whole rows are 32 / 6 = 5, so this section ends at episode 30, and folding and unfolding
    // below must move the same five rows.
    EXPECT_EQ(rowCounts(), (std::vector<long>{5, 0}));
    EXPECT_EQ(cellAt(0, 4)->buttonArray->back()->tag, 30);
    view->headerFoldAction(true, 0);
    settle();
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 0}));
    view->headerFoldAction(false, 0);
    settle();
    EXPECT_EQ(rowCounts(), (std::vector<long>{5, 0}));
    view->headerFoldAction(false, 1);
    // Section 1 has a title but no built section behind it, so unfolding it turns into a request
    // to the delegate.
    EXPECT_EQ(recorder->asked, std::vector<long>{1});
}

TEST_F(HalfsizeEpisoView, FoldingASectionBackTakesItsRowsAlong) {
    open(detail_test::makeAlbum(130, 1), 1);
    ASSERT_EQ(rowCounts(), (std::vector<long>{10, 0, 0}));
    view->changeHeaderBtnBack(0);
    EXPECT_TRUE(view->sectionItemArray[0]->folded);
    // Checked without settling: the rows must be gone as soon as the call returns.
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 0, 0}));
    // A later batch of another section adds up only when the first one's rows went.
    view->headerFoldAction(false, 1);
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 10, 0}));
    EXPECT_TRUE(diagnostics.reports.empty());
}

TEST_F(HalfsizeEpisoView, TappingAnEpisodeLeavesOnlyItsMarkAndReportsItOnce) {
    open(detail_test::makeAlbum(130, 1), 3);
    ASSERT_TRUE(UITouchInjector::tap(buttonFor(7)));
    EXPECT_EQ(recorder->chosen, std::vector<long>{7});
    EXPECT_EQ(std::count(view->episoArray.begin(), view->episoArray.end(), true), 1);
    EXPECT_TRUE(view->episoArray[7]);
    EXPECT_TRUE(detail_test::showsPlayingMark(buttonFor(7)));
    EXPECT_FALSE(detail_test::showsPlayingMark(buttonFor(3)));
    // A tap also moves the current episode, so the view agrees with the player without a further
    // setCurIndex().
    EXPECT_EQ(view->curIndex(), 7);
}

TEST_F(HalfsizeEpisoView, LocalModeMarksByPlayIndex) {
    // Set before open(), so the first rebuild already takes the mark from playIndex.
    view->isLocal = true;
    open(detail_test::makeAlbum(20, 1), 3);
    EXPECT_TRUE(detail_test::showsPlayingMark(buttonFor(3)));
    buttonFor(5)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    // In local mode the tap has to rewrite playIndex too, as a string; otherwise the mark would
    // return to episode 3 at the next reload.
    EXPECT_EQ(view->playIndex, "5");
    EXPECT_EQ(recorder->chosen, std::vector<long>{5});
    EXPECT_TRUE(detail_test::showsPlayingMark(buttonFor(5)));
    EXPECT_FALSE(detail_test::showsPlayingMark(buttonFor(3)));
}

TEST_F(HalfsizeEpisoView, RebuildOpensOnlyLastOpenPageAndAHiddenViewOnlyRebuildsItsData) {
    auto album = detail_test::makeAlbum(130, 1);
    view->setEpisoNumber(130);
    view->detailsModel = album;
    view->lastOpenPage = 1;
    view->reloadSections();
    settle();
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 10, 0}));
    // 130 episodes make pages 0 to 2, so page 7 matches none and the rebuild leaves all three
    // folded.
    view->lastOpenPage = 7;
    view->reloadSections();
    settle();
    EXPECT_EQ(rowCounts(), (std::vector<long>{0, 0, 0}));

    view->setHidden(true);
    view->lastOpenPage = 2;
    view->reloadSections();
    EXPECT_FALSE(view->sectionItemArray[2]->folded);
    // The data says open and the table still says no rows. Code that later inserts or deletes rows
    // has to allow for this gap after a hidden rebuild.
    EXPECT_EQ(view->tableView->numberOfRowsInSection(2), 0);
}

TEST_F(HalfsizeEpisoView, EpisodeNumberSizesTheMarksAndCloseGoesToTheDelegate) {
    view->setEpisoNumber(75);
    // Entries run from 0 to 75 and entry 0 belongs to no episode, so an episode number can be used
    // as the index directly.
    EXPECT_EQ(view->episoArray, std::vector<bool>(76, false));
    EXPECT_EQ(view->expiredCheck(1), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(view->expiredCheck(60), NSIndexPath::indexPathForRow(9, 0));
    EXPECT_EQ(view->expiredCheck(61), NSIndexPath::indexPathForRow(0, 1));
    // Episode 120 lies beyond the 75 set above and still gets a path: row (119 % 60) / 6 = 9,
    // section 119 / 60 = 1. The mapping is arithmetic alone and does not check the count.
    EXPECT_EQ(view->expiredCheck(120), NSIndexPath::indexPathForRow(9, 1));
    view->headerView->episodeButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->closes, 1);
    EXPECT_EQ(view->headerView->episodeButton->backgroundImageForState(UIControlStateNormal)->name(),
              "14-3 半屏播放剧集选集关闭");
}

}  // namespace
