// The live movie page: its stream resolver, the network type, leaving, and a live channel played through a
// real engine daemon on loopback from a live window that ffmpeg writes in real time.
#include "Scenes/Player/MoviePlayer/QVMovieViewController.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "App/Error+QV.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerNavLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerWarningLayer.h"
#include "Scenes/Stat/QVStatManager.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "stream/QVVRNStatManager.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/LiveHlsWindow.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TimeService.h"
#include "tests/support/VrndProcess.h"

namespace {

// A stream resolver that answers every fetch on a later turn of the main run loop with `address`, or with
// an error when there is none.
class ScriptedResolver : public QVMovieViewControllerDelegate {
  public:
    void fetchStreamUrl(FetchCompletion completion) override {
        // Lets a test prove that no fetch was made, as for the cellular warning.
        ++fetches;
        // Answering on a later turn means the page's call has returned before the completion runs.
        // The address is copied when the fetch is made, so changing it afterwards does not alter
        // an answer already under way.
        RunLoop::main().post([completion, address = address] {
            if (address.empty()) {
                completion(std::nullopt, initWithMsg("no stream"));
            } else {
                completion(address, nullptr);
            }
        });
    }
    void playbackFinished(const std::shared_ptr<Error>& error) override { failures.push_back(error); }

    std::string address;
    int fetches = 0;
    std::vector<std::shared_ptr<Error>> failures;
};

std::string moviePageVrndBinary() {
    // The daemon is looked for beside the running test binary: a test at /build/tests gives
    // /build/vrnd. If it is not there, the test that needs it skips.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vrnd").string();
}

class MoviePage : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        QVStatManager::defaultStat().reset();
        // With this value the page fetches and plays at once. The network test below shows the
        // other two: 0 brings the no-network message and 1 the cellular warning.
        GlobalSingleton::shared()->setNetworkStatusValue(2);
        exits = NotificationCenter::defaultCenter().addObserverForName(
            QVMovieViewControllerExitNotification, nullptr, [this](const Notification&) { ++exited; });
    }
    void TearDown() override {
        // The observer's closure holds a pointer to this fixture, so it goes before anything else
        // is torn down and no later exit can call into a finished test.
        NotificationCenter::defaultCenter().removeObserver(exits);
        page.reset();
        vrnCurrentUrl().clear();
        QVVRNStatManager::shared().reset();
        // The engine, the current address, the statistics manager and the network type belong to
        // the whole process. Each is put back, or the next test would open its page with the state
        // of this one.
        GlobalSingleton::setVrnEngine(nullptr);
        GlobalSingleton::shared()->setNetworkStatusValue(0);
        RunLoop::main().reset();
    }

    void open(const QVMoviePlayerConfig& config) {
        page = QVMovieViewController::create();
        page->setTitle("CCTV-1");
        page->playerConfig = config;
        page->fullscreenOnly = true;
        page->delegate = resolver;
        // Title, configuration and delegate are set before the view loads and appears, so the page
        // finds them in place when it builds its player and fetches. Both steps are called by hand
        // because no window shows the page.
        page->loadViewIfNeeded();
        page->viewDidAppear(true);
    }
    static bool waitFor(const std::function<bool()>& done, double seconds = 120) {
        return RunLoop::main().runUntil(done, seconds);
    }

    std::shared_ptr<ScriptedResolver> resolver = std::make_shared<ScriptedResolver>();
    std::shared_ptr<QVMovieViewController> page;
    NotificationCenter::Token exits = 0;
    int exited = 0;
};

}  // namespace

TEST_F(MoviePage, AFailedFetchShowsAnErrorInsteadOfEndlessLoading) {
    // The resolver's address is still empty, which makes every fetch answer with an error.
    open({true, false, false});
    ASSERT_TRUE(waitFor([&] { return !resolver->failures.empty(); }));
    const auto& player = page->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->warningLayer->layerView->alpha(), 1);
    EXPECT_EQ(player->warningLayer->messageLabel->text(), QVMovieViewController::kFetchFailedMessage);
    // The message offers no play button, unlike the cellular warning, and the player is left
    // without an address.
    EXPECT_TRUE(player->warningLayer->playButton->isHidden());
    EXPECT_EQ(resolver->failures[0]->domain(), QVGeneralErrorDomain);
    EXPECT_EQ(resolver->failures[0]->userInfo().value(QVErrorInfoKey, ""), "fetch stream failured");
    EXPECT_EQ(player->navLayer->titleLabel->text(), "CCTV-1");
    EXPECT_TRUE(player->contentURL().empty());
}

