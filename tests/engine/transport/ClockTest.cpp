// The engine's timer on both clocks: a wait fires once its deadline passed, and a wait taken back by a
// cancel or a new arming completes as aborted, even when it had already fallen due and its handler only
// waited its turn on the I/O service.

#include "engine/transport/Clock.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using core::tarnel::Clock;
using core::tarnel::ManualClock;
using core::tarnel::Timer;

void poll(boost::asio::io_context& io) {
    io.restart();
    io.poll();
}

TEST(Timer, AWaitCancelledAfterItFellDueCompletesAsAborted) {
    boost::asio::io_context io;
    ManualClock clock;
    const struct {
        const char* name;
        std::function<void(Timer&)> takeBack;
    } cases[] = {{"cancelled", [](Timer& timer) { timer.cancel(); }},
                 {"re-armed", [](Timer& timer) { timer.expiresAfter(1'000'000); }},
                 {"re-armed at its deadline", [](Timer& timer) { timer.expiresAt(timer.deadline()); }}};
    for (const auto& c : cases) {
        std::vector<int> results;
        {
            Timer timer(io, clock);
            timer.expiresAfter(5'000);
            timer.asyncWait([&results](int error) { results.push_back(error); });
            clock.advance(5'000);
            c.takeBack(timer);
            poll(io);
        }
        poll(io);
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0], Timer::abortedError()) << c.name;
    }
}

TEST(Timer, ASteadyWaitCancelledAfterItFellDueCompletesAsAborted) {
    boost::asio::io_context io;
    Timer first(io);
    Timer second(io);
    std::vector<int> results;
    // Both expire before the service looks at its timers, so both handlers are queued in one turn,
    // the earlier one first; it cancels the other.
    first.expiresAfter(1'000);
    first.asyncWait([&](int error) {
        results.push_back(error);
        second.cancel();
    });
    second.expiresAfter(2'000);
    second.asyncWait([&](int error) { results.push_back(error); });
    const int64_t due = Clock::steady().now() + 2'000;
    ASSERT_TRUE(testing_support::pollUntil([due] { return Clock::steady().now() > due; }));
    io.run();
    EXPECT_EQ(results, (std::vector<int>{0, Timer::abortedError()}));
}

// A deadline given on the steady clock is the moment the steady timer waits for.
TEST(Timer, SteadyClockTimerFiresAtItsDeadline) {
    const struct {
        const char* name;
        std::function<void(Timer&)> arm;
    } cases[] = {{"after", [](Timer& timer) { timer.expiresAfter(1'000); }},
                 {"at", [](Timer& timer) { timer.expiresAt(Clock::steady().now() + 1'000); }}};
    for (const auto& c : cases) {
        boost::asio::io_context io;
        Timer timer(io);
        int result = -1;
        c.arm(timer);
        const int64_t deadline = timer.deadline();
        int64_t firedAt = 0;
        timer.asyncWait([&](int error) {
            result = error;
            firedAt = Clock::steady().now();
        });
        // Returns once the wait completed: a deadline taken far off would hold it the full minute.
        io.run_for(std::chrono::seconds(60));
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_GE(firedAt, deadline) << c.name;
    }
}

}  // namespace
