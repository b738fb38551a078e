// An HLS download whose speed ratio lies below 1, as an add or a GSLB answer may give it, through a
// running vrnd against a loopback nginx, with a playlist longer than the window ahead of play: the window
// still holds segments and play still moves on, so the task ends with every segment as the CDN has it,
// however small the ratio (one of 1e-320 rounds play's pace to nothing).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/front/json/Value.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

struct RatioCase {
    const char* name;
    const char* ratio;
};

class DownloadRatioTest : public ::testing::TestWithParam<RatioCase> {};

TEST_P(DownloadRatioTest, ARatioBelowOneStillEnds) {
    if (!testing_support::NginxCdn::available()) {
        SKIP_FOR_MISSING_TOOL() << "needs nginx";
    }
    testing_support::TempHome home(false);
    const fs::path vod = home.path() / "cdn";
    fs::create_directories(vod);
    std::vector<std::string> segments;
    // 24 s of play: the first 15 s lie in the window at once, the rest only as play moves on.
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int i = 0; i < 24; ++i) {
        segments.push_back(testing_support::tsPatternSegment(i, 188 * 100));
        testing_support::writeFile(vod / ("seg" + std::to_string(i) + ".ts"), segments.back());
        playlist += "#EXTINF:1.000,\nseg" + std::to_string(i) + ".ts\n";
    }
    testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod)) << cdn.errorLog();

    const fs::path downloads = home.path() / "downloads";
    fs::create_directories(downloads);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data",
                                       testing_support::downloadEngineParams(downloads));
    ASSERT_GT(engine.port, 0);
    const fs::path item = downloads / "slow";
    const auto added = engine.get("/download/add?enc=raw&downloadtype=1&mediatype=m3u8&url=" +
                                  testing_support::percentEncoded(cdn.baseURL() + "/index.m3u8") +
                                  "&filepath=" + testing_support::percentEncoded(item.string()) +
                                  "&dsratio=" + GetParam().ratio);
    ASSERT_NE(added.body.find("\"code\":1"), std::string::npos) << added.body;
    const auto state = [&] {
        json::Value root;
        root.parse(engine.get("/state/downloads").body, false);
        const json::Value& list = root["state"]["resources"];
        return list.size() == 1 ? list[0u] : json::Value();
    };
    ASSERT_TRUE(testing_support::pollUntil([&] { return state()["stateName"].asString() == "finished"; },
                                           std::chrono::seconds(90)))
        << state().toFastString();
    EXPECT_DOUBLE_EQ(state()["downloadSpeedRatio"].asDouble(), std::atof(GetParam().ratio));
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_TRUE(testing_support::readFile(item / (std::to_string(i) + ".ts")) == segments[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Ratios, DownloadRatioTest,
                         ::testing::Values(RatioCase{"Half", "0.5"}, RatioCase{"JustBelowOne", "0.99"},
                                           RatioCase{"AThousandth", "0.001"},
                                           RatioCase{"Vanishing", "1e-320"}),
                         [](const ::testing::TestParamInfo<RatioCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif
