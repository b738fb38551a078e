/*
 * Plays real media, from a local server or from disk, and checks what an item reports about it:
 * status, duration, loaded ranges, seeks, endings and failures. Data arrives in real time on other
 * threads, while playback moves only when a test advances the main run loop's clock. Tests
 * therefore wait for the state they need first and advance the clock afterwards; in the other
 * order the result would hang on how fast the data came. The fixture counts end and failure
 * notifications, and the last tests cover player volume and CMTime arithmetic without any media.
 */
#include "platform/avfoundation/AVPlayerItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/avfoundation/AVPlayer.h"
#include "platform/avfoundation/AVURLAsset.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/platform/uikit/AllocationWatch.h"

#include "tests/support/MissingTool.h"

namespace {

// Real fetching and demuxing on the reader threads; the playback clock is the run loop's manual one.
class MediaItem : public media_testing::ServedMediaTest<MediaItem> {
  public:
    static bool makeSuiteMedia(const std::filesystem::path& into) {
        // The key frame playlist is recorded apart from the other media, so an ffmpeg that cannot
        // make it skips only the tests that need it, not the whole suite.
        bool made = media_testing::makeMedia(into);
        keysMade_ = made && media_testing::makeKeyFrameHls(into);
        return made;
    }

  protected:
    void SetUp() override {
        ServedMediaTest::SetUp();
        if (!served()) {
            return;
        }
        // No object is named, so endings are counted whichever item posts them. A test that plays
        // several items in turn has to zero the count itself.
        ended = NotificationCenter::defaultCenter().addObserverForName(
            AVPlayerItemDidPlayToEndTimeNotification, nullptr, [this](const Notification&) { ++endings; });
        failed = NotificationCenter::defaultCenter().addObserverForName(
            AVPlayerItemFailedToPlayToEndTimeNotification, nullptr, [this](const Notification& n) {
                ++failures;
                failure = n.userInfo().value(AVPlayerItemFailedToPlayToEndTimeErrorKey, "");
            });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(ended);
        NotificationCenter::defaultCenter().removeObserver(failed);
        ServedMediaTest::TearDown();
    }

    static double loadedEnd(const AVPlayerItem& item) {
        // Only the last range counts, and nothing loaded reads as 0. A last range starting at 4 s
        // and lasting 8 s gives 12.
        if (item.loadedTimeRanges().empty()) {
            return 0;
        }
        const auto& range = item.loadedTimeRanges().back();
        return CMTimeGetSeconds(range.start) + CMTimeGetSeconds(range.duration);
    }

    // The reader reached the end of the media (what arrived then reaches to the duration).
    static bool allArrived(const AVPlayerItem& item) {
        // The seconds are NaN while the duration is not known, which must not pass for complete.
        // The millisecond of slack absorbs rounding: of 12 s, 11.999 is enough.
        double duration = CMTimeGetSeconds(item.duration());
        return !std::isnan(duration) && loadedEnd(item) >= duration - 1e-3;
    }

    // Plays `item` and waits until it has landed from the seek given and is ready to go on from there.
    static bool seekAndWait(AVPlayerItem& item, double target, double before, double after) {
        std::vector<bool> finished;
        item.seekToTime(CMTimeMakeWithSeconds(target, 1000000), CMTimeMakeWithSeconds(before, 1000000),
                        CMTimeMakeWithSeconds(after, 1000000), [&](bool done) { finished.push_back(done); });
        // Waits for both the callback and the refilled buffer, then requires exactly one callback
        // with true. A replaced seek ({false}) or a doubled callback fails here.
        return waitFor([&] { return !finished.empty() && item.isPlaybackLikelyToKeepUp(); }) &&
               finished == std::vector<bool>{true};
    }

    static bool keysMade_;
    NotificationCenter::Token ended = 0;
    NotificationCenter::Token failed = 0;
    int endings = 0;
    int failures = 0;
    std::string failure;
};

bool MediaItem::keysMade_ = false;

}  // namespace

TEST_F(MediaItem, AStreamClaimingAHugePictureCostsItsProbeNoMoreThanAnyOther) {
    // H.264 whose sequence header claims 16384 x 16000: the probe's decoding of its pictures took the
    // player most of a gigabyte (the fuzz target's corpus file, less its option byte).
    std::ifstream in(
        testing_support::sourceDir() / "tests/fuzz/corpus/video_decoder/h264-claiming-16384x16000",
        std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or unreadable corpus file would give an empty string, and the test would then pass
    // without ever probing the huge picture.
    ASSERT_GT(bytes.size(), 1000u);
    std::ofstream(file("huge.h264"), std::ios::binary) << bytes.substr(1);
    // Starts after the file's bytes are in memory, so they do not count towards the growth
    // measured.
    AllocationWatch watch;
    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("huge.h264")));
    // Either outcome will do, ready or failed; what is tested is the memory spent on getting
    // there.
    ASSERT_TRUE(waitFor([&] { return item->status() != AVPlayerItemStatus::Unknown; }));
    if (watch.watching())
        EXPECT_LT(watch.peakGrowth(), std::size_t{200} << 20);
}

