// The download queue driving the real engine: episodes come from the devserver's loopback CDN into the
// download folder, and pausing, resuming, deleting and failing are checked on both sides, the engine's
// task list and the store file, after a reopen as a new process would see them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "App/API/Models/DownloadItem.h"
#include "App/GlobalSingleton.h"
#include "App/QVShellRegistry.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/ScenesRegistration.h"
#include "devserver/CdnRoutes.h"
#include "devserver/DevServer.h"
#include "engine/front/wrapper/VrnHttp.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/DripServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own home folder, CDN server and engine, while the queue, the store and the
// settings are process-wide and must be put back in TearDown. Only the media is made once, for the
// whole suite.
class DownloadEngineQueue : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        media_ = new testing_support::TempHome(false);
        mediaMade_ = media_testing::makeMedia(media_->path() / "cdn", 6);
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    void SetUp() override {
        // The test body is not run after a skip, but TearDown is, so TearDown has to cope with a
        // SetUp that stopped here.
        if (!mediaMade_) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        }
        RunLoop::main().reset();
        // Tests rewrite the playlist, so each one works on a copy and the suite's media stays as
        // it was made.
        fs::copy(media_->path() / "cdn", home_.path() / "cdn");
        setCdnMediaFolder(home_.path() / "cdn");
        ASSERT_TRUE(cdn_.start());
        documents_ = home_.path() / "Documents";
        fs::create_directories(documents_ / "downloads");
        GlobalSingleton::shared()->downloadFolderPath = (documents_ / "downloads").string();
        startEngine();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
        queue().allItems.clear();
        queue().currentItem.reset();
        // The cellular rule can pause downloads, so each test starts on Wi-Fi.
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
        address_ = cdn_.baseURL() + "/cdn/high/index.m3u8";
        // The answer is posted to the run loop instead of given inside the call, so the queue gets
        // it in a later turn. The address is copied at the time of asking.
        queue().addressFinder = [this](const QVDownloadItemPtr&, QVDownloadController::AddressAnswer answer) {
            auto address = address_;
            RunLoop::main().post([answer, address] { answer(address); });
        };
    }
    void TearDown() override {
        if (told_) {
            // The observer's closure holds this fixture, so it must be gone before the fixture is.
            NotificationCenter::defaultCenter().removeObserver(told_);
        }
        // The cellular test changes this shared setting; left on, it would carry over to the next
        // test.
        DownLoadConfig::defaultConfig().setAllowDownload3G(false);
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
        queue().allItems.clear();
        queue().currentItem.reset();
        queue().addressFinder = nullptr;
        CoreDataStack::cleanUp();
        GlobalSingleton::setVrnEngine(nullptr);
        setCdnMediaFolder({});
        RunLoop::main().reset();
    }
    void startEngine() {
        GlobalSingleton::setVrnEngine(
            VrnService::initWithParams("port=0&auto_active=0&log_type=0&data_dir=" + documents_.string()));
        // A failed ASSERT leaves only this function. Called from SetUp, the recorded failure still
        // keeps the test body from running.
        ASSERT_TRUE(GlobalSingleton::vrnEngine()->ready());
    }
    static QVDownloadController& queue() { return QVDownloadController::shared(); }
    static QVDownloadItemPtr episode(const std::string& vid) {
        auto item = std::make_shared<QVDownloadItem>();
        item->aid = "album1";
        item->vid = vid;
        item->vtitle = "Episode " + vid;
        return item;
    }
    // Address answers are posted to the main run loop, so waiting has to turn that loop; a plain
    // sleep would never deliver them.
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 180); }
    // The engine's task of that id, or null.
    static nlohmann::json engineTask(const std::string& id) {
        auto engine = GlobalSingleton::vrnEngine();
        VrnReply reply =
            vrnGet("http://127.0.0.1:" + std::to_string(engine->port()) + "/state/downloads", 30);
        // Parsing without exceptions turns a missing or broken body into a discarded value, which
        // is then reported as null. Calling value() on that null throws, so a test that expects a
        // task fails if there is none.
        auto answer = nlohmann::json::parse(reply.body.value_or(""), nullptr, false);
        if (answer.is_discarded() || !answer.contains("state")) {
            return nullptr;
        }
        for (const auto& task : answer["state"]["resources"]) {
            if (task.value("taskid", "") == id) {
                return task;
            }
        }
        return nullptr;
    }
    // Closes the store and opens it again, so the rows come from the file and not from objects
    // still in memory. Some tests call it just for the reopening.
    static std::vector<std::shared_ptr<DownloadItem>> storedRows() {
        CoreDataStack::cleanUp();
        // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing.
        EXPECT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
        return CoreDataStack::defaultContext()->findAll<DownloadItem>();
    }

    // The CDN's playlist: its last segment never finishes arriving, so a download keeps running.
    void stallLastSegment(testing_support::DripServer& drip) {
        fs::path index = home_.path() / "cdn" / "index.m3u8";
        std::string text = testing_support::readFile(index);
        auto last = text.rfind(".ts");
        // The line starts after the newline before the last ".ts". With "#EXTINF:1,\nseg5.ts" the
        // ".ts" is at 15 and the line starts at 11, so 15 + 3 - 11 = 7 characters are replaced.
        // Without a newline, npos + 1 wraps to 0, the start of the text.
        auto begin = text.rfind('\n', last) + 1;
        text.replace(begin, last + 3 - begin, drip.baseURL() + "/stalled.ts");
        testing_support::writeFile(index, text);
    }
    // The engine's progress of a task that has received data, or -1 until it has.
    static double engineProgress(const std::string& id) {
        auto task = engineTask(id);
        // Having no data gives -1 and not 0, so a caller testing for more than 0 waits for both
        // data and progress.
        if (task.is_null() || task.value("finishedSize", 0.0) <= 0) {
            return -1;
        }
        return task.value("progress", -1.0);
    }
    // A new process: the engine starts on its state file and the queue is loaded from the store file.
    void relaunch() {
        // The old engine is let go before the new one starts, as both use the same data folder.
        GlobalSingleton::setVrnEngine(nullptr);
        startEngine();
        storedRows();
        queue().loadFromDB();
    }
    // Keeps the download states posted from now on.
    void listenForDownloadStates() {
        // The token is kept so that TearDown can remove the observer.
        told_ = NotificationCenter::defaultCenter().addObserverForName(
            "PN_feedback_download_satte", {}, [this](const Notification& notification) {
                auto state = notification.objectAs<std::string>();
                // A notification without a string is kept as "?", so it still counts and spoils a
                // comparison.
                toldStates_.push_back(state ? *state : "?");
            });
    }
    static void changeNetwork(NetworkStatus status) {
        // networkStatusChange takes no argument, so the new status has to be stored before it is
        // called.
        GlobalSingleton::shared()->setNetworkStatusValue(status);
        GlobalSingleton::networkStatusChange();
    }

    static testing_support::TempHome* media_;
    static bool mediaMade_;
    // 0 means that no observer was added.
    NotificationCenter::Token told_ = 0;
    std::vector<std::string> toldStates_;
    testing_support::TempHome home_;
    fs::path documents_;
    // Declared after home_, so the server is destroyed before the home its media lies in.
    DevServer cdn_;
    std::string address_;
};

