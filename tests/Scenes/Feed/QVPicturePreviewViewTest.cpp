/*
 * Checks the full-screen picture preview in two ways: its layout on a 320 by 568 view, and its
 * handling of touches. Taps are injected through a real window, so they reach the preview by hit
 * testing and come out as calls on its delegate, which the test counts.
 */
#include "Scenes/Feed/QVPicturePreviewView.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

class Owner : public QVPicturePreviewViewDelegate {
  public:
    void closePicturePreviewView() override { ++closings; }
    int closings = 0;
};

TEST(PicturePreview, PictureIsACentredSquareAsWideAsTheViewOnBlack) {
    auto preview = QVPicturePreviewView::create(CGRect{0, 0, 320, 568});
    preview->layoutIfNeeded();
    auto frame = preview->imageView->frame();
    EXPECT_EQ(frame.origin.x, 0);
    // The square is as wide as the view, 320, so (568 - 320) / 2 = 124 is left above and below it.
    EXPECT_EQ(frame.origin.y, 124);
    EXPECT_EQ(frame.size.width, 320);
    EXPECT_EQ(frame.size.height, 320);
    EXPECT_EQ(preview->imageView->superview(), preview);
    EXPECT_TRUE(preview->clipsToBounds());
    ASSERT_TRUE(preview->backgroundColor());
    EXPECT_EQ(*preview->backgroundColor(), *UIColor::blackColor());
}

TEST(PicturePreview, EveryTouchAsksTheOwnerToCloseOnce) {
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
    auto preview = QVPicturePreviewView::create(window->bounds());
    window->addSubview(preview);
    window->makeKeyAndVisible();
    preview->layoutIfNeeded();
    // Without an owner a touch closes nothing and does no harm.
    UITouchInjector::tapAt(window, CGPoint{160, 284});
    auto owner = std::make_shared<Owner>();
    preview->delegate = owner;
    UITouchInjector::tapAt(window, CGPoint{160, 284});
    EXPECT_EQ(owner->closings, 1);
    // y = 20 lies in the black band above the picture, which starts at 124, so the whole view
    // answers touches.
    UITouchInjector::tapAt(window, CGPoint{160, 20});
    EXPECT_EQ(owner->closings, 2);
    window->setHidden(true);
}

}  // namespace
