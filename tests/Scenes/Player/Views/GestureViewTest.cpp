/*
 * Drives the gesture view and the brightness HUD with injected touches and a manual clock, then
 * checks what they report or show. The fixture puts a gesture view over the whole of a 375 x 667
 * window and gives it a recording delegate, so a touch goes in through the window and comes back
 * as names and numbers in the log. Waits such as the HUD's hiding delay pass when a test advances
 * the run loop.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "Scenes/Player/Views/BrightnessHub.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Names go into one list in order of arrival, while a run of the same moving callback is folded
// into one name: three hpanWith calls in a row leave one "hpanWith" and three translations.
// Expected lists therefore don't depend on how many moves a drag makes.
class GestureLog : public QVPlayerGestureViewDelegate {
  public:
    std::vector<std::string> events;
    // Steps since the previous report, not totals from the start; the pan test relies on this when
    // it adds them up.
    std::vector<float> moves;
    // Shared by the left and right vertical pans; the events list tells which side reported.
    std::vector<double> velocities;
    void hpanStart() override { events.push_back("hpanStart"); }
    void hpanWith(float translation) override {
        if (events.empty() || events.back() != "hpanWith") {
            events.push_back("hpanWith");
        }
        moves.push_back(translation);
    }
    void hpanEnd() override { events.push_back("hpanEnd"); }
    void rightVpanStart() override { events.push_back("rightVpanStart"); }
    void rightVpanWith(double velocity) override {
        if (events.empty() || events.back() != "rightVpanWith") {
            events.push_back("rightVpanWith");
        }
        velocities.push_back(velocity);
    }
    void leftVpanWith(double velocity) override {
        if (events.empty() || events.back() != "leftVpanWith") {
            events.push_back("leftVpanWith");
        }
        velocities.push_back(velocity);
    }
    void singleTap() override { events.push_back("singleTap"); }
};

class PlayerGestures : public ::testing::Test {
  protected:
    void SetUp() override {
        // The main run loop is shared by the whole process, so it is reset on both sides of a test
        // to keep timers from reaching the next one.
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setHidden(false);
        gestures = QVPlayerGestureView::create(CGRectMake(0, 0, 375, 667));
        window->addSubview(gestures);
        log = std::make_shared<GestureLog>();
        gestures->delegate = log;
    }
    void TearDown() override { RunLoop::main().reset(); }

    std::shared_ptr<UIWindow> window;
    QVPlayerGestureViewPtr gestures;
    std::shared_ptr<GestureLog> log;
};

}  // namespace

TEST_F(PlayerGestures, PansAndTapsAreToldApartAndReported) {
    struct Case {
        CGPoint from;
        CGPoint to;
        std::vector<std::string> events;
    };
    // The larger distance decides: 150 across and 50 down is horizontal, 50 across and 150 down is
    // vertical. A vertical pan on either side opens with rightVpanStart and has no end event. The
    // middle, x = 187.5, counts as left.
    const Case cases[] = {
        {{100, 300}, {250, 350}, {"hpanStart", "hpanWith", "hpanEnd"}},
        {{250, 350}, {100, 300}, {"hpanStart", "hpanWith", "hpanEnd"}},
        // Vertical pans: the half is the main screen's (375 wide), whatever the start.
        {{100, 300}, {150, 450}, {"rightVpanStart", "leftVpanWith"}},
        {{200, 450}, {200, 300}, {"rightVpanStart", "rightVpanWith"}},
        {{187.5, 300}, {187.5, 400}, {"rightVpanStart", "leftVpanWith"}},
        // A tie goes to the horizontal pan, which then reports nothing.
        {{100, 300}, {200, 400}, {}},
        {{100, 300}, {100, 300}, {"singleTap"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        log->events.clear();
        log->moves.clear();
        if (c.from == c.to) {
            UITouchInjector::tapAt(window, c.from);
            // Gives a tap that is reported after a delay time to arrive before the comparison.
            RunLoop::main().advance(1);
        } else {
            UITouchInjector::drag(window, c.from, c.to, 0.5, 10);
        }
        EXPECT_EQ(log->events, c.events);
        EXPECT_FALSE(gestures->beSliding);
        if (!log->moves.empty()) {
            // The steps add up to the signed distance, 250 - 100 = 150 for the first row and -150
            // for the second. Rows without a horizontal report leave the list empty and skip this.
            EXPECT_FLOAT_EQ(std::accumulate(log->moves.begin(), log->moves.end(), 0.0f), c.to.x - c.from.x);
        }
    }
}

TEST_F(PlayerGestures, VerticalPanEndsWithOneMoreReportOfTheFinalVelocity) {
    UITouchInjector finger(window);
    finger.touchDown({300, 200});
    for (int i = 1; i <= 5; ++i) {
        RunLoop::main().advance(0.05);
        finger.touchMove({300, 200.0 + 20 * i});
    }
    size_t whileMoving = log->velocities.size();
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_GT(whileMoving, 0u);
    EXPECT_GT(log->velocities.back(), 0) << "downward is positive";
    RunLoop::main().advance(0.05);
    finger.touchUp();
    // The count was taken before the finger lifted, so the extra entry can come from nothing but
    // the release.
    EXPECT_EQ(log->velocities.size(), whileMoving + 1);
}

TEST_F(PlayerGestures, SlidingFlagHoldsDuringAHorizontalPanAndAbsentDelegateIsFine) {
    UITouchInjector finger(window);
    finger.touchDown({100, 200});
    for (int i = 1; i <= 4; ++i) {
        RunLoop::main().advance(0.05);
        finger.touchMove({100.0 + 20 * i, 205});
    }
    // Read while the finger is still down, 80 across and 5 down from its start, because the
    // release clears the flag.
    EXPECT_TRUE(gestures->beSliding);
    EXPECT_TRUE(gestures->beHorizontal);
    finger.touchUp();
    EXPECT_FALSE(gestures->beSliding);

    // Gives up the fixture's hold on the log; from here one horizontal and one vertical drag have
    // to run through without it and leave the flag down.
    log.reset();
    UITouchInjector::drag(window, {100, 300}, {250, 350}, 0.5, 10);
    UITouchInjector::drag(window, {200, 300}, {200, 450}, 0.5, 10);
    EXPECT_FALSE(gestures->beSliding);
}

TEST_F(PlayerGestures, BrightnessHudShowsLevelsAndHidesOnTheClock) {
    auto hub = BrightnessHub::create(CGRectMake(0, 0, 155, 155));
    window->addSubview(hub);
    // Sixteen bars stand for full brightness and the level is rounded to the nearest bar: 0.53 x
    // 16 = 8.48 shows 8, 0.97 x 16 = 15.52 shows 16. Levels outside 0 to 1 stay within 0 and 16
    // bars.
    const std::pair<double, int> levels[] = {{0.5, 8}, {0.53, 8}, {0.97, 16}, {1.03, 16}, {0, 0}, {-1, 0}};
    for (const auto& [brightness, shown] : levels) {
        hub->setBrightness(brightness);
        int visible = 0;
        for (const auto& bar : hub->volViewArray) {
            visible += bar->isHidden() ? 0 : 1;
        }
        EXPECT_EQ(visible, shown) << brightness;
    }
    EXPECT_EQ(hub->volViewArray[3]->frame(), CGRectMake(38, 134, 7, 5));
    EXPECT_FALSE(hub->isUserInteractionEnabled());

    hub->setBrightness(0.4);
    RunLoop::main().advance(1.5);
    // A new level restarts the wait. The next check comes 3.4 s after the first level but 1.9 s
    // after this one, and the HUD is still fully shown.
    hub->setBrightness(0.6);
    RunLoop::main().advance(1.9);
    EXPECT_FALSE(hub->isHidden());
    EXPECT_EQ(hub->alpha(), 1);
    RunLoop::main().advance(0.2);
    // At 2.1 s the fade has begun: alpha already reads its end value, while the view is hidden
    // only once the fade is over, by 2.3 s.
    EXPECT_EQ(hub->alpha(), 0) << "fading";
    EXPECT_FALSE(hub->isHidden());
    RunLoop::main().advance(0.2);
    EXPECT_TRUE(hub->isHidden());
    EXPECT_EQ(hub->disMissTimer, nullptr);
}

TEST_F(PlayerGestures, SharedHudSitsInTheCentreOfTheKeyWindow) {
    // The window has to be key before the shared HUD is asked for, as that is where it is placed:
    // (375 - 155) / 2 = 110 and (667 - 155) / 2 = 256.
    window->makeKeyAndVisible();
    auto hub = BrightnessHub::sharedHub();
    EXPECT_EQ(hub, BrightnessHub::sharedHub());
    EXPECT_EQ(hub->frame(), CGRectMake(110, 256, 155, 155));
    EXPECT_EQ(hub->superview(), window);
}
