#include <gtest/gtest.h>

#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerScreenLink.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/MissingTool.h"

namespace {

// A player screen reduced to what the resolution list needs: one loopback address per fetched level,
// stop() making a new wrapper as the screen does, and the network step playing the forced level.
class LoopbackPlayerScreen : public QVPlayerScreenLink {
  public:
    std::vector<std::pair<QVResolution, std::string>> fetched;
    int stops = 0;
    int histories = 0;

    bool hasResolutionFetcher() const override { return !fetched.empty(); }
    std::vector<QVResolution> fetchedResolutions() const override {
        std::vector<QVResolution> levels;
        for (const auto& [level, url] : fetched) {
            levels.push_back(level);
        }
        return levels;
    }
    void saveRecord() override { ++histories; }
    void stop() override {
        ++stops;
        player = OvPlayer::create();
        player->setTimeout(15);
    }
    void processNetworkStatus() override {
        for (const auto& [level, url] : fetched) {
            if (level == forceResolution.value_or(QVResolution::Low)) {
                player->setVideoUrl(URL::URLWithString(url));
                return;
            }
        }
    }
};

class ResolutionChoice : public media_testing::ServedMediaTest<ResolutionChoice> {
  public:
    static bool makeSuiteMedia(const std::filesystem::path& into) {
        return media_testing::makeMedia(into, 4);
    }

  protected:
    void SetUp() override {
        ServedMediaTest::SetUp();
        if (!served()) {
            return;
        }
        savedScreen = UIScreen::mainScreen().bounds();
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 667, 375));
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 667, 375));
        window->setHidden(false);
        screen = std::make_shared<LoopbackPlayerScreen>();
        screen->bottomView = QVPlayerBottomView::initWithPlayer(screen);
        screen->topView = QVPlayerTopView::create();
        screen->player = OvPlayer::create();
        screen->player->setTimeout(10);
    }
    void TearDown() override {
        screen.reset();
        UIScreen::mainScreen().setBounds(savedScreen);
        ServedMediaTest::TearDown();
    }
    std::vector<std::string> rowTitles() const {
        std::vector<std::string> titles;
        for (const auto& item : *screen->resolutionLayer->content) {
            titles.push_back(item->title);
        }
        return titles;
    }
    // The panel has slid in; the row's middle in window coordinates.
    CGPoint row(int index) const {
        CGRect panel = screen->resolutionLayer->frame();
        double top = (panel.size.height - 3 * PlayerPopShadowLayer::kItemHeight) / 2;
        return CGPointMake(CGRectGetMidX(panel), top + PlayerPopShadowLayer::kItemHeight * (index + 0.5));
    }

    testing_support::TempHome home;
    CGRect savedScreen;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LoopbackPlayerScreen> screen;
};

}  // namespace

TEST_F(ResolutionChoice, ChoosingSuperStoresItAndPlaysThatLevel) {
    screen->fetched = {{QVResolution::Normal, server->url("movie.mp4")},
                       {QVResolution::High, server->url("index.m3u8")},
                       {QVResolution::Super, server->url("movie.ts")}};
    screen->allResolutions =
        std::vector<QVResolution>{QVResolution::Normal, QVResolution::High, QVResolution::Super};
    screen->currentResolution = QVResolution::High;
    screen->player->setVideoUrl(URL::URLWithString(server->url("index.m3u8")));
    ASSERT_TRUE(waitFor([&] { return screen->player->state() == OvPlayer::kStatePlaying; }));

    QVPlayerScreenLink::showPopResolution(screen, window);
    ASSERT_NE(screen->resolutionLayer, nullptr);
    EXPECT_TRUE(screen->bottomView->isHidden());
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"超清", "高清", "标清"}));
    EXPECT_TRUE((*screen->resolutionLayer->content)[1]->selected());
    RunLoop::main().advance(0.5);
    EXPECT_EQ(screen->resolutionLayer->frame(), CGRectMake(507, 0, 160, 375));
    EXPECT_EQ(screen->stops, 0) << "opening the list chooses nothing";

    auto previous = screen->player;
    UITouchInjector::tapAt(window, row(0));
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("PreferredResolutionKey"), 4);
    EXPECT_EQ(screen->forceResolution, QVResolution::Super);
    EXPECT_EQ(screen->currentResolution, QVResolution::Super);
    EXPECT_EQ(screen->bottomView->resolutionListButton->titleForState(UIControlStateNormal), "超清");
    EXPECT_EQ(screen->stops, 1);
    EXPECT_EQ(screen->histories, 1);
    EXPECT_NE(screen->player, previous);
    ASSERT_TRUE(waitFor([&] { return screen->player->state() == OvPlayer::kStatePlaying; }));
    EXPECT_EQ(screen->player->videoUrl()->absoluteString(), server->url("movie.ts"));

    // The red row first, then the panel slides out.
    auto cell =
        screen->resolutionLayer->contentTableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->textColor()->hexString(), "#FF1E27");
    RunLoop::main().advance(0.6);
    EXPECT_NE(screen->resolutionLayer->superview(), nullptr);
    RunLoop::main().advance(0.7);
    EXPECT_EQ(screen->resolutionLayer->superview(), nullptr);
}