TEST_F(MediaItem, AssetLoadsDurationAndPlayabilityOffTheMainThread) {
    struct Case {
        std::string url;
        AVKeyValueStatus status;
        double duration;
    };
    const Case cases[] = {
        {server->url("index.m3u8"), AVKeyValueStatus::Loaded, 12},
        {server->url("movie.mp4"), AVKeyValueStatus::Loaded, 12},
        {file("movie.ts"), AVKeyValueStatus::Loaded, 12},
        {"http://127.0.0.1:" + std::to_string(media_testing::deadPort()) + "/index.m3u8",
         AVKeyValueStatus::Failed, NAN},
        {server->url("missing.m3u8"), AVKeyValueStatus::Failed, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto asset = AVURLAsset::URLAssetWithURL(c.url);
        // The completion runs off the main thread, so what it shares with the test is atomic.
        // onMain starts true, so only a callback that really ran elsewhere can turn it false.
        std::atomic<bool> done{false};
        std::atomic<bool> onMain{true};
        asset->loadValuesAsynchronouslyForKeys({"duration", "playable"}, [&] {
            onMain = RunLoop::main().isCurrentThread();
            // Set through the main run loop and after onMain is written, so once the wait ends
            // onMain holds its final value.
            RunLoop::main().post([&] { done = true; });
        });
        ASSERT_TRUE(waitFor([&] { return done.load(); }));
        EXPECT_FALSE(onMain);
        EXPECT_EQ(asset->statusOfValueForKey("duration"), c.status);
        EXPECT_EQ(asset->statusOfValueForKey("playable"), c.status);
        // Never asked for, so it must stay Unknown even though the same load settled the other two
        // keys.
        EXPECT_EQ(asset->statusOfValueForKey("tracks"), AVKeyValueStatus::Unknown);
        if (c.status == AVKeyValueStatus::Loaded) {
            EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), c.duration, 0.5);
            EXPECT_TRUE(asset->isPlayable());
        } else {
            EXPECT_TRUE(CMTIME_IS_INDEFINITE(asset->duration()));
        }
    }
}

TEST_F(MediaItem, PlaysHlsToItsEndOnTheClockAndCountsTheBytes) {
    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("index.m3u8")));
    std::vector<bool> likely;
    item->addObserver(
        {}, "playbackLikelyToKeepUp", NSKeyValueObservingOptionNew,
        [&](const KeyValueChange& change) { likely.push_back(std::any_cast<bool>(change.newValue)); });
    auto player = AVPlayer::playerWithPlayerItem(item);
    player->play();
    // With everything in hand before the clock moves, no late segment can stall the run below.
    ASSERT_TRUE(waitFor([&] { return allArrived(*item); }));
    EXPECT_EQ(item->status(), AVPlayerItemStatus::ReadyToPlay);
    EXPECT_NEAR(CMTimeGetSeconds(item->duration()), 12, 0.5);
    EXPECT_TRUE(item->isPlaybackLikelyToKeepUp());
    EXPECT_FALSE(item->isPlaybackBufferEmpty());
    ASSERT_NE(item->accessLog(), nullptr);
    // More than the first segment's size, so the count has to go on past the first segment
    // fetched.
    EXPECT_GT(item->accessLog()->events.back().numberOfBytesTransferred,
              static_cast<std::int64_t>(std::filesystem::file_size(file("seg000.ts"))));

    std::vector<double> seen;
    auto token = player->addPeriodicTimeObserverForInterval(
        CMTimeMake(1, 1), [&](const CMTime& time) { seen.push_back(CMTimeGetSeconds(time)); });
    RunLoop::main().advance(5);
    EXPECT_NEAR(CMTimeGetSeconds(item->currentTime()), 5, 0.11);
    EXPECT_EQ(endings, 0);
    player->pause();
    // The clock runs on for three seconds while paused, and the position must stay at 5.
    RunLoop::main().advance(3);
    EXPECT_NEAR(CMTimeGetSeconds(item->currentTime()), 5, 0.11);
    player->play();
    // 5 s played plus 8 makes 13, past the 12 s of media: the item must end once and hold its
    // position at the duration.
    RunLoop::main().advance(8);
    EXPECT_EQ(endings, 1);
    EXPECT_NEAR(CMTimeGetSeconds(item->currentTime()), CMTimeGetSeconds(item->duration()), 0.11);
    // Whole seconds of 12 s of media give 13 calls at most, so 15 needs calls beyond one for each
    // second played. Sorted allows equal times but no step back.
    ASSERT_GE(seen.size(), 15u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    player->removeTimeObserver(token);
    EXPECT_EQ(player->timeObserverCount(), 0u);
    // Reported once and never withdrawn, neither by the pause nor at the end.
    EXPECT_EQ(likely, std::vector<bool>{true});
    EXPECT_EQ(failures, 0);
}

