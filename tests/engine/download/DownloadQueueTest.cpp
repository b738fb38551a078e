// The download queue under work: a queued task takes a freed slot in the very turn another one ends, the
// order and lookups hold through every change, and a running vrnd keeps answering its local API while a
// long task saves its index, a download full of files is removed and many clients add and remove tasks at
// once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/download/ManualQueue.h"
#include "tests/support/IoLoop.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

namespace {

namespace fs = std::filesystem;

std::string queueTaskState(logic::download::HttpManager& manager, const std::string& id) {
    json::Value list(json::arrayValue);
    manager.getDownloadStates(list);
    for (const auto& task : list) {
        if (task["taskid"].asString() == id)
            return task["stateName"].asString();
    }
    return std::string();
}

json::Value queueFileParams(const std::string& id, const fs::path& path) {
    json::Value params(json::objectValue);
    params["taskid"] = json::Value(id);
    params["filepath"] = json::Value(path.string());
    params["downloadtype"] = json::Value(1);
    params["mediatype"] = json::Value("mp4");
    // Fetched as it is, not located through a GSLB service first.
    params["direct"] = json::Value("1");
    return params;
}

struct SlotCase {
    const char* name;
    // What the first task asks the CDN for, and how it ends.
    const char* firstPath;
    const char* firstEnd;
};

class DownloadSlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(DownloadSlotTest, AQueuedTaskStartsInTheTurnAnotherEnds) {
    if (!testing_support::NginxCdn::available())
        SKIP_FOR_MISSING_TOOL() << "needs nginx";
    const SlotCase& wanted = GetParam();
    testing_support::TempHome home(false);
    const fs::path served = home.path() / "cdn";
    fs::create_directories(served);
    const std::string film(300000, 'f');
    testing_support::writeFile(served / "film.mp4", film);
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 200k;";
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(served, slow));

    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    channel_testing::QuietLoopback quiet(enviroment);
    enviroment.dataDirectory = (home.path() / "data").string();
    enviroment.dataHome = (home.path() / "home").string();
    enviroment.downloadParallelCount = 1;
    fs::create_directories(enviroment.dataDirectory);
    fs::create_directories(enviroment.dataHome);
    logic::base::Manager channels(io, enviroment);
    auto manager = std::make_shared<logic::download::HttpManager>(io, channels, enviroment, nullptr);
    ASSERT_TRUE(manager->initialize());
    const fs::path second = home.path() / "home" / "second.mp4";
    std::string message;
    ASSERT_EQ(
        manager->createTask(cdn.baseURL() + wanted.firstPath,
                            queueFileParams("first", home.path() / "home" / "first.mp4"), {}, false, message),
        1)
        << message;
    ASSERT_EQ(manager->createTask(cdn.baseURL() + "/film.mp4", queueFileParams("second", second), {}, false,
                                  message),
              1)
        << message;
    EXPECT_EQ(queueTaskState(*manager, "first"), "started");
    EXPECT_EQ(queueTaskState(*manager, "second"), "pending");

    // One handler at a time: the one that ends the first task must start the second, not a later round.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (queueTaskState(*manager, "first") == "started" && std::chrono::steady_clock::now() < deadline) {
        io.restart();
        io.run_one_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(queueTaskState(*manager, "first"), wanted.firstEnd);
    EXPECT_EQ(queueTaskState(*manager, "second"), "started");
    ASSERT_TRUE(testing_support::runIoUntil(
        io, [&] { return queueTaskState(*manager, "second") == "finished"; }, std::chrono::seconds(120)));
    EXPECT_TRUE(testing_support::readFile(second) == film);
    manager->close();
    io.restart();
    io.poll();
}