testing_support::TempHome* DownloadEngineQueue::media_ = nullptr;
bool DownloadEngineQueue::mediaMade_ = false;

TEST_F(DownloadEngineQueue, DownloadsIntoTheFolderThenDeleteTakesTaskFilesAndRecord) {
    auto first = episode("v1");
    auto second = episode("v2");
    queue().addItem(first);
    queue().addItem(second);
    // Read before the run loop turns: the second item has to wait while the first holds the only
    // place.
    EXPECT_EQ(second->status, QVDownloadItemStatus::Unstart) << "one at a time";
    ASSERT_TRUE(waitFor([&] {
        return first->status == QVDownloadItemStatus::Finished &&
               second->status == QVDownloadItemStatus::Finished;
    })) << static_cast<int>(first->status)
        << " " << first->failure << " " << static_cast<int>(second->status);
    fs::path folder = documents_ / "downloads" / "album1_v1";
    EXPECT_EQ(first->destinationPath, folder.string());
    EXPECT_EQ(first->fileType, QVDownloadItemType::M3U8);
    EXPECT_EQ(first->progress, 100);
    // The local playlist names segments that lie beside it.
    std::ifstream playlist(folder / "movie_local.m3u8");
    ASSERT_TRUE(playlist);
    int segments = 0;
    for (std::string line; std::getline(playlist, line);) {
        // getline leaves the carriage return of a CRLF line, which would spoil the file name.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Lines starting with # are playlist tags, the rest name segments. A segment still named
        // by its web address would not be found as a file here.
        if (!line.empty() && line[0] != '#') {
            EXPECT_TRUE(fs::is_regular_file(folder / line)) << line;
            ++segments;
        }
    }
    // Without this, a playlist with no segments would pass the loop above unchecked.
    EXPECT_GT(segments, 0);

    queue().deleteItem(first);
    EXPECT_FALSE(fs::exists(folder));
    // The item object outlives its deletion, so its key can still be used to ask the engine.
    EXPECT_TRUE(engineTask(first->key).is_null());
    EXPECT_TRUE(fs::exists(documents_ / "downloads" / "album1_v2"));
    auto rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->vid(), "v2");
    // 4 is how a finished item is stored; the tests below meet 2 for downloading and 3 for paused.
    EXPECT_EQ(rows[0]->status(), 4);
}

