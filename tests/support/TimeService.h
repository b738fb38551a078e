#pragma once
// The engine's time service on 127.0.0.1 for tests: every request gets this machine's clock, plus an
// offset the test chooses, as the JSON "stime" the engine reads, so an engine pointed at it ("time_host")
// knows the server time at once instead of waiting for its time request to time out.

#include <cstdint>
#include <memory>
#include <string>

namespace testing_support {

class TimeService {
  public:
    explicit TimeService(int64_t aheadSeconds = 0);
    ~TimeService();
    TimeService(const TimeService&) = delete;
    TimeService& operator=(const TimeService&) = delete;

    // Listening on an ephemeral port; 0 when no socket could be had.
    int port() const;
    // "127.0.0.1:<port>", as the engine's "time_host" start value takes it.
    std::string host() const;
    // Moves the clock told from now on: this machine's clock plus `seconds`.
    void setAhead(int64_t seconds);
    // The time the service tells now.
    int64_t now() const;
    // Requests answered so far.
    int answered() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
