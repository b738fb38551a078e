// The movie player's overlays built over a plain view, with icons of known sizes from an image manifest.
#include <gtest/gtest.h>

#include "App/View/UIImage+QV.h"
#include "Scenes/Player/MoviePlayer/QVMoreTableViewCell.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerControlLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingActivityView.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerMoreLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerNavLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerProgressLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerWarningLayer.h"
#include "Scenes/Player/MoviePlayer/QVTimeSlider.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestSupport.h"

namespace {

// The line height that the expected label positions assume, as in (44 - 18) / 2 = 13 for a label
// centred in a cell.
constexpr double kLayersFontLine15 = 18;

// Each test gets an empty video view of 568 x 320 to attach overlays to. It sits in a window
// because the spinner starts its rotation only when it is in one.
class MoviePlayerLayers : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        auto dir = home.path() / "Resources";
        // The layers take sizes from their icons, so the expected frames below trace back to these
        // entries. Changing a size here moves the layout that the tests compare.
        testing_support::writeFile(dir / "ImageManifest.json", R"({
            "6-1-2 全屏播放控制栏播放icon": [44, 44], "6-2-4 播放器暂停icon": [44, 44],
            "6-1-2 全屏播放控制栏下一集icon": [44, 44], "6-2-4 播放器全屏icon": [44, 44],
            "6-1-2 全屏播放控制栏半屏icon": [44, 44], "1-2 播放页全屏标题栏返回按钮": [44, 44],
            "13-8 玩命加载加载icon": [40, 40], "3-3 全屏播放快进toast快进icon": [30, 20],
            "3-3 全屏播放快进toast快退icon": [30, 20], "3-2 全屏播放点击更多弹窗右上小三角": [12, 8],
            "3-2 全屏播放点击更多分享icon": [20, 20]})");
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 568, 320));
        video = std::make_shared<UIView>(CGRectMake(0, 0, 568, 320));
        window->addSubview(video);
    }
    void TearDown() override {
        Bundle::setMainBundle(nullptr);
        RunLoop::main().reset();
    }

    // Members are destroyed in reverse order, so the temporary home outlives the window and the
    // views.
    testing_support::TempHome home;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> video;
};

}  // namespace

// An overlay is a plain object that holds a layerView, and creating it for a view does not yet add
// it there. From attach until remove it stays in the tree, and show and disappear change its
// alpha.
TEST_F(MoviePlayerLayers, BaseAttachesShowsAndHidesByAlphaOnly) {
    auto layer = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerLayer>(video);
    EXPECT_EQ(layer->layerView->superview(), nullptr);
    layer->attach();
    EXPECT_EQ(video->subviews().back(), layer->layerView);
    layer->updateFrame(CGRectMake(1, 2, 30, 40));
    layer->disappear();
    EXPECT_EQ(layer->layerView->alpha(), 0);
    EXPECT_EQ(layer->layerView->superview(), video);
    // Disappearing keeps the frame as well, so the overlay comes back in the same place.
    EXPECT_EQ(layer->frame(), CGRectMake(1, 2, 30, 40));
    layer->show();
    EXPECT_EQ(layer->layerView->alpha(), 1);
    layer->remove();
    EXPECT_EQ(layer->layerView->superview(), nullptr);

    // The button takes its size from the picture, 44 x 44, and shows a background of that size
    // when highlighted.
    auto button = layer->createHighlightBackgroundButton(imageWithName("6-2-4 播放器全屏icon"));
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 44, 44));
    ASSERT_TRUE(button->backgroundImageForState(UIControlStateHighlighted));
    EXPECT_EQ(button->backgroundImageForState(UIControlStateHighlighted)->size().width, 44);
}

