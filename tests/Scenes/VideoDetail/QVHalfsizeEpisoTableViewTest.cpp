/*
 * Checks a freshly created half-size list, which starts with 124 episodes in sections of 24, then
 * taps an episode and changes the count. Headers and cells are looked up in the table itself, so
 * they must be on screen, and after a tap the cell is fetched again.
 */
#include "Scenes/VideoDetail/QVHalfsizeEpisoTableView.h"

#include <gtest/gtest.h>

#include "Scenes/VideoDetail/QVDetailsTVEpisodeCell.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

TEST(HalfsizeEpisoTableView, NewListShowsSixSectionsAndATapMarksOneEpisode) {
    detail_test::useDetailBundle();
    detail_test::DiagnosticsRecorder diagnostics;
    // The height lets all sections be on screen at once: five sections of 4 rows and one of a
    // single row make 21 rows, 21 * 50 = 1050 points, which leaves room for six headers.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 2000));
    window->setHidden(false);
    auto list = QVHalfsizeEpisoTableView::create(CGRectMake(0, 0, 375, 2000), UITableViewStyle::Plain);
    list->rowHeight = 50;
    window->addSubview(list);
    window->layoutIfNeeded();

    ASSERT_EQ(list->numberOfSections(), 6);
    std::vector<std::string> titles;
    for (long s = 0; s < 6; ++s) {
        auto header = list->headerViewForSection(s);
        ASSERT_NE(header, nullptr);
        titles.push_back(std::dynamic_pointer_cast<UILabel>(header->subviews().back())->text());
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"1 - 24", "25 - 48", "49 - 72", "73 - 96", "97 - 120", "121 - 124"}));
    EXPECT_EQ(list->numberOfRowsInSection(5), 1);
    auto last = std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(list->cellForRowAtIndexPath({5, 0}));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->useItemNum(), 4);

    auto row = std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(list->cellForRowAtIndexPath({0, 1}));
    // Row 1 starts after the six episodes of row 0, so its first tag is 7.
    ASSERT_EQ((*row->buttonArray)[0]->tag, 7);
    (*row->buttonArray)[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    window->layoutIfNeeded();
    EXPECT_EQ(std::count(list->episoArray.begin(), list->episoArray.end(), true), 1);
    EXPECT_TRUE(list->episoArray[7]);
    row = std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(list->cellForRowAtIndexPath({0, 1}));
    EXPECT_EQ((*row->buttonArray)[0]->backgroundImageForState(UIControlStateNormal)->name(), "正在播放三角");

    // A new count sizes the marks and the counts follow them.
    list->setEpisoNumber(30);
    window->layoutIfNeeded();
    // One more than the count: entries are indexed by episode number, so entry 0 belongs to no
    // episode.
    EXPECT_EQ(list->episoArray.size(), 31u);
    EXPECT_EQ(list->numberOfSections(), 2);
    EXPECT_EQ(list->numberOfRowsInSection(1), 2);
    EXPECT_TRUE(diagnostics.reports.empty());
}

}  // namespace
