#include "platform/mediaplayer/MPMoviePlayerController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/platform/avfoundation/MediaTestServer.h"

#include "tests/support/MissingTool.h"
#include "tests/support/WallClockPace.h"

namespace {

// What one player posted, in order, as (name, load state, playback state) at the time of posting.
struct MoviePost {
    std::string name;
    unsigned loadState = 0;
    MPMoviePlaybackState playbackState = MPMoviePlaybackState::Stopped;
    int reason = -1;
};

// Real fetching and demuxing on the reader threads; played time runs on the run loop's manual clock.
class MoviePlayer : public media_testing::ServedMediaTest<MoviePlayer> {
  protected:
    void TearDown() override {
        for (auto token : tokens) {
            NotificationCenter::defaultCenter().removeObserver(token);
        }
        ServedMediaTest::TearDown();
    }

    // Records every movie-player notification posted with `player` as its object.
    void record(const MPMoviePlayerControllerPtr& player, std::vector<MoviePost>* into) {
        for (const char* name :
             {MPMoviePlayerLoadStateDidChangeNotification, MPMoviePlayerPlaybackStateDidChangeNotification,
              MPMovieDurationAvailableNotification, MPMoviePlayerPlaybackDidFinishNotification}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
                name, player, [into, raw = player.get()](const Notification& n) {
                    MoviePost post{n.name(), raw->loadState(), raw->playbackState()};
                    if (n.userInfo().is_object()) {
                        post.reason = n.userInfo().value(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, -1);
                    }
                    into->push_back(post);
                }));
        }
    }

    // Moves the manual clock a tenth of a second at a time, giving the readers real time between steps,
    // until `done` holds (or a real minute has passed).
    static bool playUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            RunLoop::main().advance(0.1);
            RunLoop::main().runUntil([] { return false; }, 0.002);
        }
        return done();
    }
    static int count(const std::vector<MoviePost>& posts, const std::string& name) {
        return static_cast<int>(
            std::count_if(posts.begin(), posts.end(), [&](const MoviePost& p) { return p.name == name; }));
    }

    std::vector<NotificationCenter::Token> tokens;
};

}  // namespace

TEST_F(MoviePlayer, PlaysAnHlsAddressToItsEndReportingOnlyAsItself) {
    auto player = MPMoviePlayerController::initWithContentURL(server->url("index.m3u8"));
    auto other = MPMoviePlayerController::initWithContentURL(server->url("movie.mp4"));
    std::vector<MoviePost> posts;
    std::vector<MoviePost> otherPosts;
    record(player, &posts);
    record(other, &otherPosts);
    EXPECT_EQ(player->loadState(), MPMovieLoadStateUnknown);
    EXPECT_EQ(player->accessLog(), nullptr);

    player->play();
    // Heard on a later turn of the run loop, not inside the call.
    EXPECT_TRUE(posts.empty());
    ASSERT_TRUE(waitFor([&] { return !posts.empty(); }));
    EXPECT_EQ(posts.front().name, MPMoviePlayerPlaybackStateDidChangeNotification);
    EXPECT_EQ(posts.front().playbackState, MPMoviePlaybackState::Playing);
    ASSERT_TRUE(waitFor([&] {
        return count(posts, MPMovieDurationAvailableNotification) == 1 &&
               count(posts, MPMoviePlayerLoadStateDidChangeNotification) >= 2 &&
               (posts.back().loadState & MPMovieLoadStatePlaythroughOK);
    }));
    EXPECT_NEAR(player->duration(), 12, 0.5);
    // Newly opened media is heard as playable alone before it is heard as able to play through.
    auto firstLoad = std::find_if(posts.begin(), posts.end(), [](const MoviePost& p) {
        return p.name == MPMoviePlayerLoadStateDidChangeNotification;
    });
    ASSERT_NE(firstLoad, posts.end());
    EXPECT_EQ(firstLoad->loadState, MPMovieLoadStatePlayable);

    double before = player->currentPlaybackTime();
    ASSERT_TRUE(playUntil([&] { return player->currentPlaybackTime() > before + 3; }));
    auto log = player->accessLog();
    ASSERT_TRUE(log && log->events.size() == 1);
    EXPECT_GT(log->events[0].numberOfBytesTransferred, 0);
    ASSERT_TRUE(log->events[0].observedBitrate.has_value());
    EXPECT_GT(*log->events[0].observedBitrate, 0);

    ASSERT_TRUE(playUntil([&] { return count(posts, MPMoviePlayerPlaybackDidFinishNotification) > 0; }));
    EXPECT_EQ(posts.back().reason, static_cast<int>(MPMovieFinishReason::PlaybackEnded));
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Stopped);
    EXPECT_NEAR(player->currentPlaybackTime(), 12, 0.5);
    // The other player was never played: nothing was posted as it.
    EXPECT_TRUE(otherPosts.empty());
}

