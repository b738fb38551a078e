// A slow HLS download through a running vrnd, killed with SIGKILL thirty times at random points: every
// segment whose file was whole in the folder at a kill stays, none of them is fetched from the loopback
// CDN again (its access log says), and the finished download equals what the CDN serves. Once with a
// playlist that gives no sizes (each segment comes in one answer) and once with one that gives every
// piece's size and checksum (a segment's file is sized first and filled piece by piece).

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/download/FileBucket.h"
#include "engine/front/json/Value.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;
using testing_support::percentEncoded;

std::string killedVrndBinary() {
    return std::string(PALVUE_BIN_DIR) + "/vrnd";
}

constexpr int kKilledSegments = 100;
constexpr int kKills = 30;
constexpr size_t kKilledPieceBytes = 188 * 40;
constexpr size_t kKilledSegmentBytes = kKilledPieceBytes * 24;

struct KillCase {
    const char* name;
    // The playlist gives every piece's size and checksum.
    bool pieced;
};

class SegmentKillTest : public ::testing::TestWithParam<KillCase> {
  protected:
    void SetUp() override {
        if (!testing_support::NginxCdn::available()) {
            SKIP_FOR_MISSING_TOOL() << "needs nginx";
        }
    }
    testing_support::TempHome home_{false};
};

TEST_P(SegmentKillTest, NoWholeSegmentIsLostOrFetchedAgainAcrossKills) {
    const fs::path vod = home_.path() / "cdn";
    fs::create_directories(vod);
    std::vector<std::string> segments;
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n";
    int64_t pieceId = 1;
    for (int i = 0; i < kKilledSegments; ++i) {
        segments.push_back(testing_support::tsPatternSegment(i, kKilledSegmentBytes));
        testing_support::writeFile(vod / ("seg" + std::to_string(i) + ".ts"), segments.back());
        if (GetParam().pieced)
            playlist += testing_support::tsPieceLines(segments.back(), kKilledPieceBytes, pieceId);
        // Ten seconds of play each: a CDN session is given one segment at a time, which it fetches well
        // within the time it is allowed before the segment is asked of another.
        playlist += "#EXTINF:10.000,\nseg" + std::to_string(i) + ".ts\n";
    }
    testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    // Nearly two seconds a segment on each connection (nginx sends a second's worth at once), so that
    // kills land before, inside and after them.
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 64k; location = /connections { stub_status; access_log off; }";
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod, slow));
    const auto servedWhole = [&] {
        std::map<int, size_t> whole;
        for (const auto& request : cdn.requests()) {
            int id = -1;
            if (request.status == 200 && request.bodyBytes == static_cast<long long>(kKilledSegmentBytes) &&
                std::sscanf(request.uri.c_str(), "/seg%d.ts", &id) == 1)
                whole[id] += 1;
        }
        return whole;
    };

    const fs::path downloads = home_.path() / "downloads";
    const fs::path item = downloads / "film";
    const fs::path data = home_.path() / "data";
    fs::create_directories(downloads);
    const std::string params = testing_support::downloadEngineParams(downloads);
    const auto finished = [](const testing_support::VrndEngine& engine) {
        json::Value root;
        root.parse(engine.get("/state/downloads").body, false);
        const json::Value& list = root["state"]["resources"];
        return list.size() == 1 && list[0u]["stateName"].asString() == "finished";
    };

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Half the kills come anywhere in the next segment, half within moments of an answer's end, while
    // the engine writes the segment and saves its index.
    std::uniform_int_distribution<int> anywhere(0, 1500);
    std::uniform_int_distribution<int> soon(0, 60);
    // The CDN's whole answers of each segment when its file was first found whole at a kill; and those
    // explained by kills, answers that went to an engine killed before the segment's file was whole.
    std::map<int, size_t> keptAt;
    std::map<int, size_t> explained;
    size_t lostToKills = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        testing_support::VrndEngine engine(killedVrndBinary(), "127.0.0.1", data, params);
        ASSERT_GT(engine.port, 0);
        if (kill == 0)
            engine.get("/download/add?enc=raw&downloadtype=1&mediatype=m3u8&dsratio=1000&url=" +
                       percentEncoded(cdn.baseURL() + "/index.m3u8") +
                       "&filepath=" + percentEncoded(item.string()));
        // Each life fetches a segment before it dies, at a random point of what follows.
        const auto answers = [&] {
            size_t total = 0;
            for (const auto& [id, count] : servedWhole())
                total += count;
            return total;
        };
        const size_t before = answers();
        ASSERT_TRUE(testing_support::pollUntil([&] { return answers() > before; }))
            << engine.get("/state/downloads").body;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(kill % 2 == 0 ? anywhere(random) : soon(random)));
        ASSERT_EQ(::kill(engine.pid(), SIGKILL), 0);
        engine.stop();
        std::set<int> whole;
        for (int id = 0; id < kKilledSegments; ++id) {
            const fs::path file = item / (std::to_string(id) + ".ts");
            if (fs::exists(file) && fs::file_size(file) == kKilledSegmentBytes &&
                testing_support::readFile(file) == segments[static_cast<size_t>(id)])
                whole.insert(id);
        }
        // The CDN logs an answer once it is sent or its connection is gone: with none of the killed
        // engine's connections left, the log holds every answer it was given.
        ASSERT_TRUE(testing_support::pollUntil([&] {
            return testing_support::vrndGet("127.0.0.1", cdn.port(), "/connections")
                       .body.find("Active connections: 1 ") == 0;
        }));
        std::map<int, size_t> served = servedWhole();
        for (int id = 0; id < kKilledSegments; ++id) {
            if (keptAt.count(id)) {
                EXPECT_TRUE(whole.count(id)) << "the whole file of segment " << id << " was lost";
            } else if (whole.count(id)) {
                keptAt[id] = served[id];
            } else if (served[id] > explained[id]) {
                lostToKills += served[id] - explained[id];
                explained[id] = served[id];
            }
        }
    }
    // The kills came while the download still had segments to fetch.
    EXPECT_LT(keptAt.size(), static_cast<size_t>(kKilledSegments));
    testing_support::VrndEngine engine(killedVrndBinary(), "127.0.0.1", data, params);
    ASSERT_GT(engine.port, 0);
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    EXPECT_GT(keptAt.size(), 0u);
    std::map<int, size_t> served = servedWhole();
    for (int id = 0; id < kKilledSegments; ++id) {
        const size_t answers = served[id];
        EXPECT_TRUE(testing_support::readFile(item / (std::to_string(id) + ".ts")) ==
                    segments[static_cast<size_t>(id)])
            << id;
        if (keptAt.count(id))
            EXPECT_EQ(answers, keptAt[id]) << "segment " << id << " was fetched again after it was whole";
        else
            EXPECT_EQ(answers, explained[id] + 1) << "segment " << id;
    }
    std::cout << "[ kills    ] " << keptAt.size() << " segments whole at a kill, " << lostToKills
              << " answers lost in a killed engine\n";
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(item))
        files += entry.path().extension() == ".ts" ? 1 : 0;
    EXPECT_EQ(files, static_cast<size_t>(kKilledSegments));
    EXPECT_FALSE(fs::exists(item / logic::download::FileBucket::kIncomingName));
}

INSTANTIATE_TEST_SUITE_P(Playlists, SegmentKillTest,
                         ::testing::Values(KillCase{"Unsized", false}, KillCase{"Pieced", true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif
