// Six engine daemons, each on a host of its own in a simulated network whose links are delayed,
// jittered and lossy, play one vod at playback speed over WebSocket and RTMFP peers from a
// rate-limited nginx CDN, one of them killed half way and replaced: no reader may stall, and peers
// must carry part of the bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/Swarm.h"
#include "tests/support/TestSupport.h"

#ifdef PALVUE_HAS_VRND

namespace {

TEST(VrndSwarm, SixEnginesOnADelayedLossyNetworkShareTheVodWithoutAStall) {
    const std::string why = testing_support::SwarmNetwork::unavailable();
    ASSERT_TRUE(why.empty()) << why;
    testing_support::TempHome home(false);
    testing_support::SwarmOptions options;
    ASSERT_TRUE(testing_support::LinkProfile::named("default", options.profile));
    options.engines = 6;
    options.joinSeconds = 10;
    options.playSeconds = 36;
    options.vodSeconds = 60;
    options.churnShare = 1.0 / 6;
    options.partitionGroup = 0;
    options.live = false;
    options.binDir = PALVUE_BIN_DIR;
    options.rtmfpServerScript = RTMFP_SERVER_SCRIPT;
    options.rtmfpFixtureDir = RTMFP_FIXTURE_DIR;
    options.work = home.path() / "swarm";
    const testing_support::SwarmReport report = testing_support::runSwarm(options);
    ASSERT_TRUE(report.error.empty()) << report.error;
    ASSERT_EQ(report.groups.size(), 2u) << report.table();
    for (const auto& group : report.groups) {
        SCOPED_TRACE(group.protocol);
        EXPECT_EQ(group.stalls, 0) << report.table();
        EXPECT_EQ(group.readersIncomplete, 0) << report.table();
        EXPECT_GT(group.peerBytes, 0) << report.table();
        EXPECT_GT(group.bytesToReaders, 0) << report.table();
    }
}

}  // namespace

#endif