INSTANTIATE_TEST_SUITE_P(Ends, DownloadSlotTest,
                         ::testing::Values(SlotCase{"finished", "/film.mp4", "finished"},
                                           SlotCase{"failed", "/missing.mp4", "failed"}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

// The queue as an engine in this process holds it, against a plain list of ids: after every add, clash,
// re-add, removal and move, the order shown and each task's priority are the list's, and a restart from
// the state file (one that names an id twice, too) finds the same queue.
TEST(DownloadQueueOrderTest, OrdersAndLookupsFollowEveryChangeAndSurviveARestart) {
    testing_support::TempHome home(false);
    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    channel_testing::QuietLoopback quiet(enviroment);
    // A manual queue that is never started: the tasks only wait, in order.
    download_testing::manualQueueUnder(enviroment, home.path());
    logic::base::Manager channels(io, enviroment);
    const fs::path folder = fs::canonical(home.path() / "home");
    const auto pathOf = [&](const std::string& id) { return folder / (id + ".mp4"); };
    const auto add = [&](logic::download::HttpManager& manager, const std::string& id, const fs::path& path,
                         bool readd) {
        std::string message;
        return manager.createTask("http://127.0.0.1:9/" + id + ".mp4", queueFileParams(id, path), {}, readd,
                                  message);
    };
    const auto shown = [](logic::download::HttpManager& manager) {
        json::Value list(json::arrayValue);
        manager.getDownloadStates(list);
        std::vector<std::string> ids;
        for (json::Value::ArrayIndex i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]["priority"].asInt(), static_cast<int>(i) + 1) << list[i].toFastString();
            ids.push_back(list[i]["taskid"].asString());
        }
        return ids;
    };

    auto manager = std::make_shared<logic::download::HttpManager>(io, channels, enviroment, nullptr);
    ASSERT_TRUE(manager->initialize());
    std::vector<std::string> model;
    std::mt19937 random(20261219);
    int made = 0;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const int pick = static_cast<int>(random() % 7);
        const std::string some = model.empty() ? "none" : model[random() % model.size()];
        auto at = std::find(model.begin(), model.end(), some);
        if (pick <= 1 || model.empty()) {
            const std::string id = "t" + std::to_string(made++);
            ASSERT_EQ(add(*manager, id, pathOf(id), false), 1);
            model.push_back(id);
        } else if (pick == 2) {
            // The same id, and another id on the same file, both meet the task that is there.
            EXPECT_EQ(add(*manager, some, pathOf("elsewhere"), false), -1);
            EXPECT_EQ(add(*manager, "other", pathOf(some), false), -1);
            // A re-add takes the task's place away and puts it last.
            ASSERT_EQ(add(*manager, some, pathOf(some), true), 1);
            model.erase(at);
            model.push_back(some);
        } else if (pick == 3) {
            EXPECT_TRUE(manager->doAction("remove", some, json::Value(json::objectValue)));
            model.erase(at);
            EXPECT_FALSE(manager->doAction("remove", some, json::Value(json::objectValue)));
        } else {
            const char* move = pick == 4 ? "up" : pick == 5 ? "down" : "prefer";
            EXPECT_TRUE(manager->doAction(move, some, json::Value(json::objectValue)));
            if (pick == 4 && at != model.begin())
                std::iter_swap(at, at - 1);
            else if (pick == 5 && at + 1 != model.end())
                std::iter_swap(at, at + 1);
            else if (pick == 6)
                std::rotate(model.begin(), at, at + 1);
        }
        ASSERT_EQ(shown(*manager), model);
    }
    manager->close();
    io.restart();
    io.poll();

    // A state file that names the first task twice keeps its first element.
    const fs::path stateFile = home.path() / "data" / "vrn-download-states.json";
    json::Value stored;
    ASSERT_TRUE(stored.parse(testing_support::readFile(stateFile), false));
    ASSERT_FALSE(model.empty());
    json::Value twice = stored["items"][0u];
    twice["filepath"] = json::Value(pathOf("twice").string());
    twice["filepath_tmp"] = json::Value(pathOf("twice").string() + ".temp");
    stored["items"].append(twice);
    testing_support::writeFile(stateFile, stored.toFastString());
    auto restarted = std::make_shared<logic::download::HttpManager>(io, channels, enviroment, nullptr);
    ASSERT_TRUE(restarted->initialize());
    EXPECT_EQ(shown(*restarted), model);
    EXPECT_EQ(add(*restarted, model.front(), pathOf("again"), false), -1);
    EXPECT_TRUE(restarted->doAction("remove", model.front(), json::Value(json::objectValue)));
    model.erase(model.begin());
    EXPECT_EQ(shown(*restarted), model);
    restarted->close();
    io.restart();
    io.poll();
}

