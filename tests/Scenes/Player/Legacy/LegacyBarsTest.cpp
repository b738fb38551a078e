// The component player's bars, checked by the first level of their view-tree dumps and their pictures.
#include <gtest/gtest.h>

#include <sstream>

#include "App/View/UIImage+QV.h"
#include "Scenes/Player/Legacy/QVPlayerBottomBar.h"
#include "Scenes/Player/Legacy/QVPlayerTopBar.h"
#include "Scenes/Player/Views/QVVideoSlideProgressBar.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSupport.h"

namespace {

// The dump lines of the view's own subviews (class, frame, hidden), without their insides.
std::vector<std::string> legacyBarChildren(const UIView& view) {
    std::vector<std::string> lines;
    std::istringstream dump(view.recursiveDescription());
    for (std::string line; std::getline(dump, line);) {
        // The dump indents by two spaces a level: the view itself has none, its own subviews have
        // two, and deeper views have a further space at index 2. The length test comes first so
        // that line[2] is within the line.
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
            lines.push_back(line.substr(2));
        }
    }
    return lines;
}

// Gives each test a reset main run loop on a manual clock and a main bundle whose manifest
// declares three icons of 44 x 44. The button sizes and picture names checked below come from
// those entries.
class LegacyBars : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        auto dir = home.path() / "Resources";
        testing_support::writeFile(
            dir / "ImageManifest.json",
            R"({"6-2-4 播放器半屏返回点击icon": [44, 44], "6-1-2 全屏播放控制栏半屏icon": [44, 44],
                                                                    "6-2-4 播放器全屏icon": [44, 44]})");
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the main bundle is dropped
        // while the temporary home it points into still exists.
        Bundle::setMainBundle(nullptr);
        RunLoop::main().reset();
    }
    testing_support::TempHome home;
};

}  // namespace

// The state after setupUI is not the same as the half-size state. The list button starts hidden
// and the progress bar has no size, and once a full-size request has changed both, a half-size
// request does not change them back.
TEST_F(LegacyBars, BottomBarFullThenHalfKeepsTheListAndTheFullSizeProgressBar) {
    auto bar = QVPlayerBottomBar::create(CGRectMake(0, 0, 375, 44));
    bar->setupUI();
    bar->layoutIfNeeded();
    // The subviews are compared in order, back to front, and the indices 2, 3 and 4 used below
    // rely on it. In a bar 375 wide, the button at the right edge starts at 375 - 44 = 331.
    EXPECT_EQ(legacyBarChildren(*bar), (std::vector<std::string>{
                                           "UIButton (0 0; 44 x 44)",
                                           "UIButton (331 0; 44 x 44)",
                                           "UIButton (44 0; 44 x 44) hidden",
                                           "UIButton (279 0; 60 x 44) hidden text=\"剧集\"",
                                           "QVVideoSlideProgressBar (0 0; 0 x 0)",
                                       }));
    bar->remakeForFullSize();
    bar->layoutIfNeeded();
    EXPECT_EQ(legacyBarChildren(*bar)[2], "UIButton (44 0; 44 x 44)");
    EXPECT_EQ(legacyBarChildren(*bar)[3], "UIButton (279 0; 60 x 44) text=\"剧集\"");
    // The progress bar starts at 90 and leaves 98 on the right: 375 - 90 - 98 = 187. It ends at
    // 277, two points before the list button.
    EXPECT_EQ(legacyBarChildren(*bar)[4], "QVVideoSlideProgressBar (90 1; 187 x 44)");
    // Of the three views checked after this request, just the button at x 44 changes, back to
    // hidden.
    bar->remakeForHalfSize();
    bar->layoutIfNeeded();
    EXPECT_EQ(legacyBarChildren(*bar)[2], "UIButton (44 0; 44 x 44) hidden");
    EXPECT_EQ(legacyBarChildren(*bar)[3], "UIButton (279 0; 60 x 44) text=\"剧集\"");
    EXPECT_EQ(legacyBarChildren(*bar)[4], "QVVideoSlideProgressBar (90 1; 187 x 44)");
}

// The play button shows the action a tap would take, not the current state: the pause icon while
// playing and the play icon while paused. A bar from the archive starts with the pause icon.
TEST_F(LegacyBars, BottomBarPicturesFollowPlayingAndFullScreen) {
    auto bar = QVPlayerBottomBar::createFromArchive();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 375, 44));
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateNormal), bar->pauseIcon());
    // The second call checks that setPause sets a state rather than toggling it, since a toggle
    // would bring the pause icon back.
    bar->setPause();
    bar->setPause();
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateNormal), bar->playIcon());
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateHighlighted), bar->playIcon());
    bar->setPlay();
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateNormal), bar->pauseIcon());

    EXPECT_FALSE(bar->isFullscreen());
    bar->setIsFullscreen(true);
    EXPECT_TRUE(bar->isFullscreen());
    // In full screen the rotate button carries the half-screen icon, the way back, and outside it
    // the full-screen icon.
    EXPECT_EQ(bar->rotateButton->imageForState(UIControlStateNormal)->name(), "6-1-2 全屏播放控制栏半屏icon");
    bar->setIsFullscreen(false);
    EXPECT_EQ(bar->rotateButton->imageForState(UIControlStateNormal)->name(), "6-2-4 播放器全屏icon");
    EXPECT_EQ(bar->sliderProgressBar->videoDuration(), 0);

    // Disabling the button is enough to change the colour reported by currentTitleColor, with no
    // layout or size request in between.
    bar->episodeListButton->setEnabled(false);
    EXPECT_EQ(bar->episodeListButton->currentTitleColor()->hexString(), "#666666");
}

TEST_F(LegacyBars, TopBarHalfAndFullSizeLooks) {
    auto bar = QVPlayerTopBar::create(CGRectMake(0, 0, 375, 64));
    // Selected before the first request, to show that going to full size keeps the selection while
    // going to half size clears it.
    bar->moreButton->setSelected(true);
    bar->remakeForFullSize();
    EXPECT_FALSE(bar->backButton->isHidden());
    EXPECT_FALSE(bar->moreButton->isHidden());
    EXPECT_TRUE(bar->moreButton->isSelected());
    // The highlighted picture depends on the size: none at full size, and one 44 wide from the
    // manifest after the half-size request.
    EXPECT_EQ(bar->backButton->imageForState(UIControlStateHighlighted), nullptr);
    bar->layoutIfNeeded();
    // The label's frame is read after a layout pass, which puts its top at 17.
    EXPECT_EQ(bar->titleLabel->frame().origin.y, 20 - 3);

    bar->remakeForHalfSize();
    EXPECT_TRUE(bar->backButton->isHidden());
    EXPECT_TRUE(bar->moreButton->isHidden());
    EXPECT_FALSE(bar->moreButton->isSelected());
    ASSERT_TRUE(bar->backButton->imageForState(UIControlStateHighlighted));
    EXPECT_EQ(bar->backButton->imageForState(UIControlStateHighlighted)->size().width, 44);
    EXPECT_EQ(QVPlayerTopBar::create()->frame(), CGRectZero);
}
