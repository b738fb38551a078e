// The menu header as its interface file makes it.
#include <gtest/gtest.h>

#include "Scenes/SideBar/UserSettingView.h"

namespace {

// Contrasts a header built from a frame, whose three weak outlets lock to nothing, with one from
// fromNib(), whose outlets are told apart by the tags 100 to 102.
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

}  // namespace