// A single-file task saved as running is taken up again from what its files hold: a file that already took
// its name at its whole size (the engine stopped while it was being named) is finished, a temporary file
// is resumed, and a task with neither starts over or waits paused when it had bytes.
TEST(DownloadQueueOrderTest, ASavedRunningFileTaskLoadsFromWhatItsFilesHold) {
    testing_support::TempHome home(false);
    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    channel_testing::QuietLoopback quiet(enviroment);
    download_testing::manualQueueUnder(enviroment, home.path());
    enviroment.dataHome = fs::weakly_canonical(enviroment.dataHome).string();
    const struct {
        const char* id;
        bool named;
        bool temporary;
        int64_t finished;
        const char* state;
    } cases[] = {
        {"named", true, false, 100, "finished"}, {"resumed", false, true, 40, "pending"},
        {"lost", false, false, 40, "paused"},    {"fresh", false, false, 0, "pending"},
        {"short", true, false, 40, "paused"},
    };
    json::Value items(json::arrayValue);
    for (const auto& c : cases) {
        const fs::path dest = fs::path(enviroment.dataHome) / (std::string(c.id) + ".mp4");
        if (c.named)
            testing_support::writeFile(dest, std::string(std::string(c.id) == "short" ? 60 : 100, 'n'));
        if (c.temporary)
            testing_support::writeFile(dest.string() + ".temp",
                                       std::string(static_cast<size_t>(c.finished), 't'));
        json::Value element = queueFileParams(c.id, dest);
        element["id"] = json::Value(c.id);
        element["url"] = json::Value("http://127.0.0.1:9/" + std::string(c.id) + ".mp4");
        element["filepath_tmp"] = json::Value(dest.string() + ".temp");
        element["dataDirectory"] = json::Value(enviroment.dataHome);
        element["state"] = json::Value(1);
        element["size"] = json::Value(static_cast<json::Value::Int64>(100));
        element["finishedSize"] = json::Value(static_cast<json::Value::Int64>(c.finished));
        items.append(element);
    }
    json::Value stored(json::objectValue);
    stored["items"] = items;
    testing_support::writeFile(home.path() / "data" / "vrn-download-states.json", stored.toFastString());
    logic::base::Manager channels(io, enviroment);
    auto manager = std::make_shared<logic::download::HttpManager>(io, channels, enviroment, nullptr);
    ASSERT_TRUE(manager->initialize());
    for (const auto& c : cases)
        EXPECT_EQ(queueTaskState(*manager, c.id), c.state) << c.id;
    manager->close();
    io.restart();
    io.poll();
}

#ifdef PALVUE_HAS_VRND

std::string queueAddTarget(const std::string& url, const fs::path& path, const std::string& id,
                           const char* mediaType) {
    return "/download/add?enc=raw&direct=1&downloadtype=1&mediatype=" + std::string(mediaType) +
           "&taskid=" + id + "&url=" + testing_support::percentEncoded(url) +
           "&filepath=" + testing_support::percentEncoded(path.string());
}

json::Value queueDownloads(const testing_support::VrndEngine& engine) {
    json::Value root;
    root.parse(engine.get("/state/downloads").body, false);
    return root["state"]["resources"];
}

json::Value queueTask(const testing_support::VrndEngine& engine, const std::string& id) {
    for (const auto& task : queueDownloads(engine)) {
        if (task["taskid"].asString() == id)
            return task;
    }
    return json::Value();
}

std::string queueStateOf(const testing_support::VrndEngine& engine, const std::string& id) {
    return queueTask(engine, id)["stateName"].asString();
}