TEST_F(MoviePage, EveryNetworkTypeReplacesThePlayer) {
    resolver->address = "http://127.0.0.1:1/play?enc=raw&url=x";
    open({true, false, false});
    ASSERT_TRUE(waitFor([&] { return page->player() && !page->player()->contentURL().empty(); }));

    // Holding the old player keeps it alive, so a new one cannot be mistaken for it by reusing its
    // memory, and its view can still be checked for removal.
    auto before = page->player();
    GlobalSingleton::shared()->setNetworkStatusValue(0);
    ASSERT_TRUE(waitFor([&] { return page->player() != before; }));
    EXPECT_EQ(page->player()->warningLayer->messageLabel->text(), QVMovieViewController::kNoNetworkMessage);
    EXPECT_TRUE(page->player()->warningLayer->playButton->isHidden());
    EXPECT_EQ(before->view()->superview(), nullptr);

    // Taken before the change to cellular, so the equal count afterwards proves that the warning
    // alone fetches nothing.
    int fetches = resolver->fetches;
    GlobalSingleton::shared()->setNetworkStatusValue(1);
    ASSERT_TRUE(waitFor([&] { return !page->player()->warningLayer->playButton->isHidden(); }));
    std::string warning = "您正在使用" + GlobalSingleton::mobileStatus() + "网络，观看视频将产生流量费用";
    EXPECT_EQ(page->player()->warningLayer->messageLabel->text(), warning);
    EXPECT_EQ(resolver->fetches, fetches);
    // Accepting the warning fetches and plays on the cellular network.
    page->player()->warningLayer->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The resolver answers on a later turn, so the address arrives some time after the press.
    ASSERT_TRUE(waitFor([&] { return !page->player()->contentURL().empty(); }));
    EXPECT_EQ(resolver->fetches, fetches + 1);
    // No media is served at this address: the state tells that playing was asked for, not that a
    // picture is showing.
    EXPECT_EQ(page->player()->playbackState(), MPMoviePlaybackState::Playing);
}

