// The engine daemon serving a play list of nearly as many segments as it accepts keeps answering its
// other requests, and a slice whose segment the CDN never delivers is answered with an error status
// rather than held or cut without one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

TEST(VrndPlaySlicesTest, ADirectPlaylistsAlternativePathsServeWhenItsOwnNodeFails) {
    const auto segments = channel_testing::patternSegments(4, 188 * 4, 2.0);
    channel_testing::LoopbackCdn own(segments, 188);
    channel_testing::LoopbackCdn other(segments, 188);
    // Every segment names its copy on the other node as its first alternative path.
    std::string playlist = own.playlist();
    for (const auto& segment : segments) {
        const std::string listed = "\n" + segment.name + "\n";
        const size_t at = playlist.find(listed);
        ASSERT_NE(at, std::string::npos);
        playlist.insert(at + 1, "#EXT-ORVU-PATH1:" + other.base() + "/vod/" + segment.name + "\n");
    }
    own.setPlaylistText(playlist);
    own.setMode(channel_testing::LoopbackCdn::Mode::ServerError);
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    ASSERT_GT(engine.port, 0);

    const auto play = engine.get(playTarget(own.playlistUrl()) + "&mcdn=1");
    ASSERT_EQ(play.status, 200);
    const auto slices = sliceTargets(play.body);
    ASSERT_EQ(slices.size(), segments.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        const auto slice = engine.get(slices[i]);
        EXPECT_EQ(slice.status, 200) << slices[i] << ": " << slice.body;
        EXPECT_EQ(slice.body, segments[i].data) << slices[i];
    }
    // The other node is reached at its alternative paths alone: it is never asked for a playlist.
    EXPECT_FALSE(other.segmentLog().empty());
    EXPECT_EQ(other.playlistHits(), 0);
}

// The CDN's range requests may take 30 s each: a player is told of a segment that cannot be had within
// that, whatever else fails beside it; the bound leaves a loaded machine some room.
constexpr std::chrono::seconds kSliceAnswerBound(40);

struct UndeliverableCase {
    const char* name;
    // Every segment is listed under a name the CDN does not have.
    bool allMissing;
    // Segment 1's second piece is listed with this many bytes more than it has (negative: fewer): its
    // bytes, and those after it, then fail their checksums.
    int sizeChange;
};

class VrndUndeliverableSliceTest : public ::testing::TestWithParam<UndeliverableCase> {};

TEST_P(VrndUndeliverableSliceTest, IsAnsweredWithinTheRangeTimeOut) {
    const UndeliverableCase& wanted = GetParam();
    constexpr int kSegments = 6;
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(kSegments, 188 * 4, 2.0), 188);
    std::string playlist = cdn.playlist();
    for (int i = 0; wanted.allMissing && i < kSegments; ++i) {
        const std::string listed = "\nseg" + std::to_string(i) + ".ts\n";
        const size_t at = playlist.find(listed);
        ASSERT_NE(at, std::string::npos);
        playlist.replace(at, listed.size(), "\nsegmissing" + std::to_string(i) + ".ts\n");
    }
    if (wanted.sizeChange != 0) {
        // Pieces are numbered from 1 across the playlist, four to a segment.
        const std::string listed = "PN=6,SZ=188,";
        const size_t at = playlist.find(listed);
        ASSERT_NE(at, std::string::npos);
        playlist.replace(at, listed.size(), "PN=6,SZ=" + std::to_string(188 + wanted.sizeChange) + ",");
    }
    cdn.setPlaylistText(playlist);
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    ASSERT_GT(engine.port, 0);
    const auto play = engine.get(playTarget(cdn.playlistUrl()));
    ASSERT_EQ(play.status, 200);
    const auto slices = sliceTargets(play.body);
    ASSERT_EQ(slices.size(), static_cast<size_t>(kSegments));
    const auto asked = std::chrono::steady_clock::now();
    const auto broken = engine.get(slices[wanted.allMissing ? 0 : 1]);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kSliceAnswerBound);
    if (wanted.allMissing) {
        EXPECT_EQ(broken.status, 502) << broken.body;
        const auto last = engine.get(slices.back());
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 2 * kSliceAnswerBound);
        EXPECT_EQ(last.status, 502) << last.body;
    } else {
        // The pieces before the false one pass and may have gone out already: then the end of the
        // connection is the only word left, and the body stays short of the segment.
        EXPECT_TRUE(broken.status == 502 ||
                    (broken.status == 200 && broken.body.size() < cdn.segments()[1].data.size()))
            << broken.status << ", " << broken.body.size() << " byte(s)";
        // A few tries at most, not one after another for as long as the player waits.
        const auto& log = cdn.segmentLog();
        EXPECT_LE(std::count_if(log.begin(), log.end(),
                                [](const std::string& entry) { return entry.rfind("seg1.ts|", 0) == 0; }),
                  8);
        const auto next = engine.get(slices[2]);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 2 * kSliceAnswerBound);
        EXPECT_EQ(next.status, 200);
        EXPECT_EQ(next.body, cdn.segments()[2].data);
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, VrndUndeliverableSliceTest,
                         ::testing::Values(UndeliverableCase{"everySegmentMissing", true, 0},
                                           UndeliverableCase{"aPieceListedShorter", false, -100}),
                         [](const ::testing::TestParamInfo<UndeliverableCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif
