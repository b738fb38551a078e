// The download queue of a running vrnd, driven over its local API as a person with curl would: a vod
// HLS from a loopback nginx CDN into the download folder, a resume after SIGKILL, hostile requests.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/front/json/Value.h"
#include "tests/support/DripServer.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/Sha256.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace fs = std::filesystem;
using testing_support::percentEncoded;

namespace {

std::string vrndBinary() {
    return std::string(PALVUE_BIN_DIR) + "/vrnd";
}

// A 12-second vod cut into one-second segments seg000.ts ... by ffmpeg.
bool makeVod(const fs::path& folder) {
    fs::create_directories(folder);
    std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i "
        "sine=frequency=440 -t 12 -c:v libx264 -preset ultrafast -g 10 -c:a aac -f hls "
        "-hls_time 1 -hls_list_size 0 -hls_segment_filename " +
        (folder / "seg%03d.ts").string() + " " + (folder / "index.m3u8").string();
    return testing_support::runCommand(command) == 0;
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
            GTEST_SKIP() << "needs ffmpeg and nginx";
        ASSERT_TRUE(makeVod(cdnRoot()));
        ASSERT_TRUE(cdn_.start(cdnRoot()));
        fs::create_directories(downloadRoot());
    }
    fs::path cdnRoot() const { return home_.path() / "cdn" / "vod"; }
    fs::path downloadRoot() const { return home_.path() / "downloads"; }
    fs::path dataDir() const { return home_.path() / "data"; }
    // The node pool's GSLB and selector queries and the reports of an HLS task stay on loopback, where
    // nobody answers.
    std::string params() const {
        return "&vrn_home=" + downloadRoot().string() +
               "&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&test_report=1&test_report_address=127.0.0.1:"
               "9";
    }
    // Every segment of the download equals the CDN's, byte for byte.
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

TEST_F(DownloadDaemonTest, ResumesAfterAKillWithoutFetchingWholeSegmentsAgain) {
    // The last segment comes from a server that never finishes, so the kill lands mid-download.
    testing_support::DripServer drip(std::chrono::milliseconds(200), 1 << 20);
    std::vector<std::string> names = segmentNames(cdnRoot());
    std::string playlist = testing_support::readFile(cdnRoot() / "index.m3u8");
    std::string last = names.back();
    std::string stalled = playlist;
    stalled.replace(stalled.rfind(last), last.size(), drip.baseURL() + "/" + last);
    testing_support::writeFile(cdnRoot() / "index.m3u8", stalled);

    fs::path item = downloadRoot() / "vod2";
    {
        testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
        ASSERT_GT(engine.port, 0);
        engine.get(addTarget(cdn_.baseURL() + "/index.m3u8", item));
        ASSERT_TRUE(testing_support::pollUntil([&] {
            json::Value index;
            if (!index.parse(testing_support::readFile(item / "download.index"), false))
                return false;
            size_t whole = 0;
            for (const auto& name : index["meta"]["segments"].getMemberNames())
                whole += index["meta"]["segments"][name]["completedTime"].asInt64() > 0 ? 1 : 0;
            return whole + 1 == names.size() && drip.connections() > 0;
        }));
        ASSERT_EQ(::kill(engine.pid(), SIGKILL), 0);
        engine.stop();
    }
    testing_support::writeFile(cdnRoot() / "index.m3u8", playlist);
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value list = downloads(engine);
        return list.size() == 1 && list[0u]["stateName"].asString() == "finished";
    })) << engine.get("/state/downloads").body;
    expectSameSegments(item);
    for (const auto& name : names)
        EXPECT_EQ(cdn_.requestsFor("/" + name).size(), 1u) << name;
}

TEST_F(DownloadDaemonTest, RefusesPathsOutsideTheFolderAndKeepsAnswering) {
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    fs::create_directories(home_.path() / "outside");
    fs::create_symlink(home_.path() / "outside", downloadRoot() / "link-out");
    std::string url = cdn_.baseURL() + "/index.m3u8";
    const fs::path hostile[] = {home_.path() / "outside" / "x", downloadRoot() / ".." / "outside" / "y",
                                downloadRoot() / "link-out" / "z", downloadRoot(), "/etc/cron.d/x"};
    for (const auto& path : hostile) {
        auto reply = engine.get(addTarget(url, path));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body.find("\"code\":1"), std::string::npos) << path << reply.body;
    }
    auto huge = engine.get(addTarget(url, downloadRoot() / "n") + "&name=" + std::string(20000, 'a'));
    EXPECT_EQ(huge.body.find("\"code\":1"), std::string::npos);
    EXPECT_EQ(downloads(engine).size(), 0u);
    // Removing without a task id takes nothing.
    engine.get(addTarget(url, downloadRoot() / "kept"));
    ASSERT_EQ(downloads(engine).size(), 1u);
    for (const char* action : {"delete", "remove", "deleteall"})
        EXPECT_NE(engine.get(std::string("/download/") + action + "?del_file=1").body.find("\" failed\""),
                  std::string::npos);
    EXPECT_EQ(downloads(engine).size(), 1u);
    EXPECT_TRUE(fs::is_empty(home_.path() / "outside"));
    EXPECT_EQ(engine.get("/state/ok").body.substr(engine.get("/state/ok").body.size() - 2), "OK");
}

}  // namespace

#endif
