/*
 * Checks the frames a button gives its image and title for each alignment and set of insets. A
 * shared helper builds the 100 x 40 button, and each case sets alignment and insets, forces a
 * layout and reads both frames. The later tests narrow the content area and put in a picture too
 * large for it. Image and title are placed as one 50-point run, image first, after which each
 * one's insets move it alone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/uikit/UIButton.h"

namespace {

// A 100 x 40 button with a 20 x 20 image and a title of two characters at 15 points (30 x 18).
std::shared_ptr<UIButton> imageAndTitleButton() {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle("播放", UIControlStateNormal);
    button->setImage(std::make_shared<UIImage>(CGSize{20, 20}, 2), UIControlStateNormal);
    button->setFrame(CGRectMake(0, 0, 100, 40));
    return button;
}

}  // namespace

TEST(ButtonLayout, ImageAndTitleStandWhereTheAlignmentAndTheirInsetsPutThem) {
    using H = UIControlContentHorizontalAlignment;
    using V = UIControlContentVerticalAlignment;
    struct Case {
        const char* what;
        H horizontal;
        V vertical;
        UIEdgeInsets image;
        UIEdgeInsets title;
        CGRect imageFrame;
        CGRect titleFrame;
    };
    // Centred, the run starts at (100 - 50) / 2 = 25 and insets shift by half their difference: a
    // left inset of 10 moves the image by 5, to 30. The inset is also a bound: a left inset of 60
    // would shift to 55, but the image may not start before 60. Likewise a right inset of 60 makes
    // the title end at 40, so it starts at 10. Aligned left or right, the inset on that side
    // counts in full, as in 70 - 21 = 49.
    const Case cases[] = {
        {"centred", H::Center, V::Center, {}, {}, {25, 10, 20, 20}, {45, 11, 30, 18}},
        {"centred, half of the difference",
         H::Center,
         V::Center,
         {0, 10, 0, 0},
         {0, 0, 0, 10},
         {30, 10, 20, 20},
         {40, 11, 30, 18}},
        {"centred, the image kept right of a wide left inset",
         H::Center,
         V::Center,
         {0, 60, 0, 0},
         {},
         {60, 10, 20, 20},
         {45, 11, 30, 18}},
        {"left", H::Left, V::Center, {}, {}, {0, 10, 20, 20}, {20, 11, 30, 18}},
        {"left, the near inset moves, the far one does not",
         H::Left,
         V::Center,
         {0, 5, 0, 10},
         {0, 10, 0, 0},
         {5, 10, 20, 20},
         {30, 11, 30, 18}},
        {"left, the title kept left of a wide right inset",
         H::Left,
         V::Center,
         {},
         {0, 0, 0, 60},
         {0, 10, 20, 20},
         {10, 11, 30, 18}},
        {"right", H::Right, V::Center, {}, {}, {50, 10, 20, 20}, {70, 11, 30, 18}},
        {"right, the title moved left by its right inset",
         H::Right,
         V::Center,
         {},
         {0, 0, 0, 21},
         {50, 10, 20, 20},
         {49, 11, 30, 18}},
        {"right, the image at its wide left inset, the title clear of it",
         H::Right,
         V::Center,
         {0, 75, 0, 0},
         {0, 0, 0, 25},
         {75, 10, 20, 20},
         {45, 11, 30, 18}},
        {"top", H::Center, V::Top, {2, 0, 0, 0}, {5, 0, 0, 0}, {25, 2, 20, 20}, {45, 5, 30, 18}},
        {"bottom", H::Center, V::Bottom, {0, 0, 4, 0}, {}, {25, 16, 20, 20}, {45, 22, 30, 18}},
    };
    for (const Case& c : cases) {
        // A fresh button for each case keeps the insets and frames of one row out of the next.
        auto button = imageAndTitleButton();
        button->contentHorizontalAlignment = c.horizontal;
        button->contentVerticalAlignment = c.vertical;
        button->setImageEdgeInsets(c.image);
        button->setTitleEdgeInsets(c.title);
        button->layoutIfNeeded();
        EXPECT_EQ(button->imageView()->frame(), c.imageFrame) << c.what;
        EXPECT_EQ(button->titleLabel()->frame(), c.titleFrame) << c.what;
    }
}

TEST(ButtonLayout, ContentInsetsNarrowTheRoomBothAlignIn) {
    auto button = imageAndTitleButton();
    button->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Right;
    button->setContentEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 10));
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, 70, 0, 0));
    button->layoutIfNeeded();
    // The content runs from 10 to 90: the image stands at 10 + 70, the title ends at 90.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(80, 10, 20, 20));
    // The image's inset does not push the title along: it stays at 90 - 30 = 60, even though the
    // two now overlap.
    EXPECT_EQ(button->titleLabel()->frame(), CGRectMake(60, 11, 30, 18));
}

// A picture larger than its button (a head picture of 60 points in a 41-point circle) is shrunk to the
// content's room, as on the phone, rather than standing out of it.
TEST(ButtonLayout, AnImageLargerThanTheContentIsShrunkToIt) {
    // Width and height both exceed the content here, and the picture ends up exactly as large as
    // the content area.
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setImage(std::make_shared<UIImage>(CGSize{60, 60}, 1), UIControlStateNormal);
    button->setFrame(CGRectMake(0, 0, 41, 41));
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(0, 0, 41, 41));

    button->setContentEdgeInsets(UIEdgeInsetsMake(5, 5, 5, 5));
    // Nothing but the content insets changed since the last layout, so setting them has to ask for
    // a new one. The picture follows to 41 - 5 - 5 = 31.
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(5, 5, 31, 31));
}
