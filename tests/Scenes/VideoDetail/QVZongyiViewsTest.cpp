#include <gtest/gtest.h>

#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class HalfRecorder : public QVDetailZongyiViewDelegate {
  public:
    std::vector<std::int64_t> chosen, asked;
    int closes = 0;
    void zongyiHalfEpisoChoose(std::int64_t issue) override { chosen.push_back(issue); }
    void closeZongyiHalfEpisoView() override { ++closes; }
    void zongyiHalfopenHeaderViewForSection(std::int64_t section) override { asked.push_back(section); }
};

class FullRecorder : public QVFullsizeZongyiViewDelegate {
  public:
    std::vector<std::int64_t> chosen, asked;
    void zongyiFullEpisoChoose(std::int64_t issue) override { chosen.push_back(issue); }
    void zongyiFullopenHeaderViewForSection(std::int64_t section) override { asked.push_back(section); }
};

class VarietyLists : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        // Animated scrolls end when the test moves the clock.
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setHidden(false);
        half = QVDetailZongyiView::create(CGRectMake(0, 0, 375, 50));
        half->delegate = halfRecorder;
        window->addSubview(half);
        half->setFrame(CGRectMake(0, 0, 375, 667));
        full = QVFullsizeZongyiView::create(CGRectZero);
        full->delegate = fullRecorder;
    }
    void TearDown() override {
        RunLoop::main().setManualClock(false);
        EXPECT_TRUE(diagnostics.reports.empty()) << diagnostics.reports.front();
    }

    void fill(std::int64_t issues, std::int64_t lastOpenPage, std::int64_t playing, size_t titleCount) {
        auto album = detail_test::makeAlbum(issues, 4);
        half->videosModel = album->videos;
        half->titles.clear();
        for (size_t i = 0; i < titleCount; ++i) {
            half->titles.push_back("第" + std::to_string(i + 1) + "页");
        }
        half->lastOpenPage = lastOpenPage;
        half->playingIndex = playing;
        half->reloadSections();
        settle();
    }
    void settle() {
        window->layoutIfNeeded();
        detail_test::drainMainQueue();
        RunLoop::main().advance(1);
        window->layoutIfNeeded();
    }
    std::vector<long> rowCounts(UITableView& table) {
        std::vector<long> counts;
        for (long s = 0; s < table.numberOfSections(); ++s) {
            counts.push_back(table.numberOfRowsInSection(s));
        }
        return counts;
    }
    std::shared_ptr<QVDetailZongyiHeaderView> halfHeader(long section) {
        return std::dynamic_pointer_cast<QVDetailZongyiHeaderView>(
            half->viewForHeaderInSection(*half->tableView, section));
    }
    std::shared_ptr<QVDetailZongyiCell> halfCell(long section, long row) {
        return std::dynamic_pointer_cast<QVDetailZongyiCell>(
            half->tableView->cellForRowAtIndexPath({section, row}));
    }

    detail_test::DiagnosticsRecorder diagnostics;
    std::shared_ptr<UIWindow> window;
    QVDetailZongyiViewPtr half;
    QVFullsizeZongyiViewPtr full;
    std::shared_ptr<HalfRecorder> halfRecorder = std::make_shared<HalfRecorder>();
    std::shared_ptr<FullRecorder> fullRecorder = std::make_shared<FullRecorder>();
};

TEST_F(VarietyLists, HalfListShowsTheServersVarietyAlbumAndAsksForItsOtherPages) {
    auto album = detail_test::loadAlbum({{"id", "z25"}, {"cid", 4}, {"index", "1"}});
    ASSERT_NE(album, nullptr);
    half->videosModel = album->videos;
    half->titles = album->pageTitles;
    half->lastOpenPage = 0;
    half->playingIndex = 0;
    half->reloadSections();
    settle();
    EXPECT_EQ(rowCounts(*half->tableView), (std::vector<long>{10, 0, 0}));
    EXPECT_EQ(halfCell(0, 1)->titleLabel->text(), "周末欢乐会 第2期");
    EXPECT_EQ(halfHeader(1)->titleLabel->text(), "11-20");

    auto header = halfHeader(1);
    header->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(halfRecorder->asked, std::vector<std::int64_t>{1});
    EXPECT_EQ(rowCounts(*half->tableView), (std::vector<long>{10, 0, 0}));
    // The header shows the section open while it stays closed: the next tap removes nothing.
    header->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(rowCounts(*half->tableView), (std::vector<long>{10, 0, 0}));
}

