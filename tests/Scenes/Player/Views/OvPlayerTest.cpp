#include "Scenes/Player/Views/OvPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "App/API/LevelledLogger.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UISlider.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/MissingTool.h"

namespace {

// The wrapper over the real media stand-in: loopback HLS, TS and MP4 made by ffmpeg, fetched and demuxed
// for real; the run loop's manual clock stands in for playback time and the watchdog's delay.
class OvPlayerMedia : public media_testing::ServedMediaTest<OvPlayerMedia> {
  protected:
    void SetUp() override {
        ServedMediaTest::SetUp();
        if (!served()) {
            return;
        }
        player = OvPlayer::create();
        player->setTimeout(10);
        player->addObserver(alive, "state", NSKeyValueObservingOptionNew,
                            [this](const KeyValueChange& change) {
                                auto state = std::any_cast<std::uint64_t>(change.newValue);
                                if (states.empty() || states.back() != state) {
                                    states.push_back(state);
                                }
                            });
    }
    void TearDown() override {
        // Loads still under way hold the wrapper; stopping the server ends them, and the wrapper goes once
        // their results have been dealt with.
        std::weak_ptr<OvPlayer> released = player;
        player.reset();
        if (server) {
            server->stop();
        }
        EXPECT_TRUE(waitFor([&] { return released.expired(); }));
        ServedMediaTest::TearDown();
        UIApplication::sharedApplication().reset();
    }

    static std::optional<URL> address(const std::string& text) { return URL::URLWithString(text); }
    // Real time for the loading threads; the manual clock stands still meanwhile.
    bool waitForState(std::uint64_t state) {
        return waitFor([&] { return player->state() == state; });
    }
    bool allArrived() const {
        return player->duration() > 0 && player->timeBuffered() >= player->duration() - 1e-3;
    }

