/*
 * Checks the button items placed in a navigation bar. Each helper returns two items: a fixed space
 * of negative width that pulls the content towards the screen edge, then an item whose custom view
 * is a real button. Icons are found through an image manifest in a temporary bundle, so their
 * sizes are known without any picture files. Taps are sent to the button directly and counted in
 * the handler.
 */
#include <gtest/gtest.h>

#include "App/View/UIBarButtonItem+QV.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UIButton.h"
#include "tests/support/TestSupport.h"

namespace {

// The back icons as the bundle's image list knows them: 22 x 22 points.
class NavigationItems : public ::testing::Test {
  protected:
    void SetUp() override {
        auto dir = home.path() / "Resources";
        // The manifest gives name and size only. The button frames below follow from its 22 x 22
        // points.
        testing_support::writeFile(dir / "ImageManifest.json",
                                   R"({"返回icon": [22, 22], "点击返回icon": [22, 22]})");
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
    }
    // Runs before the fixture's members are destroyed, so the main bundle no longer points into
    // the temporary home when that goes away.
    void TearDown() override { Bundle::setMainBundle(nullptr); }

    testing_support::TempHome home;
};

// Null if the item has no custom view or one that is not a button, which the tests assert before
// using the result.
UIButtonPtr customButton(const UIBarButtonItemPtr& item) {
    return std::dynamic_pointer_cast<UIButton>(item->customView);
}

}  // namespace

TEST_F(NavigationItems, BackItemWithTitleIsTheIconPlus120PointsLeftAligned) {
    auto owner = std::make_shared<int>(0);
    int taps = 0;
    auto items = navigationBackButtonItems(
        owner, [&](UIControl&) { ++taps; }, "我的下载");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->systemItem, UIBarButtonSystemItem::FixedSpace);
    EXPECT_EQ(items[0]->width, -7);
    auto button = customButton(items[1]);
    ASSERT_TRUE(button);
    // The width is the icon's 22 points plus 120 for the title, and the height is the icon's.
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 142, 22));
    EXPECT_EQ(button->imageForState(UIControlStateNormal)->name(), "返回icon");
    EXPECT_EQ(button->imageForState(UIControlStateHighlighted)->name(), "点击返回icon");
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "我的下载");
    EXPECT_EQ(button->titleColorForState(UIControlStateNormal)->hexString(), "#444444");
    EXPECT_EQ(*button->titleLabel()->font(), *UIFont::systemFontOfSize(15));
    // A title longer than the 120 points is cut with an ellipsis at its end and does not widen the
    // button.
    EXPECT_EQ(button->titleLabel()->lineBreakMode, NSLineBreakMode::ByTruncatingTail);
    EXPECT_EQ(button->contentHorizontalAlignment, UIControlContentHorizontalAlignment::Left);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
}

TEST_F(NavigationItems, BackItemWithoutTitleIsExactlyTheIcon) {
    // An empty title adds no room, so the frame is just the icon and the alignment stays centred.
    // The owner is empty because no tap is sent here.
    auto items = navigationBackButtonItems(
        {}, [](UIControl&) {}, "");
    auto button = customButton(items.at(1));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 22, 22));
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "");
    EXPECT_EQ(button->contentHorizontalAlignment, UIControlContentHorizontalAlignment::Center);
}

TEST_F(NavigationItems, CacheManagementItem) {
    auto owner = std::make_shared<int>(0);
    int taps = 0;
    auto items = navigationCacheEditButtonItems(owner, [&](UIControl&) { ++taps; });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->systemItem, UIBarButtonSystemItem::FixedSpace);
    EXPECT_EQ(items[0]->width, -8);
    auto button = customButton(items[1]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 64, 30));
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "缓存管理");
    EXPECT_EQ(button->titleColorForState(UIControlStateNormal)->hexString(), "#666666");
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The item does not keep its owner alive, and once the owner is gone a tap no longer reaches
    // the handler. The count therefore stays at 1 after the second tap.
    owner.reset();
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
}
