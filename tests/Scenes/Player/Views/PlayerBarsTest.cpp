/*
 * Checks the player's bottom bar, its seek bar and the top bar by laying them out and reading back
 * frames, view dumps, titles, icons and time texts. Layout is asked for explicitly, so the tests
 * change a bar, call layoutIfNeeded and then read frames. The fixture supplies a window and a main
 * bundle whose manifest gives the sizes of some named images. Seek bar tests feed touches through
 * the window or straight into the tracking methods, and follow them to the played fraction, the
 * change events and the markers' callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestSupport.h"

namespace {

// Stands in for the player screen behind the bottom bar. The one answer the tests vary is whether
// a resolution fetcher exists; the rest do nothing.
class FakePlayerScreen : public QVPlayerScreenLink {
  public:
    bool fetched = false;
    bool hasResolutionFetcher() const override { return fetched; }
    std::vector<QVResolution> fetchedResolutions() const override { return {}; }
    void saveRecord() override {}
    void stop() override {}
    void processNetworkStatus() override {}
};

// A window of a landscape phone with the bar pinned 375 pt wide at the bottom of a 211 pt video.
class PlayerBars : public ::testing::Test {
  protected:
    void SetUp() override {
        auto dir = home.path() / "Resources";
        testing_support::writeFile(
            dir / "ImageManifest.json",
            R"({"6-2-4 播放器半屏播放导航背景": [375, 44], "6-2-4 播放器半屏返回icon": [44, 44],
                                       "6-2-4 播放器半屏返回点击icon": [44, 44], "1-2 播放页全屏标题栏返回按钮": [44, 44],
                                       "1-2 播放页全屏标题栏更多按钮icon": [24, 24],
                                       "1-2 播放页全屏标题栏更多按钮开启icon": [24, 24]})");
        // The main bundle is global, so TearDown takes it away again; otherwise later tests would
        // look up images in this test's folder.
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setHidden(false);
    }
    void TearDown() override { Bundle::setMainBundle(nullptr); }

    // A member rather than a local of SetUp, because the bundle refers to this folder for the
    // whole test.
    testing_support::TempHome home;
    std::shared_ptr<UIWindow> window;
};

}  // namespace

TEST_F(PlayerBars, BottomBarHalfAndFullLayouts) {
    auto screen = std::make_shared<FakePlayerScreen>();
    auto bar = QVPlayerBottomView::initWithPlayer(screen);
    // The 44 pt bar ends at the bottom edge of the video: 211 - 44 = 167.
    bar->setFrame(CGRectMake(0, 167, 375, 44));
    window->addSubview(bar);
    window->layoutIfNeeded();
    // Hidden buttons keep their frames, yet the seek bar ignores them here: it runs from 44 + 2 =
    // 46 to 331 - 2 = 329, which is 283 wide. The icons measure 0 x 0 at the middle of their
    // buttons because the manifest doesn't list them.
    EXPECT_EQ(bar->recursiveDescription(), R"(QVPlayerBottomView (0 167; 375 x 44)
  UIButton (0 0; 44 x 44)
    UIImageView (22 22; 0 x 0) text="6-2-4 播放器暂停icon"
  UIButton (331 0; 44 x 44)
    UIImageView (22 22; 0 x 0) text="6-2-4 播放器全屏icon"
  UIButton (44 0; 44 x 44) hidden
    UIImageView (22 22; 0 x 0) text="6-1-2 全屏播放控制栏下一集icon"
  UIButton (315 0; 60 x 44) hidden text="剧集"
    UILabel (15 13; 30 x 18) text="剧集"
  UIButton (255 0; 60 x 44) hidden text="清晰度"
    UILabel (7.5 13; 45 x 18) text="清晰度"
  QVVideoSlideProgressBar (46 0; 283 x 44)
    UILabel (174 28.5; 50 x 11) text="00:00"
    UILabel (224 28.5; 53 x 11) text=" /00:00:00"
    UIImageView (6 20; 271 x 4)
    UIImageView (6 20; 0 x 4)
    UIImageView (6 20; 0 x 4)
    UIView (0 16; 12 x 12)
      UIImageView (0 0; 12 x 12)
        UIImageView (3 3; 6 x 6)
      UIImageView (0 0; 12 x 12) hidden
        UIImageView (3 3; 6 x 6)
)");
    const CGRect half = bar->sliderProgressBar->frame();

    // The flag and the layout are changed by separate calls, and the tests make both when
    // switching in either direction.
    bar->setIsFullscreen(true);
    bar->remakeForFullSize();
    window->layoutIfNeeded();
    EXPECT_TRUE(bar->rotateButton->isHidden());
    EXPECT_FALSE(bar->nextEpisodeButton->isHidden());
    EXPECT_FALSE(bar->episodeListButton->isHidden());
    EXPECT_FALSE(bar->resolutionListButton->isHidden());
    EXPECT_EQ(bar->nextEpisodeButton->frame(), CGRectMake(44, 0, 44, 44));
    // Now the seek bar gives way to the buttons that have appeared: it starts at 44 + 44 + 2 = 90
    // and ends 2 pt before the resolution button at 255, so 253 - 90 = 163.
    EXPECT_EQ(bar->sliderProgressBar->frame(), CGRectMake(90, 1, 163, 43));

    bar->setIsFullscreen(false);
    bar->remakeForHalfSize();
    window->layoutIfNeeded();
    // Going back must restore the first frame exactly; a constraint left over from the full layout
    // would show up here.
    EXPECT_EQ(bar->sliderProgressBar->frame(), half);
    EXPECT_FALSE(bar->rotateButton->isHidden());
    EXPECT_TRUE(bar->resolutionListButton->isHidden());
}

TEST_F(PlayerBars, BottomBarButtonsAndTheResolutionListRequest) {
    auto screen = std::make_shared<FakePlayerScreen>();
    auto bar = QVPlayerBottomView::initWithPlayer(screen);
    // A new bar uses the plain pause icon for the highlighted state too; the separate highlighted
    // one appears after setPlay.
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateNormal), bar->pauseIcon());
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateHighlighted), bar->pauseIcon());
    // The button shows what a tap would do, so a paused player gets the play icon.
    bar->setPause();
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateNormal), bar->playIcon());
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateHighlighted), bar->playIconH());
    bar->setPlay();
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateHighlighted), bar->pauseIconH());
    EXPECT_EQ(bar->resolutionListButton->titleColorForState(UIControlStateSelected)->hexString(), "#C5242B");

    // No level falls back to the general title, and coming last it also has to replace the title
    // of the level before it.
    const std::pair<std::optional<QVResolution>, std::string> titles[] = {
        {QVResolution::Low, "流畅"},   {QVResolution::Normal, "标清"}, {QVResolution::High, "高清"},
        {QVResolution::Super, "超清"}, {QVResolution::Real, "原画"},   {std::nullopt, "清晰度"}};
    for (const auto& [level, title] : titles) {
        bar->setCurrentResolution(level);
        EXPECT_EQ(bar->resolutionListButton->titleForState(UIControlStateNormal), title);
    }

    int requests = 0;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        kShowResolutionListNotification, nullptr, [&](const Notification&) { ++requests; });
    // Sends the action directly, so the bar needs no window or layout for this.
    bar->resolutionListButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(requests, 0) << "no stream fetched yet";
    screen->fetched = true;
    bar->resolutionListButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(requests, 1);
    // Drops the test's own reference. The bar must not keep the screen alive: although fetched was
    // true, a further tap posts nothing.
    screen.reset();
    bar->resolutionListButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(requests, 1) << "the player screen is gone";
    // The observer captures a local by reference, so it has to go before the test returns.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PlayerBars, SeekBarTapsAndDragsChooseTheFraction) {
    auto bar = QVVideoSlideProgressBar::create(CGRectMake(10, 100, 212, 44));
    window->addSubview(bar);
    // With 100 seconds, a fraction reads directly as seconds: 0.25 is 25 s.
    bar->setVideoDuration(100);
    window->layoutIfNeeded();
    int changes = 0;
    int ups = 0;
    bar->addAction([&](UIControl&) { ++changes; }, UIControlEventValueChanged);
    bar->addAction([&](UIControl&) { ++ups; }, UIControlEventTouchUpInside);

    // The track runs from 6 to 206 in the bar: 200 pt for the whole video.
    struct Case {
        double from;
        double to;
        // Zero asks for a tap at the starting point; any other number is how many moves the drag
        // makes.
        int moves;
        float percent;
        int changes;
        const char* played;
    };
    const Case cases[] = {
        {56, 56, 0, 0.25f, 1, "00:00:25"},    // a tap jumps and sends one change
        {106, 156, 5, 0.75f, 5, "00:01:15"},  // a drag sends one per move, none at the release
        {106, -40, 4, 0.0f, 4, "00:00:00"},   // beyond the left end
        {106, 300, 4, 1.0f, 4, "00:01:40"},   // beyond the right end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        changes = 0;
        if (c.moves == 0) {
            // The tap takes window coordinates, hence the bar's origin is added: x = 10 + 56 = 66
            // and y = 100 + 22 = 122. The drag below takes the bar's own coordinates.
            UITouchInjector::tapAt(window, CGPointMake(10 + c.from, 122));
        } else {
            UITouchInjector::dragInView(bar, CGPointMake(c.from, 22), CGPointMake(c.to, 22), 0.25, c.moves);
        }
        // The fraction is (x - 6) / 200, held between 0 and 1: 56 gives 0.25, 156 gives 0.75, and
        // -40 and 300 give the two ends.
        EXPECT_FLOAT_EQ(bar->playedPercent(), c.percent);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(bar->playedTimeLabel->text(), c.played);
        EXPECT_FALSE(bar->beSliding);
        EXPECT_FALSE(bar->beContinueTracking);
        EXPECT_FALSE(bar->thumbViewNormal->isHidden());
        EXPECT_TRUE(bar->thumbViewHighlight->isHidden());
    }
    // Counted over all the rows, unlike changes. The tap and the first drag lift inside the bar;
    // the other two lift beyond its ends, and the test leaves open whether those count.
    EXPECT_GE(ups, 2);
}

TEST_F(PlayerBars, SeekBarThumbAndPartsFollowTheFractions) {
    auto bar = QVVideoSlideProgressBar::create(CGRectMake(0, 0, 212, 44));
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->thumbView->center(), CGPointMake(6, 22));
    EXPECT_EQ(bar->playedProgressView->frame().size.width, 0);
    // New fractions are checked after another layout pass. The thumb's centre travels from 6 to
    // 206, so the full track is 200 wide and half buffered is 100.
    bar->setPlayedPercent(1);
    bar->setBufferingPercent(0.5f);
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->thumbView->center(), CGPointMake(206, 22));
    EXPECT_EQ(bar->playedProgressView->frame(), CGRectMake(6, 20, 200, 4));
    EXPECT_EQ(bar->bufferingProgressView->frame(), CGRectMake(6, 20, 100, 4));
}

// Without a width there is no track to divide by, so a touch can't be turned into a fraction.
// Tracking still goes on, but the fraction stays at 0.4 and no change is sent.
TEST_F(PlayerBars, SeekBarIgnoresTouchesBeforeItHasAWidth) {
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 100, 44));
    window->addSubview(holder);
    auto bar = QVVideoSlideProgressBar::create(CGRectMake(0, 0, 0, 44));
    holder->addSubview(bar);
    bar->setVideoDuration(100);
    bar->setPlayedPercent(0.4f);
    int changes = 0;
    bar->addAction([&](UIControl&) { ++changes; }, UIControlEventValueChanged);
    // A touch sent through the window would not hit a view of zero width, so the tracking methods
    // are called by hand, in the order a control receives them.
    UITouch touch(window, bar, CGPointMake(30, 22), 0, 1);
    EXPECT_TRUE(bar->beginTrackingWithTouch(touch));
    EXPECT_TRUE(bar->continueTrackingWithTouch(touch));
    bar->endTrackingWithTouch(&touch);
    EXPECT_FLOAT_EQ(bar->playedPercent(), 0.4f);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(bar->beSliding);
}

TEST(SeekBarTimeText, WholeSecondsAsHoursMinutesSeconds) {
    // Fractions of a second are cut off, not rounded: 3725.9 is 1 h, 2 min and 5 s, and 59.999
    // stays at 59. Hours run past 99 without wrapping. NaN, infinity, negative values and numbers
    // too large for an integer read as zero; converting the non-finite or oversized ones unchecked
    // would be undefined.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"},   {3725.9, "01:02:05"},   {360000, "100:00:00"}, {59.999, "00:00:59"},
        {NAN, "00:00:00"}, {INFINITY, "00:00:00"}, {1e30, "00:00:00"},    {-5, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(QVVideoSlideProgressBar::timeText(seconds), text) << seconds;
    }
    auto bar = QVVideoSlideProgressBar::create();
    // A new bar starts with short placeholder texts; setting a duration or a fraction switches to
    // the long form, also when the duration is unusable.
    EXPECT_EQ(bar->playedTimeLabel->text(), "00:00");
    EXPECT_EQ(bar->durationTimeLabel->text(), "/00:00");
    bar->setVideoDuration(NAN);
    bar->setPlayedPercent(0.5f);
    EXPECT_EQ(bar->durationTimeLabel->text(), " /00:00:00");
    EXPECT_EQ(bar->playedTimeLabel->text(), "00:00:00");
}

TEST_F(PlayerBars, SeekBarMarkersCallOnceOnArrival) {
    auto bar = QVVideoSlideProgressBar::create(CGRectMake(0, 100, 212, 44));
    window->addSubview(bar);
    std::vector<int> arrivals;
    auto marker = std::make_shared<QVVideoAnnotation>();
    marker->position = 0.5f;
    marker->setArrived([&](const QVVideoAnnotationPtr&) { arrivals.push_back(1); });
    bar->setAnnotations(std::vector<QVVideoAnnotationPtr>{marker});
    window->layoutIfNeeded();
    ASSERT_EQ(bar->annotationViews->size(), 1u);
    // The marker is centred on its place on the track: 6 + 0.5 x 200 = 106, less half of its 4 pt
    // width, is 104.
    EXPECT_EQ((*bar->annotationViews)[0]->frame(), CGRectMake(104, 20, 4, 4));
    // The thumb stays the last subview, so it is drawn above markers added later.
    EXPECT_EQ(bar->subviews().back(), bar->thumbView);

    // Each move is laid out before the next, as the screen's run loop does between touches.
    UITouchInjector finger(window);
    auto moveTo = [&](double x) {
        finger.touchMove(CGPointMake(x, 122));
        window->layoutIfNeeded();
    };
    finger.touchDown(CGPointMake(6, 122));
    moveTo(106);
    moveTo(107);
    moveTo(106);
    // Small moves around the marker count as one visit. Another call needs the thumb to leave
    // first, as it does at 180, after which coming back to 106 makes the second.
    EXPECT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(bar->onAnnotation(), marker);
    moveTo(180);
    moveTo(181);
    EXPECT_EQ(bar->onAnnotation(), nullptr);
    moveTo(106);
    moveTo(106);
    EXPECT_EQ(arrivals.size(), 2u);

    finger.touchUp();
    bar->setAnnotations(std::nullopt);
    EXPECT_TRUE(bar->annotationViews->empty());
    // What remains are the bar's own parts: two labels, three track images and the thumb.
    EXPECT_EQ(bar->subviews().size(), 6u);
}

TEST_F(PlayerBars, TopBarHalfAndFullLooks) {
    auto top = QVPlayerTopView::create();
    top->titleLabel->setText("一部名字非常非常非常非常非常非常非常非常长的电视剧 第12集");
    top->setFrame(CGRectMake(0, 0, 375, 44));
    window->addSubview(top);
    window->layoutIfNeeded();
    EXPECT_TRUE(top->backButton->isHidden());
    EXPECT_TRUE(top->moreButton->isHidden());
    EXPECT_EQ(top->titleLabel->font()->pointSize(), 15);
    // The title leaves 20 pt free on the right: 49 + 306 = 355 of 375.
    EXPECT_EQ(top->titleLabel->frame(), CGRectMake(49, 0, 306, 44));
    EXPECT_EQ(top->bgImageView->image()->name(), "6-2-4 播放器半屏播放导航背景");

    top->setFrame(CGRectMake(0, 0, 667, 64));
    top->remakeForFullSize();
    // Asked for twice on purpose: repeating the switch must not add views or disturb the layout,
    // which the dump below would reveal.
    top->remakeForFullSize();
    top->moreButton->setSelected(true);
    window->layoutIfNeeded();
    // The full look shows both buttons at the bottom of the 64 pt bar, 64 - 44 = 20, and its
    // background carries no named image. Being selected gives the right-hand button its other
    // icon.
    EXPECT_EQ(top->recursiveDescription(), R"(QVPlayerTopView (0 0; 667 x 64)
  UIImageView (0 0; 667 x 64)
  UIButton (0 20; 44 x 44)
    UIImageView (0 0; 44 x 44) text="1-2 播放页全屏标题栏返回按钮"
  UILabel (44 17; 603 x 47) text="一部名字非常非常非常非常非常非常非常非常长的电视剧 第12集"
  UIButton (623 20; 44 x 44) selected
    UIImageView (10 10; 24 x 24) text="1-2 播放页全屏标题栏更多按钮开启icon"
)");
    EXPECT_EQ(top->titleLabel->font()->pointSize(), 16);

    top->setFrame(CGRectMake(0, 0, 375, 44));
    // Returning to the half look has to undo the selection as well as hide the button, or it would
    // come back selected in the next full layout.
    top->remakeForHalfSize();
    window->layoutIfNeeded();
    EXPECT_TRUE(top->moreButton->isHidden());
    EXPECT_FALSE(top->moreButton->isSelected());
    EXPECT_EQ(top->backButton->imageForState(UIControlStateHighlighted)->name(),
              "6-2-4 播放器半屏返回点击icon");
    EXPECT_EQ(top->titleLabel->font()->pointSize(), 15);
}