TEST_F(DownloadEngineQueue, PauseStopsTheEngineTaskAndResumeGoesOnAcrossARelaunch) {
    // The last segment never finishes arriving, so the download is still running when paused.
    testing_support::DripServer drip(std::chrono::milliseconds(200), 1 << 20);
    fs::path index = home_.path() / "cdn" / "index.m3u8";
    std::string text = testing_support::readFile(index);
    auto last = text.rfind(".ts");
    auto begin = text.rfind('\n', last) + 1;
    text.replace(begin, last + 3 - begin, drip.baseURL() + "/stalled.ts");
    testing_support::writeFile(index, text);

    auto item = episode("v3");
    queue().addItem(item);
    // A connection to the drip server means that the stalled segment was asked for, so the
    // download is under way and cannot finish before the pause.
    ASSERT_TRUE(waitFor([&] { return drip.connections() > 0; }));
    EXPECT_EQ(item->status, QVDownloadItemStatus::Downloading);
    queue().pauseItem(item);
    EXPECT_EQ(item->status, QVDownloadItemStatus::Paused);
    EXPECT_FALSE(queue().currentItem);
    EXPECT_EQ(engineTask(item->key).value("stateName", ""), "paused");

    // A new process finds the pause in the store and the task in the engine's own state file.
    GlobalSingleton::setVrnEngine(nullptr);
    startEngine();
    auto rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->status(), 3);
    queue().loadFromDB();
    ASSERT_EQ(queue().allItems.size(), 1u);
    // An object built from the stored row; the item above belongs to the process that ended.
    auto again = queue().allItems[0];
    EXPECT_EQ(again->status, QVDownloadItemStatus::Paused);
    EXPECT_EQ(engineTask(again->key).value("stateName", ""), "paused");

    queue().resumeItem(again);
    EXPECT_EQ(again->status, QVDownloadItemStatus::Downloading);
    EXPECT_EQ(queue().currentItem, again);
    // The engine may have taken the task back without having begun on it, so pending counts as
    // resumed too.
    ASSERT_TRUE(waitFor([&] {
        auto state = engineTask(again->key).value("stateName", "");
        return state == "started" || state == "pending";
    }));
    EXPECT_EQ(storedRows()[0]->status(), 2);
}

