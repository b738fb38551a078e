/*
 * Checks when the shared edit menu shows and what choosing an item does, through the shared
 * pasteboard that the item writes to. The menu needs items and a living target view before it
 * becomes visible, and a choice that matches runs the item's block and hides the menu.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIView.h"

namespace {

class MenuController : public ::testing::Test {
  protected:
    // Both objects are shared by the whole process, so they are reset before and after each test.
    void SetUp() override {
        UIMenuController::sharedMenuController().reset();
        UIPasteboard::generalPasteboard().reset();
    }
    void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(MenuController, ShowsOnlyWithItemsAndATargetAndRunsTheChosenItem) {
    auto& menu = UIMenuController::sharedMenuController();
    auto table = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    std::string message = "hello 你好";
    menu.setMenuVisible(true, true);
    EXPECT_FALSE(menu.isMenuVisible());

    menu.menuItems = {
        UIMenuItem("复制", "copyMessage:", [&] { UIPasteboard::generalPasteboard().setString(message); })};
    menu.setMenuVisible(true, true);
    EXPECT_FALSE(menu.isMenuVisible());  // no target yet
    menu.setTargetRect(CGRectMake(10, 100, 200, 40), table);
    menu.setMenuVisible(true, true);
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.targetRect(), CGRectMake(10, 100, 200, 40));

    // A title that matches no item runs nothing and leaves the menu up for the next choice.
    EXPECT_FALSE(menu.chooseItem("粘贴"));
    EXPECT_FALSE(UIPasteboard::generalPasteboard().string());
    EXPECT_TRUE(menu.chooseItem("复制"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), message);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(menu.chooseItem("复制"));  // hidden menus take no choice

    // The target view going away leaves nothing to point at.
    menu.setMenuVisible(true, false);
    // The menu must not keep the view alive, or it would show again here.
    table.reset();
    menu.setMenuVisible(true, false);
    EXPECT_FALSE(menu.isMenuVisible());
}
