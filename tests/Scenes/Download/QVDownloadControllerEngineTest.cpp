// The download queue driving the real engine: episodes come from the devserver's loopback CDN into the
// download folder, and pausing, resuming, deleting and failing are checked on both sides, the engine's
// task list and the store file, after a reopen as a new process would see them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "App/API/Models/DownloadItem.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Download/QVDownloadController.h"
#include "devserver/CdnRoutes.h"
#include "devserver/DevServer.h"
#include "engine/front/wrapper/VrnHttp.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/DripServer.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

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
        if (!mediaMade_) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        RunLoop::main().reset();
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
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
        address_ = cdn_.baseURL() + "/cdn/high/index.m3u8";
        queue().addressFinder = [this](const QVDownloadItemPtr&, QVDownloadController::AddressAnswer answer) {
            auto address = address_;
            RunLoop::main().post([answer, address] { answer(address); });
        };
    }
    void TearDown() override {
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
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 180); }
    // The engine's task of that id, or null.
    static nlohmann::json engineTask(const std::string& id) {
        auto engine = GlobalSingleton::vrnEngine();
        VrnReply reply =
            vrnGet("http://127.0.0.1:" + std::to_string(engine->port()) + "/state/downloads", 30);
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
    static std::vector<std::shared_ptr<DownloadItem>> storedRows() {
        CoreDataStack::cleanUp();
        EXPECT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
        return CoreDataStack::defaultContext()->findAll<DownloadItem>();
    }

    static testing_support::TempHome* media_;
    static bool mediaMade_;
    testing_support::TempHome home_;
    fs::path documents_;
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
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] != '#') {
            EXPECT_TRUE(fs::is_regular_file(folder / line)) << line;
            ++segments;
        }
    }
    EXPECT_GT(segments, 0);

    queue().deleteItem(first);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(engineTask(first->key).is_null());
    EXPECT_TRUE(fs::exists(documents_ / "downloads" / "album1_v2"));
    auto rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->vid(), "v2");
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
    auto again = queue().allItems[0];
    EXPECT_EQ(again->status, QVDownloadItemStatus::Paused);
    EXPECT_EQ(engineTask(again->key).value("stateName", ""), "paused");

    queue().resumeItem(again);
    EXPECT_EQ(again->status, QVDownloadItemStatus::Downloading);
    EXPECT_EQ(queue().currentItem, again);
    ASSERT_TRUE(waitFor([&] {
        auto state = engineTask(again->key).value("stateName", "");
        return state == "started" || state == "pending";
    }));
    EXPECT_EQ(storedRows()[0]->status(), 2);
}

TEST_F(DownloadEngineQueue, AFailedTaskShowsItsFailureAndTheNextOneStarts) {
    struct Case {
        const char* name;
        std::optional<std::string> address;
    };
    for (const auto& c : std::vector<Case>{{"no address", std::nullopt},
                                           {"refused path", std::string("http://127.0.0.1:1/x.m3u8")}}) {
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
            fs::create_symlink(
                home_.path() / "outside",
                documents_ / "downloads" / QVDownloadController::itemFolderName(bad->aid, bad->vid));
        }
        queue().addItem(bad);
        queue().addItem(next);
        ASSERT_TRUE(waitFor([&] { return bad->status == QVDownloadItemStatus::Failured; })) << c.name;
        EXPECT_FALSE(bad->failure.empty()) << c.name;
        EXPECT_EQ(queue().currentItem, next) << c.name;
        EXPECT_TRUE(engineTask(bad->key).is_null()) << c.name;
        queue().pauseItem(next);
    }
    EXPECT_TRUE(fs::is_empty(home_.path() / "outside"));
}

TEST_F(DownloadEngineQueue, DeleteRemovesNothingOutsideTheDownloadFolder) {
    fs::path outside = home_.path() / "outside";
    fs::create_directories(outside / "kept");
    const std::string stored[] = {outside.string(),
                                  (documents_ / "downloads" / ".." / ".." / "outside").string(),
                                  (documents_ / "downloads").string(), (documents_ / "downloads/").string()};
    for (const auto& path : stored) {
        auto item = episode("v9");
        item->status = QVDownloadItemStatus::Finished;
        item->destinationPath = path;
        queue().allItems = {item};
        queue().deleteItem(item);
        EXPECT_TRUE(queue().allItems.empty()) << path;
        EXPECT_TRUE(fs::exists(outside / "kept")) << path;
        EXPECT_TRUE(fs::exists(documents_ / "downloads")) << path;
    }
}

}  // namespace