TEST_F(MoviePage, LeavingFromOutsideFreesThePlayerAndPostsTheExit) {
    open({true, false, true});
    // Only a weak reference is kept, since a strong one here would hold the player alive and the
    // last check could not succeed.
    std::weak_ptr<QVMoviePlayerController> player = page->player();
    bool completed = false;
    // The run loop gets no turn between this call and the checks, so the completion, the exit
    // notification and the release of the player must all happen before it returns.
    page->exitPlayerViewController([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(exited, 1);
    EXPECT_TRUE(player.expired());
}

TEST_F(MoviePage, PlaysALiveChannelThroughTheDaemonAndStopsItOnLeaving) {
    if (testing_support::findTool("ffmpeg").empty() || !std::filesystem::exists(moviePageVrndBinary())) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg or vrnd is missing";
    }
    testing_support::TempHome folder(false);
    testing_support::LiveHlsWindow window(folder.path() / "live");
    ASSERT_TRUE(window.running());
    // The page opens only once the live list has three entries, so the player does not meet an
    // empty one.
    ASSERT_TRUE(window.waitListed(3));
    media_testing::MediaServer source(folder.path());
    // The stream id marks the address as a live channel for the engine.
    const std::string live = source.url("live/index.m3u8?stream_id=cam1");
    testing_support::VrndEngine daemon(moviePageVrndBinary(), "127.0.0.1", folder.path() / "engine");
    ASSERT_GT(daemon.port, 0);
    // The source address is percent-encoded because it has a query of its own: "?stream_id=cam1"
    // becomes "%3Fstream_id%3Dcam1" and stays inside the url parameter.
    const std::string query = "?enc=raw&url=" + testing_support::percentEncoded(live);
    resolver->address = "http://127.0.0.1:" + std::to_string(daemon.port) + "/play" + query;

    open({true, false, false});
    ASSERT_TRUE(waitFor([&] {
        // This strong reference ends with each call of the condition, so it does not disturb the
        // later check that the player is freed.
        auto player = page->player();
        return player && player->playbackState() == MPMoviePlaybackState::Playing && !player->isLoading &&
               player->currentPlaybackTime() > 0;
    }));
    std::weak_ptr<QVMoviePlayerController> player = page->player();
    // The state address takes the same query as the play address. It answers 200 while the channel
    // is open and 404 once it has been stopped.
    EXPECT_EQ(daemon.get("/state/play" + query).status, 200);

    // A minute of run-loop time: the played time rises with it.
    const double start = RunLoop::main().now();
    std::vector<double> played{page->player()->currentPlaybackTime()};
    for (int step = 1; step <= 6; ++step) {
        // Each target is counted from the common start, so a wait that ends late does not push
        // back the ones after it.
        ASSERT_TRUE(waitFor([&] { return RunLoop::main().now() >= start + step * 10; }));
        played.push_back(page->player()->currentPlaybackTime());
        EXPECT_GE(played.back(), played[played.size() - 2]);
    }
    // Over the 60 s the position has to gain more than 30, which leaves room for stalls; the check
    // in the loop already rules out going backwards.
    EXPECT_GT(played.back(), played.front() + 30) << "played " << played.front() << " to " << played.back();

    page->player()->navLayer->navButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(exited, 1);
    EXPECT_TRUE(player.expired());
    // The stop reaches the daemon without the page waiting for it, and the channel goes at once (left
    // alone, the daemon would close it only minutes later).
    const auto logged = [&] {
        return testing_support::readFile(folder.path() / "engine" / "vrn.log").find("Request stop channel") !=
               std::string::npos;
    };
    // The log line shows that the stop request has arrived. Only then is the state asked for, or
    // the 404 could be checked too soon.
    ASSERT_TRUE(waitFor(logged));
    EXPECT_EQ(daemon.get("/state/play" + query).status, 404);

    // Statistics never carried the protected source address.
    bool sawPlay = false;
    for (const auto& record : QVStatManager::defaultStat().records) {
        std::string pageId = record.value("pageid");
        EXPECT_EQ(pageId.find("index.m3u8"), std::string::npos) << pageId;
        EXPECT_EQ(pageId.find("enc"), std::string::npos) << pageId;
        sawPlay = sawPlay || record.value("ac") == "play";
    }
    // Without a play record the loop above could pass on a list that had nothing in it to check.
    EXPECT_TRUE(sawPlay);
}

// The same leave as with the daemon, but the engine lives in this process and is stopped through
// shared state: the page plays a local address, while the channel is known by its source address.
// The last wait is cut to 30 s so that an idle engine closing the channel by itself cannot pass
// for the stop.
TEST_F(MoviePage, LeavingStopsTheInProcessEngineAtTheCurrentSourceAddress) {
    if (testing_support::findTool("ffmpeg").empty()) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is missing";
    }
    testing_support::TempHome folder(false);
    testing_support::LiveHlsWindow window(folder.path() / "live");
    ASSERT_TRUE(window.running());
    ASSERT_TRUE(window.waitListed(3));
    media_testing::MediaServer source(folder.path());
    const std::string live = source.url("live/index.m3u8?stream_id=cam2");
    testing_support::TimeService time;
    auto engine = VrnService::initWithParams(
        "port=0&app_id=7&auto_active=0&log_type=0&data_dir=" + (folder.path() / "engine").string() +
        "&time_host=" + time.host());
    // The engine is handed to the page only when it is ready, as the play address is asked from it
    // next.
    ASSERT_TRUE(engine->ready());
    GlobalSingleton::setVrnEngine(engine);
    // What a stream resolver does: the source address is the engine's current one, the page plays the
    // engine's local address for it.
    vrnCurrentUrl() = live;
    resolver->address = engine->playUrl(live);
    // Switched on here because leaving has to switch it off; otherwise the check on observeOn
    // would prove nothing.
    QVVRNStatManager::shared().startObserve();

    open({true, false, false});
    ASSERT_TRUE(waitFor([&] { return page->player() && page->player()->currentPlaybackTime() > 2; }));
    // The channel must exist before the page leaves, so that its absence afterwards is the work of
    // the stop.
    ASSERT_TRUE(engine->stateUrlExists(live));
    page->player()->navLayer->navButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(QVVRNStatManager::shared().observeOn);
    EXPECT_EQ(exited, 1);
    // Left alone, the engine would keep the channel far longer than this.
    ASSERT_TRUE(waitFor([&] { return !engine->stateUrlExists(live); }, 30));
}