TEST_F(DownloadEngineQueue, AFailedTaskShowsItsFailureAndTheNextOneStarts) {
    struct Case {
        const char* name;
        // No value makes the finder answer that there is no address.
        std::optional<std::string> address;
        // In the interface's language, as the row shows it.
        const char* failure;
    };
    for (const auto& c :
         std::vector<Case>{{"no address", std::nullopt, "找不到下载地址"},
                           {"refused path", std::string("http://127.0.0.1:1/x.m3u8"), "下载目录不可用"}}) {
        // Drops the paused item that the case before left behind, so that the bad one gets the
        // free place.
        queue().allItems.clear();
        queue().currentItem.reset();
        queue().addressFinder = [&c](const QVDownloadItemPtr&, QVDownloadController::AddressAnswer answer) {
            auto address = c.address;
            RunLoop::main().post([answer, address] { answer(address); });
        };
        auto bad = episode(std::string("bad-") + c.name);
        auto next = episode(std::string("next-") + c.name);
        if (c.address) {
            // The item's folder escapes the download folder through a link: the engine is never asked.
            fs::create_directories(home_.path() / "outside");
            // Made before the item is added and under the name the queue will use, so the link
            // already stands where the item's folder would go.
            fs::create_symlink(
                home_.path() / "outside",
                documents_ / "downloads" / QVDownloadController::itemFolderName(bad->aid, bad->vid));
        }
        queue().addItem(bad);
        queue().addItem(next);
        ASSERT_TRUE(waitFor([&] { return bad->status == QVDownloadItemStatus::Failured; })) << c.name;
        EXPECT_EQ(bad->failure, c.failure) << c.name;
        // Checked without a further wait: by the time the failure is seen, the place must have
        // passed to the next item.
        EXPECT_EQ(queue().currentItem, next) << c.name;
        EXPECT_TRUE(engineTask(bad->key).is_null()) << c.name;
        // Stops this download before the next case empties the queue.
        queue().pauseItem(next);
    }
    // Shows that nothing was written through the link.
    EXPECT_TRUE(fs::is_empty(home_.path() / "outside"));
}

TEST_F(DownloadEngineQueue, DeleteRemovesNothingOutsideTheDownloadFolder) {
    fs::path outside = home_.path() / "outside";
    fs::create_directories(outside / "kept");
    // Four stored paths that must not be removed: a folder elsewhere, the same folder reached by
    // climbing out of the download folder (Documents/downloads/../../outside is outside), and the
    // download folder itself, without and with a closing slash.
    const std::string stored[] = {outside.string(),
                                  (documents_ / "downloads" / ".." / ".." / "outside").string(),
                                  (documents_ / "downloads").string(), (documents_ / "downloads/").string()};
    for (const auto& path : stored) {
        auto item = episode("v9");
        item->status = QVDownloadItemStatus::Finished;
        item->destinationPath = path;
        // Put straight into the list, without addItem, so the item keeps the path given above and
        // no download starts. Deleting must still take it off the list, even though the folder
        // stays.
        queue().allItems = {item};
        queue().deleteItem(item);
        EXPECT_TRUE(queue().allItems.empty()) << path;
        EXPECT_TRUE(fs::exists(outside / "kept")) << path;
        EXPECT_TRUE(fs::exists(documents_ / "downloads")) << path;
    }
}

TEST_F(DownloadEngineQueue, TerminatingPausesTheEngineTaskAndTheNextLaunchShowsItsProgress) {
    // The downloads are ended through the shell registry and not through the queue, so the scenes
    // have to be registered first.
    registerScenes();
    listenForDownloadStates();
    testing_support::DripServer drip(std::chrono::milliseconds(200), 1 << 20);
    stallLastSegment(drip);
    auto item = episode("v4");
    // An item with this source must post no download state, which the last check of the test
    // confirms.
    item->source = "orvu";
    queue().addItem(item);
    // Waits for real progress as well as the stalled segment, so the comparisons after the
    // relaunch are not made between zeros.
    ASSERT_TRUE(waitFor([&] { return drip.connections() > 0 && engineProgress(item->key) > 0; }));

    QVShellRegistry::shared().cancelDownloads();
    EXPECT_EQ(item->status, QVDownloadItemStatus::Paused);
    EXPECT_EQ(engineTask(item->key).value("stateName", ""), "paused");

    relaunch();
    ASSERT_EQ(queue().allItems.size(), 1u);
    auto again = queue().allItems[0];
    EXPECT_EQ(again->status, QVDownloadItemStatus::Paused);
    EXPECT_FALSE(queue().currentItem);
    auto task = engineTask(again->key);
    EXPECT_EQ(task.value("stateName", ""), "paused") << "the engine does not go on behind a paused row";
    EXPECT_GT(again->progress, 0);
    EXPECT_DOUBLE_EQ(again->progress, task.value("progress", -1.0));
    // totalBytes is compared with finishedSize, the bytes received so far, not with the size of
    // the whole episode.
    EXPECT_EQ(static_cast<double>(again->totalBytes), task.value("finishedSize", -1.0));
    EXPECT_TRUE(toldStates_.empty()) << "the maker's own source is not reported";
}

