/*
 * Runs glog lines through an installed sink that stores them in memory, and checks the level, the
 * text and the length cap of what arrives. One test walks through install, takeover by a second
 * sink, removal by a non-owner and by the owner, and a fresh install. Stderr is captured around
 * the stretches with a sink, so a line leaking to the console fails the test.
 */
#include <glog/logging.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/rtmfpstack/sources/log_sink.h"

namespace {

struct Collector : rtmfplib::simple_sink {
    std::vector<std::pair<int, std::string>> lines;
    void log(int level, const char* text, size_t length) override {
        lines.emplace_back(level, std::string(text, length));
    }
    bool has(const std::string& needle) const {
        for (const auto& [l, t] : lines)
            if (t.find(needle) != std::string::npos)
                return true;
        return false;
    }
};

}  // namespace

TEST(RtmfpLogSink, LinesReachTheOwnerFormattedAndBounded) {
    Collector first, second;
    // While a sink is installed nothing reaches the console; a sink installed after one was removed
    // takes the lines again.
    testing::internal::CaptureStderr();
    rtmfplib::install_log_sink(&first);
    // Must stay directly above the LOG statement, whose own line number is expected in the prefix.
    int line = __LINE__ + 1;
    LOG(WARNING) << "marker one";
    ASSERT_FALSE(first.lines.empty());
    // Levels arrive one above glog's own numbers: WARNING is 1 there and 2 here.
    EXPECT_EQ(first.lines.back().first, 2);
    EXPECT_EQ(first.lines.back().second, "[LogSinkTest.cpp : l" + std::to_string(line) + "] marker one");

    LOG(INFO) << std::string(500, 'x');
    EXPECT_EQ(first.lines.back().first, 1);
    // The index of ']' plus 2 covers the prefix and the space after it, so 380 of the 500
    // characters remain.
    EXPECT_EQ(first.lines.back().second.size(), first.lines.back().second.find(']') + 2 + 380);

    // A second owner takes over; the first receives nothing more.
    rtmfplib::install_log_sink(&second);
    size_t before = first.lines.size();
    LOG(ERROR) << "marker two";
    EXPECT_EQ(first.lines.size(), before);
    ASSERT_FALSE(second.lines.empty());
    EXPECT_EQ(second.lines.back().first, 3);
    EXPECT_TRUE(second.has("marker two"));

    rtmfplib::remove_log_sink(&first);  // not the installed one: nothing changes
    LOG(INFO) << "marker three";
    EXPECT_TRUE(second.has("marker three"));
    rtmfplib::remove_log_sink(&second);
    size_t after = second.lines.size();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    LOG(INFO) << "marker four";
    EXPECT_EQ(second.lines.size(), after);
    Collector third;
    testing::internal::CaptureStderr();
    rtmfplib::install_log_sink(&third);
    LOG(INFO) << "marker five";
    rtmfplib::remove_log_sink(&third);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(third.has("marker five"));
}
