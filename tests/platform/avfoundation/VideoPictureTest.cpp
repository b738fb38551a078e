// The pictures of a playing item, decoded when asked for: the frame at the item's time as ffmpeg itself
// decodes it (after seeks back and forth and when decoding on), sized under each video gravity, and no
// picture, without a crash, from a file that is not media, from damaged media and from a stalled server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/avfoundation/AVPlayerItem.h"
#include "platform/avfoundation/AVURLAsset.h"
#include "platform/avfoundation/VideoFrameDecoder.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/MissingTool.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Real fetching, demuxing and decoding; the playback clock is the run loop's manual one.
class VideoPicture : public media_testing::ServedMediaTest<VideoPicture> {
  public:
    static bool makeSuiteMedia(const std::filesystem::path& into) {
        if (!media_testing::makeMedia(into)) {
            return false;
        }
        // Not media at all, and the TS file with a stretch in its middle overwritten.
        std::ofstream(into / "noise.ts", std::ios::binary)
            << std::string(4096, '\x47') + std::string(8192, '\x13');
        std::ifstream in(into / "movie.ts", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t i = bytes.size() / 3; i < bytes.size() / 2; ++i) {
            bytes[i] = static_cast<char>(i * 131 + 7);
        }
        std::ofstream(into / "damaged.ts", std::ios::binary) << bytes;
        return true;
    }

  protected:
    static bool seekAndWait(AVPlayerItem& item, double target) {
        std::vector<bool> finished;
        item.seekToTime(CMTimeMakeWithSeconds(target, 1000000), kCMTimeZero, kCMTimeZero,
                        [&](bool done) { finished.push_back(done); });
        return waitFor([&] { return !finished.empty(); }) && finished == std::vector<bool>{true};
    }

    // The frame ffmpeg shows at `seconds` of `path`, in the pictures' pixels.
    static std::vector<std::uint32_t> reference(const std::string& path, double seconds) {
        std::string out = (home() / "reference.raw").string();
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", seconds);
        EXPECT_EQ(testing_support::runCommand(testing_support::findTool("ffmpeg") +
                                              " -hide_banner -loglevel error -y -ss " + at + " -i '" + path +
                                              "' -frames:v 1 -pix_fmt bgra -f rawvideo '" + out + "'"),
                  0);
        std::ifstream in(out, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::uint32_t> pixels(bytes.size() / 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            auto byte = [&](size_t k) {
                return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 * i + k]));
            };
            pixels[i] = 0xff000000u | byte(2) << 16 | byte(1) << 8 | byte(0);
        }
        return pixels;
    }

    // The mean difference of the colour channels of two pictures of the same size.
    static double difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        if (a.size() != b.size() || a.empty()) {
            return 255;
        }
        double total = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                total += std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                  static_cast<int>((b[i] >> shift) & 0xff));
            }
        }
        return total / (3.0 * static_cast<double>(a.size()));
    }
};

}  // namespace

TEST_F(VideoPicture, ShowsTheFrameAtTheItemsTimeForwardsAndBack) {
    struct Case {
        std::string url;
        std::string local;
    };
    const Case cases[] = {
        {server->url("index.m3u8"), file("index.m3u8")},
        {server->url("movie.mp4"), file("movie.mp4")},
    };
    // On within a group of pictures, on past key frames, back, and far ahead.
    const double times[] = {1.0, 1.5, 3.2, 0.4, 7.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(c.url));
        ASSERT_TRUE(waitFor([&] { return item->status() == AVPlayerItemStatus::ReadyToPlay; }));
        std::vector<std::uint32_t> previous;
        for (double target : times) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(seekAndWait(*item, target));
            double shown = CMTimeGetSeconds(item->currentTime());
            auto picture = item->copyPictureAtCurrentTime(kWidth, kHeight, AVLayerVideoGravityResizeAspect);
            ASSERT_TRUE(picture);
            ASSERT_EQ(picture->width, kWidth);
            ASSERT_EQ(picture->height, kHeight);
            auto expected = reference(c.local, shown);
            double off = difference(picture->pixels, expected);
            // The same decoding and conversion as ffmpeg's: the very pixels, where a neighbour frame is
            // more than one level off on average.
            EXPECT_LT(off, 0.5) << "not the frame at " << shown;
            // The frames a tenth of a second either side are further from it.
            EXPECT_LT(off, difference(picture->pixels, reference(c.local, shown + 0.1)));
            EXPECT_LT(off, difference(picture->pixels, reference(c.local, shown - 0.1)));
            if (!previous.empty()) {
                EXPECT_GT(difference(picture->pixels, previous), 3);
            }
            previous = picture->pixels;
        }
    }
}

