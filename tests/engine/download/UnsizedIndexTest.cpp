// A running vrnd resuming an HLS download whose playlist gives no sizes, from a folder it finds, against a
// loopback nginx: a segment file the index has not recorded is kept as whole only when the index says this
// writer made the folder (it renames such a file into place whole); in a folder written in place the
// same file may be a torn part of the segment, and is fetched again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/front/json/Value.h"
#include "tests/engine/download/DownloadStateEntry.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

constexpr int kSegments = 3;
constexpr size_t kSegmentBytes = 188 * 200;

struct FolderCase {
    const char* name;
    // The index carries the mark this writer puts in it.
    bool renamedHere;
    // Segment 1's unrecorded file holds all of it, else its first half.
    bool wholeFile;
    // Segment 1 is asked of the CDN again.
    bool fetchedAgain;
};

class UnsizedIndexTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UnsizedIndexTest, AnUnrecordedSegmentFileIsTrustedOnlyWhereThisWriterRenamedIt) {
    if (!testing_support::NginxCdn::available())
        SKIP_FOR_MISSING_TOOL() << "needs nginx";
    const FolderCase& wanted = GetParam();
    testing_support::TempHome home(false);
    const fs::path vod = home.path() / "cdn";
    fs::create_directories(vod);
    std::vector<std::string> segments;
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int i = 0; i < kSegments; ++i) {
        segments.push_back(testing_support::tsPatternSegment(i, kSegmentBytes));
        testing_support::writeFile(vod / ("seg" + std::to_string(i) + ".ts"), segments.back());
        playlist += "#EXTINF:1.000,\nseg" + std::to_string(i) + ".ts\n";
    }
    testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod)) << cdn.errorLog();

    // Segment 0 whole and recorded; segment 1's file there, unrecorded; segment 2 not begun.
    const fs::path downloads = home.path() / "downloads";
    const fs::path item = downloads / "item";
    fs::create_directories(item);
    testing_support::writeFile(item / "0.ts", segments[0]);
    testing_support::writeFile(item / "1.ts",
                               wanted.wholeFile ? segments[1] : segments[1].substr(0, kSegmentBytes / 2));
    json::Value records(json::objectValue);
    for (int i = 0; i < kSegments; ++i) {
        json::Value& record = records[std::to_string(i)];
        record["completedPieceCount"] = json::Value(i == 0 ? 1 : 0);
        record["completedTime"] = json::Value(static_cast<json::Value::Int64>(i == 0 ? 5 : 0));
        record["completedSize"] = json::Value(static_cast<json::Value::Int64>(i == 0 ? kSegmentBytes : 0));
    }
    json::Value index(json::objectValue);
    index["version"] = json::Value("0.1");
    index["taskId"] = json::Value("t1");
    if (wanted.renamedHere)
        index["renamedWholes"] = json::Value(true);
    index["stat"]["totalReceiveBytes"] = json::Value(static_cast<json::Value::Int64>(kSegmentBytes));
    index["meta"]["dataSize"] = json::Value(0);
    index["meta"]["p2pGroupId"] = json::Value("");
    index["meta"]["segments"] = records;
    testing_support::writeFile(item / "download.index", index.toFastString());
    json::Value element = download_testing::hlsTaskEntry("t1", cdn.baseURL() + "/index.m3u8", item);
    json::Value state(json::objectValue);
    state["items"].append(element);
    const fs::path data = home.path() / "data";
    fs::create_directories(data);
    testing_support::writeFile(data / "vrn-download-states.json", state.toFastString());

    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", data,
                                       testing_support::downloadEngineParams(downloads));
    ASSERT_GT(engine.port, 0);
    const auto stateName = [&] {
        json::Value root;
        root.parse(engine.get("/state/downloads").body, false);
        const json::Value& list = root["state"]["resources"];
        return list.size() == 1 ? list[0u]["stateName"].asString() : std::string();
    };
    ASSERT_TRUE(
        testing_support::pollUntil([&] { return stateName() == "finished"; }, std::chrono::seconds(60)))
        << engine.get("/state/downloads").body;
    EXPECT_EQ(cdn.requestsFor("/seg0.ts").size(), 0u);
    EXPECT_EQ(cdn.requestsFor("/seg1.ts").size(), wanted.fetchedAgain ? 1u : 0u);
    EXPECT_EQ(cdn.requestsFor("/seg2.ts").size(), 1u);
    for (int i = 0; i < kSegments; ++i)
        EXPECT_TRUE(testing_support::readFile(item / (std::to_string(i) + ".ts")) ==
                    segments[static_cast<size_t>(i)])
            << i;
}

INSTANTIATE_TEST_SUITE_P(Folders, UnsizedIndexTest,
                         ::testing::Values(FolderCase{"renamedHere", true, true, false},
                                           FolderCase{"writtenInPlaceWhole", false, true, true},
                                           FolderCase{"writtenInPlaceTorn", false, false, true}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif
