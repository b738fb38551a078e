// Stopping the engine daemon while players still read a real-time stream's progressive answers: every
// output, and the channel it holds, must be gone by the time the process ends. The sanitizer build's
// leak check turns anything left into a failed exit status.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "tests/support/MissingTool.h"
#include "tests/support/NginxRtmp.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeService.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

size_t occurrences(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

class VrndRtlShutdownTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::NginxRtmp::available())
            SKIP_FOR_MISSING_TOOL() << "needs nginx with its RTMP module and ffmpeg";
        ASSERT_TRUE(rtmp.start()) << rtmp.errorLog();
        rtmp.publish("cam1", 120);
        const std::string dir = home.path().string();
        daemon = std::make_unique<testing_support::VrndProcess>(
            std::string(PALVUE_BIN_DIR) + "/vrnd",
            "port=0&data_dir=" + dir + "&log_type=4&log_file=" + dir +
                "/vrn.log&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&enable_rtl_stream=1&time_host=" +
                time.host());
        port = daemon->readPort();
        ASSERT_GT(port, 0);
        query = "?enc=raw&url=" + testing_support::percentEncoded(rtmp.url("cam1") + "?debuglink=1");
    }

    // Polls, each poll a request to or a read of a live daemon, with a safety net far above any real
    // wait.
    static bool waitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
        return true;
    }

    testing_support::TempHome home{false};
    testing_support::NginxRtmp rtmp;
    testing_support::TimeService time;
    std::unique_ptr<testing_support::VrndProcess> daemon;
    std::string query;
    int port = 0;
};

TEST_F(VrndRtlShutdownTest, StoppingWhilePlayersReadTheStreamLeavesNothingBehind) {
    // The stream may not be published yet: a channel that timed out is stopped and opened again.
    ASSERT_TRUE(waitUntil([&] {
        const auto play = testing_support::vrndGet("127.0.0.1", port, "/play" + query);
        if (play.status != 200)
            testing_support::vrndGet("127.0.0.1", port, "/play/stop" + query);
        return play.status == 200;
    })) << rtmp.publisherLog();

    // Each read lasts until the daemon closes the connection.
    auto read = [&](const std::string& path) {
        return std::async(std::launch::async,
                          [this, path] { return testing_support::vrndGet("127.0.0.1", port, path); });
    };
    auto ts = read("/stream/live.ts" + query);
    auto flv = read("/stream/live.flv" + query);
    ASSERT_TRUE(waitUntil([&] {
        return occurrences(testing_support::readFile(home.path() / "vrn.log"),
                           "Start response to http request") >= 2;
    }));

    EXPECT_EQ(daemon->stop(), 0) << "vrnd's standard error has the sanitizer's report";
    const auto tsAnswer = ts.get();
    const auto flvAnswer = flv.get();
    EXPECT_EQ(tsAnswer.status, 200);
    EXPECT_EQ(flvAnswer.status, 200);
    EXPECT_NE(flvAnswer.body.find("FLV"), std::string::npos);
}

}  // namespace

#endif
