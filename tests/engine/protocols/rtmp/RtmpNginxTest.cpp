// The RTMP source against a real server: nginx with its RTMP module, fed by ffmpeg publishing a test
// picture (H.264) and tone (AAC) as a live stream, both started here on loopback.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/protocols/rtmp/RTMPSource.h"
#include "tests/engine/protocols/rtmp/RtmpFixture.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using protocol::cdn::RTMPSource;
using rtmp_testing::RecordingMedia;
using rtmp_testing::runUntil;

const char* const kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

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
        int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0)
            ::dup2(nothing, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

void stop(pid_t& pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

class RtmpNginxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nginx = fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : testing_support::findTool("nginx");
        ffmpeg = testing_support::findTool("ffmpeg");
        if (nginx.empty() || ffmpeg.empty() || !fs::exists(kRtmpModule))
            GTEST_SKIP() << "needs nginx with its RTMP module and ffmpeg";
        fs::create_directories(home.path() / "logs");
    }
    void TearDown() override {
        stop(ffmpegPid);
        stop(nginxPid);
    }

    // Starts nginx on a free port; a start that lost the port to another process tries another.
    bool startServer() {
        for (int attempt = 0; attempt < 8 && nginxPid <= 0; ++attempt) {
            port = testing_support::pickFreePort();
            const fs::path conf = home.path() / "nginx.conf";
            std::ofstream(conf) << "load_module " << kRtmpModule << ";\n"
                                << (::geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\n"
                                << "daemon off;\n"
                                << "pid " << (home.path() / "nginx.pid").string() << ";\n"
                                << "error_log " << (home.path() / "logs/error.log").string() << ";\n"
                                << "events { worker_connections 64; }\n"
                                << "rtmp {\n  server {\n    listen 127.0.0.1:" << port << ";\n"
                                << "    chunk_size 4096;\n"
                                << "    application live { live on; record off; }\n  }\n}\n";
            pid_t child = spawn({nginx, "-p", home.path().string() + "/", "-c", conf.string(), "-e",
                                 (home.path() / "logs/error.log").string()},
                                home.path() / "logs/nginx.out");
            // Waits for the server to take connections or to give up; a safety net far above a normal
            // start bounds it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < deadline) {
                if (::waitpid(child, nullptr, WNOHANG) == child)
                    break;
                if (testing_support::loopbackAccepts(port)) {
                    nginxPid = child;
                    return true;
                }
                std::this_thread::yield();
            }
            if (nginxPid <= 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        }
        return nginxPid > 0;
    }

    void startPublisher(const std::string& url) {
        ffmpegPid = spawn({ffmpeg,     "-hide_banner",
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
                           "-t",       "60",
                           "-f",       "flv",
                           url},
                          home.path() / "logs/ffmpeg.out");
    }

    testing_support::TempHome home{false};
    std::string nginx;
    std::string ffmpeg;
    int port = 0;
    pid_t nginxPid = -1;
    pid_t ffmpegPid = -1;
};

TEST_F(RtmpNginxTest, PlaysALiveStreamCodecConfigurationFirst) {
    ASSERT_TRUE(startServer()) << testing_support::readFile(home.path() / "logs/error.log");
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/cam1";
    startPublisher(url);

    boost::asio::io_context io;
    RecordingMedia media;
    auto source = std::make_shared<RTMPSource>(io);
    ASSERT_TRUE(source->init(&media, url));
    auto countOf = [&](int channel) {
        size_t count = 0;
        for (const auto& payload : media.payloads())
            count += payload.channel == channel ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(runUntil(io, [&] { return countOf(0) >= 50 && countOf(1) >= 50; }))
        << testing_support::readFile(home.path() / "logs/ffmpeg.out");
    EXPECT_TRUE(source->isConnected());
    EXPECT_EQ(source->state(), RTMPSource::Playing);
    EXPECT_EQ(media.channelCodes, (std::vector<uint32_t>{0, 64}));
    // The publisher's metadata, without its name: an AMF0 object or ECMA array.
    ASSERT_FALSE(media.metadata.empty());
    EXPECT_TRUE(media.metadata[0][0] == 0x03 || media.metadata[0][0] == 0x08);

    const auto payloads = media.payloads();
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        std::vector<rtmp_testing::RecordingMedia::Payload> track;
        for (const auto& payload : payloads)
            if (payload.channel == channel)
                track.push_back(payload);
        ASSERT_GE(track[0].bytes.size(), 2u);
        // FLV tags: the first is the codec configuration (AVC sequence header, AAC audio specific config).
        if (channel == 0) {
            EXPECT_EQ(track[0].bytes[0], 0x17);
        } else {
            EXPECT_EQ(track[0].bytes[0] >> 4, 10);
        }
        EXPECT_EQ(track[0].bytes[1], 0);
        for (size_t i = 1; i < track.size(); ++i) {
            ASSERT_GE(track[i].bytes.size(), 2u);
            EXPECT_EQ(track[i].bytes[1], 1) << i;
            EXPECT_GE(track[i].timestamp, track[i - 1].timestamp) << i;
            // Frames of a 25 fps picture and a 44.1 kHz tone follow one another closely.
            EXPECT_LE(track[i].timestamp - track[i - 1].timestamp, 1000) << i;
        }
        EXPECT_GE(track.front().timestamp, 0);
        EXPECT_GT(track.back().timestamp, track[1].timestamp);
    }
}

}  // namespace