    OvPlayerPtr player;
    std::vector<std::uint64_t> states;
    // The fixture's observations end with it.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

}  // namespace

TEST_F(OvPlayerMedia, LoopbackHlsGoesFromLoadingToPlayingToFinished) {
    player->setBCheckSpeed(true);
    player->setVideoUrl(address(server->url("index.m3u8")));
    EXPECT_EQ(player->state(), OvPlayer::kStateLoading);
    EXPECT_EQ(player->playPauseState(), OvPlayer::kStatePlaying);
    ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
    EXPECT_TRUE(player->bIsPlayable());
    EXPECT_NEAR(player->duration(), 12, 0.5);
    EXPECT_EQ(player->view()->player(), player->player());
    ASSERT_TRUE(waitFor([&] { return allArrived(); }));
    RunLoop::main().advance(4);
    EXPECT_NEAR(player->timePlayed(), 4, 1.01);
    EXPECT_GT(player->speedByByte(), 0);
    EXPECT_TRUE(player->bSpeedAbleToCalculateRightNow());
    RunLoop::main().advance(10);
    EXPECT_EQ(states, (std::vector<std::uint64_t>{OvPlayer::kStateLoading, OvPlayer::kStatePlaying,
                                                  OvPlayer::kStateFinished}));
    // Finished well before the watchdog's delay ran out, and nothing more came of it.
    RunLoop::main().advance(20);
    EXPECT_EQ(player->state(), OvPlayer::kStateFinished);
    EXPECT_EQ(player->error(), nullptr);
}

TEST_F(OvPlayerMedia, UnreachableAddressFailsOnceWithTheLoadMessage) {
    player->setVideoUrl(
        address("http://127.0.0.1:" + std::to_string(media_testing::deadPort()) + "/index.m3u8"));
    ASSERT_TRUE(waitForState(OvPlayer::kStateError));
    ASSERT_NE(player->error(), nullptr);
    EXPECT_EQ(player->error()->domain(), "PlayerView");
    EXPECT_EQ(player->error()->code(), 0);
    // Neither key loaded: both messages are raised, the second one stays.
    EXPECT_EQ(player->errorMessage(), "asset playable : NO");
    EXPECT_FALSE(player->isWatchdogArmed());
    int errors = 0;
    player->addObserver({}, "error", NSKeyValueObservingOptionNew, [&](const KeyValueChange&) { ++errors; });
    RunLoop::main().advance(30);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(player->errorMessage(), "asset playable : NO");
}

TEST_F(OvPlayerMedia, WrappersDroppedWhileTheirAddressesLoadAreReleasedOnTheMainThread) {
    // The release logs a line with the name of the releasing thread.
    LevelledLogger& logger = LevelledLogger::defaultInstance();
    auto saved = logger.settings();
    auto settings = saved;
    settings.outputLevel = LogLevel::info;
    settings.showThreadName = true;
    logger.setup(settings);
    std::ostringstream lines;
    logger.setConsoleStream(&lines);
    LevelledLogger::setCurrentThreadName("main");
    const std::string dead = "http://127.0.0.1:" + std::to_string(media_testing::deadPort()) + "/index.m3u8";
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        auto dropped = OvPlayer::create();
        dropped->setVideoUrl(address(round % 2 ? dead : file("movie.ts")));
        std::weak_ptr<OvPlayer> released = dropped;
        dropped.reset();
        ASSERT_TRUE(waitFor([&] { return released.expired(); })) << round;
    }
    logger.setConsoleStream(nullptr);
    logger.setup(saved);
    std::istringstream text(lines.str());
    int releases = 0;
    for (std::string line; std::getline(text, line);) {
        if (line.find("OvPlayer Dealloc") != std::string::npos) {
            ++releases;
            EXPECT_NE(line.find("[main]"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(releases, rounds);
}

TEST_F(OvPlayerMedia, StallingServerTimesOutAfterTheDelay) {
    server->stall();
    struct Case {
        std::int32_t timeout;
        double delay;
    };
    // Zero and negative mean the default; above the cap counts as the cap.
    const Case cases[] = {
        {3, 3}, {0, OvPlayer::kDefaultTimeout}, {-4, OvPlayer::kDefaultTimeout}, {900, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeout);
        player->setTimeout(c.timeout);
        player->setVideoUrl(address(server->url("index.m3u8")));
        RunLoop::main().advance(c.delay - 0.5);
        EXPECT_EQ(player->state(), OvPlayer::kStateLoading);
        RunLoop::main().advance(1);
        EXPECT_EQ(player->state(), OvPlayer::kStateError);
        EXPECT_EQ(player->errorMessage(), "time out");
        EXPECT_EQ(player->playPauseState(), OvPlayer::kStatePaused);
    }
}

TEST_F(OvPlayerMedia, TimeOutEndsTheLoadWhileTheServerStillDrips) {
    server->drip("");
    player->setTimeout(3);
    player->setVideoUrl(address(server->url("index.m3u8")));
    ASSERT_TRUE(testing_support::pollUntil([&] { return server->openDrips() > 0; }));
    RunLoop::main().advance(3.5);
    ASSERT_EQ(player->errorMessage(), "time out");
    int laterErrors = 0;
    player->addObserver(alive, "error", NSKeyValueObservingOptionNew,
                        [&](const KeyValueChange&) { ++laterErrors; });
    // The load holds the wrapper until it has ended and its result has been dealt with.
    std::weak_ptr<OvPlayer> released = player;
    player.reset();
    EXPECT_TRUE(waitFor([&] { return released.expired(); }));
    EXPECT_TRUE(testing_support::pollUntil([&] { return server->openDrips() == 0; }));
    EXPECT_EQ(laterErrors, 0) << "the cancelled load adds nothing to the time-out";
}

TEST_F(OvPlayerMedia, SeekLandsWithinTheToleranceAndReturnsToPlaying) {
    const std::string urls[] = {server->url("movie.mp4"),
                                URL::fileURLWithPath(file("movie.ts")).absoluteString(),
                                server->url("index.m3u8")};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        player->setVideoUrl(address(url));
        // Before the item is playable, seeking, playing and pausing change nothing.
        player->seekTo(5);
        player->pause();
        EXPECT_EQ(player->state(), OvPlayer::kStateLoading);
        EXPECT_EQ(player->playPauseState(), OvPlayer::kStatePlaying);
        ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
        player->seekTo(7.9);
        EXPECT_EQ(player->state(), OvPlayer::kStateLoading);
        ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
        double landed = CMTimeGetSeconds(player->playerItem()->currentTime());
        EXPECT_GE(landed, 7 - OvPlayer::kSeekTolerance);
        EXPECT_LE(landed, 7 + OvPlayer::kSeekTolerance);
        EXPECT_NEAR(landed, 7, 1.01);
    }
}

TEST_F(OvPlayerMedia, ProgressStartsTheNewItemPartWay) {
    player->setProgress(0.5);
    player->setVideoUrl(address(server->url("movie.mp4")));
    EXPECT_EQ(player->progress(), 0) << "a new address starts from the beginning unless told again";
    player->setProgress(0.5);
    ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
    EXPECT_NEAR(CMTimeGetSeconds(player->playerItem()->currentTime()), 6, 1.01);
}

TEST_F(OvPlayerMedia, ThrottledServerShowsBufferingAndRecovery) {
    server->throttle("seg004.ts", 1);
    player->setVideoUrl(address(server->url("index.m3u8")));
    // Play starts with two seconds in hand while the rest of the four segments before the throttled one may
    // still be coming. All of it must have landed before the clock runs past it, or the player would run dry
    // early and play on when the rest came, a stall the test does not make. The four end at 4 s; the
    // demuxer keeps a segment's last two frames (0.2 s) until the next one's packets come.
    constexpr double kBeforeThrottle = 3.8;
    ASSERT_TRUE(waitFor([&] {
        return player->state() == OvPlayer::kStatePlaying && player->timeBuffered() >= kBeforeThrottle - 1e-3;
    })) << "state "
        << player->state() << " arrived " << player->timeBuffered();
    RunLoop::main().advance(8);
    EXPECT_EQ(player->state(), OvPlayer::kStateLoading);
    EXPECT_FALSE(player->bSpeedAbleToCalculateRightNow());
    EXPECT_LE(player->timePlayed(), player->timeBuffered());
    server->unthrottle();
    ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
    EXPECT_EQ(states, (std::vector<std::uint64_t>{OvPlayer::kStateLoading, OvPlayer::kStatePlaying,
                                                  OvPlayer::kStateLoading, OvPlayer::kStatePlaying}));
}

TEST_F(OvPlayerMedia, EmptyAddressStopsThePreviousPlayerWithoutALaterTimeOut) {
    player->setVideoUrl(address(server->url("index.m3u8")));
    ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
    auto previous = player->player();
    player->setVideoUrl(std::nullopt);
    EXPECT_EQ(player->state(), OvPlayer::kStateError);
    EXPECT_EQ(player->errorMessage(), "video url empty");
    EXPECT_FALSE(player->bIsPlayable());
    EXPECT_EQ(previous->rate(), 0);
    EXPECT_EQ(player->view()->player(), nullptr);
    double stoppedAt = CMTimeGetSeconds(previous->currentItem()->currentTime());
    RunLoop::main().advance(30);
    EXPECT_EQ(player->errorMessage(), "video url empty");
    EXPECT_EQ(CMTimeGetSeconds(previous->currentItem()->currentTime()), stoppedAt);
}

TEST_F(OvPlayerMedia, AnEarlierAddressesLoadStopsWhenAnotherIsGiven) {
    server->stall();
    media_testing::MediaServer good(folder());
    player->setVideoUrl(address(server->url("index.m3u8")));
    auto stale = player->asset();
    player->setVideoUrl(address(good.url("index.m3u8")));
    // The first address's load, waiting on a server that holds its answer, stops rather than reading on;
    // once it has been dealt with, nothing else holds its asset, and it leaves the current one alone.
    ASSERT_TRUE(waitFor([&] { return stale.use_count() == 1; }));
    EXPECT_EQ(stale->statusOfValueForKey("duration"), AVKeyValueStatus::Cancelled);
    ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
    EXPECT_EQ(player->error(), nullptr);
}

TEST_F(OvPlayerMedia, PauseAndPlayDriveThePlayerAndTheIdleTimer) {
    auto& application = UIApplication::sharedApplication();
    player->setVideoUrl(address(server->url("movie.mp4")));
    ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
    player->play();
    EXPECT_TRUE(application.idleTimerDisabled);
    player->pause();
    EXPECT_EQ(player->state(), OvPlayer::kStatePaused);
    EXPECT_EQ(player->player()->rate(), 0);
    EXPECT_FALSE(application.idleTimerDisabled);
    // After a seek the item comes back to the state last asked for.
    player->seekTo(3);
    ASSERT_TRUE(waitForState(OvPlayer::kStatePaused));
    player->controlCurrentAPPVolume(0.2f);
    EXPECT_EQ(player->player()->volume(), 0.2f);

    application.enterBackground();
    EXPECT_EQ(player->view()->player(), nullptr);
    application.becomeActive();
    EXPECT_EQ(player->view()->player(), player->player());

    player->setVideoUrl(address(server->url("movie.mp4")));
    ASSERT_TRUE(waitForState(OvPlayer::kStatePlaying));
    EXPECT_EQ(player->player()->volume(), 1.0f);
}

TEST_F(OvPlayerMedia, StalledDownloadShowsZeroOnTheSixthUnchangedSampleOfEachWrapper) {
    // Two wrappers sample side by side; each counts its own unchanged samples.
    auto other = OvPlayer::create();
    for (const auto& wrapper : {player, other}) {
        wrapper->setTimeout(100);
        wrapper->setBCheckSpeed(true);
        wrapper->setVideoUrl(address(server->url("index.m3u8")));
    }
    ASSERT_TRUE(waitFor([&] {
        return player->bIsPlayable() && other->bIsPlayable() && allArrived() &&
               other->timeBuffered() >= other->duration() - 1e-3;
    }));
    // The sample that takes in the bytes, then unchanged ones.
    RunLoop::main().advance(1);
    ASSERT_GT(player->speedByByte(), 0);
    RunLoop::main().advance(5);
    EXPECT_GT(player->speedByByte(), 0) << "fifth unchanged sample";
    EXPECT_GT(other->speedByByte(), 0);
    RunLoop::main().advance(1);
    EXPECT_EQ(player->speedByByte(), 0) << "sixth unchanged sample";
    EXPECT_EQ(other->speedByByte(), 0);
}

TEST(OvPlayerVolume, OffsetsMoveTheSystemVolumeByOneStepAtMost) {
    struct Case {
        double offset;
        float change;
    };
    const Case cases[] = {{0.02, -0.02f}, {0.5, -0.037f}, {-0.5, 0.037f}, {-0.037, 0.037f}};
    for (const auto& c : cases) {
        auto player = OvPlayer::create();
        player->volumeSlider()->setValue(0.5);
        player->readyVolume();
        player->getSystemVolumeAdd(c.offset);
        EXPECT_FLOAT_EQ(player->volume(), 0.5f + c.change) << c.offset;
        EXPECT_NEAR(player->volumeSlider()->value(), 0.5 + c.change, 1e-6);
    }
    auto player = OvPlayer::create();
    player->volumeSlider()->setValue(0.98);
    player->increaseVolumn();
    EXPECT_DOUBLE_EQ(player->volumeSlider()->value(), 1);
    player->volumeSlider()->setValue(0.02);
    player->decreaseVolumn();
    EXPECT_DOUBLE_EQ(player->volumeSlider()->value(), 0);
    player->volumeSlider()->setValue(0.6);
    player->mute();
    EXPECT_DOUBLE_EQ(player->volumeSlider()->value(), 0);
    EXPECT_EQ(player->playerViewWithFrame(CGRectMake(0, 0, 320, 180)), player->view());
    EXPECT_EQ(player->view()->frame(), CGRectMake(0, 0, 320, 180));
}

TEST(OvPlayerEmptyValue, AbsentNullAndEmptyValuesAreEmpty) {
    const std::pair<nlohmann::json, bool> cases[] = {
        {nullptr, true}, {"", true}, {nlohmann::json::array(), true},    {nlohmann::json::object(), true},
        {"a", false},    {0, false}, {nlohmann::json::array({1}), false}};
    for (const auto& [value, empty] : cases) {
        EXPECT_EQ(isEmptyValue(&value), empty) << value.dump();
    }
    EXPECT_TRUE(isEmptyValue(static_cast<const nlohmann::json*>(nullptr)));
    EXPECT_TRUE(isEmptyValue(std::optional<URL>()));
    EXPECT_FALSE(isEmptyValue(URL::URLWithString("http://127.0.0.1/")));
}
