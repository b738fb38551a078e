#pragma once
// A flood of loopback clients against a server of a test: some connect and send nothing, some trickle a
// request head a byte at a time, while the test polls as the player does. Raises the process's
// descriptor limit for the flood and puts it back after.

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A loopback client socket, connected (blocking) and then left non-blocking; -1 on failure.
int connectLoopback(uint16_t port);

// Sends `request` on a new connection and reads until the server closes it; empty when no whole
// answer came within `limit`.
std::string exchangeOnce(uint16_t port, const std::string& request, std::chrono::milliseconds limit);

class ConnectionFlood {
  public:
    ConnectionFlood(std::size_t idle, std::size_t trickling);
    ~ConnectionFlood();
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    // Why the flood cannot be made here (the listen queue or the descriptor limit is too small, naming
    // the limit and what the flood needs); empty when it can. A test ends with SKIP_FOR_UNCHECKABLE() on
    // it, which fails under CI=true.
    const std::string& unavailable() const { return unavailable_; }
    // Opens the flood's connections to `port`; how many of them could not connect.
    std::size_t open(uint16_t port);
    // Sends the trickling connections their next byte once 100 ms have passed since the last.
    void trickle();
    // Waits up to `limit` for the server to end every connection of the flood; how many it left open.
    std::size_t openAfter(std::chrono::milliseconds limit);

  private:
    std::size_t idleCount_;
    std::size_t tricklingCount_;
    std::string unavailable_;
    rlimit original_{};
    bool raised_ = false;
    std::vector<int> idle_;
    std::vector<int> trickling_;
    std::chrono::steady_clock::time_point nextTrickle_{};
};

}  // namespace testing_support
