// The engine daemon signs a play's GSLB request with the server's time, learned from the time service its
// "time_host" start value names; with no time service answering it plays on the device's clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "devserver/DevServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

constexpr int64_t kHour = 3600;

int64_t deviceTime() {
    return static_cast<int64_t>(std::time(nullptr));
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
        DevServer::Override time;
        time.body = "{\"stime\":" + std::to_string(deviceTime() + c.ahead) + "}";
        server.setOverride("/time", time);
        DevServer::Override playlist;
        playlist.body =
            "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.000,\n" + base + "/vod/seg0.ts\n#EXT-X-ENDLIST\n";
        playlist.contentType = "application/vnd.apple.mpegurl";
        server.setOverride("/vod/index.m3u8", playlist);
        DevServer::Override gslb;
        gslb.body = "{\"ercode\":0,\"location\":\"" + base + "/vod/index.m3u8\"}";
        server.setOverride("/gslb", gslb);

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

}  // namespace

#endif
