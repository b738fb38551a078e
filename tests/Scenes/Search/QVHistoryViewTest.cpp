/*
 * Checks the block of search words used for both the history and the hot searches: its height, its
 * two-column layout, and how taps get to the delegate. The flag given at creation picks the kind,
 * which sets the heading, decides between a clear button and a separating line, and is passed on
 * with each tapped word.
 */
#include "Scenes/Search/QVHistoryView.h"

#include <gtest/gtest.h>

namespace {

// Keeps the searches in the order they arrive, so one comparison covers the words, their order and
// the kind of block they came from.
class HistoryBlockDelegate : public QVHistoryViewDelegate {
  public:
    void clearHistory() override { ++clears; }
    void searchKeyWord(const std::string& keyword, bool isfromHistory) override {
        searches.emplace_back(keyword, isfromHistory);
    }
    int clears = 0;
    std::vector<std::pair<std::string, bool>> searches;
};

TEST(HistoryBlock, HeightGrowsByOneRowForEveryTwoWords) {
    struct Case {
        std::size_t words;
        double height;
    };
    // The height is 45 plus 32 for each started row of two: 3 words need 2 rows, 45 + 64 = 109, as
    // do 4, while a fifth starts another row and gives 141.
    for (const auto& c : {Case{0, 45}, Case{1, 77}, Case{3, 109}, Case{4, 109}, Case{5, 141}}) {
        EXPECT_EQ(QVHistoryView::getViewHeight(std::vector<std::string>(c.words, "w")), c.height) << c.words;
    }
}

TEST(HistoryBlock, KeywordsFillTwoColumnsRowByRow) {
    auto block = QVHistoryView::create(CGRectMake(10, 0, 355, 109), {"长歌", "远山", "星火"}, true);
    const auto& buttons = block->contentView->subviews();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->frame(), CGRectMake(0, 0, 177.5, 32));
    // Half of 355 is 177.5, which is kept as the width, but the right column starts at the whole
    // number 177.
    EXPECT_EQ(buttons[1]->frame(), CGRectMake(177, 0, 177.5, 32));
    // The third sits alone in the left column of the second row.
    EXPECT_EQ(buttons[2]->frame(), CGRectMake(0, 32, 177.5, 32));
    EXPECT_EQ(block->headerlabel->text(), "搜索历史");
    ASSERT_NE(block->cancelBtn, nullptr);
    EXPECT_EQ(block->lineView, nullptr);
}

TEST(HistoryBlock, TapsReachTheDelegateWithTheBlockKind) {
    auto delegate = std::make_shared<HistoryBlockDelegate>();
    auto history = QVHistoryView::create(CGRectMake(10, 0, 300, 77), {"长歌"}, true);
    auto hot = QVHistoryView::create(CGRectMake(10, 0, 300, 141), {"a", "b", "c", "d", "e", "f"}, false);
    EXPECT_EQ(hot->headerlabel->text(), "热门搜索");
    EXPECT_EQ(hot->cancelBtn, nullptr);
    ASSERT_NE(hot->lineView, nullptr);
    // Without a delegate a tap goes nowhere.
    history->cancelBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    history->delegate = delegate;
    hot->delegate = delegate;
    history->cancelBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    std::static_pointer_cast<UIButton>(history->contentView->subviews()[0])
        ->sendActionsForControlEvents(UIControlEventTouchUpInside);
    std::static_pointer_cast<UIButton>(hot->contentView->subviews()[4])
        ->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The clear button was tapped twice; a count of 1 shows that the tap made before the delegate
    // was set is not delivered later.
    EXPECT_EQ(delegate->clears, 1);
    EXPECT_EQ(delegate->searches, (std::vector<std::pair<std::string, bool>>{{"长歌", true}, {"e", false}}));
}

}  // namespace
