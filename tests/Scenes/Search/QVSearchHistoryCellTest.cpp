/*
 * Checks the history section header and the history cell through their labels and buttons, with no
 * table around them. One flag decides the header's title and whether its clear button shows, and a
 * tap on that button goes to a replaceable handler.
 */
#include "Scenes/Search/QVSearchHistoryCell.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchHistoryHeader, TitleAndClearButtonFollowTheSection) {
    auto header = QVSearchHistoryHeaderView::create("history");
    // A new header is already of the history kind, so its title is right before any setter has
    // run.
    EXPECT_TRUE(header->isHistory());
    EXPECT_EQ(header->titleLabel->text(), "搜索历史");
    header->setIsHistory(false);
    EXPECT_EQ(header->titleLabel->text(), "热门搜索");
    EXPECT_TRUE(header->clearButton->isHidden());
    header->setIsHistory(true);
    EXPECT_EQ(header->titleLabel->text(), "搜索历史");
    EXPECT_FALSE(header->clearButton->isHidden());
    EXPECT_EQ(header->clearButton->titleForState(UIControlStateNormal), "清空");
}

TEST(SearchHistoryHeader, ClearButtonRunsTheHandlerWhenThereIsOne) {
    auto header = QVSearchHistoryHeaderView::create("history");
    // Without a handler the tap does nothing (and must not fail).
    header->clearButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    int runs = 0;
    header->clearHandler = [&] { ++runs; };
    header->clearButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(runs, 1);
}

TEST(SearchHistoryCell, TitleShowsInTheLabelAndNoneEmptiesIt) {
    auto cell = QVSearchHistoryCell::create(UITableViewCellStyle::Default, "keyword");
    EXPECT_EQ(cell->selectionStyle, UITableViewCellSelectionStyle::None);
    cell->setTitle("长歌");
    EXPECT_EQ(cell->titleLabel->text(), "长歌");
    // The label falls back to an empty string, while title() still tells no title apart from an
    // empty one.
    cell->setTitle(std::nullopt);
    EXPECT_EQ(cell->titleLabel->text(), "");
    EXPECT_FALSE(cell->title().has_value());
}

}  // namespace
