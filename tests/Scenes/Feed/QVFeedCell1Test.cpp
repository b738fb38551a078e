/*
 * Checks the layout and styling of feed cards that keep their views in the content view. The
 * layout tests share one helper, which solves the constraints at a width of 375 points and then
 * lays the cell out, so frames are read only after it has run. The styling and archive tests read
 * properties straight after construction and need no layout.
 */
#include "Scenes/Feed/QVFeedCell1.h"

#include <gtest/gtest.h>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIFont.h"

namespace {

// The content view's height the constraints give at a width of 375 points, laid out at that size.
double fittedHeight(QVFeedCell1& cell) {
    auto content = cell.contentView();
    // The width is required while the height has only the fitting priority, so the target height
    // of 0 gives way to what the constraints add up to.
    auto size = content->systemLayoutSizeFittingSize(CGSize{375, 0}, UILayoutPriorityRequired,
                                                     UILayoutPriorityFittingSizeLevel);
    cell.setFrame(CGRect{0, 0, 375, size.height});
    content->setFrame(CGRect{0, 0, 375, size.height});
    content->layoutIfNeeded();
    return size.height;
}

TEST(FeedCards, SmallCardSolvesToASixteenByNinePictureWithItsMargins) {
    QVSmallFeedCell1 cell(UITableViewCellStyle::Default, "QVSmallFeedCell1");
    // The sum is 16 above the picture, 149 * 0.5625 = 83.8125 for the picture, 16 below it and 20
    // for the bar.
    EXPECT_DOUBLE_EQ(fittedHeight(cell), 135.8125);
    auto picture = cell.posterImageView->frame();
    EXPECT_DOUBLE_EQ(picture.size.width, 149);
    EXPECT_DOUBLE_EQ(picture.size.height, 83.8125);
    EXPECT_DOUBLE_EQ(picture.origin.y, 16);
    EXPECT_DOUBLE_EQ(cell.titleLabel->frame().origin.x, 164);
    EXPECT_DOUBLE_EQ(cell.bottomView->frame().size.height, 20);
    EXPECT_DOUBLE_EQ(cell.bottomView->frame().origin.y + 20, 135.8125);
    EXPECT_TRUE(cell.moreButton->isHidden());
    EXPECT_DOUBLE_EQ(cell.moreButton->frame().size.width, 44);
}

TEST(FeedCards, BigCardPictureSpansTheWidth) {
    QVBigFeedCell1 cell;
    // Called for its layout alone; the returned height is not needed here.
    fittedHeight(cell);
    auto picture = cell.posterImageView->frame();
    EXPECT_DOUBLE_EQ(picture.size.width, 375);
    EXPECT_DOUBLE_EQ(picture.size.height, 375 * 0.5625);
    EXPECT_FALSE(cell.bottomView->isHidden());
    EXPECT_DOUBLE_EQ(cell.watchedLabel->layer()->shadowOpacity, 0.5);
}

TEST(FeedCards, VariantsStyleTheirTexts) {
    struct Case {
        std::shared_ptr<QVFeedCell1> cell;
        NSTextAlignment titleAlignment;
        int subtitleLines;
        bool barHidden;
        double countSize;
    };
    const Case cases[] = {
        {std::make_shared<QVBigFeedCell1>(), NSTextAlignment::Left, 1, false, 12},
        {std::make_shared<QVNewBigFeedCell>(), NSTextAlignment::Center, 2, true, 11},
        {std::make_shared<QVNewSmallFeedCell>(), NSTextAlignment::Center, 2, true, 11},
        {std::make_shared<QVSmallFeedCell1>(), NSTextAlignment::Left, 1, false, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell->className());
        EXPECT_EQ(c.cell->titleLabel->textAlignment, c.titleAlignment);
        EXPECT_EQ(c.cell->subTitleLabel->numberOfLines(), c.subtitleLines);
        EXPECT_EQ(c.cell->bottomView->isHidden(), c.barHidden);
        EXPECT_DOUBLE_EQ(c.cell->watchedLabel->font()->pointSize(), c.countSize);
        // The count is the same whether or not a variant hides its bar, so hiding must not turn
        // into leaving a view out.
        EXPECT_EQ(c.cell->contentView()->subviews().size(), 9u);
    }
}

TEST(FeedCards, CardFromAnArchiveHasItsViewsButNothingPlaced) {
    // This initializer creates the views without adding them to the content view, so a card made
    // this way has no constraints to solve.
    QVFeedCell1 cell(QVFeedCell1::FromArchive{}, "QVFeedCell1");
    EXPECT_NE(cell.posterImageView, nullptr);
    EXPECT_NE(cell.bottomView, nullptr);
    EXPECT_TRUE(cell.contentView()->subviews().empty());
    EXPECT_TRUE(cell.categoryLabel->constraints().empty());
    EXPECT_TRUE(cell.contentView()->constraints().empty());
}

}  // namespace