TEST_F(MoviePlayer, PauseStopAndAStartPosition) {
    auto player = MPMoviePlayerController::initWithContentURL(server->url("index.m3u8"));
    std::vector<MoviePost> posts;
    record(player, &posts);
    player->setInitialPlaybackTime(6);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->loadState() & MPMovieLoadStatePlaythroughOK; }));
    EXPECT_GE(player->currentPlaybackTime(), 5);

    player->pause();
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Paused);
    double paused = player->currentPlaybackTime();
    RunLoop::main().advance(2);
    EXPECT_EQ(player->currentPlaybackTime(), paused);

    player->stop();
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Stopped);
    EXPECT_EQ(player->loadState(), MPMovieLoadStateUnknown);
    EXPECT_EQ(player->accessLog(), nullptr);
    // Playing after a stop loads the media again.
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->loadState() & MPMovieLoadStatePlaythroughOK; }));
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);
}

TEST_F(MoviePlayer, StallsWhenTheMediaStopsArriving) {
    server->drip("seg004.ts");
    auto player = MPMoviePlayerController::initWithContentURL(server->url("index.m3u8"));
    std::vector<MoviePost> posts;
    record(player, &posts);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->loadState() & MPMovieLoadStatePlaythroughOK; }));
    // The media before the dripping segment must all have landed before play time reaches its end: played
    // faster than it comes, the item runs dry early, and once the rest lands it waits there for two seconds
    // in hand that never come, neither stalled nor playing. The reader asks for the dripping segment once
    // it reads the last one before it; play time then runs no faster than the wall clock, which leaves the
    // reader the real time that playing the rest takes.
    ASSERT_TRUE(testing_support::pollUntil([&] { return server->openDrips() > 0; }));
    ASSERT_TRUE(testing_support::runInWallClockTimeUntil([&] {
        return player->loadState() == MPMovieLoadStateStalled;
    })) << "load state "
        << player->loadState() << " at " << player->currentPlaybackTime();
    double stalledAt = player->currentPlaybackTime();
    EXPECT_LT(stalledAt, 5);
    RunLoop::main().advance(3);
    EXPECT_EQ(player->currentPlaybackTime(), stalledAt);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);
}

TEST_F(MoviePlayer, AnAddressThatCannotOpenFinishesWithAnError) {
    const std::string addresses[] = {
        "http://127.0.0.1:" + std::to_string(media_testing::deadPort()) + "/index.m3u8",
        server->url("missing.m3u8"),
    };
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        auto player = MPMoviePlayerController::initWithContentURL(address);
        std::vector<MoviePost> posts;
        record(player, &posts);
        player->play();
        ASSERT_TRUE(waitFor([&] { return count(posts, MPMoviePlayerPlaybackDidFinishNotification) > 0; }));
        EXPECT_EQ(posts.back().reason, static_cast<int>(MPMovieFinishReason::PlaybackError));
        EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Stopped);
        EXPECT_EQ(player->loadState(), MPMovieLoadStateUnknown);
    }
}

TEST_F(MoviePlayer, ItsViewShowsTheMoviesPicture) {
    auto player = MPMoviePlayerController::initWithContentURL(server->url("index.m3u8"));
    player->view()->setFrame(CGRectMake(0, 0, 160, 120));
    auto lit = [&] {
        auto picture = drawViewHierarchy(*player->view(), 1).image;
        int count = 0;
        for (int y = 0; y < 120; y += 4) {
            for (int x = 0; x < 160; x += 4) {
                RGBA p = picture->pixelAt(x, y);
                count += p.r + p.g + p.b > 120 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_EQ(lit(), 0);
    player->play();
    ASSERT_TRUE(waitFor([&] { return (player->loadState() & MPMovieLoadStatePlayable) != 0; }));
    ASSERT_TRUE(playUntil([&] { return player->currentPlaybackTime() > 1; }));
    // Most of the test pattern is bright.
    EXPECT_GT(lit(), 30 * 40 / 2);
    player->stop();
    EXPECT_EQ(lit(), 0);
}
