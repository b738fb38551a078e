// The download queue of a running vrnd, driven over its local API as a person with curl would: a vod
// HLS from a loopback nginx CDN into the download folder, a resume after SIGKILL, hostile requests.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "engine/front/json/Value.h"
#include "tests/engine/download/DownloadStateEntry.h"
#include "tests/support/DripServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/Sha256.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace fs = std::filesystem;
using testing_support::percentEncoded;

namespace {

std::string vrndBinary() {
    return std::string(PALVUE_BIN_DIR) + "/vrnd";
}

// A vod of `seconds` (12 by default) cut into segments seg000.ts ... of `segmentSeconds` by ffmpeg, with
// one encoder thread and the fast AAC coder: every case makes one, and for pictures this small more
// threads and the default coder only cost processor time.
bool makeVod(const fs::path& folder, int seconds = 12, int segmentSeconds = 1) {
    fs::create_directories(folder);
    std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i "
        "sine=frequency=440 -t " +
        std::to_string(seconds) +
        " -threads 1 -c:v libx264 -preset ultrafast -g 10 -c:a aac -aac_coder fast -f hls "
        "-hls_time " +
        std::to_string(segmentSeconds) + " -hls_list_size 0 -hls_segment_filename " +
        (folder / "seg%03d.ts").string() + " " + (folder / "index.m3u8").string();
    return testing_support::runCommand(command) == 0;
}

constexpr size_t kPieceBytes = 188 * 40;
constexpr size_t kPiecesPerSegment = 4;

// A vod of one-second segments seg000.ts ... whose playlist gives every piece's size and checksum, as the
// maker's CDN serves them; returns the segments' bytes.
std::vector<std::string> makePiecedVod(const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    std::vector<std::string> segments;
    int64_t pieceId = 1;
    for (int i = 0; i < count; ++i) {
        segments.push_back(testing_support::tsPatternSegment(i, kPieceBytes * kPiecesPerSegment));
        char name[32];
        snprintf(name, sizeof(name), "seg%03d.ts", i);
        testing_support::writeFile(folder / name, segments.back());
        playlist += testing_support::tsPieceLines(segments.back(), kPieceBytes, pieceId) +
                    "#EXTINF:1.000,\n" + name + "\n";
    }
    testing_support::writeFile(folder / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    return segments;
}

// Replaces a file the CDN serves in one step, so that no request reads it half written.
void replaceServedFile(const fs::path& path, const std::string& data) {
    testing_support::writeFile(path.string() + ".new", data);
    fs::rename(path.string() + ".new", path);
}

json::Value indexSegments(const fs::path& item) {
    json::Value index;
    if (!index.parse(testing_support::readFile(item / "download.index"), false))
        return json::Value();
    return index["meta"]["segments"];
}

size_t completeSegments(const json::Value& segments) {
    size_t whole = 0;
    if (segments.isObject()) {
        for (const auto& name : segments.getMemberNames())
            whole += segments[name]["completedTime"].asInt64() > 0 ? 1 : 0;
    }
    return whole;
}

std::vector<std::string> segmentNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".ts")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

json::Value downloads(const testing_support::VrndEngine& engine) {
    json::Value root;
    root.parse(engine.get("/state/downloads").body, false);
    return root["state"]["resources"];
}

std::string addTarget(const std::string& url, const fs::path& path) {
    return "/download/add?enc=raw&downloadtype=1&mediatype=m3u8&url=" + percentEncoded(url) +
           "&filepath=" + percentEncoded(path.string());
}

class DownloadDaemonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing_support::findTool("ffmpeg").empty() || !testing_support::NginxCdn::available())
            SKIP_FOR_MISSING_TOOL() << "needs ffmpeg and nginx";
        ASSERT_TRUE(makeVod(cdnRoot()));
        ASSERT_TRUE(cdn_.start(cdnRoot()));
        fs::create_directories(downloadRoot());
    }
    fs::path cdnRoot() const { return home_.path() / "cdn" / "vod"; }
    fs::path downloadRoot() const { return home_.path() / "downloads"; }
    fs::path dataDir() const { return home_.path() / "data"; }
    // The node pool's GSLB and selector queries and the reports of an HLS task stay on loopback, where
    // nobody answers.
    std::string params() const { return params(downloadRoot()); }
    std::string params(const fs::path& downloads) const {
        return testing_support::downloadEngineParams(downloads);
    }
    // Every segment of the download equals the CDN's, byte for byte.
    void expectSameSegments(const fs::path& item, const std::vector<std::string>& segments) {
        for (size_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ(
                testing_support::sha256Hex(testing_support::readFile(item / (std::to_string(i) + ".ts"))),
                testing_support::sha256Hex(segments[i]))
                << i;
    }
    // Every piece of every segment of the index is recorded as received over a CDN session.
    void expectPiecesFromCdn(const fs::path& item, size_t count) {
        json::Value segments = indexSegments(item);
        ASSERT_EQ(segments.size(), count) << segments.toFastString();
        for (const auto& id : segments.getMemberNames()) {
            const json::Value& pieces = segments[id]["pieces"];
            ASSERT_EQ(pieces.size(), kPiecesPerSegment) << id;
            for (const auto& key : pieces.getMemberNames()) {
                EXPECT_GT(pieces[key]["completedTime"].asInt64(), 0) << id << " " << key;
                EXPECT_EQ(pieces[key]["receiveProtocol"].asInt(), 1) << id << " " << key;
            }
        }
    }
    bool finished(const testing_support::VrndEngine& engine) {
        json::Value list = downloads(engine);
        return list.size() == 1 && list[0u]["stateName"].asString() == "finished";
    }
    void expectSameSegments(const fs::path& item) {
        std::vector<std::string> names = segmentNames(cdnRoot());
        ASSERT_FALSE(names.empty());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(
                testing_support::sha256Hex(testing_support::readFile(item / (std::to_string(i) + ".ts"))),
                testing_support::sha256Hex(testing_support::readFile(cdnRoot() / names[i])))
                << names[i];
        }
    }

    testing_support::TempHome home_{false};
    testing_support::NginxCdn cdn_;
};

TEST_F(DownloadDaemonTest, DownloadsAVodIntoThePlayableFolder) {
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    fs::path item = downloadRoot() / "vod1";
    auto added = engine.get(addTarget(cdn_.baseURL() + "/index.m3u8", item));
    EXPECT_NE(added.body.find("\"code\":1"), std::string::npos) << added.body;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value list = downloads(engine);
        return list.size() == 1 && list[0u]["stateName"].asString() == "finished";
    })) << engine.get("/state/downloads").body;
    json::Value task = downloads(engine)[0u];
    EXPECT_EQ(task["progress"].asDouble(), 100.0);
    EXPECT_EQ(task["filepath"].asString(), fs::canonical(item).string());
    expectSameSegments(item);
    std::string probe;
    EXPECT_EQ(testing_support::runCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                              (item / "index.m3u8").string() + " 2>&1",
                                          &probe),
              0)
        << probe;
    EXPECT_GT(std::atof(probe.c_str()), 10.0) << probe;
    // The queue survived in the state file, written whole.
    json::Value state;
    ASSERT_TRUE(state.parse(testing_support::readFile(dataDir() / "vrn-download-states.json"), false));
    EXPECT_EQ(state["items"].size(), 1u);
}

// The ids of the segments the index records as complete.
std::set<std::string> completeIds(const json::Value& segments) {
    std::set<std::string> ids;
    if (segments.isObject()) {
        for (const auto& name : segments.getMemberNames()) {
            if (segments[name]["completedTime"].asInt64() > 0)
                ids.insert(name);
        }
    }
    return ids;
}

// Killed early, in the middle and near the end of a slow download, the task keeps every segment its
// index held at each kill: none of those is fetched again, the files end identical, and the size the
// finished task reports is what its files hold.
TEST_F(DownloadDaemonTest, ResumesAfterKillsEarlyMiddleAndLateWithoutFetchingWholeSegmentsAgain) {
    fs::path vod = home_.path() / "cdn" / "long";
    // Five-second segments, so that the task asks for a few at a time and they complete in turn.
    ASSERT_TRUE(makeVod(vod, 120, 5));
    std::vector<std::string> names = segmentNames(vod);
    ASSERT_GE(names.size(), 20u);
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 100k;";
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod, slow));
    const auto wholeFetches = [&](const std::string& name) {
        const auto size = static_cast<long long>(fs::file_size(vod / name));
        size_t whole = 0;
        for (const auto& request : cdn.requestsFor("/" + name))
            whole += request.status == 200 && request.bodyBytes == size ? 1 : 0;
        return whole;
    };

    fs::path item = downloadRoot() / "vod2";
    // Kept at a kill: the index's complete segments, each with the whole fetches the CDN logged for it by
    // then. A segment the CDN was still sending (into the stopped engine's socket) is not kept and may be
    // asked again; a kept one never is.
    std::map<std::string, size_t> kept;
    bool added = false;
    for (size_t wanted : {size_t{2}, names.size() / 2, names.size() - 3}) {
        SCOPED_TRACE(wanted);
        testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
        ASSERT_GT(engine.port, 0);
        if (!added)
            engine.get(addTarget(cdn.baseURL() + "/index.m3u8", item) + "&dsratio=8");
        added = true;
        ASSERT_TRUE(
            testing_support::pollUntil([&] { return completeIds(indexSegments(item)).size() >= wanted; }));
        ASSERT_EQ(::kill(engine.pid(), SIGSTOP), 0);
        const std::set<std::string> now = completeIds(indexSegments(item));
        ASSERT_GE(now.size(), wanted);
        ASSERT_EQ(::kill(engine.pid(), SIGKILL), 0);
        engine.stop();
        for (const auto& [id, fetches] : kept)
            EXPECT_TRUE(now.count(id)) << "segment " << id << " was kept at an earlier kill";
        for (const auto& id : now) {
            if (!kept.count(id))
                kept[id] = wholeFetches(names[std::stoul(id)]);
        }
    }
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(testing_support::sha256Hex(testing_support::readFile(item / (std::to_string(i) + ".ts"))),
                  testing_support::sha256Hex(testing_support::readFile(vod / names[i])))
            << names[i];
        auto found = kept.find(std::to_string(i));
        if (found != kept.end())
            EXPECT_EQ(wholeFetches(names[i]), found->second) << names[i] << " was fetched again after a kill";
    }
    int64_t onDisk = 0;
    for (const auto& name : segmentNames(item))
        onDisk += static_cast<int64_t>(fs::file_size(item / name));
    json::Value task = downloads(engine)[0u];
    EXPECT_EQ(task["size"].asInt64(), onDisk);
    EXPECT_EQ(task["finishedSize"].asInt64(), onDisk);
}

