#pragma once
// A hostile HTTP server on 127.0.0.1 for time-out tests: it answers every request with a 200 whose body
// arrives one byte per interval, so the link never falls silent yet the reply never ends in useful time.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace testing_support {

class DripServer {
  public:
    // Each reply announces `bodyBytes` and sends them one at a time, `interval` apart; stopping ends them.
    explicit DripServer(std::chrono::milliseconds interval = std::chrono::milliseconds(100),
                        std::size_t bodyBytes = 3000);
    ~DripServer();
    DripServer(const DripServer&) = delete;
    DripServer& operator=(const DripServer&) = delete;

    // Listening on an ephemeral port; 0 when no socket could be had.
    int port() const;
    // "http://127.0.0.1:<port>".
    std::string baseURL() const;
    // Connections accepted so far.
    std::size_t connections() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
