// An HLS download whose speed ratio lies between 0 and 1, as an add or a GSLB answer may give it, in the
// engine's own loop against a loopback nginx: the ratio slows play time but the window ahead of it still
// holds segments, so the task ends with every segment as the CDN has it.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/support/IoLoop.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"

namespace {

namespace fs = std::filesystem;

class DownloadRatioTest : public ::testing::TestWithParam<double> {};

TEST_P(DownloadRatioTest, ARatioBelowOneStillEnds) {
    if (!testing_support::NginxCdn::available()) {
        SKIP_FOR_MISSING_TOOL() << "needs nginx";
    }
    testing_support::TempHome home(false);
    const fs::path vod = home.path() / "cdn";
    fs::create_directories(vod);
    std::vector<std::string> segments;
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int i = 0; i < 6; ++i) {
        segments.push_back(testing_support::tsPatternSegment(i, 188 * 100));
        testing_support::writeFile(vod / ("seg" + std::to_string(i) + ".ts"), segments.back());
        playlist += "#EXTINF:2.000,\nseg" + std::to_string(i) + ".ts\n";
    }
    testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));

    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    channel_testing::QuietLoopback quiet(enviroment);
    enviroment.dataDirectory = (home.path() / "data").string();
    enviroment.dataHome = (home.path() / "home").string();
    fs::create_directories(enviroment.dataDirectory);
    fs::create_directories(enviroment.dataHome);
    logic::base::Manager channels(io, enviroment);
    auto manager = std::make_shared<logic::download::HttpManager>(io, channels, enviroment, nullptr);
    ASSERT_TRUE(manager->initialize());
    const fs::path item = home.path() / "home" / "slow";
    json::Value params(json::objectValue);
    params["taskid"] = json::Value("slow");
    params["filepath"] = json::Value(item.string());
    params["downloadtype"] = json::Value(1);
    params["mediatype"] = json::Value("m3u8");
    params["dsratio"] = json::Value(GetParam());
    std::string message;
    ASSERT_EQ(manager->createTask(cdn.baseURL() + "/index.m3u8", params, {}, false, message), 1) << message;
    const auto state = [&] {
        json::Value list(json::arrayValue);
        manager->getDownloadStates(list);
        return list.size() == 1 ? list[0u] : json::Value();
    };
    ASSERT_TRUE(testing_support::runIoUntil(
        io, [&] { return state()["stateName"].asString() == "finished"; }, std::chrono::seconds(90)))
        << state().toFastString();
    EXPECT_EQ(state()["downloadSpeedRatio"].asDouble(), GetParam());
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_TRUE(testing_support::readFile(item / (std::to_string(i) + ".ts")) == segments[i]) << i;
    manager->close();
    io.restart();
    io.poll();
}

INSTANTIATE_TEST_SUITE_P(Ratios, DownloadRatioTest, ::testing::Values(0.5, 0.99),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param == 0.5 ? std::string("Half") : std::string("JustBelowOne");
                         });

}  // namespace