TEST_F(DownloadEngineQueue, ALaunchTakesOnWhatTheEngineHoldsBehindAPausedRow) {
    // Rows an earlier process left paused without telling the engine: one task ran on to its end, one
    // still runs.
    testing_support::DripServer drip(std::chrono::milliseconds(200), 1 << 20);
    auto done = episode("v5");
    queue().addItem(done);
    ASSERT_TRUE(waitFor([&] { return done->status == QVDownloadItemStatus::Finished; })) << done->failure;
    fs::path playlist = *done->destinationPath + "/movie_local.m3u8";
    // Removed so that finding it again at the end proves that loading the queue made it anew.
    fs::remove(playlist);
    // Sets the row alone, while the engine's task stays finished: the two sides now disagree.
    done->status = QVDownloadItemStatus::Paused;
    done->saveToDB();
    // Only now, since the first episode could not have finished with a stalled segment.
    stallLastSegment(drip);
    auto running = episode("v6");
    queue().addItem(running);
    ASSERT_TRUE(waitFor([&] { return drip.connections() > 0; }));
    // Set directly, because pauseItem would pause the engine's task too; the ASSERT below makes
    // sure it still runs.
    running->status = QVDownloadItemStatus::Paused;
    running->saveToDB();
    ASSERT_EQ(engineTask(running->key).value("stateName", ""), "started");

    // Only the store is reopened here. The engine stays alive, unlike in relaunch(), so its second
    // task is still running when the queue loads.
    storedRows();
    queue().loadFromDB();
    ASSERT_EQ(queue().allItems.size(), 2u);
    // The two disagreements are settled in opposite ways: a finished task turns the paused row
    // into a finished one, while a paused row makes the running task pause.
    EXPECT_EQ(queue().allItems[0]->status, QVDownloadItemStatus::Finished);
    EXPECT_EQ(queue().allItems[0]->progress, 100);
    EXPECT_TRUE(fs::is_regular_file(playlist));
    // The corrected status must reach the store file, not just the item in memory.
    EXPECT_EQ(storedRows()[0]->status(), 4);
    EXPECT_EQ(queue().allItems[1]->status, QVDownloadItemStatus::Paused);
    EXPECT_EQ(engineTask(running->key).value("stateName", ""), "paused");
}

