// What a restored HLS download makes of the folder it finds, in the engine's own loop against a loopback
// nginx: an index that matches keeps its whole segments, one that does not (another task, another
// playlist) empties the folder, a segment file removed by hand or left half written is fetched again,
// and a task whose index is missing or foreign comes back paused. A segment whose file holds all of it is
// kept though the index had not recorded it yet; a file of full size is whole only when every piece
// passes its checksum.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/download/DownloadManagerFixture.h"
#include "tests/engine/download/DownloadStateEntry.h"
#include "tests/engine/download/ManualQueue.h"
#include "tests/support/IoLoop.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kIndexPieceBytes = 188 * 40;
constexpr int kIndexPieces = 3;
constexpr int kIndexSegments = 4;

struct IndexCase {
    const char* name;
    // The index is written at all, and with these fields.
    bool writeIndex = true;
    const char* taskId = "t1";
    int64_t sizeChange = 0;
    // A whole segment whose file is gone; -1: none.
    int removedSegment = -1;
    // The segments the CDN is asked for.
    std::set<int> fetched;
    // The task comes back paused (its index is missing or foreign) and downloads once resumed.
    bool paused = false;
    // The folder was emptied before the download began again.
    bool wiped = false;
    // What the file of segment 2, whose record counts one piece, holds: that piece, all of the segment
    // (it completed after the last index save), or all of it with a byte its second piece's checksum reads
    // flipped.
    enum class Third { FirstPiece, Whole, Corrupt } third = Third::FirstPiece;
    // Segment 3, which the index does not record, has a file of its full size whose last piece was never
    // written, as the writer leaves one it sized first.
    bool fourthSizedOnly = false;
};

class DownloadIndexTest
    : public download_testing::DownloadManagerFixture<::testing::TestWithParam<IndexCase>> {
  protected:
    std::string taskState() {
        json::Value list(json::arrayValue);
        manager_->getDownloadStates(list);
        return list.size() == 1 ? list[0u]["stateName"].asString() : std::string();
    }
};

TEST_P(DownloadIndexTest, ARestoredTaskKeepsOrDropsWhatItsFolderHolds) {
    const IndexCase& wanted = GetParam();
    const fs::path vod = home_.path() / "cdn";
    fs::create_directories(vod);
    std::vector<std::string> segments;
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    int64_t pieceId = 1;
    for (int i = 0; i < kIndexSegments; ++i) {
        segments.push_back(testing_support::tsPatternSegment(i, kIndexPieceBytes * kIndexPieces));
        testing_support::writeFile(vod / ("seg" + std::to_string(i) + ".ts"), segments.back());
        playlist += testing_support::tsPieceLines(segments.back(), kIndexPieceBytes, pieceId) +
                    "#EXTINF:1.000,\nseg" + std::to_string(i) + ".ts\n";
    }
    testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));

    // The folder of a task stopped mid-download: segments 0 and 1 whole, the first piece of segment 2.
    const fs::path item = home_.path() / "home" / "item";
    fs::create_directories(item);
    testing_support::writeFile(item / "0.ts", segments[0]);
    testing_support::writeFile(item / "1.ts", segments[1]);
    std::string third = segments[2];
    if (wanted.third == IndexCase::Third::FirstPiece)
        third.resize(kIndexPieceBytes);
    if (wanted.third == IndexCase::Third::Corrupt)
        third[kIndexPieceBytes + 100] ^= 0x5a;
    testing_support::writeFile(item / "2.ts", third);
    if (wanted.fourthSizedOnly)
        testing_support::writeFile(item / "3.ts",
                                   segments[3].substr(0, (kIndexPieces - 1) * kIndexPieceBytes) +
                                       std::string(kIndexPieceBytes, '\0'));
    testing_support::writeFile(item / "kept.txt", "a file of the user's own");
    if (wanted.removedSegment >= 0)
        fs::remove(item / (std::to_string(wanted.removedSegment) + ".ts"));
    const auto segmentBytes = static_cast<json::Value::Int64>(segments[0].size());
    json::Value records(json::objectValue);
    pieceId = 1;
    for (int i = 0; i < kIndexSegments; ++i) {
        json::Value& record = records[std::to_string(i)];
        const int received = i < 2 ? kIndexPieces : i == 2 ? 1 : 0;
        record["completedPieceCount"] = json::Value(received);
        record["completedTime"] = json::Value(static_cast<json::Value::Int64>(i < 2 ? 5 : 0));
        record["completedSize"] = json::Value(static_cast<json::Value::Int64>(received * kIndexPieceBytes));
        for (int k = 0; k < kIndexPieces; ++k, ++pieceId) {
            json::Value& piece = record["pieces"]["type_1_id_" + std::to_string(pieceId)];
            piece["completedTime"] = json::Value(static_cast<json::Value::Int64>(k < received ? 5 : 0));
            piece["receiveProtocol"] = json::Value(k < received ? 1 : 0);
            piece["transferDepth"] = json::Value(0);
        }
    }
    json::Value index(json::objectValue);
    index["version"] = json::Value("0.1");
    index["taskId"] = json::Value(wanted.taskId);
    index["stat"]["totalReceiveBytes"] = json::Value(2 * segmentBytes + kIndexPieceBytes);
    index["meta"]["dataSize"] = json::Value(kIndexSegments * segmentBytes + wanted.sizeChange);
    index["meta"]["p2pGroupId"] = json::Value("");
    index["meta"]["segments"] = records;
    if (wanted.writeIndex)
        testing_support::writeFile(item / "download.index", index.toFastString());
    json::Value element = download_testing::hlsTaskEntry("t1", cdn.baseURL() + "/index.m3u8", item);
    json::Value state(json::objectValue);
    state["items"].append(element);
    testing_support::writeFile(fs::path(enviroment_.dataDirectory) / "vrn-download-states.json",
                               state.toFastString());

    manager_ = std::make_shared<logic::download::HttpManager>(io_, *channels_, enviroment_, nullptr);
    ASSERT_TRUE(manager_->initialize());
    if (wanted.paused) {
        EXPECT_EQ(taskState(), "paused");
        EXPECT_TRUE(cdn.requests().empty());
        ASSERT_TRUE(manager_->doAction("resume", "t1", json::Value(json::objectValue)));
    } else {
        EXPECT_NE(taskState(), "paused");
    }
    ASSERT_TRUE(testing_support::runIoUntil(
        io_, [&] { return taskState() == "finished"; }, std::chrono::seconds(120)))
        << taskState();
    for (int i = 0; i < kIndexSegments; ++i) {
        EXPECT_EQ(cdn.requestsFor("/seg" + std::to_string(i) + ".ts").size(), wanted.fetched.count(i)) << i;
        EXPECT_TRUE(testing_support::readFile(item / (std::to_string(i) + ".ts")) == segments[i]) << i;
    }
    EXPECT_EQ(fs::exists(item / "kept.txt"), !wanted.wiped);
    // The local playlist lists every segment by its bare file name, each line ended by CR LF.
    const std::string local = testing_support::readFile(item / "index.m3u8");
    EXPECT_EQ(local.rfind("#EXTM3U\r\n", 0), 0u) << local;
    for (int i = 0; i < kIndexSegments; ++i)
        EXPECT_NE(local.find("\r\n" + std::to_string(i) + ".ts\r\n"), std::string::npos) << local;
}