TEST_F(ResolutionChoice, ARowPlaysItsOwnLevelWhenTheFetchListsALevelTwice) {
    screen->fetched = {{QVResolution::Super, server->url("movie.ts")},
                       {QVResolution::High, server->url("index.m3u8")},
                       {QVResolution::High, server->url("index.m3u8")},
                       {QVResolution::Normal, server->url("movie.mp4")}};
    screen->allResolutions =
        std::vector<QVResolution>{QVResolution::Super, QVResolution::High, QVResolution::Normal};
    screen->currentResolution = QVResolution::Super;
    QVPlayerScreenLink::showPopResolution(screen, window);
    RunLoop::main().advance(0.5);
    // A tap on the row already chosen does nothing.
    UITouchInjector::tapAt(window, row(0));
    EXPECT_EQ(screen->stops, 0);
    UITouchInjector::tapAt(window, row(2));
    EXPECT_EQ(screen->forceResolution, QVResolution::Normal);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("PreferredResolutionKey"), 2);
    EXPECT_EQ(screen->histories, 0) << "nothing was playing";
    ASSERT_TRUE(waitFor([&] { return screen->player->state() == OvPlayer::kStatePlaying; }));
    EXPECT_EQ(screen->player->videoUrl()->absoluteString(), server->url("movie.mp4"));
}

TEST_F(ResolutionChoice, PanelClosesByItselfAndOnATouchOutside) {
    screen->allResolutions = std::vector<QVResolution>{QVResolution::High};
    screen->fetched = {{QVResolution::High, server->url("index.m3u8")}};
    QVPlayerScreenLink::showPopResolution(screen, window);
    RunLoop::main().advance(0.44);
    EXPECT_NE(screen->resolutionLayer->superview(), nullptr);
    // Armed for 3 s once it arrived; slides out after a short pause.
    RunLoop::main().advance(3.5);
    EXPECT_NE(screen->resolutionLayer->superview(), nullptr);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(screen->resolutionLayer->superview(), nullptr);

    auto panel = PlayerPopShadowLayer::create({std::make_shared<PlayerPopMenuItem>("A", "", nullptr)},
                                              PlayerPopMenuViewStyle::DownloadResolution, 160, 320);
    EXPECT_EQ(panel->contentTableView->contentInset().top, (320 - 64) / 2.0);
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 44, 44));
    int taps = 0;
    button->addAction([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    window->addSubview(button);
    panel->showAt(window, false);
    UITouchInjector::tapAt(window, CGPointMake(22, 22));
    EXPECT_EQ(taps, 1) << "the touch still reaches the control below";
    RunLoop::main().advance(0.6);
    EXPECT_EQ(panel->superview(), nullptr);
}

TEST(PlayerPopMenuItem, EqualByTitleAndChoosingRunsTheAction) {
    int runs = 0;
    PlayerPopMenuItem first("高清", "", [&] { ++runs; });
    PlayerPopMenuItem second("高清", "missing picture", nullptr);
    EXPECT_TRUE(first.isEqual(second));
    EXPECT_FALSE(first.isEqual(PlayerPopMenuItem("超清", "", nullptr)));
    first.setSelected(false);
    first.markSelected();
    EXPECT_EQ(runs, 0);
    first.setSelected(true);
    EXPECT_EQ(runs, 1);
}