TEST_F(VideoPicture, IsSizedUnderEachGravity) {
    struct Case {
        int width;
        int height;
        const char* gravity;
        int expectedWidth;
        int expectedHeight;
    };
    const Case cases[] = {
        {320, 120, AVLayerVideoGravityResizeAspect, 160, 120},
        {320, 120, AVLayerVideoGravityResizeAspectFill, 320, 240},
        {320, 120, AVLayerVideoGravityResize, 320, 120},
        {100, 300, AVLayerVideoGravityResizeAspect, 100, 75},
        {100, 300, AVLayerVideoGravityResizeAspectFill, 400, 300},
    };
    VideoFrameDecoder decoder(server->url("movie.mp4"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gravity) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string failure;
        auto picture = decoder.pictureAt(2, c.width, c.height, c.gravity, 30, failure);
        ASSERT_TRUE(picture) << failure;
        EXPECT_EQ(picture->width, c.expectedWidth);
        EXPECT_EQ(picture->height, c.expectedHeight);
        ASSERT_EQ(picture->pixels.size(), static_cast<size_t>(c.expectedWidth) * c.expectedHeight);
        long lit = std::count_if(picture->pixels.begin(), picture->pixels.end(), [](std::uint32_t p) {
            return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) > 120;
        });
        EXPECT_GT(lit, static_cast<long>(picture->pixels.size()) / 2);
    }
}

TEST_F(VideoPicture, ATimeFarPastTheMediaShowsItsLastPicture) {
    std::string failure;
    VideoFrameDecoder past(server->url("movie.mp4"));
    auto last = past.pictureAt(100, kWidth, kHeight, AVLayerVideoGravityResizeAspect, 30, failure);
    ASSERT_TRUE(last) << failure;
    // A stored position or a container's duration may say any time, past what a stamp can hold.
    for (double seconds : {1e13, 1e300}) {
        VideoFrameDecoder decoder(server->url("movie.mp4"));
        auto picture =
            decoder.pictureAt(seconds, kWidth, kHeight, AVLayerVideoGravityResizeAspect, 30, failure);
        ASSERT_TRUE(picture) << seconds << ": " << failure;
        EXPECT_LT(difference(picture->pixels, last->pixels), 0.5) << seconds;
    }
}

TEST_F(VideoPicture, BrokenMediaGivesNoPictureWithoutACrash) {
    std::string failure;
    VideoFrameDecoder noise(server->url("noise.ts"));
    EXPECT_FALSE(noise.pictureAt(1, kWidth, kHeight, AVLayerVideoGravityResizeAspect, 30, failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(noise.pictureAt(1, kWidth, kHeight, AVLayerVideoGravityResizeAspect, 30, failure));

    // Damage from a third of the file on: the pictures before it still show, the rest as far as they can.
    VideoFrameDecoder damaged(server->url("damaged.ts"));
    auto first = damaged.pictureAt(1, kWidth, kHeight, AVLayerVideoGravityResizeAspect, 30, failure);
    ASSERT_TRUE(first) << failure;
    EXPECT_LT(difference(first->pixels, reference(file("movie.ts"), 1)), 0.5);
    for (double at = 1.5; at < 12; at += 0.5) {
        auto picture = damaged.pictureAt(at, kWidth, kHeight, AVLayerVideoGravityResizeAspect, 30, failure);
        if (picture) {
            EXPECT_EQ(picture->pixels.size(), static_cast<size_t>(kWidth) * kHeight);
        }
    }

    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("noise.ts")));
    ASSERT_TRUE(waitFor([&] { return item->status() != AVPlayerItemStatus::Unknown; }));
    EXPECT_FALSE(item->copyPictureAtCurrentTime(kWidth, kHeight, AVLayerVideoGravityResizeAspect));
}

TEST_F(VideoPicture, AStalledServerGivesNoPictureOnceTheBudgetIsSpent) {
    server->stall();
    VideoFrameDecoder decoder(server->url("movie.mp4"));
    std::string failure;
    auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(decoder.pictureAt(1, kWidth, kHeight, AVLayerVideoGravityResizeAspect, 0.3, failure));
    // A budget of 0.3 s, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_FALSE(failure.empty());
}
