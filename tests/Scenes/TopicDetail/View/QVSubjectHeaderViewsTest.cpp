/*
 * Checks the menu bar that lies over the topic page and the header pieces below it: where their
 * parts are laid out, which points take a touch, and which way of building them creates subviews.
 * Taps are sent to the buttons as control events, first with no handlers set and then with
 * handlers that record the call.
 */
#include "Scenes/TopicDetail/View/QVSubjectHeaderViews.h"

#include <gtest/gtest.h>

#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

TEST(SubjectMenuView, OnlyItsButtonsTakeTouchesAndTapsReachTheHandlers) {
    detail_test::useDetailBundle();
    auto menu = QVSubjectMenuView::create(CGRect{0, 20, 375, 44});
    menu->layoutIfNeeded();
    EXPECT_EQ(menu->backButton->frame(), (CGRect{0, 0, 44, 44}));
    // The right-hand buttons are placed from the right edge: 375 - 44 = 331 for sharing, and 331 -
    // 44 = 287 for the favourite.
    EXPECT_EQ(menu->favorButton->frame(), (CGRect{287, 0, 44, 44}));
    EXPECT_EQ(menu->shareButton->frame(), (CGRect{331, 0, 44, 44}));
    // x = 20 lies within the back button (0 to 44) and x = 300 within the favourite button (287 to
    // 331), while x = 150 meets neither.
    EXPECT_TRUE(menu->pointInside(CGPoint{20, 20}));
    EXPECT_TRUE(menu->pointInside(CGPoint{300, 20}));
    EXPECT_FALSE(menu->pointInside(CGPoint{150, 20}))
        << "between the buttons the views behind take the touch";

    // Without handlers a tap does nothing.
    for (const auto& button : {menu->backButton, menu->favorButton, menu->shareButton}) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    int backs = 0;
    int shares = 0;
    UIButton* favoured = nullptr;
    menu->backHandler = [&] { ++backs; };
    // This handler also receives the button, and its address is compared below to show that it is
    // the menu's own.
    menu->favorHandler = [&](UIButton& button) { favoured = &button; };
    menu->shareHandler = [&] { ++shares; };
    for (const auto& button : {menu->backButton, menu->favorButton, menu->shareButton}) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(shares, 1);
    EXPECT_EQ(favoured, menu->favorButton.get());
}

TEST(SubjectHeaderView, CodeBuildsTheLayersAndAnArchiveBuildsNothing) {
    detail_test::useDetailBundle();
    // The bare constructor leaves the view empty; create() adds the layers.
    EXPECT_TRUE(QVSubjectHeaderView(CGRect{0, 0, 375, 211}).subviews().empty());
    auto header = QVSubjectHeaderView::create(CGRect{0, 0, 375, 211});
    ASSERT_EQ(header->subviews().size(), 4u);
    EXPECT_EQ(header->subviews().back(), header->titleLabel) << "the title lies above the gradients";
    header->layoutIfNeeded();
    EXPECT_EQ(header->bgImageView->frame(), (CGRect{0, 0, 375, 211}));
    EXPECT_EQ(header->topImageView->frame().size.height, 64);
    // The title is 20 narrower than the header: 375 - 20 = 355.
    EXPECT_EQ(header->titleLabel->frame().size.width, 355);

    auto cell = QVSubjectHeaderDesCell::create(UITableViewCellStyle::Default, "des");
    ASSERT_TRUE(cell->desLabel);
    EXPECT_EQ(cell->desLabel->superview().get(), cell.get());
    EXPECT_EQ(cell->desLabel->numberOfLines(), 2);
    EXPECT_EQ(QVSubjectHeaderDesCell(UITableViewCellStyle::Default, "des").desLabel, nullptr);
}

}  // namespace
