// The menu header and the pop-up menu row as their interface files make them.
#include <gtest/gtest.h>

#include "Scenes/SideBar/QVMenuItemCell.h"
#include "Scenes/SideBar/UserSettingView.h"

namespace {

TEST(MenuViewsTest, HeaderMadeInCodeHasNoOutletsButTheInterfaceFileConnectsThem) {
    UserSettingView plain(CGRectZero);
    EXPECT_FALSE(plain.userImageView.lock());
    EXPECT_FALSE(plain.userNameLabel.lock());
    EXPECT_FALSE(plain.settingButton.lock());
    auto header = UserSettingView::fromNib();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->userImageView.lock()->tag, 100);
    EXPECT_EQ(header->userNameLabel.lock()->tag, 101);
    EXPECT_EQ(header->settingButton.lock()->tag, 102);
}

TEST(MenuViewsTest, PopUpRowWithoutIconPutsTheTitleAtTheLeftEdge) {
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
    EXPECT_EQ(titleWithIcon - titleWithout, 20);
    EXPECT_DOUBLE_EQ(withoutIcon->lineView.lock()->frame().size.height, 0.5);
}

}  // namespace