TEST_F(MoviePlayerLayers, ControlBarGivesTheSliderTheRoomTheButtonsLeave) {
    // The fields left and right are the expected edges of the slider, not widths.
    struct Case {
        const char* name;
        bool full;
        bool screenButtonsHidden;
        double left;
        double right;
    };
    // Bar 568 wide; every icon 44, the episodes button 60.
    const Case cases[] = {
        {"half size", false, false, 44 + 10, 568 - 44 - 10},
        {"full screen", true, false, 88 + 10, 568 - 44 - 60 - 10},
        {"half size without screen buttons", false, true, 44 + 10, 568 - 10},
    };
    // At half size the play button takes 44 and the gap 10, so the slider runs from 54 to 514.
    // Full screen adds the next button on the left and the episodes button on the right, giving 98
    // to 454. With both screen buttons hidden, the right edge moves out to 558.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerControlLayer>(video);
        bar->attach();
        EXPECT_EQ(bar->frame().size.height, 44);
        bar->setFullscreen(c.full);
        // The visibility is set by hand after setFullscreen and before updateFrame, because the
        // layout gives a hidden button no room. In the first two cases exactly one of the two
        // screen buttons is left showing.
        bar->fullscreenButton->setHidden(c.screenButtonsHidden || c.full);
        bar->normalscreenButton->setHidden(c.screenButtonsHidden || !c.full);
        bar->updateFrame(CGRectMake(0, 276, 568, 44));
        CGRect slider = bar->playbackTimeSlider->frame();
        EXPECT_EQ(slider.origin.x, c.left);
        EXPECT_EQ(CGRectGetMaxX(slider), c.right);
        // The two time labels line up with the ends of the slider, so they move with it in every
        // case.
        EXPECT_EQ(bar->playbackTimeLabel->frame().origin.x, c.left);
        EXPECT_EQ(CGRectGetMaxX(bar->durationLabel->frame()), c.right);
        EXPECT_EQ(bar->nextButton->isHidden(), !c.full);
        EXPECT_EQ(bar->episoButton->isHidden(), !c.full);
    }

    // A fresh bar shows that setFullscreen lays the bar out again by itself, with no updateFrame
    // after it, and that going there and back restores exactly the same slider frame.
    auto bar = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerControlLayer>(video);
    bar->setFullscreen(false);
    bar->updateFrame(CGRectMake(0, 276, 568, 44));
    CGRect half = bar->playbackTimeSlider->frame();
    bar->setFullscreen(true);
    EXPECT_NE(bar->playbackTimeSlider->frame(), half);
    bar->setFullscreen(false);
    EXPECT_EQ(bar->playbackTimeSlider->frame(), half);

    bar->setPlayingState(false);
    EXPECT_FALSE(bar->playButton->isHidden());
    EXPECT_TRUE(bar->pauseButton->isHidden());
    // This disables the episodes button and gives it the disabled title colour, while the next
    // button stays enabled.
    bar->setCanPlayNext(false);
    EXPECT_FALSE(bar->episoButton->isEnabled());
    EXPECT_TRUE(bar->nextButton->isEnabled());
    EXPECT_EQ(bar->episoButton->currentTitleColor(), bar->disableTitleColor());
}

// The track ignores the height of the slider: it is 4 high and starts at (30 - 4) / 2 = 13.
TEST_F(MoviePlayerLayers, TimeSliderTrackIsFourPointsCentred) {
    QVTimeSlider slider(CGRectMake(0, 0, 200, 30));
    CGRect track = slider.trackRectForBounds(slider.bounds());
    EXPECT_EQ(track, CGRectMake(0, 13, 200, 4));
}

