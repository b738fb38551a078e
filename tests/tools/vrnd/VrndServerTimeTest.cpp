// The engine daemon signs a play's GSLB request with the server's time, learned from the time service its
// "time_host" start value names; with no time service answering it plays on the device's clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include <openssl/evp.h>

#include "devserver/DevServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

constexpr int64_t kHour = 3600;

int64_t deviceTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

// The devserver answers the time service with `serverTime`, and the GSLB query with a vod of one segment.
void serveTimeAndOneSegmentVod(DevServer& server, int64_t serverTime) {
    const std::string base = server.baseURL();
    DevServer::Override time;
    time.body = "{\"stime\":" + std::to_string(serverTime) + "}";
    server.setOverride("/time", time);
    DevServer::Override playlist;
    playlist.body =
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.000,\n" + base + "/vod/seg0.ts\n#EXT-X-ENDLIST\n";
    playlist.contentType = "application/vnd.apple.mpegurl";
    server.setOverride("/vod/index.m3u8", playlist);
    DevServer::Override gslb;
    gslb.body = "{\"ercode\":0,\"location\":\"" + base + "/vod/index.m3u8\"}";
    server.setOverride("/gslb", gslb);
}

// The value of `name` in a query as sent; empty when absent.
std::string queryValue(const std::string& query, const std::string& name) {
    const std::string key = name + "=";
    size_t at = 0;
    while (at < query.size()) {
        const size_t end = std::min(query.find('&', at), query.size());
        if (query.compare(at, key.size(), key) == 0)
            return query.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return std::string();
}

TEST(VrndServerTimeTest, TheGslbRequestCarriesTheTimeServicesClock) {
    const struct {
        const char* what;
        bool timeService;
        int64_t ahead;
    } cases[] = {
        {"a time service an hour ahead of this machine", true, kHour},
        {"no time service answering: the device's clock after the time-out", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DevServer server;
        ASSERT_TRUE(server.start(0));
        const std::string base = server.baseURL();
        serveTimeAndOneSegmentVod(server, deviceTime() + c.ahead);

        testing_support::TempHome home(false);
        // The closed port 9 answers nothing: the engine's node pool stays quiet.
        const std::string timeHost =
            c.timeService ? base.substr(std::string("http://").size()) : "127.0.0.1:9";
        testing_support::VrndEngine engine(
            std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", home.path(),
            "&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&time_host=" + timeHost);
        ASSERT_GT(engine.port, 0);
        const std::string target =
            "/play?enc=raw&url=" + testing_support::percentEncoded(base + "/gslb?vid=t");
        testing_support::VrndReply answer;
        ASSERT_TRUE(testing_support::pollUntil([&] { return (answer = engine.get(target)).status == 200; }))
            << answer.status << " " << answer.body;
        const int64_t expected = deviceTime() + c.ahead;

        const auto asked = server.requestsFor("/gslb");
        ASSERT_FALSE(asked.empty());
        const std::string signedTime = queryValue(asked[0].query, "vrntm");
        ASSERT_FALSE(signedTime.empty()) << asked[0].query;
        // The signature expires five minutes after the server's now.
        const int64_t signedNow = std::stoll(signedTime) - 300;
        EXPECT_LE(std::abs(signedNow - expected), 120) << signedNow << " vs " << expected;
        EXPECT_EQ(server.requestsFor("/time").size(), c.timeService ? 1u : 0u);
        engine.stop();
        // With a time service answering the channel opened on its answer, not on the time-out.
        const std::string log = testing_support::readFile(home.path() / "vrn.log");
        EXPECT_EQ(log.find("Get server time timeout") == std::string::npos, c.timeService);
    }
}

TEST(VrndServerTimeTest, ATimeServiceThatDoesNotAnswerGivesWayToTheDateOfTheWebSiteItNames) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    const std::string base = server.baseURL();
    // The web site's clock runs a day ahead of this machine's; its answers carry it as their date.
    const time_t siteTime = static_cast<time_t>(deviceTime() + 24 * kHour);
    char date[64];
    struct tm parts;
    gmtime_r(&siteTime, &parts);
    strftime(date, sizeof(date), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    DevServer::Override site;
    site.body = "";
    site.headers.emplace_back("Date", date);
    server.setOverride("/", site);

    testing_support::TempHome home(false);
    // The closed port 9 answers nothing: the time service's try ends with its 5 s time-out.
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", home.path(),
                                       "&time_host=127.0.0.1:9&date_source=" + base + "/");
    ASSERT_GT(engine.port, 0);
    std::string state;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        state = engine.get("/state/current?vrn=1").body;
        return state.find("\"authSyncedSuccess\" : true") != std::string::npos ||
               state.find("\"authSyncedSuccess\":true") != std::string::npos;
    })) << state.substr(0, 2000);
    EXPECT_NE(state.find(std::to_string(static_cast<int64_t>(siteTime))), std::string::npos)
        << state.substr(0, 2000);
    const auto asked = server.requestsFor("/");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].method, "HEAD");
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(byte, sizeof(byte), "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

TEST(VrndServerTimeTest, ADeploymentThatProtectsLinksStampsTheGslbRequestWithTheServerTime) {
    const struct {
        const char* what;
        const char* params;
        bool stamped;
    } cases[] = {
        {"link protection switched on with a secret of its own", "&link_protect=1&link_secret=s3cret", true},
        {"without the start value nothing is stamped", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DevServer server;
        ASSERT_TRUE(server.start(0));
        const std::string base = server.baseURL();
        serveTimeAndOneSegmentVod(server, deviceTime() + kHour);

        testing_support::TempHome home(false);
        testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", home.path(),
                                           "&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&time_host=" +
                                               base.substr(std::string("http://").size()) + c.params);
        ASSERT_GT(engine.port, 0);
        const std::string target =
            "/play?enc=raw&url=" + testing_support::percentEncoded(base + "/gslb?vid=p");
        testing_support::VrndReply answer;
        ASSERT_TRUE(testing_support::pollUntil([&] { return (answer = engine.get(target)).status == 200; }))
            << answer.status << " " << answer.body;

        const auto asked = server.requestsFor("/gslb");
        ASSERT_FALSE(asked.empty());
        const std::string query = asked[0].query;
        const std::string digest = queryValue(query, "qldg");
        if (!c.stamped) {
            EXPECT_TRUE(digest.empty()) << query;
            EXPECT_TRUE(queryValue(query, "qltm").empty()) << query;
            continue;
        }
        ASSERT_EQ(digest.size(), 32u) << query;
        const std::string stampTime = queryValue(query, "qltm");
        ASSERT_FALSE(stampTime.empty()) << query;
        EXPECT_EQ(queryValue(query, "qlst"), stampTime);
        EXPECT_FALSE(queryValue(query, "qlbv").empty()) << query;
        // The stamp carries the server's time, not this machine's.
        EXPECT_LE(std::abs(std::stoll(stampTime) - (deviceTime() + kHour)), 120) << query;
        // It is made with the deployment's secret over the address it protects.
        const size_t stamp = query.find("&qlbv=");
        ASSERT_NE(stamp, std::string::npos) << query;
        const std::string head = base + "/gslb?" + query.substr(0, stamp);
        EXPECT_EQ(digest, md5Hex(head + "|" + stampTime + "|s3cret")) << head;
        // The secret itself never reaches the log.
        engine.stop();
        const std::string log = testing_support::readFile(home.path() / "vrn.log");
        EXPECT_EQ(log.find("s3cret"), std::string::npos);
    }
}

}  // namespace

#endif
