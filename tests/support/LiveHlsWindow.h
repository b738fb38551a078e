#pragma once
// A live HLS window written in real time by ffmpeg into a folder: one-second H.264 segments at ten
// frames a second, the playlist listing the newest few and the older segments deleted, as a live
// source publishes them.

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace testing_support {

class LiveHlsWindow {
  public:
    explicit LiveHlsWindow(const std::filesystem::path& folder, int listSize = 5);
    ~LiveHlsWindow();
    LiveHlsWindow(const LiveHlsWindow&) = delete;
    LiveHlsWindow& operator=(const LiveHlsWindow&) = delete;

    // False when ffmpeg is not installed or could not be started.
    bool running() const { return pid_ > 0; }
    // The playlist as ffmpeg last wrote it; empty before its first segment.
    std::string playlist() const;
    // The number of segments the playlist lists now.
    int listed() const;
    // Waits for ffmpeg to list at least `count` segments, woken by its writes to the folder; false
    // after a safety net far above any real wait.
    bool waitListed(int count) const;

    static constexpr const char* kPlaylistName = "index.m3u8";

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
};

}  // namespace testing_support
