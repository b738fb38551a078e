/*
 * Runs two child processes: nginx with its RTMP module as a live server, and ffmpeg as the
 * publisher of a generated picture and tone. start has to succeed before publish, since url builds
 * the address from the port start settled on. Both children are made by spawn and ended by the
 * free function stop. Their output goes to files under home_, which errorLog and publisherLog
 * read.
 */
#include "tests/support/NginxRtmp.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/LoopbackPorts.h"

namespace testing_support {

namespace {

namespace fs = std::filesystem;

const char* const kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

// nginx refuses a dynamic module built for an incompatible nginx, so the binary chosen here has to
// match the one kRtmpModule was built for.
std::string nginxBinary() {
    return fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : findTool("nginx");
}

// Returns the child's pid, or -1 when the fork fails. argv only borrows the strings in
// `arguments`, which outlive the execv call. execv does not search PATH, so the first argument has
// to be a path to the program.
pid_t spawn(const std::vector<std::string>& arguments, const fs::path& output) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string outputText = output.string();
    pid_t child = ::fork();
    if (child == 0) {
        int sink = ::open(outputText.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (sink >= 0) {
            ::dup2(sink, 1);
            ::dup2(sink, 2);
        }
        // Reading from /dev/null, the child cannot take input meant for the test run's terminal.
        int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0)
            ::dup2(nothing, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Blocks until the child has exited; the -1 it leaves behind makes a repeated call do nothing.
void stop(pid_t& pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace

NginxRtmp::NginxRtmp() : nginx_(nginxBinary()), ffmpeg_(findTool("ffmpeg")) {
    fs::create_directories(home_.path() / "logs");
}

NginxRtmp::~NginxRtmp() {
    // The publisher ends first, while its server is still up.
    stop(ffmpegPid_);
    stop(nginxPid_);
}

bool NginxRtmp::available() {
    return !nginxBinary().empty() && !findTool("ffmpeg").empty() && fs::exists(kRtmpModule);
}

// With a server already running the loop is not entered, so a repeated call returns true and keeps
// the port.
bool NginxRtmp::start() {
    // A start that lost its port to another process tries another.
    for (int attempt = 0; attempt < 8 && nginxPid_ <= 0; ++attempt) {
        port_ = pickFreePort();
        const fs::path conf = home_.path() / "nginx.conf";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before spawn starts nginx.
        std::ofstream(conf) << "load_module " << kRtmpModule << ";\n"
                            << (::geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\n"
                            << "daemon off;\n"
                            << "pid " << (home_.path() / "nginx.pid").string() << ";\n"
                            << "error_log " << (home_.path() / "logs/error.log").string() << ";\n"
                            << "events { worker_connections 64; }\n"
                            << "rtmp {\n  server {\n    listen 127.0.0.1:" << port_ << ";\n"
                            << "    chunk_size 4096;\n"
                            << "    application live { live on; record off; }\n  }\n}\n";
        pid_t child = spawn({nginx_, "-p", home_.path().string() + "/", "-c", conf.string(), "-e",
                             (home_.path() / "logs/error.log").string()},
                            home_.path() / "logs/nginx.out");
        // Waits for the server to take connections or to give up; a safety net far above a normal start
        // bounds it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(child, nullptr, WNOHANG) == child)
                break;
            // An answer on the port alone could come from another process that took it first; the
            // second check ties it to this child.
            if (loopbackAccepts(port_) && listensOn(child, port_)) {
                nginxPid_ = child;
                return true;
            }
            std::this_thread::yield();
        }
        if (nginxPid_ <= 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    return nginxPid_ > 0;
}

void NginxRtmp::publish(const std::string& name, int seconds) {
    stop(ffmpegPid_);
    // Returns without waiting for the stream to reach the server. -re paces the media in real time
    // and -t ends it after `seconds`; -g 25 at 25 frames a second puts a keyframe in every second,
    // so a player that joins late soon has a picture.
    ffmpegPid_ = spawn({ffmpeg_,    "-hide_banner",
                        "-nostdin", "-loglevel",
                        "error",    "-re",
                        "-f",       "lavfi",
                        "-i",       "testsrc=size=320x240:rate=25",
                        "-f",       "lavfi",
                        "-i",       "sine=frequency=440:sample_rate=44100",
                        "-c:v",     "libx264",
                        "-preset",  "ultrafast",
                        "-tune",    "zerolatency",
                        "-g",       "25",
                        "-pix_fmt", "yuv420p",
                        "-c:a",     "aac",
                        "-t",       std::to_string(seconds),
                        "-f",       "flv",
                        url(name)},
                       home_.path() / "logs/ffmpeg.out");
}

std::string NginxRtmp::url(const std::string& name) const {
    // "live" is the application named in the config that start writes; the two have to agree.
    return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/" + name;
}

std::string NginxRtmp::errorLog() const {
    return readFile(home_.path() / "logs/error.log");
}

std::string NginxRtmp::publisherLog() const {
    // spawn opens this file for appending, so it holds the output of earlier publish calls too.
    return readFile(home_.path() / "logs/ffmpeg.out");
}

}  // namespace testing_support
