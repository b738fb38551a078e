#pragma once
// Runs an I/O service on the test's own thread until a condition holds.

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>

namespace testing_support {

// Runs `io` in short turns until `done` holds; the bound is a safety net against a hang, far above any
// real wait. The last answer of `done`.
inline bool runIoUntil(boost::asio::io_context& io, const std::function<bool()>& done,
                       std::chrono::seconds bound = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        io.restart();
        io.run_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace testing_support
