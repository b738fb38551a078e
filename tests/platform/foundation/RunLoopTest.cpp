/*
 * Checks the firing order, clock, threading and lifetime rules of RunLoop and its timers. Many
 * tests switch to a manual clock moved by advance(), so exact fire times can be compared without
 * sleeping. The others run on the real clock through runUntil(), with a 30 s limit where success
 * is expected and 0.02 s where the time-out itself is wanted. Callbacks capture locals by
 * reference, so the two tests whose task posts itself again call reset() before those locals go
 * away.
 */
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(RunLoopTest, TimersFireInTimeOrderUnderTheManualClock) {
    RunLoop loop;
    loop.setManualClock(true);
    std::vector<std::string> fired;
    std::vector<double> firedAt;
    auto record = [&](const std::string& name) {
        // The returned callback outlives this call, so name is copied into it. The vectors and the
        // loop live to the end of the test and can be captured by reference.
        return [&, name](Timer&) {
            fired.push_back(name);
            firedAt.push_back(loop.now());
        };
    };
    // Scheduled out of order, two with the same fire date: those keep the order they were made in.
    auto c = loop.scheduleTimer(3, false, record("c"));
    auto a = loop.scheduleTimer(1, false, record("a"));
    auto b1 = loop.scheduleTimer(2, false, record("b1"));
    auto b2 = loop.scheduleTimer(2, false, record("b2"));

    loop.advance(1.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(a->isValid());
    EXPECT_TRUE(c->isValid());

    // The clock stands at 1.5, so one jump to 11.5 passes the timers due at 2, 2 and 3. Each
    // callback must still read its own fire time from now(), not the end of the jump.
    loop.advance(10);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b1", "b2", "c"}));
    EXPECT_EQ(firedAt, (std::vector<double>{1, 2, 2, 3}));
    EXPECT_DOUBLE_EQ(loop.now(), 11.5);
}

TEST(RunLoopTest, WorkPostedByATimerRunsBeforeTheNextTimer) {
    RunLoop loop;
    loop.setManualClock(true);
    std::vector<std::string> order;
    auto first = loop.scheduleTimer(1, false, [&](Timer&) {
        order.push_back("timer1");
        loop.post([&] { order.push_back("posted"); });
        loop.performAfter(0, [&] { order.push_back("after0"); });
    });
    auto second = loop.scheduleTimer(2, false, [&](Timer&) { order.push_back("timer2"); });
    // Both timers fall due within this one call, so the posted task and the zero-delay one have to
    // run between them, not after the whole advance.
    loop.advance(2);
    EXPECT_EQ(order, (std::vector<std::string>{"timer1", "posted", "after0", "timer2"}));
}

TEST(RunLoopTest, RepeatingTimerKeepsItsCadenceUntilInvalidated) {
    RunLoop loop;
    loop.setManualClock(true);
    std::vector<double> ticks;
    auto timer = loop.scheduleTimer(1, true, [&](Timer& self) {
        ticks.push_back(loop.now());
        if (ticks.size() == 3) {
            // Invalidated from inside its own callback: the later advance to 12.5 would otherwise
            // add ticks from 4 to 12.
            self.invalidate();
        }
    });
    loop.advance(2.5);
    EXPECT_EQ(ticks, (std::vector<double>{1, 2}));
    EXPECT_TRUE(timer->isValid());
    loop.advance(10);
    EXPECT_EQ(ticks, (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopTest, InvalidatedTimerNeverFires) {
    RunLoop loop;
    loop.setManualClock(true);
    int fired = 0;
    auto timer = loop.performAfter(1, [&] { ++fired; });
    auto repeating = loop.scheduleTimer(0.5, true, [&](Timer&) { ++fired; });
    timer->invalidate();
    repeating->invalidate();
    loop.advance(5);
    EXPECT_EQ(fired, 0);
}

TEST(RunLoopTest, ZeroIntervalRepeatingTimerDoesNotStarveTheLoop) {
    RunLoop loop;
    loop.setManualClock(true);
    int ticks = 0;
    auto timer = loop.scheduleTimer(0, true, [&](Timer&) { ++ticks; });
    loop.advance(0.001);
    EXPECT_GT(ticks, 0);
    // Eleven leaves room for one tick every 0.0001 s over 0.001 s, counting both ends. With no
    // least spacing the clock could never move past the timer.
    EXPECT_LE(ticks, 11);
    timer->invalidate();
}

TEST(RunLoopTest, PostsFromOtherThreadsRunOnTheLoopThreadInOrder) {
    RunLoop loop;
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            // No lock guards seen and threads, because the tasks that write them must run on the
            // thread that calls runUntil().
            loop.post([&, i] {
                seen.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    });
    bool done = loop.runUntil([&] { return seen.size() == 100; }, 30);
    // Joined before the ASSERT, which returns on failure: destroying a std::thread that is still
    // joinable ends the process.
    poster.join();
    ASSERT_TRUE(done);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[i], i);
        EXPECT_EQ(threads[i], std::this_thread::get_id());
    }
}

TEST(RunLoopTest, RunUntilGivesUpAfterItsTimeout) {
    RunLoop loop;
    int ran = 0;
    loop.post([&] { ++ran; });
    // The condition is never true, so only the time-out can end the run. The task posted before it
    // must still have run once.
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.02));
    EXPECT_EQ(ran, 1);
}

