// The engine daemon's GSLB query falls back on the addresses its "gslb_backups" start value names when
// the play address's own host does not answer.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

TEST(VrndGslbFallbackTest, AGslbHostThatIsDownGivesWayToTheFallbackAddress) {
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(3, 188 * 4, 2.0), 188);
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data", "&gslb_backups=127.0.0.1");
    ASSERT_GT(engine.port, 0);

    // Nothing listens on 127.0.0.2: the GSLB service answers only on its fallback address, on the same port.
    std::string address = cdn.gslbUrl();
    address.replace(address.find("127.0.0.1"), 9, "127.0.0.2");
    const auto play = engine.get("/play?enc=raw&url=" + testing_support::percentEncoded(address));
    ASSERT_EQ(play.status, 200) << play.body;
    EXPECT_GE(cdn.gslbHits(), 1);
    std::vector<std::string> slices;
    std::istringstream lines(play.body);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("/play/slices/", 0) == 0)
            slices.push_back(line);
    }
    ASSERT_EQ(slices.size(), cdn.segments().size()) << play.body;
    const auto first = engine.get(slices[0]);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, cdn.segments()[0].data);
}

TEST(VrndGslbFallbackTest, TheNodePoolsRegionQueryFallsBackOnTheSameAddresses) {
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(2, 188 * 4, 2.0), 188);
    DevServer server;
    ASSERT_TRUE(server.start(0));
    DevServer::Override region;
    region.body = "{\"geo\":\"CN.11.0.3\",\"desc\":\"loopback\",\"remote\":\"127.0.0.1\"}";
    server.setOverride("/recommend", region);
    const std::string base = server.baseURL();
    const std::string port = base.substr(base.rfind(':') + 1);
    testing_support::TempHome home(false);
    // Nothing listens on 127.0.0.2: the region is answered only on the fallback address, on the same port.
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data",
                                       "&gslb_host=127.0.0.2:" + port + "&gslb_backups=127.0.0.1");
    ASSERT_GT(engine.port, 0);

    const auto play = engine.get("/play?enc=raw&url=" + testing_support::percentEncoded(cdn.playlistUrl()));
    ASSERT_EQ(play.status, 200) << play.body;
    ASSERT_TRUE(testing_support::pollUntil([&] { return !server.requestsFor("/recommend").empty(); }));
    const std::string state =
        "/state/play?vrn=1&enc=raw&url=" + testing_support::percentEncoded(cdn.playlistUrl());
    // The engine took the region it was given, not the default one of a query that found no service.
    ASSERT_TRUE(testing_support::pollUntil(
        [&] { return engine.get(state).body.find("\"CN.11.0.3\"") != std::string::npos; }));
    EXPECT_EQ(server.requestsFor("/recommend").size(), 1u);
}

}  // namespace

#endif