// A file system of its own, small enough to fill, mounted for the test's life.
class SmallDisk {
  public:
    SmallDisk(const fs::path& at, const std::string& size) : at_(at) {
        fs::create_directories(at_);
        mounted_ =
            testing_support::runCommand("mount -t tmpfs -o size=" + size + " tmpfs " + at_.string()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            testing_support::runCommand("umount " + at_.string());
    }
    bool grow(const std::string& size) {
        return testing_support::runCommand("mount -o remount,size=" + size + " " + at_.string()) == 0;
    }
    bool mounted() const { return mounted_; }

  private:
    fs::path at_;
    bool mounted_ = false;
};

// A download folder that fills up fails the task with 51008 at once rather than fetching segments it
// cannot keep; what it had written stays, and a resume once there is room fetches only the rest.
TEST_F(DownloadDaemonTest, AFullDiskFailsTheTaskWhichKeepsItsSegmentsForAResume) {
    const fs::path disk = home_.path() / "small";
    SmallDisk small(disk, "96k");
    ASSERT_TRUE(small.mounted()) << "mounting a tmpfs needs root";
    const std::vector<std::string> names = segmentNames(cdnRoot());
    const fs::path item = disk / "vod";
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params(disk));
    ASSERT_GT(engine.port, 0);
    engine.get(addTarget(cdn_.baseURL() + "/index.m3u8", item) + "&taskid=full");
    ASSERT_TRUE(testing_support::pollUntil([&] {
        const std::string state = downloads(engine)[0u]["stateName"].asString();
        return state == "failed" || state == "finished";
    })) << engine.get("/state/downloads").body;
    json::Value task = downloads(engine)[0u];
    EXPECT_EQ(task["stateName"].asString(), "failed");
    EXPECT_EQ(task["errorCode"].asInt(), 51008) << task.toFastString();
    EXPECT_EQ(engine.get("/state/ok").status, 200);
    size_t asked = 0;
    for (const auto& name : names)
        asked += cdn_.requestsFor("/" + name).size();
    EXPECT_LE(asked, 2 * names.size());
    const std::set<std::string> kept = completeIds(indexSegments(item));
    EXPECT_LT(kept.size(), names.size());
    for (const auto& id : kept)
        EXPECT_EQ(testing_support::sha256Hex(testing_support::readFile(item / (id + ".ts"))),
                  testing_support::sha256Hex(testing_support::readFile(cdnRoot() / names[std::stoul(id)])))
            << id;

    ASSERT_TRUE(small.grow("16m"));
    std::map<std::string, size_t> before;
    for (const auto& name : names)
        before[name] = cdn_.requestsFor("/" + name).size();
    EXPECT_NE(engine.get("/download/resume?taskid=full").body.find("\"code\":1"), std::string::npos);
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    expectSameSegments(item);
    for (const auto& id : kept)
        EXPECT_EQ(cdn_.requestsFor("/" + names[std::stoul(id)]).size(), before[names[std::stoul(id)]]) << id;
}

TEST_F(DownloadDaemonTest, ChecksEveryPieceAndRefetchesOnlyTheCorruptOne) {
    fs::path vod = home_.path() / "cdn" / "pieced";
    std::vector<std::string> clean = makePiecedVod(vod, 6);
    // Until its first request is logged, segment 2 comes with one byte of its third piece changed.
    std::string corrupt = clean[2];
    corrupt[2 * kPieceBytes + 100] ^= 0x5a;
    replaceServedFile(vod / "seg002.ts", corrupt);
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    fs::path item = downloadRoot() / "pieced";
    engine.get(addTarget(cdn.baseURL() + "/index.m3u8", item));
    ASSERT_TRUE(testing_support::pollUntil([&] { return !cdn.requestsFor("/seg002.ts").empty(); }));
    replaceServedFile(vod / "seg002.ts", clean[2]);
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    expectSameSegments(item, clean);
    // The segments came whole from the CDN session; of segment 2 only the failed piece was asked again.
    std::vector<testing_support::NginxCdn::LoggedRequest> asked = cdn.requestsFor("/seg002.ts");
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked.front().range, "");
    for (size_t i = 1; i < asked.size(); ++i)
        EXPECT_EQ(asked[i].range,
                  "bytes=" + std::to_string(2 * kPieceBytes) + "-" + std::to_string(3 * kPieceBytes - 1));
    for (const char* name : {"/seg000.ts", "/seg001.ts", "/seg003.ts", "/seg004.ts", "/seg005.ts"})
        EXPECT_EQ(cdn.requestsFor(name).size(), 1u) << name;
    expectPiecesFromCdn(item, clean.size());
}

TEST_F(DownloadDaemonTest, KeepsEveryPiecesRecordAcrossAKill) {
    fs::path vod = home_.path() / "cdn" / "pieced";
    std::vector<std::string> clean = makePiecedVod(vod, 6);
    // The last segment comes from a server that never finishes, so the kill lands mid-download.
    testing_support::DripServer drip(std::chrono::milliseconds(200), 1 << 20);
    std::string playlist = testing_support::readFile(vod / "index.m3u8");
    std::string stalled = playlist;
    stalled.replace(stalled.rfind("seg005.ts"), 9, drip.baseURL() + "/seg005.ts");
    testing_support::writeFile(vod / "index.m3u8", stalled);
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));
    fs::path item = downloadRoot() / "pieced";
    json::Value before;
    {
        testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
        ASSERT_GT(engine.port, 0);
        engine.get(addTarget(cdn.baseURL() + "/index.m3u8", item));
        ASSERT_TRUE(testing_support::pollUntil([&] {
            before = indexSegments(item);
            return completeSegments(before) == clean.size() - 1 && drip.connections() > 0;
        }));
        ASSERT_EQ(::kill(engine.pid(), SIGKILL), 0);
        engine.stop();
    }
    testing_support::writeFile(vod / "index.m3u8", playlist);
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    expectSameSegments(item, clean);
    expectPiecesFromCdn(item, clean.size());
    // What the first run recorded of its whole segments came back unchanged, and none was asked again.
    json::Value after = indexSegments(item);
    for (int i = 0; i + 1 < static_cast<int>(clean.size()); ++i) {
        const std::string id = std::to_string(i);
        EXPECT_EQ(after[id].toFastString(), before[id].toFastString()) << id;
        char name[32];
        snprintf(name, sizeof(name), "/seg%03d.ts", i);
        EXPECT_EQ(cdn.requestsFor(name).size(), 1u) << name;
    }
}

