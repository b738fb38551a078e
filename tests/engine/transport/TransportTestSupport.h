#pragma once
// Helpers of the transport tests: running the engine's I/O service until a condition holds, and
// capturing the engine log's records.

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace transport_testing {

// Runs `io` until `done` returns true or `limit` passes; returns `done()`.
bool runUntil(boost::asio::io_context& io, const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(20));

// Creates the engine log for the test's life and collects the text of every record at every level.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> records() const;
    bool contains(const std::string& text) const;

  private:
    static void hook(void* self, unsigned level, const char* format, va_list args);

    mutable std::mutex mutex_;
    std::vector<std::string> records_;
    bool created_ = false;
};

}  // namespace transport_testing
