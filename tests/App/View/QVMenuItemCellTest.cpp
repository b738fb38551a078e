// The pop-up menu row as its interface file makes it, and as a reused row.
#include <gtest/gtest.h>

#include "App/View/QVMenuItemCell.h"
#include "platform/uikit/UIImage.h"

namespace {

TEST(QVMenuItemCellTest, RowWithoutIconPutsTheTitleAtTheLeftEdge) {
    auto withIcon = QVMenuItemCell::fromNib();
    auto withoutIcon = QVMenuItemCell::fromNib();
    ASSERT_TRUE(withIcon && withoutIcon);
    ASSERT_TRUE(withoutIcon->iconWidthConstraint.lock());
    ASSERT_TRUE(withoutIcon->lineView.lock());
    withoutIcon->iconWidthConstraint.lock()->setConstant(0);
    withIcon->layoutIfNeeded();
    withoutIcon->layoutIfNeeded();
    double titleWithIcon = withIcon->itemTitleLabel.lock()->frame().origin.x;
    double titleWithout = withoutIcon->itemTitleLabel.lock()->frame().origin.x;
    EXPECT_EQ(titleWithIcon - titleWithout, QVMenuItemCell::kIconWidth);
    EXPECT_DOUBLE_EQ(withoutIcon->lineView.lock()->frame().size.height, 0.5);
}

TEST(QVMenuItemCellTest, ReusedRowShowsNothingOfItsLastRow) {
    auto cell = QVMenuItemCell::fromNib();
    ASSERT_TRUE(cell);
    cell->lineView.lock()->setHidden(true);
    cell->iconWidthConstraint.lock()->setConstant(0);
    cell->iconImageView.lock()->setImage(std::make_shared<UIImage>(CGSizeMake(4, 4), 1));
    cell->itemTitleLabel.lock()->setTextColor(UIColor::colorWithHexString("#c5242b"));
    cell->prepareForReuse();
    EXPECT_FALSE(cell->lineView.lock()->isHidden());
    EXPECT_EQ(cell->iconWidthConstraint.lock()->constant(), QVMenuItemCell::kIconWidth);
    EXPECT_EQ(cell->iconImageView.lock()->image(), nullptr);
    EXPECT_EQ(cell->itemTitleLabel.lock()->textColor()->hexString(),
              QVMenuItemCell::ownTitleColor()->hexString());
}

}  // namespace
