#pragma once
// Moving the main run loop's manual clock while real work goes on beside it (a loopback server, a media
// reader's thread, the engine): the clock moves as the wall clock does and never ahead of it, so that a
// run-loop deadline (a player's watchdog, a time-out, a retry) falls due no sooner than it would for a
// user, however slowly a busy machine lets the real work go.

#include <chrono>
#include <functional>

#include "platform/foundation/RunLoop.h"

namespace testing_support {

// Runs the main loop on its manual clock, moving the clock by the real time that has passed since the last
// move, until `done` holds or `bound` of real time has passed. Whether `done` held.
inline bool runInWallClockTimeUntil(const std::function<bool()>& done,
                                    std::chrono::seconds bound = std::chrono::seconds(60)) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    auto last = Clock::now();
    while (!done() && Clock::now() < deadline) {
        RunLoop::main().runUntil(done, 0.01);
        const auto now = Clock::now();
        RunLoop::main().advance(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    return done();
}

}  // namespace testing_support