TEST_F(DownloadDaemonTest, ResumesAQueueWhoseIndexHasNoPieceRecords) {
    // A queue and an index as saved before pieces were recorded: four whole segments on disk, the
    // fifth half written, each segment with an empty "pieces" member.
    fs::path vod = home_.path() / "cdn" / "pieced";
    std::vector<std::string> clean = makePiecedVod(vod, 6);
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));
    const auto segmentBytes = static_cast<json::Value::Int64>(clean[0].size());
    fs::path item = downloadRoot() / "older";
    fs::create_directories(item);
    json::Value segments(json::objectValue);
    for (int i = 0; i < 6; ++i) {
        json::Value& segment = segments[std::to_string(i)];
        const bool whole = i < 4;
        segment["completedPieceCount"] = json::Value(whole ? 1 : 0);
        segment["completedTime"] = json::Value(static_cast<json::Value::Int64>(whole ? 1000000 + i : 0));
        segment["completedSize"] = json::Value(whole ? segmentBytes : 0);
        segment["pieces"] = json::Value(json::objectValue);
        if (i <= 4)
            testing_support::writeFile(item / (std::to_string(i) + ".ts"),
                                       whole ? clean[i] : clean[i].substr(0, 100));
    }
    json::Value index(json::objectValue);
    index["version"] = json::Value("0.1");
    index["taskId"] = json::Value("older");
    index["stat"]["totalReceiveBytes"] = json::Value(4 * segmentBytes);
    index["meta"]["dataSize"] = json::Value(6 * segmentBytes);
    index["meta"]["p2pGroupId"] = json::Value("");
    index["meta"]["segments"] = segments;
    testing_support::writeFile(item / "download.index", index.toFastString());
    json::Value element = download_testing::hlsTaskEntry("older", cdn.baseURL() + "/index.m3u8", item);
    element["size"] = json::Value(6 * segmentBytes);
    element["finishedSize"] = json::Value(4 * segmentBytes);
    json::Value state(json::objectValue);
    state["items"].append(element);
    fs::create_directories(dataDir());
    testing_support::writeFile(dataDir() / "vrn-download-states.json", state.toFastString());

    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    expectSameSegments(item, clean);
    for (const char* name : {"/seg000.ts", "/seg001.ts", "/seg002.ts", "/seg003.ts"})
        EXPECT_TRUE(cdn.requestsFor(name).empty()) << name;
    for (const char* name : {"/seg004.ts", "/seg005.ts"})
        EXPECT_EQ(cdn.requestsFor(name).size(), 1u) << name;
    // The kept segments' pieces are now recorded with them; their segment records stay as they were.
    json::Value after = indexSegments(item);
    for (int i = 0; i < 4; ++i) {
        const json::Value& segment = after[std::to_string(i)];
        EXPECT_EQ(segment["completedTime"].asInt64(), 1000000 + i);
        ASSERT_EQ(segment["pieces"].size(), kPiecesPerSegment);
        for (const auto& key : segment["pieces"].getMemberNames())
            EXPECT_EQ(segment["pieces"][key]["completedTime"].asInt64(), 1000000 + i) << i << key;
    }
}

TEST_F(DownloadDaemonTest, LocatesThePlaylistThroughTheGslbOrFailsWithItsCode) {
    fs::path vod = home_.path() / "cdn" / "pieced";
    std::vector<std::string> clean = makePiecedVod(vod, 3);
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));
    // An address that names no playlist is a GSLB query, answered here by files of the CDN.
    const std::string nodes =
        "\"nodelist\":[{\"name\":\"PRIMARY\",\"location\":\"" + cdn.baseURL() + "/index.m3u8\"}]";
    testing_support::writeFile(
        vod / "gslb-good", "{\"ercode\":0,\"location\":\"" + cdn.baseURL() + "/index.m3u8\"," + nodes + "}");
    testing_support::writeFile(vod / "gslb-refused", "{\"ercode\":403,\"errinfo\":\"refused\"}");
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    engine.get(addTarget(cdn.baseURL() + "/gslb-good?vid=1", downloadRoot() / "good") + "&taskid=good");
    engine.get(addTarget(cdn.baseURL() + "/gslb-refused?vid=2", downloadRoot() / "refused") +
               "&taskid=refused");
    json::Value good;
    json::Value refused;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        for (const auto& task : downloads(engine))
            (task["taskid"].asString() == "good" ? good : refused) = task;
        return good["stateName"].asString() == "finished" && refused["stateName"].asString() == "failed";
    })) << engine.get("/state/downloads").body;
    expectSameSegments(downloadRoot() / "good", clean);
    EXPECT_EQ(refused["errorCode"].asInt(), 52403);
    EXPECT_EQ(refused["errorDetails"].asString(), "GSLB Failed 52403");
    // The GSLB query went out signed, asking for the playlist form downloads use.
    std::vector<testing_support::NginxCdn::LoggedRequest> asked = cdn.requestsFor("/gslb-good");
    ASSERT_FALSE(asked.empty());
    for (const char* wanted : {"format=1", "tss=tvts", "m3v=1", "vrnkey="})
        EXPECT_NE(asked.front().uri.find(wanted), std::string::npos) << wanted << " " << asked.front().uri;
}

TEST_F(DownloadDaemonTest, APausedTaskResumesWithoutAskingForThePlaylistAgain) {
    fs::path vod = home_.path() / "cdn" / "pieced";
    std::vector<std::string> clean = makePiecedVod(vod, 6);
    // A slow CDN, so that the pause lands mid-download.
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 20k;";
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod, slow));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    fs::path item = downloadRoot() / "paused";
    engine.get(addTarget(cdn.baseURL() + "/index.m3u8", item) + "&taskid=p1");
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value list = downloads(engine);
        return list.size() == 1 && list[0u]["progress"].asDouble() > 0;
    })) << engine.get("/state/downloads").body;
    EXPECT_NE(engine.get("/download/pause?taskid=p1").body.find("\"code\":1"), std::string::npos);
    // The pause saves the index of what came so far.
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value list = downloads(engine);
        return list[0u]["stateName"].asString() == "paused" && indexSegments(item).size() == clean.size();
    })) << engine.get("/state/downloads").body;
    EXPECT_EQ(downloads(engine)[0u]["downloadRate"].asInt64(), 0);
    EXPECT_NE(engine.get("/download/resume?taskid=p1").body.find("\"code\":1"), std::string::npos);
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    expectSameSegments(item, clean);
    EXPECT_EQ(cdn.requestsFor("/index.m3u8").size(), 1u);
}