struct SectionCase {
    const char* name;
    std::int64_t issues;
    size_t titles;
    std::int64_t lastOpenPage;
    std::int64_t playing;
    std::vector<long> rows;
};

class VarietySections : public VarietyLists, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(VarietySections, RebuildOpensAtMostOneSection) {
    const auto& c = GetParam();
    fill(c.issues, c.lastOpenPage, c.playing, c.titles);
    EXPECT_EQ(rowCounts(*half->tableView), c.rows);
    // The full-screen list follows the same rule.
    full->videosModel = half->videosModel;
    full->titles = half->titles;
    full->lastOpenPage = c.lastOpenPage;
    full->playingIndex = c.playing;
    full->reloadSections();
    EXPECT_EQ(rowCounts(*full->tableView), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, VarietySections,
                         ::testing::Values(SectionCase{"page0", 25, 3, 0, 0, {10, 0, 0}},
                                           SectionCase{"page2", 25, 3, 2, 0, {0, 0, 5}},
                                           SectionCase{"beyond", 25, 3, 5, 0, {0, 0, 0}},
                                           SectionCase{"playing12", 25, 3, -1, 12, {0, 10, 0}},
                                           SectionCase{"playing10", 25, 3, -1, 10, {0, 10, 0}},
                                           SectionCase{"playing0", 25, 3, -1, 0, {0, 0, 0}},
                                           SectionCase{"moreTitles", 25, 5, 0, 0, {10, 0, 0, 0, 0}},
                                           SectionCase{"noTitles", 25, 0, 0, 0, {}},
                                           SectionCase{"empty", 0, 1, 0, 0, {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VarietyLists, HalfListSectionsWithoutItemAskAndLoadedOnesOpenAndClose) {
    fill(25, 0, 0, 5);
    EXPECT_TRUE(halfHeader(3)->isFolded());
    EXPECT_EQ(halfHeader(3)->foldUnfoldImageView->image()->name(), "12-1 半屏播放页_剧集下载展开icon");
    halfHeader(3)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    halfHeader(4)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(halfRecorder->asked, (std::vector<std::int64_t>{3, 4}));
    half->setSectionFolded(true, 4);

    halfHeader(2)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(rowCounts(*half->tableView), (std::vector<long>{10, 0, 5, 0, 0}));
    // Scrolled towards the opened section, as far as the content allows.
    EXPECT_GT(half->tableView->contentOffset().y, 0);
    auto visible = half->tableView->indexPathsForVisibleRows();
    EXPECT_NE(std::find(visible.begin(), visible.end(), NSIndexPath::indexPathForRow(0, 2)), visible.end());
    halfHeader(2)->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(rowCounts(*half->tableView), (std::vector<long>{10, 0, 0, 0, 0}));
}

TEST_F(VarietyLists, HalfListFailedPageToastsAndPlaceholderPageAsks) {
    auto album = detail_test::makeAlbum(25, 4, {2}, {1});
    half->videosModel = album->videos;
    half->titles = album->pageTitles;
    half->reloadSections();
    settle();
    half->setSectionFolded(false, 1);
    auto toast = MBProgressHUD::HUDForView(half);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->label()->text(), "数据错误");
    half->setSectionFolded(false, 2);
    EXPECT_EQ(halfRecorder->asked, std::vector<std::int64_t>{2});
    EXPECT_EQ(rowCounts(*half->tableView), (std::vector<long>{10, 0, 0}));
}

TEST_F(VarietyLists, PickingMovesThePlayingLookAndReportsTheNumber) {
    fill(25, 1, 0, 3);
    half->playingIndex = 12;
    half->tableView->reloadData();
    settle();
    EXPECT_TRUE(halfCell(1, 2)->isPlaying());
    auto playing = halfCell(1, 2)->titleLabel;
    EXPECT_EQ(playing->textColor()->hexString(), "#C5242B");
    EXPECT_EQ(playing->attributedText().string(), " \xEF\xBF\xBC 第13集");
    EXPECT_EQ(halfCell(1, 3)->titleLabel->text(), "第14集");
    EXPECT_EQ(halfCell(1, 3)->titleLabel->textColor()->hexString(), "#444444");

    half->didSelectRowAtIndexPath(*half->tableView, {1, 2});
    EXPECT_TRUE(halfRecorder->chosen.empty());
    half->didSelectRowAtIndexPath(*half->tableView, {1, 3});
    EXPECT_EQ(half->playingIndex, 13);
    EXPECT_EQ(halfRecorder->chosen, std::vector<std::int64_t>{14});
    EXPECT_FALSE(halfCell(1, 2)->isPlaying());
    EXPECT_TRUE(halfCell(1, 3)->isPlaying());

    half->headerView->episodeButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(halfRecorder->closes, 1);
}

TEST_F(VarietyLists, HiddenListRebuildsWithoutTouchingItsTable) {
    fill(25, 0, 0, 3);
    half->setHidden(true);
    half->lastOpenPage = 2;
    half->reloadSections();
    EXPECT_FALSE(half->sectionItemArray[2]->folded);
    EXPECT_EQ(half->tableView->numberOfRowsInSection(2), 0);

    // Shown again before the host's next rebuild, the table still counts the rows of the first one, while the
    // sections now hold fewer issues: rows scrolled into view beyond them come out empty.
    half->videosModel.resize(5);
    half->lastOpenPage = 0;
    half->reloadSections();
    half->setHidden(false);
    half->tableView->setContentOffset({0, 300});
    settle();
    EXPECT_EQ(half->tableView->numberOfRowsInSection(0), 10);
    auto beyond = halfCell(0, 9);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->videoModel, nullptr);
    EXPECT_EQ(beyond->titleLabel->text(), "");
}

TEST_F(VarietyLists, FullListPicksOpensWithoutScrollingAndShowsItsLooks) {
    full->setFrame(CGRectMake(0, 0, 375, 667));
    window->addSubview(full);
    auto album = detail_test::makeAlbum(25, 4);
    full->videosModel = album->videos;
    full->titles = album->pageTitles;
    full->playingIndex = 12;
    full->lastOpenPage = -1;
    full->reloadSections();
    settle();
    auto fresh = QVFullsizeZongyiHeaderView::create("fullZongyiIdentifier");
    EXPECT_FALSE(fresh->isFolded());
    EXPECT_EQ(fresh->foldUnfoldImageView->image()->name(), "14-1 全屏播放综艺选集收起icon");

    auto cell = [&](long s, long r) {
        return std::dynamic_pointer_cast<QVFullsizeZongyiCell>(
            full->tableView->cellForRowAtIndexPath({s, r}));
    };
    EXPECT_EQ(cell(1, 2)->titleLabel->textColor()->hexString(), "#FF1E27");
    EXPECT_EQ(cell(1, 3)->titleLabel->textColor()->hexString(), "#FFFFFF");
    EXPECT_DOUBLE_EQ(cell(1, 3)->titleHeight, 2 * UIFont::systemFontOfSize(15)->lineHeight());
    full->didSelectRowAtIndexPath(*full->tableView, {1, 5});
    EXPECT_EQ(full->playingIndex, 15);
    EXPECT_EQ(fullRecorder->chosen, std::vector<std::int64_t>{16});
    EXPECT_TRUE(cell(1, 5)->isPlaying());
    EXPECT_FALSE(cell(1, 2)->isPlaying());

    cell(1, 4)->setHighlighted(true, false);
    EXPECT_EQ(cell(1, 4)->contentView()->backgroundColor()->hexString(), "#C5242B");
    cell(1, 4)->setHighlighted(false, false);
    EXPECT_EQ(cell(1, 4)->contentView()->backgroundColor()->alpha(), 0);

    auto offset = full->tableView->contentOffset();
    full->setSectionFolded(false, 2);
    settle();
    EXPECT_EQ(rowCounts(*full->tableView), (std::vector<long>{0, 10, 5}));
    EXPECT_EQ(full->tableView->contentOffset(), offset);
}

}  // namespace
