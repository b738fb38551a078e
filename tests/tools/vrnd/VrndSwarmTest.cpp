// Six engine daemons, each on a host of its own in a simulated network whose links are delayed,
// jittered and lossy, play at playback speed over WebSocket and RTMFP peers from a rate-limited nginx
// CDN, one of them killed half way and replaced: no reader may stall, and peers must carry part of the
// bytes. On the live window the engines hold back from its newest segment by their play offset, which
// gives peers the time to pass each new segment on instead of every engine asking the CDN for it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/Swarm.h"
#include "tests/support/TestSupport.h"

#ifdef PALVUE_HAS_VRND

namespace {

testing_support::SwarmReport runSixEngines(bool live, const std::filesystem::path& work) {
    testing_support::SwarmOptions options;
    testing_support::LinkProfile::named("default", options.profile);
    options.engines = 6;
    options.joinSeconds = 6;
    options.playSeconds = 30;
    options.vodSeconds = 40;
    options.churnShare = 1.0 / 6;
    options.partitionGroup = 0;
    options.vod = !live;
    options.live = live;
    options.binDir = PALVUE_BIN_DIR;
    options.rtmfpServerScript = RTMFP_SERVER_SCRIPT;
    options.rtmfpFixtureDir = RTMFP_FIXTURE_DIR;
    options.work = work;
    return testing_support::runSwarm(options);
}

// No stall, every reader played to its end, and peers carried at least `peerShare` of what the
// engines received.
void expectSharedWithoutStall(const testing_support::SwarmReport& report, double peerShare) {
    ASSERT_TRUE(report.error.empty()) << report.error;
    ASSERT_EQ(report.groups.size(), 2u) << report.table();
    for (const auto& group : report.groups) {
        SCOPED_TRACE(group.protocol);
        EXPECT_EQ(group.stalls, 0) << report.table();
        EXPECT_EQ(group.readersIncomplete, 0) << report.table();
        EXPECT_GT(group.bytesToReaders, 0) << report.table();
        EXPECT_GT(static_cast<double>(group.peerBytes), peerShare * static_cast<double>(group.receivedBytes))
            << report.table();
    }
}

TEST(VrndSwarm, SixEnginesOnADelayedLossyNetworkShareTheVodWithoutAStall) {
    const std::string why = testing_support::SwarmNetwork::unavailable();
    ASSERT_TRUE(why.empty()) << why;
    testing_support::TempHome home(false);
    expectSharedWithoutStall(runSixEngines(false, home.path() / "swarm"), 0.0);
}

TEST(VrndLiveSwarm, SixEnginesPlayBehindTheLiveEdgeAndPassSegmentsOn) {
    const std::string why = testing_support::SwarmNetwork::unavailable();
    ASSERT_TRUE(why.empty()) << why;
    testing_support::TempHome home(false);
    // Engines at the newest segment all take it from the CDN: their peers carry next to nothing.
    expectSharedWithoutStall(runSixEngines(true, home.path() / "swarm"), 0.1);
}

}  // namespace

#endif