// An HLS task with its primary node and three copies of it keeps all four CDN sessions at work, each on
// segments of its own: every segment is fetched once, and over more than one connection.
TEST_F(DownloadDaemonTest, EveryCdnSessionFetchesSegmentsOfItsOwn) {
    fs::path vod = home_.path() / "cdn" / "shared";
    // Four-second segments: a session's share of the window, ten seconds of play, is three of them.
    ASSERT_TRUE(makeVod(vod, 96, 4));
    const std::vector<std::string> names = segmentNames(vod);
    ASSERT_GE(names.size(), 20u);
    // Slow enough that no session is done with its share before the others have theirs.
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 200k;";
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod, slow));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(),
                                       params() + "&download_primarys=3&download_concurrents=4");
    ASSERT_GT(engine.port, 0);
    const fs::path item = downloadRoot() / "shared";
    engine.get(addTarget(cdn.baseURL() + "/index.m3u8", item) + "&dsratio=1000");
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    std::set<long long> connections;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto fetches = cdn.requestsFor("/" + names[i]);
        EXPECT_EQ(fetches.size(), 1u) << names[i];
        for (const auto& fetch : fetches)
            connections.insert(fetch.connection);
        EXPECT_EQ(testing_support::sha256Hex(testing_support::readFile(item / (std::to_string(i) + ".ts"))),
                  testing_support::sha256Hex(testing_support::readFile(vod / names[i])))
            << names[i];
    }
    EXPECT_GE(connections.size(), 4u);
}

// A playlist of thousands of segments is fetched segment by segment from its start: each one once,
// none skipped, and asked for in playlist order (neighbours aside).
TEST_F(DownloadDaemonTest, ALongPlaylistIsFetchedOnceEachInPlaylistOrder) {
    constexpr int kSegments = 2000;
    fs::path vod = home_.path() / "cdn" / "long";
    fs::create_directories(vod);
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    std::vector<std::string> segments;
    for (int i = 0; i < kSegments; ++i) {
        segments.push_back(testing_support::tsPatternSegment(i, 188 * 8));
        const std::string name = "s" + std::to_string(i) + ".ts";
        testing_support::writeFile(vod / name, segments.back());
        playlist += "#EXTINF:1.000,\n" + name + "\n";
    }
    testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(),
                                       params() + "&download_concurrents=1");
    ASSERT_GT(engine.port, 0);
    const fs::path item = downloadRoot() / "long";
    engine.get(addTarget(cdn.baseURL() + "/index.m3u8", item) + "&dsratio=1000");
    // Thousands of requests through a sanitized engine: minutes on a small machine busy with other tests.
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }, std::chrono::seconds(240)))
        << engine.get("/state/downloads").body;
    std::vector<int> asked;
    for (const auto& request : cdn.requests()) {
        if (request.uri.rfind("/s", 0) == 0 && request.uri.find(".ts") != std::string::npos)
            asked.push_back(std::stoi(request.uri.substr(2)));
    }
    ASSERT_EQ(asked.size(), static_cast<size_t>(kSegments));
    // The CDN logs a request when its answer ends, and the task's sessions fetch side by side, so
    // neighbours may swap places in the log; a segment the walk skipped would come hundreds later.
    constexpr int kSideBySide = 64;
    for (int i = 0; i < kSegments; ++i)
        ASSERT_LE(std::abs(asked[static_cast<size_t>(i)] - i), kSideBySide) << "fetch " << i;
    std::vector<int> once = asked;
    std::sort(once.begin(), once.end());
    for (int i = 0; i < kSegments; ++i)
        ASSERT_EQ(once[static_cast<size_t>(i)], i) << "every segment fetched once";
    expectSameSegments(item, segments);
}

