#include "platform/foundation/DispatchSource.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

class DispatchSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
    }
    void TearDown() override { RunLoop::main().reset(); }
};

TEST_F(DispatchSourceTest, StartsSuspendedAndMergesFiringsMissedWhileSuspended) {
    auto& loop = RunLoop::main();
    std::vector<double> fired;
    int cancels = 0;
    DispatchSourceTimer source(DispatchQueue::main());
    source.setEventHandler([&] { fired.push_back(loop.now()); });
    source.setCancelHandler([&] { ++cancels; });
    source.setTimer(1, 0.5);
    EXPECT_TRUE(source.isSuspended());
    loop.advance(2);
    EXPECT_TRUE(fired.empty());

    // Resumed: the firings it slept through come as one, then the schedule goes on.
    source.resume();
    loop.advance(0);
    EXPECT_EQ(fired, (std::vector<double>{2}));
    loop.advance(1);
    EXPECT_EQ(fired, (std::vector<double>{2, 2.5, 3}));

    // Suspensions nest.
    source.suspend();
    source.suspend();
    loop.advance(1);
    source.resume();
    loop.advance(0);
    EXPECT_EQ(fired.size(), 3u);
    source.resume();
    loop.advance(0);
    EXPECT_EQ(fired, (std::vector<double>{2, 2.5, 3, 4}));

    // A second resume of a running source changes nothing; cancelling stops it for good.
    source.resume();
    source.cancel();
    loop.advance(2);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(source.isCancelled());
    source.resume();
    loop.advance(2);
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(DispatchSourceTest, OneShotAndRescheduledAndDestroyedSources) {
    auto& loop = RunLoop::main();
    std::vector<double> fired;
    {
        DispatchSourceTimer once(DispatchQueue::main());
        once.setEventHandler([&] { fired.push_back(loop.now()); });
        once.setTimer(0.5, 0);
        once.resume();
        loop.advance(3);
        EXPECT_EQ(fired, (std::vector<double>{0.5}));

        // Setting the timer again starts afresh from now.
        once.setTimer(1, 0);
        loop.advance(3);
        EXPECT_EQ(fired, (std::vector<double>{0.5, 4}));

        once.setTimer(1, 1);
    }
    // Gone, it fires no more.
    loop.advance(5);
    EXPECT_EQ(fired.size(), 2u);
}

}  // namespace
