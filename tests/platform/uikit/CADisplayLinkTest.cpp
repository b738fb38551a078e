/*
 * Runs a display link on a run loop whose clock moves when the test advances it, so the time of
 * each frame can be worked out beforehand. The link stays silent until it is added to the run
 * loop. It ends by an explicit invalidation, or by itself once its target is gone.
 */
#include "platform/uikit/CADisplayLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace {

class CADisplayLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
    }
    void TearDown() override { RunLoop::main().reset(); }
};

TEST_F(CADisplayLinkTest, CallsBackEveryFrameOnTheRunLoopClockUntilInvalidated) {
    auto target = std::make_shared<int>(0);
    std::vector<double> frames;
    auto link = CADisplayLink::displayLinkWithTarget(
        target, [&](CADisplayLink& l) { frames.push_back(l.timestamp()); });
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(frames.empty());

    link->addToRunLoop(RunLoop::main());
    std::weak_ptr<CADisplayLink> weak = link;
    link.reset();
    // The run loop keeps the link going.
    RunLoop::main().advance(0.5 + 1e-6);
    ASSERT_EQ(frames.size(), 30u);
    // The clock stood at 0.1 when the link was added, so the first frame comes at 0.1 + 1/60 and
    // the thirtieth at 0.6. The extra 1e-6 in the advance keeps rounding from losing that last
    // one.
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i], 0.1 + (i + 1) / 60.0, 1e-9);
    }

    // Paused it skips frames; at 20 frames a second it takes every third refresh.
    weak.lock()->setPaused(true);
    RunLoop::main().advance(0.5);
    EXPECT_EQ(frames.size(), 30u);
    weak.lock()->setPaused(false);
    weak.lock()->preferredFramesPerSecond = 20;
    frames.clear();
    RunLoop::main().advance(1 + 1e-6);
    EXPECT_NEAR(static_cast<double>(frames.size()), 20, 1);
    EXPECT_NEAR(frames.back() - frames[frames.size() - 2], 3 / 60.0, 1e-9);

    weak.lock()->invalidate();
    frames.clear();
    RunLoop::main().advance(1);
    EXPECT_TRUE(frames.empty());
    // The test holds just a weak pointer by now, so expiry shows that invalidating released the
    // last owner.
    EXPECT_TRUE(weak.expired());
}

TEST_F(CADisplayLinkTest, ALinkWhoseTargetIsGoneStopsItself) {
    auto target = std::make_shared<int>(0);
    int frames = 0;
    auto link = CADisplayLink::displayLinkWithTarget(target, [&](CADisplayLink&) { ++frames; });
    link->addToRunLoop(RunLoop::main());
    RunLoop::main().advance(0.1);
    EXPECT_EQ(frames, 6);
    target.reset();
    RunLoop::main().advance(0.1);
    // The test still holds the link here; it is the lost target that stops the count.
    EXPECT_EQ(frames, 6);
    EXPECT_FALSE(link->isValid());
}

}  // namespace