TEST_F(MediaItem, NeverPlaysPastWhatArrivedAndRecoversWhenMoreComes) {
    // The first four segments come at once, the rest at one byte a second until released.
    server->throttle("seg004.ts", 1);
    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("index.m3u8")));
    auto player = AVPlayer::playerWithPlayerItem(item);
    std::vector<bool> empty;
    item->addObserver(
        {}, "playbackBufferEmpty", NSKeyValueObservingOptionNew,
        [&](const KeyValueChange& change) { empty.push_back(std::any_cast<bool>(change.newValue)); });
    player->play();
    // Play starts with two seconds in hand, while the rest of the first four segments may still be on its
    // way (the reader asks for the next segment while it reads one). All of it must have landed before the
    // clock runs, or a late part would refill the buffer during or right after the run. The four segments
    // end at 4 s; the demuxer keeps a segment's last two frames (0.2 s) until the next one's packets come.
    constexpr double kBeforeThrottle = 3.8;
    ASSERT_TRUE(waitFor([&] {
        return item->isPlaybackLikelyToKeepUp() && loadedEnd(*item) >= kBeforeThrottle - 1e-3;
    })) << "arrived "
        << loadedEnd(*item);
    // Taken before the run, as the lower bound for where playback stops. The upper bound reads the
    // loaded end again, since a little more may have arrived meanwhile.
    double arrived = loadedEnd(*item);
    // Thirty seconds would carry the clock far past the 12 s of media if missing data did not hold
    // it.
    RunLoop::main().advance(30);
    EXPECT_LE(CMTimeGetSeconds(item->currentTime()), loadedEnd(*item) + 1e-6);
    EXPECT_GE(CMTimeGetSeconds(item->currentTime()), arrived - 0.06);
    EXPECT_TRUE(item->isPlaybackBufferEmpty());
    EXPECT_FALSE(item->isPlaybackLikelyToKeepUp());
    EXPECT_EQ(endings, 0);

    server->unthrottle();
    ASSERT_TRUE(waitFor([&] { return item->isPlaybackLikelyToKeepUp(); }));
    EXPECT_FALSE(item->isPlaybackBufferEmpty());
    ASSERT_TRUE(waitFor([&] { return allArrived(*item); }));
    RunLoop::main().advance(30);
    EXPECT_EQ(endings, 1);
    // False as the first data lands, true when the clock has used it up, false again after the
    // release. Reaching the end of the media must not add another true.
    EXPECT_EQ(empty, (std::vector<bool>{false, true, false}));
}

TEST_F(MediaItem, SeekRepositionsTheDemuxerWithinTheTolerance) {
    struct Case {
        std::string url;
        double target;
    };
    const Case cases[] = {
        {server->url("movie.mp4"), 7.9}, {file("movie.ts"), 3.2}, {server->url("index.m3u8"), 9.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(c.url));
        auto player = AVPlayer::playerWithPlayerItem(item);
        ASSERT_TRUE(waitFor([&] { return item->isPlaybackLikelyToKeepUp(); }));
        std::vector<bool> finished;
        // No tolerance before and one second after: a target of 7.9 may land from 7.9 to 8.9,
        // never earlier.
        item->seekToTime(CMTimeMakeWithSeconds(c.target, 1000), kCMTimeZero, CMTimeMake(1, 1),
                         [&](bool done) { finished.push_back(done); });
        // Readiness must drop within the seek call itself. Otherwise the wait below could be met
        // by the buffer from before the seek.
        EXPECT_FALSE(item->isPlaybackLikelyToKeepUp());
        ASSERT_TRUE(waitFor([&] { return !finished.empty() && item->isPlaybackLikelyToKeepUp(); }));
        EXPECT_EQ(finished, std::vector<bool>{true});
        double landed = CMTimeGetSeconds(item->currentTime());
        EXPECT_GE(landed, c.target - 1e-3);
        EXPECT_LE(landed, c.target + 1.001);
        // What was loaded before the seek is gone from the last range: it starts where the seek
        // landed.
        EXPECT_NEAR(CMTimeGetSeconds(item->loadedTimeRanges().back().start), landed, 1e-3);
    }
}