// A task that failed on an expired address, one still retrying it and one paused mid-download are
// resumed with a fresh address: from then on the old one is never asked again, and all end from the
// new one.
TEST_F(DownloadDaemonTest, AResumeWithAFreshAddressNeverAsksTheOldOneAgain) {
    fs::path old = home_.path() / "cdn" / "old";
    fs::create_directories(old);
    for (const auto& name : segmentNames(cdnRoot()))
        fs::copy_file(cdnRoot() / name, old / name);
    fs::copy_file(cdnRoot() / "index.m3u8", old / "index.m3u8");
    testing_support::writeFile(old / "expired.m3u8", "<html><body>address expired</body></html>\n");
    // The old node is slow, so that the pause lands mid-download.
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 20k;";
    testing_support::NginxCdn oldCdn;
    ASSERT_TRUE(oldCdn.start(old, slow));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    engine.get(addTarget(oldCdn.baseURL() + "/expired.m3u8", downloadRoot() / "failed") + "&taskid=f");
    engine.get(addTarget(oldCdn.baseURL() + "/index.m3u8", downloadRoot() / "paused") + "&taskid=p");
    // Asked again and again for half a minute before it fails.
    engine.get(addTarget(oldCdn.baseURL() + "/missing.m3u8", downloadRoot() / "retrying") + "&taskid=r");
    std::map<std::string, json::Value> tasks;
    const auto look = [&] {
        tasks.clear();
        for (const auto& task : downloads(engine))
            tasks[task["taskid"].asString()] = task;
    };
    // The retrying task is given its fresh address while it still asks the old one.
    ASSERT_TRUE(testing_support::pollUntil([&] { return !oldCdn.requestsFor("/missing.m3u8").empty(); }));
    look();
    ASSERT_EQ(tasks["r"]["stateName"].asString(), "started") << tasks["r"].toFastString();
    EXPECT_NE(engine.get("/download/resume?taskid=r&url=" + percentEncoded(cdn_.baseURL() + "/index.m3u8"))
                  .body.find("\"code\":1"),
              std::string::npos);
    ASSERT_TRUE(testing_support::pollUntil([&] {
        return completeIds(indexSegments(downloadRoot() / "paused")).size() >= 2;
    })) << engine.get("/state/downloads").body;
    EXPECT_NE(engine.get("/download/pause?taskid=p").body.find("\"code\":1"), std::string::npos);
    ASSERT_TRUE(testing_support::pollUntil([&] {
        look();
        return tasks["f"]["stateName"].asString() == "failed";
    })) << engine.get("/state/downloads").body;
    EXPECT_EQ(tasks["f"]["errorCode"].asInt(), 53002);
    // The old address is gone: any later request for it is answered 404 and logged so.
    fs::remove_all(old);
    const size_t oldAskedBefore = oldCdn.requests().size();
    for (const char* id : {"f", "p"}) {
        EXPECT_NE(engine
                      .get("/download/resume?taskid=" + std::string(id) +
                           "&url=" + percentEncoded(cdn_.baseURL() + "/index.m3u8"))
                      .body.find("\"code\":1"),
                  std::string::npos)
            << id;
    }
    ASSERT_TRUE(testing_support::pollUntil([&] {
        look();
        for (const char* id : {"f", "p", "r"}) {
            const std::string state = tasks[id]["stateName"].asString();
            if (state != "finished" && state != "failed")
                return false;
        }
        return true;
    })) << engine.get("/state/downloads").body;
    for (const char* id : {"f", "p", "r"})
        EXPECT_EQ(tasks[id]["stateName"].asString(), "finished") << tasks[id].toFastString();
    expectSameSegments(downloadRoot() / "failed");
    expectSameSegments(downloadRoot() / "retrying");
    expectSameSegments(downloadRoot() / "paused");
    const auto asked = oldCdn.requests();
    for (size_t i = oldAskedBefore; i < asked.size(); ++i)
        EXPECT_NE(asked[i].status, 404) << asked[i].uri << " asked after the resume";
}

TEST_F(DownloadDaemonTest, ATaskPausedWhileItsPlaylistIsRetriedAsksForItAgainOnResume) {
    fs::path vod = home_.path() / "cdn" / "pieced";
    std::vector<std::string> clean = makePiecedVod(vod, 3);
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    fs::path item = downloadRoot() / "late";
    // The playlist is missing at first: the task keeps asking, waiting longer after each failure.
    engine.get(addTarget(cdn.baseURL() + "/late.m3u8", item) + "&taskid=late");
    ASSERT_TRUE(testing_support::pollUntil([&] { return cdn.requestsFor("/late.m3u8").size() >= 6; }));
    EXPECT_NE(engine.get("/download/pause?taskid=late").body.find("\"code\":1"), std::string::npos);
    fs::copy_file(vod / "index.m3u8", vod / "late.m3u8");
    EXPECT_NE(engine.get("/download/resume?taskid=late").body.find("\"code\":1"), std::string::npos);
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    expectSameSegments(item, clean);
}

// Speed ratios no clock can use, from an add, a resume and the state file: each is taken within its
// range where it is read, the engine stays up and every task downloads.
TEST_F(DownloadDaemonTest, SpeedRatiosOutOfRangeAreBoundedWhereverTheyComeFrom) {
    const std::vector<std::string> ratios = {"1e300", "-1e300", "nan", "inf"};
    const std::string playlist = cdnRoot() / "index.m3u8";
    std::vector<std::string> ids;
    const auto boundedAndFinished = [&](const testing_support::VrndEngine& engine) {
        size_t done = 0;
        for (const auto& task : downloads(engine)) {
            const double ratio = task["downloadSpeedRatio"].asDouble();
            EXPECT_TRUE(ratio >= -1 && ratio <= 1e6) << task.toFastString();
            done += task["stateName"].asString() == "finished" ? 1 : 0;
        }
        return done == ids.size();
    };
    {
        testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
        ASSERT_GT(engine.port, 0);
        for (size_t i = 0; i < ratios.size(); ++i) {
            const std::string id = "add" + std::to_string(i);
            ids.push_back(id);
            engine.get(addTarget(cdn_.baseURL() + "/index.m3u8", downloadRoot() / id) + "&taskid=" + id +
                       "&dsratio=" + ratios[i]);
        }
        // Resumed and stored tasks wait paused for playlists that are not there yet.
        for (const char* kind : {"resume", "stored"}) {
            for (size_t i = 0; i < ratios.size(); ++i) {
                const std::string id = kind + std::to_string(i);
                ids.push_back(id);
                engine.get(addTarget(cdn_.baseURL() + "/" + id + ".m3u8", downloadRoot() / id) +
                           "&taskid=" + id);
                EXPECT_NE(engine.get("/download/pause?taskid=" + id).body.find("\"code\":1"),
                          std::string::npos);
            }
        }
        for (size_t i = 0; i < ratios.size(); ++i) {
            const std::string id = "resume" + std::to_string(i);
            fs::copy_file(playlist, cdnRoot() / (id + ".m3u8"));
            EXPECT_NE(
                engine.get("/download/resume?taskid=" + id + "&dsratio=" + ratios[i]).body.find("\"code\":1"),
                std::string::npos);
        }
        ASSERT_TRUE(testing_support::pollUntil([&] {
            size_t done = 0;
            for (const auto& task : downloads(engine))
                done += task["stateName"].asString() == "finished" ? 1 : 0;
            return done == 2 * ratios.size();
        })) << engine.get("/state/downloads").body;
        EXPECT_EQ(engine.stop(), 0);
    }
    // The stored paused tasks come back holding the same ratios, as text a reader takes for numbers.
    json::Value state;
    ASSERT_TRUE(state.parse(testing_support::readFile(dataDir() / "vrn-download-states.json"), false));
    for (auto& element : state["items"]) {
        const std::string id = element["taskid"].asString();
        if (id.rfind("stored", 0) == 0)
            element["downloadSpeedRatio"] = json::Value(ratios[std::stoul(id.substr(6))]);
    }
    testing_support::writeFile(dataDir() / "vrn-download-states.json", state.toFastString());
    for (size_t i = 0; i < ratios.size(); ++i)
        fs::copy_file(playlist, cdnRoot() / ("stored" + std::to_string(i) + ".m3u8"));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    for (size_t i = 0; i < ratios.size(); ++i)
        engine.get("/download/resume?taskid=stored" + std::to_string(i));
    ASSERT_TRUE(testing_support::pollUntil([&] { return boundedAndFinished(engine); }))
        << engine.get("/state/downloads").body;
    for (const auto& id : ids)
        expectSameSegments(downloadRoot() / id);
}

