#pragma once
// The devserver's stand-in for the analytics tracker's collection server: on its own 127.0.0.1 port it
// takes one frame per connection (a 7-byte header: wire type, marker, extension value, 4-byte big-endian
// length; then the payload), keeps it and acknowledges with one zero byte. Every connection has a deadline,
// a frame a size bound, and only the latest frames are kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TrackerCollector {
  public:
    // The tracker never frames more than this.
    static constexpr std::size_t kMaxPayload = 19993;
    static constexpr std::size_t kKeptFrames = 1000;
    static constexpr int kDeadlineMs = 10000;

    struct Frame {
        int type = 0;
        int ext = 0;
        std::string payload;
    };

    TrackerCollector();
    ~TrackerCollector();
    TrackerCollector(const TrackerCollector&) = delete;
    TrackerCollector& operator=(const TrackerCollector&) = delete;

    // The bound port, 0 when no socket could be had.
    int start();
    void stop();

    // The frames received so far, oldest first.
    std::vector<Frame> frames() const;
    void clear();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
