// The engine daemon serving a play list of nearly as many segments as it accepts keeps answering its
// other requests, and a slice whose segment the CDN never delivers is answered with an error status
// rather than held or cut without one.

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

std::string playTarget(const std::string& playlistUrl) {
    return "/play?enc=raw&url=" + testing_support::percentEncoded(playlistUrl);
}

// The segment addresses of the engine's play list, in order.
std::vector<std::string> sliceTargets(const std::string& playList) {
    std::vector<std::string> targets;
    std::istringstream in(playList);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("/play/slices/", 0) == 0)
            targets.push_back(line);
    }
    return targets;
}

TEST(VrndPlaySlicesTest, ALongPlayListLeavesTheStateRequestsAnswered) {
    constexpr int kSegments = 49999;
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(kSegments, 188, 1.0), 0);
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    ASSERT_GT(engine.port, 0);

    std::atomic<bool> playing{true};
    std::vector<testing_support::VrndReply> polls;
    std::thread poller([&] {
        while (playing.load())
            polls.push_back(engine.get("/state/ok"));
    });
    const auto play = engine.get(playTarget(cdn.playlistUrl()));
    playing.store(false);
    poller.join();

    ASSERT_EQ(play.status, 200);
    EXPECT_EQ(sliceTargets(play.body).size(), static_cast<size_t>(kSegments));
    ASSERT_FALSE(polls.empty());
    for (const auto& poll : polls) {
        EXPECT_EQ(poll.status, 200);
        EXPECT_EQ(poll.body, "OK");
    }
    EXPECT_EQ(engine.get("/state/ok").body, "OK");
}

TEST(VrndPlaySlicesTest, ASliceWhoseSegmentTheCdnRefusesIsAnsweredWithAGatewayError) {
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(4, 188 * 4, 2.0), 188);
    // The third segment is listed under a name the CDN does not have: every request for it is a 404.
    std::string playlist = cdn.playlist();
    const std::string listed = "\nseg2.ts\n";
    const size_t at = playlist.find(listed);
    ASSERT_NE(at, std::string::npos);
    playlist.replace(at, listed.size(), "\nsegmissing.ts\n");
    cdn.setPlaylistText(playlist);
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    ASSERT_GT(engine.port, 0);

    const auto play = engine.get(playTarget(cdn.playlistUrl()));
    ASSERT_EQ(play.status, 200);
    const auto slices = sliceTargets(play.body);
    ASSERT_EQ(slices.size(), 4u);
    // Read to the end of the connection: the engine ends it after its answer.
    const auto missing = engine.get(slices[2]);
    EXPECT_EQ(missing.status, 502) << missing.body;
    EXPECT_EQ(missing.body, "502 - Segment not delivered by the CDN");
    // Asked again after the CDN was given up, it is answered the same at once.
    EXPECT_EQ(engine.get(slices[2]).status, 502);
    const auto present = engine.get(slices[1]);
    EXPECT_EQ(present.status, 200);
    EXPECT_EQ(present.body, cdn.segments()[1].data);
}

}  // namespace

#endif