TEST_F(DownloadEngineQueue, DownloadsFollowTheCellularRuleOnANetworkChangeAndAtLaunch) {
    registerScenes();
    testing_support::DripServer drip(std::chrono::milliseconds(200), 1 << 20);
    stallLastSegment(drip);
    auto item = episode("v7");
    queue().addItem(item);
    ASSERT_TRUE(waitFor([&] { return drip.connections() > 0; }));

    struct Step {
        NetworkStatus network;
        bool allowed;
        bool runs;
    };
    // Wi-Fi runs, no network pauses, and cellular runs only when allowed. Each step flips the
    // state left by the one before, so a change that did nothing would fail. The fifth step keeps
    // the network and changes only the setting, and the last one leaves the download running for
    // the relaunch below.
    for (const auto& step : {Step{ReachableViaWWAN, false, false}, Step{ReachableViaWiFi, false, true},
                             Step{NotReachable, true, false}, Step{ReachableViaWWAN, true, true},
                             Step{ReachableViaWWAN, false, false}, Step{ReachableViaWiFi, false, true}}) {
        SCOPED_TRACE(std::to_string(step.network) + (step.allowed ? " allowed" : ""));
        // Set before the network change, which is when the rule is applied.
        DownLoadConfig::defaultConfig().setAllowDownload3G(step.allowed);
        changeNetwork(step.network);
        auto task = engineTask(item->key);
        auto state = task.value("stateName", "");
        if (step.runs) {
            EXPECT_EQ(item->status, QVDownloadItemStatus::Downloading);
            EXPECT_TRUE(state == "started" || state == "pending") << state;
        } else {
            EXPECT_EQ(item->status, QVDownloadItemStatus::Paused);
            // Tells a pause made by the rule from one the user asked for; the following step
            // expects the item to go on by itself.
            EXPECT_TRUE(item->autoPauseFlag);
            EXPECT_EQ(state, "paused");
            EXPECT_DOUBLE_EQ(item->progress, task.value("progress", -1.0)) << "the row shows where it paused";
        }
    }

    // The process ends while the download runs; the next one starts on the cellular network.
    ASSERT_EQ(storedRows()[0]->status(), 2);
    DownLoadConfig::defaultConfig().setAllowDownload3G(false);
    // Both the setting and the network must be in place before the relaunch, because the rule is
    // applied while the queue loads.
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWWAN);
    relaunch();
    auto again = queue().allItems.at(0);
    EXPECT_EQ(again->status, QVDownloadItemStatus::Paused);
    EXPECT_TRUE(again->autoPauseFlag);
    EXPECT_EQ(engineTask(again->key).value("stateName", ""), "paused");
    // A pause made at launch ends like the others, as soon as Wi-Fi is back.
    changeNetwork(ReachableViaWiFi);
    EXPECT_EQ(again->status, QVDownloadItemStatus::Downloading);
    auto state = engineTask(again->key).value("stateName", "");
    EXPECT_TRUE(state == "started" || state == "pending") << state;
}

TEST_F(DownloadEngineQueue, ARetryAfterAFailureHandsTheEngineTaskANewAddress) {
    listenForDownloadStates();
    // The first address names a playlist without segments: the engine gives the task up.
    DevServer::Override empty;
    empty.body = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-ENDLIST\n";
    empty.contentType = "application/x-mpegURL";
    cdn_.setOverride("/cdn/gone/index.m3u8", empty);
    std::vector<std::string> answers = {cdn_.baseURL() + "/cdn/gone/index.m3u8", address_};
    std::size_t asked = 0;
    queue().addressFinder = [&](const QVDownloadItemPtr&, QVDownloadController::AddressAnswer answer) {
        // The index stops at the last answer: the first call gets 0, the second 1, and any later
        // one 1 again.
        auto address = answers.at(std::min(asked++, answers.size() - 1));
        RunLoop::main().post([answer, address] { answer(address); });
    };
    auto item = episode("v8");
    queue().addItem(item);
    ASSERT_TRUE(waitFor([&] { return item->status == QVDownloadItemStatus::Failured; }));
    EXPECT_EQ(engineTask(item->key).value("stateName", ""), "failed");
    // States are posted as strings: "6" for this failure, and "5" joins it once the retry has
    // finished.
    EXPECT_EQ(toldStates_, std::vector<std::string>{"6"}) << "no data ever came";

    // Resuming a failed item is a retry: it asks for the address again instead of using the old
    // one.
    queue().resumeItem(item);
    ASSERT_TRUE(waitFor([&] { return item->status == QVDownloadItemStatus::Finished; })) << item->failure;
    // One question per attempt, so a hidden extra retry would show here.
    EXPECT_EQ(asked, 2u);
    auto task = engineTask(item->key);
    // The task is looked up by the same key as before, so this shows that its address was
    // replaced.
    EXPECT_EQ(task.value("url", ""), address_);
    EXPECT_EQ(toldStates_, (std::vector<std::string>{"6", "5"}));
}

}  // namespace