TEST_F(MediaItem, SeekLandsOnTheKeyFrameAtOrBeforeTheTargetWhenTheToleranceAllows) {
    if (!keysMade_) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg has no H.264 encoder";
    }
    const std::vector<double> keys = media_testing::keyFrameTimes(file("keys.m3u8"));
    ASSERT_GE(keys.size(), 8u);
    // Key frames lie about two seconds apart, which the landing indexes below rely on.
    ASSERT_NEAR(keys[2], 4, 0.1);
    constexpr int kAtTarget = -1;
    struct Case {
        double target;
        double before;
        double after;
        // Index into `keys` of the landing, or kAtTarget.
        int landing;
    };
    // The encoder may put the third key frame a little after 4 s, and then the one at or before 4
    // is keys[1]. With keys about 2 s apart, 7 lands near 6 and 12.5 near 12. 4.5 with nothing
    // allowed before goes forward to about 6. 9 less 0.5 does not reach the key near 8, so it
    // lands on 9 itself.
    const Case cases[] = {
        {4, 10, 10, keys[2] <= 4 ? 2 : 1},
        {7, 10, 10, 3},
        {12.5, 10, 10, 6},
        {keys[4], 10, 10, 4},
        {0.5, 10, 10, 0},
        // No key frame early enough: the first one after the target, else the target itself.
        {4.5, 0, 2, 3},
        {9, 0.5, 0, kAtTarget},
        {5, 0, 0, kAtTarget},
    };
    // One item serves all cases, so the seeks go backwards as well as forwards, for example from
    // 12.5 to about 8 and then to 0.5.
    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("keys.m3u8")));
    auto player = AVPlayer::playerWithPlayerItem(item);
    ASSERT_TRUE(waitFor([&] { return item->isPlaybackLikelyToKeepUp(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seek to " << c.target << " -" << c.before << " +" << c.after);
        ASSERT_TRUE(seekAndWait(*item, c.target, c.before, c.after));
        double expected = c.landing == kAtTarget ? c.target : keys[c.landing];
        EXPECT_NEAR(CMTimeGetSeconds(item->currentTime()), expected, 1e-3);
        EXPECT_NEAR(CMTimeGetSeconds(item->loadedTimeRanges().back().start), expected, 1e-3);
    }
}

TEST_F(MediaItem, SeekAtOrPastTheEndLandsOnTheEndAndEnds) {
    if (!keysMade_) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg has no H.264 encoder";
    }
    struct Case {
        double target;
        // Asked for before the address has opened, when the item cannot know the duration yet.
        bool early;
    };
    // The media lasts about 16 s. For a target of 16 the tolerance would allow the key frame near
    // 14, yet the end is where it must land.
    const Case cases[] = {{51, false}, {16, false}, {51, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << (c.early ? " early" : ""));
        // The fixture's count runs on from case to case, and each item must add exactly one
        // ending.
        endings = 0;
        auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("keys.m3u8")));
        auto player = AVPlayer::playerWithPlayerItem(item);
        if (!c.early) {
            ASSERT_TRUE(waitFor([&] { return item->isPlaybackLikelyToKeepUp(); }));
        }
        player->play();
        ASSERT_TRUE(seekAndWait(*item, c.target, 10, 10));
        double duration = CMTimeGetSeconds(item->duration());
        ASSERT_NEAR(duration, 16, 0.1);
        EXPECT_NEAR(CMTimeGetSeconds(item->currentTime()), duration, 1e-3);
        // Playing on from the end must neither move the position nor post a second ending.
        RunLoop::main().advance(5);
        EXPECT_NEAR(CMTimeGetSeconds(item->currentTime()), duration, 1e-3);
        EXPECT_EQ(endings, 1);
        EXPECT_FALSE(item->isPlaybackBufferEmpty());
    }
}

TEST_F(MediaItem, DroppedItemEndsItsFetchWhileTheServerStillDrips) {
    if (!keysMade_) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg has no H.264 encoder";
    }
    // Dripping from the playlist on keeps the reader opening the address; from a later segment, reading.
    const std::string dripFrom[] = {"", "keys3.ts"};
    for (const auto& from : dripFrom) {
        SCOPED_TRACE(from);
        server->drip(from);
        auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("keys.m3u8")));
        auto player = AVPlayer::playerWithPlayerItem(item);
        player->play();
        // The drop has to come while a response is still open, or the check below would pass with
        // nothing to end.
        ASSERT_TRUE(testing_support::pollUntil([&] { return server->openDrips() > 0; }));
        // Joins the reader's thread.
        player.reset();
        item.reset();
        // The count is the server's, which may notice the closed connection a little later, so it
        // is polled.
        EXPECT_TRUE(testing_support::pollUntil([&] { return server->openDrips() == 0; }));
    }
}

