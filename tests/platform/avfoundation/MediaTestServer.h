#pragma once
// Loopback media for the player tests: files made with ffmpeg (an HLS playlist with TS segments, a TS
// file, an MP4 file) and a small HTTP server for them on 127.0.0.1 with byte ranges, which can hold
// every answer (a server that stalls) or send slowly once the first bytes have gone (a throttled one).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace media_testing {

// The source of the media below: `seconds` long, with a keyframe every second. One encoding thread: on a
// machine of many cores the encoder's threads spent four times the processor time on these tiny pictures.
inline std::string mediaSource(int seconds) {
    return "-f lavfi -i testsrc=size=160x120:rate=10:duration=" + std::to_string(seconds) +
           " -c:v mpeg2video -g 10 -b:v 200k -threads 1";
}

// The HLS playlist alone ("index.m3u8", one-second segments "seg000.ts" ...), for tests that play nothing
// else: false when ffmpeg is missing or fails.
inline bool makeHlsMedia(const std::filesystem::path& dir, int seconds) {
    std::string ffmpeg = testing_support::findTool("ffmpeg");
    if (ffmpeg.empty()) {
        return false;
    }
    std::filesystem::create_directories(dir);
    std::string d = dir.string();
    return testing_support::runCommand(ffmpeg + " -hide_banner -loglevel error -y " + mediaSource(seconds) +
                                       " -f hls -hls_time 1 -hls_list_size 0 -hls_segment_filename '" + d +
                                       "/seg%03d.ts' '" + d + "/index.m3u8'") == 0;
}

// Makes the media once per folder: the HLS playlist, "movie.ts" and "movie.mp4"; false when ffmpeg is
// missing or fails.
inline bool makeMedia(const std::filesystem::path& dir, int seconds = 12) {
    if (!makeHlsMedia(dir, seconds)) {
        return false;
    }
    std::string quiet = testing_support::findTool("ffmpeg") + " -hide_banner -loglevel error -y ";
    std::string source = mediaSource(seconds);
    std::string d = dir.string();
    return testing_support::runCommand(quiet + source + " -f mpegts '" + d + "/movie.ts'") == 0 &&
           testing_support::runCommand(quiet + source + " -f mp4 -movflags +faststart '" + d +
                                       "/movie.mp4'") == 0;
}

// An HLS as a phone camera or an encoder makes it: 16 s of H.264 with B-frames (so a key frame decodes
// before it is shown) and AAC audio that starts before the picture, in two-second segments with a key
// frame at the start of each ("keys.m3u8", "keys0.ts" ...). False when ffmpeg or its H.264 encoder is
// missing.
inline bool makeKeyFrameHls(const std::filesystem::path& dir) {
    std::string ffmpeg = testing_support::findTool("ffmpeg");
    if (ffmpeg.empty()) {
        return false;
    }
    std::filesystem::create_directories(dir);
    std::string d = dir.string();
    return testing_support::runCommand(
               ffmpeg +
               " -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=16" +
               " -f lavfi -i sine=duration=16 -c:v libx264 -bf 2 -g 50 -keyint_min 50 -sc_threshold 0" +
               " -c:a aac -threads 1 -f hls -hls_time 2 -hls_list_size 0 -hls_segment_filename '" + d +
               "/keys%d.ts' '" + d + "/keys.m3u8'") == 0;
}

