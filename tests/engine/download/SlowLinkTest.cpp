// A plain HLS whose playlist gives its segments no size, from a loopback nginx slowed to 40 kB/s, on a
// running vrnd: a segment that needs longer than the stable session's silence limit still arrives, once,
// for the player and for a download.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/front/json/Value.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/Sha256.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace fs = std::filesystem;

namespace {

// 752 kB: some 19 s at 40 kB/s, past the 15 s a stable session may stay silent.
constexpr size_t kSlowSegmentBytes = 188 * 4000;

// Serves a two-segment playlist from a throttled nginx and keeps the segment bytes, so that a test
// can compare what arrived with what was served and count the requests it took.
class SlowLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::NginxCdn::available())
            SKIP_FOR_MISSING_TOOL() << "needs nginx";
        const fs::path vod = home_.path() / "cdn";
        fs::create_directories(vod);
        std::string playlist =
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n";
        // The entries carry a duration and a name but no byte range or size, so the playlist tells
        // the engine nothing of a segment's length.
        for (int i = 0; i < 2; ++i) {
            segments_.push_back(testing_support::tsPatternSegment(i, kSlowSegmentBytes));
            testing_support::writeFile(vod / ("slow" + std::to_string(i) + ".ts"), segments_.back());
            playlist += "#EXTINF:10.000,\nslow" + std::to_string(i) + ".ts\n";
        }
        testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
        testing_support::NginxCdn::Options slow;
        // nginx applies limit_rate to each response on its own, so two segments fetched at once
        // both run at the full 40k instead of sharing it.
        slow.serverConfig = "limit_rate 40k;";
        ASSERT_TRUE(cdn_.start(vod, slow)) << cdn_.errorLog();
    }
    std::string playlistUrl() const { return cdn_.baseURL() + "/index.m3u8"; }
    // A segment that was cut and asked for again shows here as 2, even when its bytes end up
    // right.
    size_t fetches(int segment) const {
        return cdn_.requestsFor("/slow" + std::to_string(segment) + ".ts").size();
    }

    // Members are destroyed in reverse order, so cdn_ goes before home_, which holds the directory
    // it serves.
    testing_support::TempHome home_{false};
    testing_support::NginxCdn cdn_;
    std::vector<std::string> segments_;
};

TEST_F(SlowLinkTest, ThePlayerGetsAnUnsizedSegmentThatTakesLongerThanTheSilenceLimit) {
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home_.path() / "data");
    ASSERT_GT(engine.port, 0);
    const auto play = engine.get("/play?enc=raw&url=" + testing_support::percentEncoded(playlistUrl()));
    ASSERT_EQ(play.status, 200) << play.body;
    // The first slice path in the returned playlist is taken as segment 0. It is cut at the line
    // end; with no line end after it, the length is huge and substr stops at the end of the body.
    const size_t at = play.body.find("/play/slices/");
    ASSERT_NE(at, std::string::npos) << play.body;
    const std::string slice = play.body.substr(at, play.body.find_first_of("\r\n", at) - at);
    const auto first = engine.get(slice);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(testing_support::sha256Hex(first.body), testing_support::sha256Hex(segments_[0]));
    // Fetched once: never cut and started again from its first byte.
    EXPECT_EQ(fetches(0), 1u);
}

TEST_F(SlowLinkTest, ADownloadOfUnsizedSegmentsThatTakeLongerThanTheSilenceLimitFinishes) {
    const fs::path downloads = home_.path() / "downloads";
    fs::create_directories(downloads);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home_.path() / "data",
                                       testing_support::downloadEngineParams(downloads));
    ASSERT_GT(engine.port, 0);
    const fs::path item = downloads / "slow";
    // Both the address and the path are percent-encoded, since they travel as values inside this
    // request's own query.
    const auto added = engine.get("/download/add?enc=raw&downloadtype=1&mediatype=m3u8&url=" +
                                  testing_support::percentEncoded(playlistUrl()) +
                                  "&filepath=" + testing_support::percentEncoded(item.string()));
    ASSERT_NE(added.body.find("\"code\":1"), std::string::npos) << added.body;
    // Both segments side by side take some 19 s each; before, nothing arrived in minutes.
    ASSERT_TRUE(testing_support::pollUntil(
        [&] {
            // Any state other than started or pending ends the wait, so a failed download is
            // reported at once by the check for finished below, not after 150 s. The size check
            // comes first, so an empty list just polls again.
            json::Value root;
            root.parse(engine.get("/state/downloads").body, false);
            const json::Value& list = root["state"]["resources"];
            return list.size() == 1 && list[0u]["stateName"].asString() != "started" &&
                   list[0u]["stateName"].asString() != "pending";
        },
        std::chrono::seconds(150)))
        << engine.get("/state/downloads").body;
    json::Value root;
    root.parse(engine.get("/state/downloads").body, false);
    EXPECT_EQ(root["state"]["resources"][0u]["stateName"].asString(), "finished") << root.toFastString();
    // The download names its files by index inside the item directory: slow0.ts on the server is
    // compared with slow/0.ts on disk.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(testing_support::sha256Hex(testing_support::readFile(item / (std::to_string(i) + ".ts"))),
                  testing_support::sha256Hex(segments_[static_cast<size_t>(i)]))
            << i;
        EXPECT_EQ(fetches(i), 1u) << i;
    }
}

}  // namespace

#endif
