// The chat bubble's sizes: the content width follows the cell width, the bubble wraps its content with
// the insets, and the row adds the top, time and spacing constants.
#include <gtest/gtest.h>

#include "Scenes/Feedback/QVBaseBubbleCell.h"

namespace {

TEST(QVBaseBubbleCellTest, BubbleAndRowFollowTheContent) {
    auto cell = std::make_shared<QVBubbleCellOutgoing>("QVBubbleCellOutgoing");
    cell->setCellWidth(320);
    // The content is 135 narrower than the cell: 320 - 135 = 185 here and 375 - 135 = 240 below.
    EXPECT_EQ(cell->messageLabel->frame().size.width, 185);
    EXPECT_EQ(cell->questionListView->maxWidth, 185);
    cell->setCellWidth(375);
    EXPECT_EQ(cell->questionTypeListView->maxWidth, 240);

    cell->messageLabel->setFrame(CGRect{0, 0, 100, 20});
    cell->setContentViewInBubble(cell->messageLabel);
    // The insets add 28 in each direction, so content of 100 by 20 gives a bubble of 128 by 48.
    EXPECT_EQ(cell->bubbleWidthConstraint, 128);
    EXPECT_EQ(cell->bubbleHeightConstraint, 48);
    cell->topHeightConstraint = 0;
    cell->timeHeightConstraint = 0;
    cell->timeBubbleVerticalConstraint = 0;
    // With the three constants at zero the row is the bubble's 48 plus a fixed 15.
    EXPECT_EQ(cell->calculateHeight(), 63);
    EXPECT_FALSE(cell->messageLabel->isHidden());

    cell->setContentViewInBubble(cell->questionListView);
    EXPECT_TRUE(cell->messageLabel->isHidden());
    EXPECT_FALSE(cell->questionListView->isHidden());
    // Null is allowed: the contents count as zero in size and the insets alone remain, 0 + 28 both
    // ways.
    cell->setContentViewInBubble(nullptr);
    EXPECT_EQ(cell->bubbleWidthConstraint, 28);
    EXPECT_EQ(cell->bubbleHeightConstraint, 28);
}

TEST(QVBaseBubbleCellTest, ListsKeepTheirRowsForReuse) {
    auto list = QVQuestionListView::make();
    list->maxWidth = 200;
    list->setHeaderAndFooterTexts(QVQuestionPair{"头", "尾"});
    list->setQuestionAndAnswers({{"q1", "a1"}, {"q2", "a2"}, {"q3", "a3"}});
    ASSERT_EQ(list->questionViews.size(), 3u);
    double tall = list->frame().size.height;
    // Going from three pairs to one takes the spare rows off the view but leaves them in
    // questionViews, so a row's presence there does not mean that it shows.
    list->setQuestionAndAnswers({{"q1", "a1"}});
    EXPECT_EQ(list->questionViews.size(), 3u) << "rows beyond the pairs are kept";
    EXPECT_FALSE(list->questionViews[2]->superview());
    EXPECT_LT(list->frame().size.height, tall);
    EXPECT_LT(list->frame().size.width, 200) << "as wide as its texts, not its limit";
    // The second row comes back from the spares, and its text must be the new pair's.
    list->setQuestionAndAnswers({{"q1", "a1"}, {"q2", "a2"}});
    EXPECT_TRUE(list->questionViews[1]->superview());
    EXPECT_EQ(list->questionViews[1]->questionLabel->text(), "q2");
}

}  // namespace