TEST_F(MediaItem, CancelledLoadEndsWhileTheServerStillDrips) {
    if (!keysMade_) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg has no H.264 encoder";
    }
    server->drip("");
    auto asset = AVURLAsset::URLAssetWithURL(server->url("keys.m3u8"));
    std::atomic<bool> done{false};
    asset->loadValuesAsynchronouslyForKeys({"duration", "playable"}, [&] { done = true; });
    // Makes sure the cancel meets a load under way instead of one that has not connected yet.
    ASSERT_TRUE(testing_support::pollUntil([&] { return server->openDrips() > 0; }));
    asset->cancelLoading();
    // The completion still has to run after a cancel, and the key then reads Cancelled, not
    // Failed.
    EXPECT_TRUE(testing_support::pollUntil([&] { return done.load(); }));
    EXPECT_EQ(asset->statusOfValueForKey("duration"), AVKeyValueStatus::Cancelled);
    EXPECT_TRUE(testing_support::pollUntil([&] { return server->openDrips() == 0; }));
}

TEST_F(MediaItem, ReplacedSeekAndUnreachableAddressReportAsThePhoneDoes) {
    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("movie.mp4")));
    std::vector<bool> first;
    std::vector<bool> second;
    // Both seeks are asked for at once, before the item has loaded. The second replaces the first,
    // whose callback must still come, once and with false, so that no caller is left waiting.
    item->seekToTime(CMTimeMake(4, 1), kCMTimeZero, kCMTimeZero, [&](bool done) { first.push_back(done); });
    item->seekToTime(CMTimeMake(6, 1), kCMTimeZero, CMTimeMake(1, 1),
                     [&](bool done) { second.push_back(done); });
    ASSERT_TRUE(waitFor([&] { return !first.empty() && !second.empty(); }));
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(second, std::vector<bool>{true});

    auto dead = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(
        "http://127.0.0.1:" + std::to_string(media_testing::deadPort()) + "/x.m3u8"));
    auto player = AVPlayer::playerWithPlayerItem(dead);
    player->play();
    ASSERT_TRUE(waitFor([&] { return dead->status() == AVPlayerItemStatus::Failed; }));
    EXPECT_FALSE(dead->errorDescription().empty());
    EXPECT_EQ(dead->accessLog(), nullptr);
    // The clock runs with the player playing a failed item: it must not count as having reached
    // its end.
    RunLoop::main().advance(2);
    EXPECT_TRUE(dead->isPlaybackBufferEmpty());
    EXPECT_EQ(endings, 0);
}

TEST(AVPlayerVolume, NewPlayerPlaysAtFullVolumeAndKeepsItsOwnWithinRange) {
    auto player = AVPlayer::playerWithPlayerItem(nullptr);
    EXPECT_EQ(player->volume(), 1.0f);
    // Pairs of the volume given and the one kept: 1.5 is held to 1 and -1 to 0. NaN needs care of
    // its own, as it compares false with both limits and would slip through a plain clamp; it
    // becomes 0.
    const std::pair<float, float> cases[] = {{0.2f, 0.2f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (auto [given, kept] : cases) {
        player->setVolume(given);
        EXPECT_EQ(player->volume(), kept);
    }
}

TEST(CMTime, SecondsGuardInvalidAndHugeValues) {
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(25, 2)), 12.5);
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeIndefinite)));
    EXPECT_TRUE(CMTIME_IS_INDEFINITE(CMTimeMakeWithSeconds(INFINITY, 600)));
    // 1e300 s at 600 units a second is far more than a 64-bit value holds, so the result is
    // indefinite instead of an overflowed number.
    EXPECT_TRUE(CMTIME_IS_INDEFINITE(CMTimeMakeWithSeconds(1e300, 600)));
    // NaN gives an invalid time, unlike infinity, which gives an indefinite one.
    EXPECT_FALSE(CMTIME_IS_VALID(CMTimeMakeWithSeconds(NAN, 600)));
    // Rounded to the nearest unit: 12.9 s at one unit a second is 13, where cutting off would give
    // 12.
    EXPECT_EQ(CMTimeMakeWithSeconds(12.9, 1).value, 13);
}