// The height comes from the back icon: 10 above it plus its 44 make 54, and the bottom line takes
// the last point, at 53.
TEST_F(MoviePlayerLayers, TitleBarLaysOutFromItsBackIcon) {
    auto nav = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerNavLayer>(video);
    EXPECT_EQ(nav->frame().size.height, 54);
    EXPECT_EQ(nav->navButton->frame().origin.y, 10);
    EXPECT_EQ(nav->bottomLine->frame().origin.y, 53);
    nav->updateFrame(CGRectMake(0, 0, 568, 54));
    // The title gets what the two 44-wide buttons and a margin of 15 leave: 568 - 103 = 465.
    EXPECT_EQ(nav->titleLabel->frame().size.width, 568 - 44 - 44 - 15);
    EXPECT_EQ(nav->moreButton->frame().origin.x, 568 - 44);
    EXPECT_EQ(nav->bottomLine->frame().size.width, 568);
    nav->setShowmoreState(true);
    EXPECT_TRUE(nav->moreButton->isSelected());
    nav->setShowmoreState(false);
    EXPECT_FALSE(nav->moreButton->isSelected());
}

TEST_F(MoviePlayerLayers, MoreMenuHasThreeRowsAndKeepsNoneSelected) {
    auto more = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerMoreLayer>(video);
    more->attach();
    EXPECT_EQ(more->frame(), CGRectMake(0, 0, 139, 148));
    // The small triangle is 12 wide and ends 11 short of the menu's right edge, which puts it at
    // 116. The table starts at 8, the triangle's height.
    EXPECT_EQ(more->cursorImage->frame().origin.x, 139 - 12 - 11);
    EXPECT_EQ(more->tableView->frame().origin.y, 8);
    // The table makes its cells during layout, and cellForRowAtIndexPath returns just those it has
    // on show, so the third row could not be fetched before this.
    more->tableView->layoutIfNeeded();
    ASSERT_EQ(more->tableView->numberOfRowsInSection(0), 3);
    auto third = std::dynamic_pointer_cast<QVMoreTableViewCell>(
        more->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->titleLabel->text(), "分享");
    EXPECT_EQ(third->frame().size.height, 45);
    // The handler is called directly with the row, and afterwards the table must report no
    // selected row.
    more->didSelectRowAtIndexPath(*more->tableView, NSIndexPath::indexPathForRow(2, 0));
    EXPECT_FALSE(more->tableView->indexPathForSelectedRow().has_value());
}

TEST_F(MoviePlayerLayers, MoreCellReusesItsIconViewUntilTheIconGoes) {
    QVMoreTableViewCell cell;
    EXPECT_EQ(cell.titleLabel->frame().origin.x, 69);
    // The 15-point label is centred in a cell 44 high: (44 - 18) / 2 = 13.
    EXPECT_EQ(cell.titleLabel->frame().origin.y, (44 - kLayersFontLine15) / 2);
    cell.setIcon(imageWithName("3-2 全屏播放点击更多分享icon"));
    auto first = cell.iconView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame().origin.x, 25);
    cell.setIcon(imageWithName("3-2 全屏播放点击更多分享icon"));
    // A second icon goes into the view that is already there, so the cell does not pile up image
    // views when it is reused.
    EXPECT_EQ(cell.iconView(), first);
    // A null icon takes the view out of the cell and forgets it, so the next icon needs a new
    // view. Because first still holds the old one, its address cannot be reused and the inequality
    // below is a real test.
    cell.setIcon(nullptr);
    EXPECT_EQ(cell.iconView(), nullptr);
    EXPECT_EQ(first->superview(), nullptr);
    cell.setIcon(imageWithName("3-2 全屏播放点击更多分享icon"));
    ASSERT_TRUE(cell.iconView());
    EXPECT_NE(cell.iconView(), first);
    EXPECT_EQ(cell.iconView()->frame().origin.x, 25);
}