// A first segment of a millisecond before one of thousands of years: the size estimated from the first
// stays a size, and the engine keeps answering.
TEST_F(DownloadDaemonTest, AHostilePlaylistDurationLeavesTheEngineUp) {
    const std::vector<std::string> names = segmentNames(cdnRoot());
    ASSERT_GE(names.size(), 2u);
    testing_support::writeFile(cdnRoot() / "hostile.m3u8",
                               "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.001,\n" + names[0] +
                                   "\n#EXTINF:999999999999,\n" + names[1] + "\n#EXT-X-ENDLIST\n");
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    engine.get(addTarget(cdn_.baseURL() + "/hostile.m3u8", downloadRoot() / "hostile") + "&taskid=h");
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value list = downloads(engine);
        const std::string state = list[0u]["stateName"].asString();
        return state == "finished" || state == "failed";
    })) << engine.get("/state/downloads").body;
    json::Value task = downloads(engine)[0u];
    EXPECT_GE(task["size"].asInt64(), 0);
    EXPECT_LE(task["size"].asInt64(), int64_t{1} << 50);
    EXPECT_EQ(engine.get("/state/ok").status, 200);
}

// A playlist that is no playlist, or whose segments are gone, ends the task with its code in bounded
// time, and the slot it held goes to the next task. (A playlist that never comes is asked for as often as
// a player asks: DownloadRetryTest runs those tries on a clock it moves.)
TEST_F(DownloadDaemonTest, ASourceThatNeverServesFailsTheTaskAndFreesItsSlot) {
    testing_support::writeFile(cdnRoot() / "page.m3u8", "<html><body>not here</body></html>\n");
    testing_support::writeFile(
        cdnRoot() / "gone.m3u8",
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.000,\nmissing0.ts\n#EXTINF:1.000,\n"
        "missing1.ts\n#EXT-X-ENDLIST\n");
    struct Case {
        const char* id;
        const char* path;
        int code;
    };
    const Case cases[] = {
        {"page", "/page.m3u8", 53002},
        {"gone", "/gone.m3u8", 51005},
    };
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(),
                                       params() + "&download_parallel_count=1");
    ASSERT_GT(engine.port, 0);
    for (const auto& c : cases)
        engine.get(addTarget(cdn_.baseURL() + c.path, downloadRoot() / c.id) + "&taskid=" + c.id);
    // With one slot, the good task behind them starts only once each of these has given its slot up.
    engine.get(addTarget(cdn_.baseURL() + "/index.m3u8", downloadRoot() / "good") + "&taskid=good");
    std::map<std::string, json::Value> seen;
    ASSERT_TRUE(testing_support::pollUntil(
        [&] {
            for (const auto& task : downloads(engine))
                seen[task["taskid"].asString()] = task;
            return seen["good"]["stateName"].asString() == "finished";
        },
        std::chrono::seconds(600)))
        << engine.get("/state/downloads").body;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(seen[c.id]["stateName"].asString(), "failed");
        EXPECT_EQ(seen[c.id]["errorCode"].asInt(), c.code) << seen[c.id].toFastString();
    }
    expectSameSegments(downloadRoot() / "good");
}

std::vector<std::string> queueOrder(const json::Value& list) {
    std::vector<std::string> ids;
    for (const auto& task : list)
        ids.push_back(task["taskid"].asString());
    return ids;
}

