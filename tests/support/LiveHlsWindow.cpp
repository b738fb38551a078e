/*
 * Runs ffmpeg as a child process that writes a test pattern as a rolling HLS window, and reports
 * what its playlist lists. The constructor forks the child; the destructor ends and reaps it. The
 * reading methods share nothing with the child but the folder: waitListed repeats listed, which
 * counts the segment tags in the text that playlist returns.
 */
#include "tests/support/LiveHlsWindow.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/TestSupport.h"

namespace testing_support {

LiveHlsWindow::LiveHlsWindow(const std::filesystem::path& folder, int listSize) : folder_(folder) {
    const std::string ffmpeg = findTool("ffmpeg");
    if (ffmpeg.empty())
        return;
    std::filesystem::create_directories(folder_);
    // Both strings are built before the fork, so the child has nothing to do but call execl.
    const std::string playlist = (folder_ / kPlaylistName).string();
    const std::string listCount = std::to_string(listSize);
    pid_ = fork();
    if (pid_ == 0) {
        // HLS segments are cut at keyframes, so -g 10 at ten frames a second gives the keyframe
        // each one-second segment needs.
        execl(ffmpeg.c_str(), "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-f",
              "lavfi", "-i", "testsrc=size=160x120:rate=10", "-c:v", "libx264", "-g", "10", "-f", "hls",
              "-hls_time", "1", "-hls_list_size", listCount.c_str(), "-hls_flags", "delete_segments",
              playlist.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

LiveHlsWindow::~LiveHlsWindow() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string LiveHlsWindow::playlist() const {
    std::error_code error;
    if (!std::filesystem::exists(folder_ / kPlaylistName, error))
        return {};
    return readFile(folder_ / kPlaylistName);
}

int LiveHlsWindow::listed() const {
    const std::string text = playlist();
    int count = 0;
    for (size_t at = text.find("#EXTINF"); at != std::string::npos; at = text.find("#EXTINF", at + 1))
        count += 1;
    return count;
}

bool LiveHlsWindow::waitListed(int count) const {
    if (pid_ <= 0)
        return false;
    // The watch is set before the first count, so a playlist renamed in between leaves an event
    // queued and poll returns at once. Non-blocking mode lets the draining read below end once the
    // queue is empty.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0)
        return false;
    // ffmpeg renames each new playlist into place.
    inotify_add_watch(watch, folder_.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool reached = false;
    while (!(reached = listed() >= count) && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 1000) > 0) {
            char events[4096];
            while (read(watch, events, sizeof(events)) > 0) {
            }
        }
    }
    close(watch);
    return reached;
}

}  // namespace testing_support
