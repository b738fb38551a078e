#include "tests/support/LiveHlsWindow.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace testing_support {

LiveHlsWindow::LiveHlsWindow(const std::filesystem::path& folder) : folder_(folder) {
    const std::string ffmpeg = findTool("ffmpeg");
    if (ffmpeg.empty())
        return;
    std::filesystem::create_directories(folder_);
    const std::string playlist = (folder_ / kPlaylistName).string();
    pid_ = fork();
    if (pid_ == 0) {
        execl(ffmpeg.c_str(), "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-f",
              "lavfi", "-i", "testsrc=size=160x120:rate=10", "-c:v", "libx264", "-g", "10", "-f", "hls",
              "-hls_time", "1", "-hls_list_size", "5", "-hls_flags", "delete_segments", playlist.c_str(),
              static_cast<char*>(nullptr));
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

}  // namespace testing_support
