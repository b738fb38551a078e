/*
 * Drives a search button with injected touches and checks its scale, its layer animations and the
 * taps it reports. The fixture puts the button in a key window and counts two outputs apart: calls
 * of actionHandler and touch-up-inside control events. Each test sends its touches through one
 * injector and reads the state they leave behind, so the order of down, move, up and cancel is
 * what matters.
 */
#include <gtest/gtest.h>

#include "Scenes/Search/QVSearchButton.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class SearchEntryButton : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        window->makeKeyAndVisible();
        button = QVSearchButton::create({100, 100, 60, 60});
        window->addSubview(button);
        button->actionHandler = [this] { ++taps; };
        // Counted apart from taps: a tap is expected to reach actionHandler and leave this count
        // at 0.
        button->addAction([this](UIControl&) { ++controlEvents; }, UIControlEventTouchUpInside);
    }
    void TearDown() override {
        window.reset();
        detail_test::drainMainQueue();
    }

    // The a component is the horizontal scale of an unrotated transform, so 1 means normal size.
    double scale() const { return button->transform().a; }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<QVSearchButton> button;
    int taps = 0;
    int controlEvents = 0;
};

TEST_F(SearchEntryButton, ATapEndingInsideSpringsBackAndReportsOnce) {
    UITouchInjector finger(window);
    finger.touchDown({130, 130});
    EXPECT_DOUBLE_EQ(scale(), QVSearchButton::kGrownScale);
    EXPECT_NE(button->layer()->animationForKey(QVSearchButton::kGrowKey), nullptr);
    finger.touchUp();
    EXPECT_EQ(taps, 1);
    EXPECT_DOUBLE_EQ(scale(), 1);
    EXPECT_NE(button->layer()->animationForKey(QVSearchButton::kSpringKey), nullptr);
    EXPECT_EQ(controlEvents, 0);

    // With no handler set, a tap must still bring the button back to its normal size.
    button->actionHandler = nullptr;
    finger.touchDown({130, 130});
    finger.touchUp();
    EXPECT_DOUBLE_EQ(scale(), 1);
}

TEST_F(SearchEntryButton, SlidingOutShrinksBackOnceAndLiftingOutsideReportsNothing) {
    UITouchInjector finger(window);
    finger.touchDown({130, 130});
    // The button spans x 100 to 160, so x 200 lies 40 points beyond its right edge.
    finger.touchMove({200, 130});
    EXPECT_DOUBLE_EQ(scale(), 1);
    EXPECT_TRUE(button->bAnimOngoing);
    auto shrink = button->layer()->animationForKey(QVSearchButton::kShrinkKey);
    ASSERT_NE(shrink, nullptr);
    // A second move outside must not restart the shrinking; finding the same animation object
    // under the key shows that it was not replaced.
    finger.touchMove({220, 130});
    EXPECT_EQ(button->layer()->animationForKey(QVSearchButton::kShrinkKey), shrink);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !button->bAnimOngoing; }));
    finger.touchUp();
    EXPECT_EQ(taps, 0);

    // Back in after leaving: no second growth, and lifting inside reports the tap.
    finger.touchDown({130, 130});
    finger.touchMove({200, 130});
    finger.touchMove({130, 130});
    EXPECT_DOUBLE_EQ(scale(), 1);
    finger.touchUp();
    EXPECT_EQ(taps, 1);
}

TEST_F(SearchEntryButton, ACancelledTouchLeavesTheButtonGrown) {
    UITouchInjector finger(window);
    finger.touchDown({130, 130});
    finger.touchCancel();
    EXPECT_DOUBLE_EQ(scale(), QVSearchButton::kGrownScale);
    EXPECT_EQ(taps, 0);
}

}  // namespace
