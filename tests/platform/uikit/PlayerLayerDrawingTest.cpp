// A view backed by a player layer draws the frame at its player's time: placed under the layer's video
// gravity over black, another frame (and another fingerprint) at another time, and the black area alone
// when the media gives no picture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/avfoundation/AVPlayer.h"
#include "platform/avfoundation/AVPlayerItem.h"
#include "platform/avfoundation/AVURLAsset.h"
#include "platform/uikit/AVPlayerLayer.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/platform/uikit/WindowTest.h"
#include "tests/support/MissingTool.h"

namespace {

// The layer is made by layerClass, so the unchecked cast in playerLayer holds as long as
// layerClass gives an AVPlayerLayer.
class PlayerView : public UIView {
  public:
    std::shared_ptr<CALayer> layerClass() const override { return std::make_shared<AVPlayerLayer>(); }
    AVPlayerLayer& playerLayer() const { return static_cast<AVPlayerLayer&>(*layer()); }
};

// Alpha is left out: a fully transparent pixel with zero colours counts as black too.
bool isBlack(RGBA p) {
    return p.r == 0 && p.g == 0 && p.b == 0;
}

// How many pixels of column `x` are not black.
int litInColumn(const UIImage& picture, int x) {
    int lit = 0;
    for (int y = 0; y < static_cast<int>(picture.size().height); ++y) {
        lit += isBlack(picture.pixelAt(x, y)) ? 0 : 1;
    }
    return lit;
}

// The media is made once for the suite and kept in a temporary home; each test gets its own server
// and view.
class PlayerLayerDrawing : public WindowTest {
  protected:
    static void SetUpTestSuite() {
        home_ = new testing_support::TempHome(false);
        made_ = media_testing::makeHlsMedia(home_->path() / "media", 6);
        // 20000 equal bytes under a media name: a file that can be fetched but holds no picture.
        std::ofstream(home_->path() / "media" / "noise.ts", std::ios::binary) << std::string(20000, '\x47');
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        WindowTest::SetUp();
        // made_ is false when the media could not be made; the test is then skipped before a
        // server exists, and GoogleTest still calls TearDown, which is why that checks for null.
        if (!made_) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        }
        server = std::make_unique<media_testing::MediaServer>(home_->path() / "media");
        // 200 x 100 points drawn at one pixel a point: a 4:3 video fits 133 pixels wide, between bars.
        view = std::make_shared<PlayerView>();
        view->setFrame(CGRectMake(0, 0, 200, 100));
        window->addSubview(view);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        view.reset();
        if (server) {
            server->stop();
        }
        WindowTest::TearDown();
    }

    // Gives the view a new player for the named media and runs the main loop until the item's
    // status is known or 60 s pass. A known status may also be a failure, so a caller that needs
    // the item ready has to check for ReadyToPlay itself.
    AVPlayerItemPtr play(const std::string& name) {
        auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url(name)));
        view->playerLayer().setPlayer(AVPlayer::playerWithPlayerItem(item));
        EXPECT_TRUE(
            RunLoop::main().runUntil([&] { return item->status() != AVPlayerItemStatus::Unknown; }, 60));
        return item;
    }

    // Zero tolerance on both sides asks for the frame at the target itself, not one nearby. A seek
    // that ends with done false leaves finished unset, so the wait goes on to its limit.
    static bool seekAndWait(AVPlayerItem& item, double target) {
        bool finished = false;
        item.seekToTime(CMTimeMakeWithSeconds(target, 1000000), kCMTimeZero, kCMTimeZero,
                        [&](bool done) { finished = done; });
        return RunLoop::main().runUntil([&] { return finished; }, 60);
    }

    static testing_support::TempHome* home_;
    static bool made_;
    std::unique_ptr<media_testing::MediaServer> server;
    std::shared_ptr<PlayerView> view;
};

testing_support::TempHome* PlayerLayerDrawing::home_ = nullptr;
bool PlayerLayerDrawing::made_ = false;

}  // namespace

TEST_F(PlayerLayerDrawing, DrawsTheFrameUnderTheGravityOverBlack) {
    struct Case {
        const char* gravity;
        bool bars;
    };
    // A 4:3 picture fitted to 100 points of height is 133 wide, leaving (200 - 133) / 2 = 33 at
    // each side. Filling makes it 200 x 150 and cuts the height, and resizing stretches it to 200
    // x 100, so neither leaves bars.
    const Case cases[] = {
        {AVLayerVideoGravityResizeAspect, true},
        {AVLayerVideoGravityResizeAspectFill, false},
        {AVLayerVideoGravityResize, false},
    };
    auto item = play("index.m3u8");
    ASSERT_EQ(item->status(), AVPlayerItemStatus::ReadyToPlay);
    ASSERT_TRUE(seekAndWait(*item, 2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gravity);
        // The item stays at second 2, so the gravity alone changes between the drawings.
        view->playerLayer().videoGravity = c.gravity;
        ViewPicture picture = drawViewHierarchy(*view, 1);
        ASSERT_TRUE(picture.image);
        // The bars are 33 pixels wide on either side and wholly black; where the picture is, the test
        // pattern's black stripe at its left edge still leaves the colours of the rows below it.
        for (int x : {2, 30, 170, 197}) {
            SCOPED_TRACE(x);
            if (c.bars) {
                EXPECT_EQ(litInColumn(*picture.image, x), 0);
            } else {
                EXPECT_GT(litInColumn(*picture.image, x), 10);
            }
        }
        // Column 100 is the middle, inside the picture under each gravity.
        EXPECT_GT(litInColumn(*picture.image, 100), 50);
    }
}

TEST_F(PlayerLayerDrawing, AnotherTimeDrawsAnotherFrame) {
    auto item = play("index.m3u8");
    ASSERT_TRUE(seekAndWait(*item, 1));
    // The fingerprint has to follow the player's time, although no property of the view changes
    // between the two.
    std::uint64_t firstPrint = windowFingerprint(*window, 1);
    auto first = drawViewHierarchy(*view, 1).image;
    ASSERT_TRUE(seekAndWait(*item, 3.5));
    EXPECT_NE(windowFingerprint(*window, 1), firstPrint);
    auto second = drawViewHierarchy(*view, 1).image;
    ASSERT_TRUE(first && second);
    int differing = 0;
    for (int y = 0; y < 100; ++y) {
        // Columns 34 to 165 lie inside the fitted picture, clear of the bars.
        for (int x = 34; x < 166; ++x) {
            RGBA a = first->pixelAt(x, y);
            RGBA b = second->pixelAt(x, y);
            // The three channel differences are added up and must pass 30, so slight differences
            // do not count; for example 10 + 10 + 10 is still the same pixel.
            differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 200);
    EXPECT_GT(litInColumn(*second, 100), 50);
}

TEST_F(PlayerLayerDrawing, MediaWithoutAPictureDrawsTheBlackArea) {
    // The returned item is not needed: a status other than Unknown ends the wait, and the drawing
    // must still give an image, black in the columns looked at.
    play("noise.ts");
    ViewPicture picture = drawViewHierarchy(*view, 1);
    ASSERT_TRUE(picture.image);
    for (int x = 0; x < 200; x += 7) {
        SCOPED_TRACE(x);
        EXPECT_EQ(litInColumn(*picture.image, x), 0);
    }
}
