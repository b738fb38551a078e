// A live address played through the local API while ffmpeg publishes its window: /play answers a
// playlist that moves on with the source, its slices are readable media, and the channel's state
// shows the live window.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/json/Reader.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/front/entrance/EntranceTestSupport.h"
#include "tests/support/LiveHlsWindow.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<long> sliceIds(const std::string& playlist) {
    std::vector<long> ids;
    std::regex slice("/play/slices/(\\d+)\\.ts");
    for (std::sregex_iterator it(playlist.begin(), playlist.end(), slice), end; it != end; ++it)
        ids.push_back(std::stol((*it)[1]));
    return ids;
}

class LivePlayTest : public ::testing::Test {
  protected:
    channel_testing::QuietLoopback quiet;
    testing_support::TempHome folder{false};
};

TEST_F(LivePlayTest, TheWindowMovesThroughPlayAndItsSlicesAreMedia) {
    testing_support::LiveHlsWindow hls(folder.path() / "live");
    if (!hls.running())
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not available";
    channel_testing::ServedFolder source("/live", folder.path() / "live");
    ASSERT_TRUE(testing_support::pollUntil([&] { return hls.listed() >= 2; }));

    entrance_testing::EngineServer engine(folder.path() / "data");
    const std::string address =
        "http://127.0.0.1:" + std::to_string(source.port()) + "/live/index.m3u8?stream_id=cam1";
    const std::string play = "/play?enc=raw&url=" + core::common::urlEncode(address);
    const auto first = entrance_testing::get(engine.port(), play);
    ASSERT_EQ(first.status, 200) << first.body;
    const auto firstIds = sliceIds(first.body);
    ASSERT_FALSE(firstIds.empty()) << first.body;

    // The player asks again as a live player does; the answer follows the source's new segments.
    std::string later;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        later = entrance_testing::get(engine.port(), play).body;
        const auto ids = sliceIds(later);
        return !ids.empty() && ids.back() >= firstIds.back() + 2;
    }));

    const auto newest = sliceIds(later).back();
    std::regex target("(/play/slices/" + std::to_string(newest) + "\\.ts[^\\s]*)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(later, found, target)) << later;
    const auto slice = entrance_testing::get(engine.port(), found[1]);
    ASSERT_EQ(slice.status, 200);
    const fs::path file = folder.path() / "slice.ts";
    testing_support::writeFile(file, slice.body);
    std::string probe;
    EXPECT_EQ(testing_support::runCommand(testing_support::findTool("ffprobe") +
                                              " -v error -show_entries stream=codec_name -of csv=p=0 '" +
                                              file.string() + "' 2>&1",
                                          &probe),
              0);
    EXPECT_NE(probe.find("h264"), std::string::npos) << probe;
    EXPECT_EQ(probe.find_first_not_of("h264\n"), std::string::npos) << probe;

    const auto state = entrance_testing::get(engine.port(), "/state/current?vrn=1");
    ASSERT_EQ(state.status, 200);
    json::Value report;
    json::Reader reader;
    ASSERT_TRUE(reader.parse(state.body, report, false)) << state.body;
    bool seen = false;
    for (const auto& channel : report["channels"]) {
        if (channel["type"].asString() != "live")
            continue;
        seen = true;
        EXPECT_EQ(channel["liveStreamId"].asString(), "cam1");
        EXPECT_EQ(channel["livePlayOffset"].asInt64(), 60);
        EXPECT_GT(channel["livePseudoPlayTime"].asInt64(), 0);
    }
    EXPECT_TRUE(seen) << state.body;
}

}  // namespace