// The times at which the key frames of the video of `path` are shown, in seconds from the start of the
// media (the earliest time of any of its streams), as ffprobe reads them.
inline std::vector<double> keyFrameTimes(const std::filesystem::path& path) {
    std::string ffprobe = testing_support::findTool("ffprobe");
    std::string start;
    std::string packets;
    testing_support::runCommand(
        ffprobe + " -v error -show_entries format=start_time -of csv=p=0 '" + path.string() + "'", &start);
    testing_support::runCommand(ffprobe + " -v error -select_streams v -show_entries packet=pts_time,flags" +
                                    " -of csv=p=0 '" + path.string() + "'",
                                &packets);
    std::vector<double> times;
    std::istringstream lines(packets);
    for (std::string line; std::getline(lines, line);) {
        auto comma = line.find(',');
        if (comma != std::string::npos && line.compare(comma + 1, 1, "K") == 0) {
            times.push_back(std::atof(line.c_str()) - std::atof(start.c_str()));
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

class MediaServer {
  public:
    explicit MediaServer(std::filesystem::path root) : root_(std::move(root)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~MediaServer() { stop(); }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }
    int port() const { return port_; }

    // Requests are read but never answered until stop().
    void stall() { stalled_ = true; }
    // Files whose names sort at or after `fromName` go out at `bytesPerSecond`.
    void throttle(const std::string& fromName, long bytesPerSecond) {
        std::lock_guard lock(mutex_);
        throttledFrom_ = fromName;
        bytesPerSecond_ = bytesPerSecond;
    }
    // Files whose names sort at or after `fromName` ("" for every file) go out one byte at a time, a few
    // a second, for as long as the client reads and the server runs.
    void drip(const std::string& fromName) {
        std::lock_guard lock(mutex_);
        dripFrom_ = fromName;
        dripping_ = true;
    }
    // Replies now dripping to a client that is still there.
    long openDrips() const { return openDrips_; }
    void unthrottle() {
        {
            std::lock_guard lock(mutex_);
            bytesPerSecond_ = 0;
        }
        released_.notify_all();
    }
    long requests() const { return requests_; }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            stopping_ = true;
            for (int fd : clients_) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        released_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        for (auto& worker : workers_) {
            worker.join();
        }
    }

  private:
    void acceptLoop() {
        while (true) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            clients_.push_back(fd);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string buffer;
        char chunk[4096];
        while (true) {
            size_t end = buffer.find("\r\n\r\n");
            if (end == std::string::npos) {
                ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0) {
                    break;
                }
                buffer.append(chunk, static_cast<size_t>(got));
                continue;
            }
            std::string head = buffer.substr(0, end);
            buffer.erase(0, end + 4);
            ++requests_;
            if (stalled_) {
                std::unique_lock lock(mutex_);
                released_.wait(lock, [this] { return stopping_; });
                break;
            }
            if (!answer(fd, head)) {
                break;
            }
        }
        std::lock_guard lock(mutex_);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), fd), clients_.end());
        ::close(fd);
    }

    bool answer(int fd, const std::string& head) {
        std::istringstream lines(head);
        std::string method, target;
        lines >> method >> target;
        std::string path = target.substr(
            1, target.find('?') == std::string::npos ? std::string::npos : target.find('?') - 1);
        long from = 0;
        long to = -1;
        bool ranged = false;
        auto rangeAt = head.find("Range: bytes=");
        if (rangeAt != std::string::npos) {
            ranged = true;
            from = std::stol(head.substr(rangeAt + 13));
            auto dash = head.find('-', rangeAt + 13);
            if (dash != std::string::npos && std::isdigit(static_cast<unsigned char>(head[dash + 1]))) {
                to = std::stol(head.substr(dash + 1));
            }
        }
        std::ifstream file(root_ / path, std::ios::binary);
        if (path.find("..") != std::string::npos || !file) {
            return send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false);
        }
        std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        long size = static_cast<long>(body.size());
        if (to < 0 || to >= size) {
            to = size - 1;
        }
        if (from > to && size > 0) {
            return send(fd,
                        "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                            std::to_string(size) + "\r\nContent-Length: 0\r\n\r\n",
                        false);
        }
        std::string type = path.ends_with(".m3u8")  ? "application/x-mpegURL"
                           : path.ends_with(".mp4") ? "video/mp4"
                                                    : "video/MP2T";
        std::string reply = std::string(ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n") +
                            "Content-Type: " + type +
                            "\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(to - from + 1) +
                            "\r\n";
        if (ranged) {
            reply += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                     std::to_string(size) + "\r\n";
        }
        reply += "\r\n";
        bool slow;
        bool dripped;
        {
            std::lock_guard lock(mutex_);
            slow = !throttledFrom_.empty() && path >= throttledFrom_;
            dripped = dripping_ && path >= dripFrom_;
        }
        if (!send(fd, reply, false)) {
            return false;
        }
        if (method == "HEAD") {
            return true;
        }
        return dripped ? dripOut(fd, body.substr(from, to - from + 1))
                       : send(fd, body.substr(from, to - from + 1), slow);
    }

    bool dripOut(int fd, const std::string& data) {
        ++openDrips_;
        bool sent = true;
        for (char byte : data) {
            std::unique_lock lock(mutex_);
            if (released_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
                sent = false;
                break;
            }
            lock.unlock();
            if (!sendAll(fd, &byte, 1)) {
                sent = false;
                break;
            }
        }
        --openDrips_;
        return sent;
    }

    bool send(int fd, const std::string& data, bool slow) {
        if (!slow) {
            return sendAll(fd, data.data(), data.size());
        }
        size_t at = 0;
        while (at < data.size()) {
            size_t chunk = std::min<size_t>(data.size() - at, 1024);
            long rate = bytesPerSecond_;
            if (rate > 0) {
                std::unique_lock lock(mutex_);
                released_.wait_for(lock,
                                   std::chrono::microseconds(1000000L * static_cast<long>(chunk) / rate),
                                   [this, rate] { return stopping_ || bytesPerSecond_ != rate; });
                if (stopping_) {
                    return false;
                }
            }
            if (!sendAll(fd, data.data() + at, chunk)) {
                return false;
            }
            at += chunk;
        }
        return true;
    }

    static bool sendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    std::filesystem::path root_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::vector<int> clients_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stalled_{false};
    std::string throttledFrom_;
    bool dripping_ = false;
    std::string dripFrom_;
    std::atomic<long> openDrips_{0};
    std::atomic<long> bytesPerSecond_{0};
    std::atomic<long> requests_{0};
};

// A loopback port nobody listens on.
inline int deadPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A suite of tests over the loopback media: the media made once for the suite, into a folder of its own,
// by `Suite::makeSuiteMedia` (the media of `makeMedia` unless the suite names other), and for each test
// the run loop on its manual clock and a media server of its own. Without the media (no ffmpeg) a test is
// skipped, or fails under CI. A suite's SetUp and TearDown call these first and last.
template <class Suite>
class ServedMediaTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new testing_support::TempHome(false);
        made_ = Suite::makeSuiteMedia(folder());
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    static bool makeSuiteMedia(const std::filesystem::path& into) { return makeMedia(into); }
    void SetUp() override {
        if (!made_) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        }
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        server = std::make_unique<MediaServer>(folder());
    }
    void TearDown() override {
        server.reset();
        RunLoop::main().reset();
    }
    // Whether the suite's SetUp goes on past the base's: not when the test was skipped or failed there.
    bool served() const { return !IsSkipped() && !HasFatalFailure(); }

    // The suite's own folder, and the media in it.
    static std::filesystem::path home() { return home_->path(); }
    static std::filesystem::path folder() { return home() / "media"; }
    static std::string file(const std::string& name) { return (folder() / name).string(); }
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 60); }

    std::unique_ptr<MediaServer> server;

  private:
    static inline testing_support::TempHome* home_ = nullptr;
    static inline bool made_ = false;
};

}  // namespace media_testing