// The queue's effects as the local API shows them: moves reorder it, a manual queue runs only between
// start and stop, never more tasks run than the parallel limit, and the next starts when one ends.
TEST_F(DownloadDaemonTest, TheQueueOrdersLimitsStartsAndStopsItsTasks) {
    fs::path vod = home_.path() / "cdn" / "pieced";
    const std::vector<std::string> clean = makePiecedVod(vod, 6);
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 10k;";
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod, slow));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(),
                                       params() + "&auto_download=0&download_parallel_count=2");
    ASSERT_GT(engine.port, 0);
    for (const char* id : {"a", "b", "c"})
        engine.get(addTarget(cdn.baseURL() + "/index.m3u8", downloadRoot() / id) + "&taskid=" + id);
    using Order = std::vector<std::string>;
    EXPECT_EQ(queueOrder(downloads(engine)), (Order{"a", "b", "c"}));
    const struct {
        const char* move;
        Order after;
    } moves[] = {
        {"/download/up?taskid=c", {"a", "c", "b"}},   {"/download/prefer?taskid=b", {"b", "a", "c"}},
        {"/download/down?taskid=b", {"a", "b", "c"}}, {"/download/up?taskid=a", {"a", "b", "c"}},
        {"/download/down?taskid=c", {"a", "b", "c"}},
    };
    for (const auto& m : moves) {
        EXPECT_NE(engine.get(m.move).body.find("\"code\":1"), std::string::npos) << m.move;
        EXPECT_EQ(queueOrder(downloads(engine)), m.after) << m.move;
    }
    // A manual queue has started nothing yet.
    for (const auto& task : downloads(engine))
        EXPECT_EQ(task["stateName"].asString(), "pending") << task.toFastString();
    EXPECT_NE(engine.get("/download/startDownload").body.find("\"code\":1"), std::string::npos);
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value list = downloads(engine);
        return list[0u]["stateName"].asString() == "started" && list[1u]["stateName"].asString() == "started";
    })) << engine.get("/state/downloads").body;
    EXPECT_EQ(downloads(engine)[2u]["stateName"].asString(), "pending");
    // Stopping suspends what runs: nothing runs any more, and what had not finished waits again (on a
    // slow machine a task may have finished before the stop).
    EXPECT_NE(engine.get("/download/stopDownload").body.find("\"code\":1"), std::string::npos);
    for (const auto& task : downloads(engine)) {
        const std::string state = task["stateName"].asString();
        EXPECT_TRUE(state == "pending" || state == "finished") << task.toFastString();
    }
    EXPECT_NE(engine.get("/download/startDownload").body.find("\"code\":1"), std::string::npos);
    size_t mostRunning = 0;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        size_t running = 0;
        size_t done = 0;
        for (const auto& task : downloads(engine)) {
            running += task["stateName"].asString() == "started" ? 1 : 0;
            done += task["stateName"].asString() == "finished" ? 1 : 0;
        }
        mostRunning = std::max(mostRunning, running);
        return done == 3;
    })) << engine.get("/state/downloads").body;
    EXPECT_LE(mostRunning, 2u);
    for (const char* id : {"a", "b", "c"})
        expectSameSegments(downloadRoot() / id, clean);
}

// In automatic mode a play suspends what downloads; once the play channel is closed, the queue goes on.
TEST_F(DownloadDaemonTest, APlaySuspendsTheDownloadsUntilItStops) {
    fs::path vod = home_.path() / "cdn" / "pieced";
    const std::vector<std::string> clean = makePiecedVod(vod, 6);
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 20k;";
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod, slow));
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    engine.get(addTarget(cdn.baseURL() + "/index.m3u8", downloadRoot() / "d") + "&taskid=d");
    ASSERT_TRUE(testing_support::pollUntil([&] {
        return downloads(engine)[0u]["stateName"].asString() == "started";
    })) << engine.get("/state/downloads").body;
    // The played source is the CDN's own vod folder, served without the rate limit.
    const std::string played = percentEncoded(cdn_.baseURL() + "/index.m3u8");
    EXPECT_EQ(engine.get("/play?enc=raw&url=" + played).status, 200);
    EXPECT_EQ(downloads(engine)[0u]["stateName"].asString(), "pending");
    EXPECT_EQ(engine.get("/play/stop?enc=raw&url=" + played).body, "Stop OK");
    ASSERT_TRUE(testing_support::pollUntil([&] { return finished(engine); }))
        << engine.get("/state/downloads").body;
    expectSameSegments(downloadRoot() / "d", clean);
}

TEST_F(DownloadDaemonTest, RefusesPathsOutsideTheFolderAndKeepsAnswering) {
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    fs::create_directories(home_.path() / "outside");
    fs::create_symlink(home_.path() / "outside", downloadRoot() / "link-out");
    std::string url = cdn_.baseURL() + "/index.m3u8";
    const fs::path hostile[] = {home_.path() / "outside" / "x", downloadRoot() / ".." / "outside" / "y",
                                downloadRoot() / "link-out" / "z", downloadRoot(), "/etc/cron.d/x"};
    // A refusal is never code 1 (added) nor 0 (which says the file is already complete).
    const auto refused = [](const testing_support::VrndReply& reply) {
        return reply.status == 200 && reply.body.find("\"code\":1") == std::string::npos &&
               reply.body.find("\"code\":0") == std::string::npos &&
               reply.body.find("\"code\":-") != std::string::npos;
    };
    for (const auto& path : hostile)
        EXPECT_TRUE(refused(engine.get(addTarget(url, path)))) << path;
    EXPECT_TRUE(
        refused(engine.get(addTarget(url, downloadRoot() / "n") + "&name=" + std::string(20000, 'a'))));
    // Line breaks in a task id or a file name, and an address that does not decode.
    for (const std::string& extra :
         {"&taskid=a%0D%0Ab", "&taskid=a%0Ab", "&filename=x%0D%0Ay.ts", "&name=n%0Am"})
        EXPECT_TRUE(refused(engine.get(addTarget(url, downloadRoot() / "crlf") + extra))) << extra;
    EXPECT_TRUE(
        refused(engine.get("/download/add?enc=defb64&downloadtype=1&mediatype=m3u8&url=!!!&filepath=" +
                           percentEncoded((downloadRoot() / "b64").string()))));
    EXPECT_EQ(downloads(engine).size(), 0u);
    // Removing without a task id takes nothing.
    engine.get(addTarget(url, downloadRoot() / "kept"));
    ASSERT_EQ(downloads(engine).size(), 1u);
    for (const char* action : {"delete", "remove", "deleteall", "up", "down", "prefer"})
        EXPECT_NE(engine.get(std::string("/download/") + action + "?del_file=1").body.find("\" failed\""),
                  std::string::npos)
            << action;
    EXPECT_EQ(downloads(engine).size(), 1u);
    EXPECT_TRUE(fs::is_empty(home_.path() / "outside"));
    EXPECT_EQ(engine.get("/state/ok").body.substr(engine.get("/state/ok").body.size() - 2), "OK");
}

}  // namespace

#endif