TEST(DownloadFolderNameTest, ANewTaskBesideATakenFolderGetsTheNextNumberedOne) {
    testing_support::TempHome home(false);
    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    channel_testing::QuietLoopback quiet(enviroment);
    download_testing::manualQueueUnder(enviroment, home.path());
    fs::create_directories(home.path() / "home" / "show.s1");
    fs::create_directories(home.path() / "home" / "show(1).s1");
    logic::base::Manager channels(io, enviroment);
    auto manager = std::make_shared<logic::download::HttpManager>(io, channels, enviroment, nullptr);
    ASSERT_TRUE(manager->initialize());
    json::Value params(json::objectValue);
    params["downloadtype"] = json::Value(1);
    params["mediatype"] = json::Value("m3u8");
    params["taskid"] = json::Value("a");
    params["filepath"] = json::Value((home.path() / "home" / "show.s1").string());
    std::string message;
    EXPECT_EQ(manager->createTask("http://127.0.0.1:9/index.m3u8", params, {}, false, message), 1) << message;
    json::Value list(json::arrayValue);
    manager->getDownloadStates(list);
    ASSERT_EQ(list.size(), 1u);
    // The extension stays last, as with any other download.
    EXPECT_EQ(list[0u]["filepath"].asString(),
              fs::weakly_canonical(home.path() / "home").string() + "/show(2).s1");
    EXPECT_EQ(list[0u]["name"].asString(), "show(2).s1");
    manager->close();
    io.restart();
    io.poll();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DownloadIndexTest,
    ::testing::Values(IndexCase{"matching", true, "t1", 0, -1, {2, 3}, false, false},
                      IndexCase{"anotherTask", true, "t2", 0, -1, {0, 1, 2, 3}, true, true},
                      IndexCase{"anotherPlaylist", true, "t1", 188, -1, {0, 1, 2, 3}, false, true},
                      IndexCase{"segmentFileRemoved", true, "t1", 0, 1, {1, 2, 3}, false, false},
                      IndexCase{"noIndex", false, "t1", 0, -1, {0, 1, 2, 3}, true, true},
                      IndexCase{"unrecordedWholeSegmentIsKept",
                                true,
                                "t1",
                                0,
                                -1,
                                {3},
                                false,
                                false,
                                IndexCase::Third::Whole,
                                true},
                      IndexCase{"wholeSizedFileFailingAChecksumIsFetched",
                                true,
                                "t1",
                                0,
                                -1,
                                {2, 3},
                                false,
                                false,
                                IndexCase::Third::Corrupt}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

}  // namespace
