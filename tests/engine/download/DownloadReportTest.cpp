// What an HLS download tells the report service, in the engine's own loop on a clock the test moves:
// a task transfers and reports, but once finished (it stays open for its local play) it reports nothing
// more, however long it stays open.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/download/DownloadManagerFixture.h"
#include "tests/engine/download/DownloadStateEntry.h"
#include "tests/support/IoLoop.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"

namespace {

namespace fs = std::filesystem;

// The reports the service was sent, by kind ("act"), in the order they came.
std::vector<std::string> reportKinds(const testing_support::NginxCdn& service) {
    std::vector<std::string> kinds;
    for (const auto& request : service.requests()) {
        const auto at = request.uri.find("act=");
        if (at != std::string::npos)
            kinds.push_back(request.uri.substr(at + 4, request.uri.find('&', at) - at - 4));
    }
    return kinds;
}

class DownloadReportTest : public download_testing::DownloadManagerFixture<> {
  protected:
    void prepare() override {
        fs::create_directories(home_.path() / "reports");
        ASSERT_TRUE(reports_.start(home_.path() / "reports"));
        enviroment_.testReportAddress = "127.0.0.1:" + std::to_string(reports_.port());
        enviroment_.playFrameStageReport = true;
        enviroment_.trafficReport = true;
    }
    json::Value task() {
        json::Value list(json::arrayValue);
        manager_->getDownloadStates(list);
        return list.size() == 1 ? list[0u] : json::Value(json::objectValue);
    }
    bool finished() { return task()["stateName"].asString() == "finished"; }

    testing_support::NginxCdn reports_;
    protocol::base::ManualClock clock_;
};

TEST_F(DownloadReportTest, AFinishedTaskSendsNoMoreReports) {
    const fs::path vod = home_.path() / "cdn";
    fs::create_directories(vod);
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int i = 0; i < 2; ++i) {
        testing_support::writeFile(vod / ("seg" + std::to_string(i) + ".ts"),
                                   testing_support::tsPatternSegment(i, 188 * 200));
        playlist += "#EXTINF:1.000,\nseg" + std::to_string(i) + ".ts\n";
    }
    testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));
    json::Value state(json::objectValue);
    state["items"].append(download_testing::hlsTaskEntry("quiet", cdn.baseURL() + "/index.m3u8",
                                                         home_.path() / "home" / "quiet"));
    testing_support::writeFile(
        fs::path(enviroment_.dataDirectory) / logic::download::HttpManager::kStateFileName,
        state.toFastString());
    manager_ = std::make_shared<logic::download::HttpManager>(io_, *channels_, enviroment_, nullptr, clock_);
    ASSERT_TRUE(manager_->initialize());
    // A restored task with no index of its folder comes back paused.
    ASSERT_TRUE(manager_->doAction("resume", "quiet", json::Value(json::objectValue)));

    // The task's rounds wait on the clock. It moves a round on only once the playlist is in, and then
    // once the round before has brought data, so that no fetch in flight meets a deadline of its own.
    ASSERT_TRUE(testing_support::runIoUntil(io_, [&] { return task()["totalDuration"].asInt64() > 0; }))
        << task().toFastString();
    const auto received = [&] {
        const json::Value state = task();
        return state["size"].asInt64() > 0 ? state["finishedSize"].asInt64() : 0;
    };
    while (!finished()) {
        const int64_t before = received();
        clock_.advance(3'000'000);
        ASSERT_TRUE(testing_support::runIoUntil(io_, [&] { return finished() || received() > before; }))
            << task().toFastString();
    }
    // The open's reports.
    const auto kindsSent = [&](const std::string& kind) {
        const auto kinds = reportKinds(reports_);
        return std::count(kinds.begin(), kinds.end(), kind);
    };
    ASSERT_TRUE(testing_support::runIoUntil(io_, [&] { return kindsSent("index") == 1; }));
    ASSERT_EQ(kindsSent("traffic"), 0);

    // A transferring task would send its index report and flush its traffic a minute after the open.
    clock_.advance(75'000'000);
    io_.restart();
    io_.poll();
    EXPECT_TRUE(finished());
    // Closing flushes the traffic; the task's reports go out one after another, so that report comes
    // after any the check had queued.
    manager_->close();
    manager_.reset();
    ASSERT_TRUE(testing_support::runIoUntil(io_, [&] { return kindsSent("traffic") > 0; }));
    EXPECT_EQ(kindsSent("index"), 1) << testing::PrintToString(reportKinds(reports_));
    EXPECT_EQ(kindsSent("traffic"), 1) << testing::PrintToString(reportKinds(reports_));
}

}  // namespace