TEST(DownloadLoadTest, TheApiAnswersEveryCallWhileTheQueueSavesRemovesAndChanges) {
    if (!testing_support::NginxCdn::available())
        SKIP_FOR_MISSING_TOOL() << "needs nginx";
    testing_support::TempHome home(false);
    const fs::path served = home.path() / "cdn";
    const fs::path downloads = home.path() / "downloads";
    fs::create_directories(served);
    fs::create_directories(downloads);
    // A long film: ten thousand segments, each the same small file under its own query, so its index is
    // large and saved again as segments complete.
    constexpr size_t kPiece = 188 * 8;
    const std::string segment = testing_support::tsPatternSegment(0, kPiece * 2);
    testing_support::writeFile(served / "seg.ts", segment);
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int i = 0; i < 10000; ++i)
        playlist += "#EXTINF:1.000,\nseg.ts?n=" + std::to_string(i) + "\n";
    testing_support::writeFile(served / "long.m3u8", playlist + "#EXT-X-ENDLIST\n");
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(served));

    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data",
                                       testing_support::downloadEngineParams(downloads));
    ASSERT_GT(engine.port, 0);
    const std::string longUrl = cdn.baseURL() + "/long.m3u8";
    ASSERT_NE(engine.get(queueAddTarget(longUrl, downloads / "long", "long", "m3u8") + "&dsratio=20")
                  .body.find("\"code\":1"),
              std::string::npos);
    ASSERT_NE(engine.get(queueAddTarget(longUrl, downloads / "full", "full", "m3u8")).body.find("\"code\":1"),
              std::string::npos);
    // The second download holds thousands of files by the time it is removed.
    ASSERT_TRUE(
        testing_support::pollUntil([&] { return fs::exists(downloads / "full" / "download.index"); }));
    for (int i = 0; i < 3000; ++i)
        testing_support::writeFile(downloads / "full" / ("kept" + std::to_string(i) + ".ts"),
                                   std::string(4096, 'k'));
    ASSERT_TRUE(testing_support::pollUntil([&] {
        return fs::exists(downloads / "long" / "download.index") && queueStateOf(engine, "long") == "started";
    }));
    const int64_t longBefore = queueTask(engine, "long")["finished_size"].asInt64();

    std::atomic<bool> loading{true};
    std::atomic<int> polls{0};
    std::atomic<int> unanswered{0};
    std::thread poller([&] {
        do {
            const auto reply = engine.get("/state/ok");
            ++polls;
            if (reply.status != 200 || reply.body.size() < 2 ||
                reply.body.compare(reply.body.size() - 2, 2, "OK") != 0)
                ++unanswered;
        } while (loading);
    });
    const auto removed = engine.get("/download/remove?taskid=full&del_file=1");
    constexpr int kClients = 16;
    constexpr int kRounds = 15;
    std::atomic<int> refusedAdds{0};
    std::atomic<int> refusedRemoves{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int r = 0; r < kRounds; ++r) {
                const std::string id = "c" + std::to_string(c) + "r" + std::to_string(r);
                // Nothing listens there: the task starts, fails and is removed again.
                if (engine
                        .get(queueAddTarget("http://127.0.0.1:9/" + id + ".mp4", downloads / (id + ".mp4"),
                                            id, "mp4"))
                        .body.find("\"code\":1") == std::string::npos)
                    ++refusedAdds;
                if (engine.get("/download/remove?del_file=1&taskid=" + id).body.find("\" successes\"") ==
                    std::string::npos)
                    ++refusedRemoves;
            }
        });
    }
    for (auto& client : clients)
        client.join();
    loading = false;
    poller.join();

    EXPECT_NE(removed.body.find("\" successes\""), std::string::npos) << removed.body;
    EXPECT_GT(polls.load(), 0);
    EXPECT_EQ(unanswered.load(), 0) << "of " << polls.load() << " polls";
    EXPECT_EQ(refusedAdds.load(), 0);
    EXPECT_EQ(refusedRemoves.load(), 0);
    // The queue holds the long film alone, which kept going, and the removed download's files go.
    json::Value left = queueDownloads(engine);
    ASSERT_EQ(left.size(), 1u) << left.toFastString();
    EXPECT_EQ(left[0u]["taskid"].asString(), "long");
    EXPECT_NE(left[0u]["stateName"].asString(), "failed") << left.toFastString();
    // However long the load held the engine, the film fetched more once it was let go.
    EXPECT_TRUE(testing_support::pollUntil(
        [&] { return queueTask(engine, "long")["finished_size"].asInt64() > longBefore; }));
    EXPECT_FALSE(fs::exists(downloads / "full"));
    EXPECT_TRUE(testing_support::pollUntil([&] {
        std::error_code error;
        return fs::is_empty(downloads / ".vrn-discarded", error) || !fs::exists(downloads / ".vrn-discarded");
    }));
    // The saved queue agrees once its last save is written.
    EXPECT_TRUE(testing_support::pollUntil([&] {
        json::Value stored;
        return stored.parse(testing_support::readFile(home.path() / "data" / "vrn-download-states.json"),
                            false) &&
               stored["items"].size() == 1u && stored["items"][0u]["taskid"].asString() == "long";
    }));
}

#endif

}  // namespace