TEST(RunLoopTest, RunUntilTimesOutWhileWorkKeepsBeingReady) {
    RunLoop loop;
    // A task that re-posts itself (a poll) keeps the loop busy; the time-out must still end the run
    // long before the chain runs dry by itself.
    constexpr long kChain = 200000000;
    long ran = 0;
    std::function<void()> poll = [&] {
        if (++ran < kChain) {
            loop.post(poll);
        }
    };
    loop.post(poll);
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.02));
    EXPECT_LT(ran, kChain);
    // The loop is declared first and so is destroyed after poll and ran. This drops the queued
    // task that refers to both while they still exist.
    loop.reset();
}

TEST(RunLoopTest, RunUntilFiresRealTimeTimers) {
    RunLoop loop;
    bool fired = false;
    auto timer = loop.performAfter(0.01, [&] { fired = true; });
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, 30));
}

TEST(RunLoopTest, ADueTimerFiresWhilePostsKeepComing) {
    RunLoop loop;
    bool fired = false;
    // Work that keeps posting more (layout, scrolling, replies) must not hold a due timer off.
    std::function<void()> poll = [&] {
        if (!fired) {
            loop.post(poll);
        }
    };
    loop.post(poll);
    auto timer = loop.performAfter(0.01, [&] { fired = true; });
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, 30));
    loop.reset();
}

TEST(RunLoopTest, TimerInvalidatedFromAnotherThreadDoesNotFire) {
    RunLoop loop;
    loop.setManualClock(true);
    bool fired = false;
    auto timer = loop.performAfter(1, [&] { fired = true; });
    // Joining at once puts the invalidation before advance(), so the result does not depend on
    // thread timing.
    std::thread([timer] { timer->invalidate(); }).join();
    loop.advance(2);
    EXPECT_FALSE(fired);
}

TEST(RunLoopTest, TimerOutlivingItsLoopIsInvalid) {
    std::shared_ptr<Timer> timer;
    {
        RunLoop loop;
        timer = loop.scheduleTimer(1, true, [](Timer&) {});
        EXPECT_TRUE(timer->isValid());
    }
    EXPECT_FALSE(timer->isValid());
    // The loop is already destroyed here, so an owner that cancels late must not reach into it.
    timer->invalidate();
}

TEST(RunLoopTest, ResetDropsPendingWorkAndReturnsToTheRealClock) {
    RunLoop loop;
    loop.setManualClock(true);
    int ran = 0;
    loop.post([&] { ++ran; });
    auto timer = loop.performAfter(1, [&] { ++ran; });
    loop.reset();
    EXPECT_FALSE(loop.isManualClock());
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop.runUntilIdle(), 0u);
    EXPECT_EQ(ran, 0);
}

TEST(RunLoopTest, SwitchingToTheManualClockKeepsPendingTimersAtTheirDistance) {
    RunLoop loop;
    bool fired = false;
    auto timer = loop.performAfter(100, [&] { fired = true; });
    // The timer was set on the real clock and must carry its remaining time over. Checking at 99
    // and 100.5 leaves slack for the moment that passes before the switch.
    loop.setManualClock(true);
    loop.advance(99);
    EXPECT_FALSE(fired);
    loop.advance(1.5);
    EXPECT_TRUE(fired);
}

}  // namespace

// What a task or a timer holds may use the loop as it goes (an owner that cancels its timers).
TEST(RunLoopTest, TasksAndTimersReleaseWhatTheyHoldOutsideTheLoop) {
    RunLoop loop;
    // The destructor calls back into the loop. If the loop let go of a callback while holding a
    // lock those calls need, it would wait on itself.
    struct CancelsOnRelease {
        RunLoop* loop;
        std::shared_ptr<Timer> timer;
        ~CancelsOnRelease() {
            timer->invalidate();
            loop->post([] {});
        }
    };
    int released = 0;
    auto make = [&] {
        auto held =
            std::shared_ptr<CancelsOnRelease>(new CancelsOnRelease{&loop, nullptr}, [&](CancelsOnRelease* p) {
                ++released;
                delete p;
            });
        held->timer = loop.scheduleTimer(1000, false, [](Timer&) {});
        return held;
    };
    // The closure owns the only reference to the held object, so the count rises when the loop
    // destroys the task, not merely when it has run.
    loop.post([held = make()] {});
    auto fired = loop.scheduleTimer(0, false, [held = make()](Timer&) {});
    // Without this handle nothing in the test keeps the timer's closure alive, so its capture can
    // go once the loop is done with it.
    fired.reset();
    loop.runUntil([&] { return released == 2; }, 30);
    EXPECT_EQ(released, 2);
}
