/*
 * Pins down how the custom buttons lay out and react: red dots, icon and title insets, a swipe
 * action tied to a table row, and backgrounds of one colour. Most tests build a button of known
 * size, call its setup method and compare frames or insets with numbers worked out by hand. The
 * two dot buttons differ in life cycle: one adds and removes its dot, the other creates it on the
 * first assignment and afterwards only hides or shows it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "App/View/QVBadgeButton.h"
#include "App/View/QVCellSwipeButton.h"
#include "App/View/QVIconTitleHorizontalButton.h"
#include "App/View/QVIconTitleVerticalButton.h"
#include "App/View/RedBadgeButton.h"
#include "App/View/UIButton+QV.h"

// The second call moves and resizes the existing dot instead of adding another. The corner radius
// is half the size, 8 / 2 = 4, which makes the square a circle.
TEST(RedBadgeButton, ShowingTwiceLeavesOneDotAtTheLastPlace) {
    auto button = std::make_shared<RedBadgeButton>(CGRectMake(0, 0, 44, 44));
    button->showBadge(10, CGPointMake(2, 3));
    button->showBadge(8, CGPointMake(24, 8));
    const auto& dot = button->badge();
    EXPECT_EQ(std::count(button->subviews().begin(), button->subviews().end(), dot), 1);
    EXPECT_EQ(dot->superview(), button);
    EXPECT_EQ(dot->frame(), CGRectMake(24, 8, 8, 8));
    EXPECT_EQ(dot->layer()->cornerRadius, 4);
    EXPECT_TRUE(dot->clipsToBounds());
    // The dot must not take touches, or a tap on it would miss the button below.
    EXPECT_FALSE(dot->isUserInteractionEnabled());
    EXPECT_EQ(*dot->backgroundColor(), UIColor(1, 0, 0, 1));
    EXPECT_TRUE(button->isBadgeShowed);

    button->hideBadge();
    EXPECT_EQ(dot->superview(), nullptr);
    EXPECT_FALSE(button->isBadgeShowed);
}

TEST(RedBadgeButton, HidingANeverShownDotLeavesNone) {
    auto button = std::make_shared<RedBadgeButton>(CGRectMake(0, 0, 44, 44));
    button->hideBadge();
    EXPECT_FALSE(button->isBadgeShowed);
    // The dot object exists even before it is first shown; it just has no superview. Hiding it
    // then is harmless.
    EXPECT_EQ(button->badge()->superview(), nullptr);
}

TEST(QVBadgeButton, MakesTheDotOnFirstAssignmentAndOnlyTogglesItLater) {
    auto button = std::make_shared<QVBadgeButton>(CGRectMake(0, 0, 80, 90));
    ASSERT_TRUE(button->badgeFlag().has_value());
    EXPECT_FALSE(*button->badgeFlag());
    EXPECT_EQ(button->badgeView(), nullptr);

    // Assigning false still creates the dot, though the flag was already false: the assignment
    // counts, not a change of value.
    button->setBadgeFlag(false);
    auto dot = button->badgeView();
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->isHidden());
    EXPECT_EQ(dot->superview(), button);
    button->layoutIfNeeded();
    // The dot sits 25 points from the right edge and 15 from the top: 80 - 25 - 8 = 47 for x. The
    // frame is read after layoutIfNeeded, once layout has placed the dot.
    EXPECT_EQ(dot->frame(), CGRectMake(80 - 25 - 8, 15, 8, 8));
    EXPECT_EQ(dot->layer()->cornerRadius, 4);

    button->setBadgeFlag(true);
    // Same object as before, so a reference to the dot stays good across changes of the flag.
    EXPECT_EQ(button->badgeView(), dot);
    EXPECT_FALSE(dot->isHidden());
    EXPECT_EQ(*button->badgeFlag(), true);
    button->setBadgeFlag(false);
    EXPECT_TRUE(dot->isHidden());
}

// The bottom inset is half the height the icon leaves free plus the given inset, and the top is
// what then remains above one title line. For the first case: (60 - 30) / 2 + 18 = 33 and 60 - 33
// - 15 = 12. For the second: (90 - 40) / 2 + 0 = 25 and 90 - 25 - 15 = 50. The left inset is minus
// the icon's width, which pulls the title back under the icon.
TEST(QVIconTitleVerticalButton, PutsTheTitleUnderTheIcon) {
    struct Case {
        CGSize button;
        CGSize icon;
        double fontSize;
        float inset;
        UIEdgeInsets expected;
    };
    // Font size 12.5 gives a title line 15 points high.
    for (const Case& c : {Case{{80, 60}, {20, 30}, 12.5, 18, {12, -20, 33, 0}},
                          Case{{80, 90}, {40, 40}, 12.5, 0, {50, -40, 25, 0}}}) {
        auto button =
            std::make_shared<QVIconTitleVerticalButton>(CGRectMake(0, 0, c.button.width, c.button.height));
        button->titleLabel()->setFont(UIFont::systemFontOfSize(c.fontSize));
        auto icon = UIImage::bitmap(c.icon, 1, {255, 0, 0, 255});
        button->refreshWithIcon(icon, "下载", c.inset);
        EXPECT_EQ(button->titleForState(UIControlStateNormal), "下载");
        EXPECT_EQ(button->imageForState(UIControlStateNormal), icon);
        EXPECT_EQ(button->titleEdgeInsets(), c.expected) << c.button.height;
        EXPECT_EQ(button->imageEdgeInsets(), UIEdgeInsets{});
    }
}

TEST(QVIconTitleHorizontalButton, TitleInsetUsesTheIconsHeightNotItsWidth) {
    // Two widths with the same height of 20 must give the same title inset; if the width were
    // used, the results would differ.
    for (double iconWidth : {10.0, 40.0}) {
        auto button = std::make_shared<QVIconTitleHorizontalButton>(CGRectMake(0, 0, 200, 44));
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        button->refreshWithIcon(UIImage::bitmap({iconWidth, 20}, 1), "设置", 18);
        EXPECT_EQ(button->contentHorizontalAlignment, UIControlContentHorizontalAlignment::Left);
        EXPECT_EQ(button->imageEdgeInsets(), UIEdgeInsetsMake(0, 15, 0, 0));
        // Two CJK characters at 15 points are 30 points wide: 20 - 15 + 15.
        EXPECT_EQ(button->titleEdgeInsets(), UIEdgeInsetsMake(0, 20, 0, 0)) << iconWidth;
    }
}

TEST(QVCellSwipeButton, CallsItsHandlerWithTheRowOrNone) {
    auto button = QVCellSwipeButton::create(60);
    // Only the width is given at creation; the height stays 0.
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 60, 0));
    button->setup();
    // The touch action is registered by setup, not by create.
    EXPECT_EQ(button->actionCount(UIControlEventTouchUpInside), 1u);

    std::vector<const UITableViewCell*> calls;
    button->actionHandler = [&](const std::shared_ptr<UITableViewCell>& cell) {
        calls.push_back(cell.get());
    };
    auto row = std::make_shared<UITableViewCell>();
    const UITableViewCell* rowAddress = row.get();
    button->cell = row;
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The button holds its row weakly: once the row is released, the handler still runs but
    // receives null, so a handler has to cope with a missing row.
    row.reset();
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], rowAddress);
    EXPECT_EQ(calls[1], nullptr);

    // With no handler set, a tap does nothing, and the number of calls stays at 2.
    button->actionHandler = nullptr;
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(calls.size(), 2u);
}

TEST(ButtonBackgrounds, OneColourImagesPerState) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 40, 20));
    UIColor red = *UIColor::colorWithHexString("c5242b");
    setBackgroundColor(*button, red, UIControlStateHighlighted);
    auto small = button->backgroundImageForState(UIControlStateHighlighted);
    ASSERT_TRUE(small && small->hasPixels());
    // The general setter uses a single pixel image, while the highlight setter below draws one at
    // the button's current size, 40 x 20. The pixel at (39, 19) is the far corner, so it proves
    // that the whole image is filled.
    EXPECT_EQ(small->size(), CGSizeMake(1, 1));
    EXPECT_EQ(small->pixelAt(0, 0), rgbaFromColor(red));

    setHighlightBackgroundColor(*button, red);
    auto full = button->backgroundImageForState(UIControlStateHighlighted);
    EXPECT_EQ(full->size(), CGSizeMake(40, 20));
    EXPECT_EQ(full->pixelAt(39, 19), rgbaFromColor(red));

    auto icon = UIImage::bitmap({16, 16}, 2);
    auto iconButton = buttonWithIcon(icon, red);
    EXPECT_EQ(iconButton->buttonType(), UIButtonType::Custom);
    EXPECT_EQ(iconButton->imageForState(UIControlStateNormal), icon);
    // The same icon is set for both states, so pressing changes only the background.
    EXPECT_EQ(iconButton->imageForState(UIControlStateHighlighted), icon);
    // Its bounds are still empty, so the highlighted background is the empty image.
    auto background = iconButton->backgroundImageForState(UIControlStateHighlighted);
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->isEmpty());
}

TEST(ButtonBackgrounds, NavigationEditButton) {
    auto button = navigationEditBtn();
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 50, 30));
    EXPECT_EQ(button->titleColorForState(UIControlStateNormal)->hexString(), "#444444");
    EXPECT_EQ(button->titleColorForState(UIControlStateHighlighted)->hexString(), "#FF1E27");
    EXPECT_EQ(*button->titleLabel()->font(), *UIFont::systemFontOfSize(15));
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "");
}
