// The ad-monitor URLs of the segments a vod channel serves its player, requested through the channel's
// report client from a report service on loopback.

#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/vod/VodChannel.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/storage/MemoryBucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/tools/reports/VendorReport.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/ChannelFixture.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/support/IoLoop.h"

namespace {

// A report service that keeps the target of every request, in arrival order.
class TargetLog {
  public:
    TargetLog() {
        auto keep = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            targets_.push_back(request.method + " " + request.target);
            response.set_content("ok", "text/plain");
        };
        server_.Get(".*", keep);
        server_.Post(".*", keep);
        serving_ = std::make_unique<channel_testing::Serving>(server_);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(serving_->port()); }
    // The targets of the requests whose target begins with `prefix`.
    std::vector<std::string> startingWith(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> found;
        for (const auto& target : targets_)
            if (target.rfind(prefix, 0) == 0)
                found.push_back(target);
        return found;
    }

  private:
    httplib::Server server_;
    std::mutex mutex_;
    std::vector<std::string> targets_;
    std::unique_ptr<channel_testing::Serving> serving_;
};

std::string queryOf(const std::string& target, const std::string& key) {
    core::common::QueryMap fields;
    core::common::parseQueryString(target.substr(target.find('?') + 1), fields, '&', '=');
    auto found = fields.find(key);
    return found == fields.end() ? std::string("(absent)") : core::common::urlDecode(found->second);
}

constexpr size_t kAdPiece = 188 * 40;

class AdMonitorReportTest : public channel_testing::ChannelFixture<logic::vod::Channel> {
  protected:
    void SetUp() override {
        clock.advance(1'000'000);
        enviroment.testReportAddress = reports.address();
        enviroment.playFrameStageReport = true;
    }
    bool runUntil(const std::function<bool()>& done) {
        return ChannelFixture::runUntil(done, std::chrono::seconds(60));
    }
    // A read by the player (player segment `player`) until the segment's data came.
    void readUntilServed(int64_t id) {
        EXPECT_TRUE(runUntil([&] {
            clock.advance(50'000);
            const auto got = read(id, id);
            EXPECT_TRUE(got.known);
            return !got.data.empty();
        })) << "segment "
            << id;
    }

    TargetLog reports;
    protocol::base::ManualClock clock;
};

TEST_F(AdMonitorReportTest, EachUrlOfASegmentIsRequestedOnceWhenThePlayerTakesIt) {
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(2, kAdPiece * 2, 2.0), kAdPiece);
    const std::string here = "http://" + reports.address();
    // Segment 0: a vendor URL (with white space around it), an empty one and a path for the report
    // service; segment 1: one more path.
    std::string playlist = cdn.playlist();
    const std::string first = "#EXTINF:";
    playlist.insert(playlist.find(first), "#EXT-ORVU-AD-MONITOR-URL: " + here +
                                              "/adm/ydx?vendor=ydx&data=ORVU_TV_UUID_PADDING.1&rt=5 \n"
                                              "#EXT-ORVU-AD-MONITOR-URL: \n"
                                              "#EXT-ORVU-AD-MONITOR-URL:/adm/plain?seg=0\n");
    playlist.insert(playlist.find(first, playlist.find("seg0.ts")),
                    "#EXT-ORVU-AD-MONITOR-URL:/adm/plain?seg=1\n");
    cdn.setPlaylistText(playlist);

    auto services = this->services(&clock);
    services.defaultBucket = bucket;
    channel = std::make_shared<logic::vod::Channel>(cdn.playlistUrl(), services, nullptr);
    json::Value params(json::objectValue);
    params["cuid"] = "cu-5";
    params["uuid"] = "UU-5";
    channel->applyOpenParams(params, json::Value(json::objectValue), {});
    ASSERT_TRUE(channel->open());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));

    // A read that does not come from the player's position reports nothing; the player's reads of
    // segment 0, however many, report its URLs once, and segment 1's come after them.
    EXPECT_TRUE(read(1, -1).known);
    readUntilServed(0);
    readUntilServed(0);
    readUntilServed(1);
    channel->close();
    // The report client sends in order: once the closing traffic report came, every report has.
    ASSERT_TRUE(runUntil([&] { return !reports.startingWith("POST /hb?act=traffic").empty(); }));
    const auto adm = reports.startingWith("GET /adm/");
    ASSERT_EQ(adm.size(), 3u);
    EXPECT_EQ(adm[0].rfind("GET /adm/ydx?", 0), 0u) << adm[0];
    EXPECT_EQ(queryOf(adm[0], "data"), "UU-5.1");
    EXPECT_EQ(queryOf(adm[0], "cuid"), "cu-5");
    EXPECT_EQ(queryOf(adm[0], "vrn"), "1022.0");
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%x", logic::base::vendorUrlChecksum("http://h/?rt=5&data=UU-5.1"));
    EXPECT_EQ(queryOf(adm[0], "s"), hex);
    EXPECT_EQ(adm[1], "GET /adm/plain?seg=0");
    EXPECT_EQ(adm[2], "GET /adm/plain?seg=1");
}

}  // namespace