TEST_F(MoviePlayerLayers, WarningPanelStaysCentredAndSeekToastKeepsItsSize) {
    auto warning = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerWarningLayer>(video);
    // The panel keeps its 310 x 166 at both sizes and just moves. In the first, its middle is at
    // 187.5 and 105.46875, which puts its corner at 32.5 and 22.46875.
    for (CGRect r : {CGRectMake(0, 0, 375, 210.9375), CGRectMake(0, 0, 667, 375)}) {
        warning->updateFrame(r);
        CGRect panel = warning->panelView->frame();
        EXPECT_EQ(panel.size.width, 310);
        EXPECT_EQ(panel.size.height, 166);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(panel), r.size.width / 2);
        EXPECT_DOUBLE_EQ(CGRectGetMidY(panel), r.size.height / 2);
    }
    EXPECT_EQ(warning->messageLabel->numberOfLines(), 2);

    // The toast starts out in the forwards state. Its icon is 30 wide in a panel of 150, so it
    // starts at 60, and switching direction swaps the picture without changing the panel's frame.
    auto toast = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerProgressLayer>(video);
    EXPECT_EQ(toast->speedImageView->image(), toast->forwardsImage);
    EXPECT_EQ(toast->speedImageView->frame().origin.x, (150 - 30) / 2);
    toast->setFastforwards(false);
    EXPECT_EQ(toast->speedImageView->image(), toast->backwordsImage);
    EXPECT_EQ(toast->frame(), CGRectMake(0, 0, 150, 66));
    EXPECT_EQ(toast->timeLabel->frame().origin.y, 38);
    EXPECT_EQ(toast->durationLabel->frame().origin.x, 73);
}

TEST_F(MoviePlayerLayers, ActivityViewSpinsOnlyInAWindowAndOnce) {
    // The frame passed in does not survive: the view sizes itself to 220 wide and 40 for the icon
    // + 10 + 18 for the text line = 68 high, at the origin. The icon is centred at 220 / 2 = 110.
    auto sized = QVMoviePlayerLoadingActivityView::create(CGRectMake(50, 50, 10, 10));
    EXPECT_EQ(sized->frame(), CGRectMake(0, 0, 220, 40 + 10 + kLayersFontLine15));
    EXPECT_EQ(sized->iconImageView->center().x, 110);

    auto spinner = QVMoviePlayerLoadingActivityView::create();
    // Started outside a window, the view just remembers the wish in its flag. No animation exists
    // until it is added to the video view, which is in a window.
    spinner->startAnimation();
    EXPECT_TRUE(spinner->animationFlag());
    EXPECT_EQ(spinner->animation(), nullptr);
    EXPECT_EQ(
        spinner->iconImageView->layer()->animationForKey(QVMoviePlayerLoadingActivityView::kAnimationKey),
        nullptr);
    video->addSubview(spinner);
    auto rotation =
        spinner->iconImageView->layer()->animationForKey(QVMoviePlayerLoadingActivityView::kAnimationKey);
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->repeatCount, 100);
    // Starting again must keep the rotation already running. Comparing the animation objects shows
    // that it was not replaced.
    spinner->startAnimation();
    EXPECT_EQ(
        spinner->iconImageView->layer()->animationForKey(QVMoviePlayerLoadingActivityView::kAnimationKey),
        rotation);
    // Removal clears the flag too, so putting the view back does not resume the rotation; it would
    // need a new startAnimation.
    spinner->removeFromSuperview();
    EXPECT_FALSE(spinner->animationFlag());
    video->addSubview(spinner);
    EXPECT_EQ(spinner->animation(), nullptr);

    auto loading = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerLoadingLayer>(video);
    // For this overlay the activity view is itself the layerView, so attaching the layer puts the
    // spinner straight into the video view.
    EXPECT_EQ(loading->layerView, loading->activityView());
    loading->attach();
    EXPECT_TRUE(loading->activityView()->animation());
    // An empty text is a valid value: the label is emptied and the view keeps its width of 220.
    loading->updateLoadingText("");
    EXPECT_EQ(loading->activityView()->loadingLabel->text(), "");
    EXPECT_EQ(loading->frame().size.width, 220);
    loading->remove();
    EXPECT_FALSE(loading->activityView()->animationFlag());
    EXPECT_EQ(loading->activityView()->animation(), nullptr);
    // Unlike adding the bare spinner again, attaching the layer again starts the rotation, because
    // attach also starts the animation.
    loading->attach();
    EXPECT_TRUE(loading->activityView()->animation());
}
