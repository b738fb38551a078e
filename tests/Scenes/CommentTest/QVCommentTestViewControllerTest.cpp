/*
 * Puts the screen in a navigation controller inside a visible window, then checks what it shows
 * before and after its setup and how it handles a share sheet. Effects are read from outside, by
 * counting subviews and by looking at the presented controller and the pasteboard.
 */
#include "Scenes/CommentTest/QVCommentTestViewController.h"

#include <gtest/gtest.h>

#include "Scenes/Comment/QVWriteCommentView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

class CommentTestScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        // The screen and the pasteboard are shared by the whole process, so both are put in a
        // known state before each test.
        UIScreen::mainScreen().setBounds(CGRect{0, 0, 375, 667});
        UIPasteboard::generalPasteboard().reset();
        window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        screen = std::make_shared<QVCommentTestViewController>();
        navigation = UINavigationController::create(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    void TearDown() override { window->setHidden(true); }

    // Counts direct subviews only; a bar nested deeper would not be found.
    std::size_t bars() const {
        std::size_t count = 0;
        for (const auto& view : screen->view()->subviews()) {
            count += std::dynamic_pointer_cast<QVWriteCommentView>(view) ? 1 : 0;
        }
        return count;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<QVCommentTestViewController> screen;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(CommentTestScreen, AFreshScreenIsEmptyAndWhiteTheBarComesWithSetup) {
    EXPECT_TRUE(screen->view()->subviews().empty());
    auto white = UIColor::whiteColor();
    ASSERT_TRUE(screen->view()->backgroundColor());
    // Compared by colour value, so another object of the same white passes too.
    EXPECT_EQ(rgbaFromColor(*screen->view()->backgroundColor()), rgbaFromColor(*white));
    EXPECT_TRUE(screen->stateBool);
    EXPECT_FALSE(screen->shareView);

    screen->setupUI();
    EXPECT_EQ(bars(), 1u);
}

TEST_F(CommentTestScreen, TheSheetShowsOnlyWhenSetAndAChoiceChangesNothing) {
    // The sheet is looked for in the navigation controller's view, not the screen's own, so that
    // is where the count is taken.
    auto hostViews = navigation->view()->subviews().size();
    screen->example();
    EXPECT_EQ(navigation->view()->subviews().size(), hostViews) << "no sheet was set, so nothing shows";

    screen->shareView = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
    screen->shareView->setDelegate(screen);
    screen->example();
    EXPECT_TRUE(screen->shareView->isShown());
    auto before = screen->view()->subviews().size();
    // A choice could show up as a new subview, a presented controller or a copied string; the
    // three checks below cover these in turn.
    screen->shareView->chooseItem(7);
    EXPECT_EQ(screen->view()->subviews().size(), before);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_FALSE(UIPasteboard::generalPasteboard().string());
}

}  // namespace
