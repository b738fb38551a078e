#pragma once
// Fetches and demuxes one media address with libavformat on a thread of its own, so the players know how
// far the media has arrived. Nothing is decoded: it keeps only where the received packets end in time and
// how many bytes came in. Cancelled (and joined) when destroyed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class MediaReader {
  public:
    // Times in seconds from the start of the media.
    struct State {
        bool opened = false;
        // The address could not be opened, or reading stopped on an error before the end.
        bool failed = false;
        bool endOfStream = false;
        std::string failure;
        // NaN when the container gives none (a live stream).
        double duration = 0;
        double bufferedStart = 0;
        double bufferedEnd = 0;
        std::int64_t bytesTransferred = 0;
        // The seek last asked for, and the last one the demuxer has landed (with where it landed).
        std::uint64_t seekRequested = 0;
        std::uint64_t seekLanded = 0;
        double landing = 0;
    };

    // What a quick look at an address gives: whether it opened, its duration (NaN: unknown) and whether it
    // has a stream to play.
    struct Probe {
        bool opened = false;
        bool playable = false;
        double duration = 0;
        std::string failure;
    };
    // Opens, reads the stream information (within MediaInput's bounds) and closes; blocks the calling
    // thread. `cancelled` is polled.
    static Probe probe(const std::string& url, const std::atomic<bool>* cancelled = nullptr);

    // `changed` runs on the reader's thread after every change of the state; it must not call back in.
    MediaReader(std::string url, std::function<void()> changed);
    ~MediaReader();
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    State state() const;
    // Repositions the demuxer near `target`, anywhere from `target - before` to `target + after`; returns
    // the number of this seek, which the state reports as landed once packets arrive from there.
    std::uint64_t seek(double target, double before, double after);
    // Where playback is, so the reader does not run further ahead of it than it needs.
    void setPlayhead(double seconds);

    // How far ahead of the playhead the reader fetches before it waits.
    static constexpr double kReadAhead = 60;

  private:
    void run();
    // Waits until a seek is asked for, the playhead moves or the reader is cancelled.
    void waitForWork(std::unique_lock<std::mutex>& lock);

    std::string url_;
    std::function<void()> changed_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    State state_;
    double playhead_ = 0;
    bool seekPending_ = false;
    double seekTarget_ = 0;
    double seekBefore_ = 0;
    double seekAfter_ = 0;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};
