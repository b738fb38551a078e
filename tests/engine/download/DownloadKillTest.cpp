// What a running vrnd answered about its download list is what it finds after a SIGKILL: several clients
// add and remove tasks while the engine is killed at a random moment of their burst, again and again, and
// every restart lists each task whose add was answered done and none whose removal was. A change the state
// file cannot take is answered as not saved.

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/front/json/Value.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

std::string killedAddTarget(const std::string& url, const fs::path& path, const std::string& id) {
    return "/download/add?enc=raw&direct=1&downloadtype=1&mediatype=mp4&taskid=" + id +
           "&url=" + testing_support::percentEncoded(url) +
           "&filepath=" + testing_support::percentEncoded(path.string());
}

// The ids the engine lists; false when it gave no list.
bool listedIds(const testing_support::VrndEngine& engine, std::set<std::string>& ids) {
    const auto reply = engine.get("/state/downloads");
    json::Value root;
    if (reply.status != 200 || !root.parse(reply.body, false) || !root["state"]["resources"].isArray())
        return false;
    ids.clear();
    for (const auto& task : root["state"]["resources"])
        ids.insert(task["taskid"].asString());
    return true;
}

// What one client learnt in a burst.
struct ClientRecord {
    std::set<std::string> added;
    std::set<std::string> removed;
    // Asked when the engine died, so either outcome is right.
    std::set<std::string> unsure;
    int refused = 0;
};

TEST(DownloadKillTest, EveryAnsweredAddAndRemovalSurvivesASigkill) {
    if (!testing_support::NginxCdn::available()) {
        SKIP_FOR_MISSING_TOOL() << "needs nginx";
    }
    testing_support::TempHome home(false);
    const fs::path served = home.path() / "cdn";
    const fs::path downloads = home.path() / "downloads";
    const fs::path data = home.path() / "data";
    fs::create_directories(served);
    fs::create_directories(downloads);
    testing_support::writeFile(served / "film.mp4", std::string(4 << 20, 'f'));
    // Slow enough that the first tasks keep running, and saving, through each burst.
    testing_support::NginxCdn::Options slow;
    slow.serverConfig = "limit_rate 100k;";
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(served, slow));

    constexpr int kKills = 30;
    constexpr int kClients = 4;
    // Each client keeps about this many tasks of its own, so that the list stays short.
    constexpr size_t kOwnTasks = 8;
    std::mt19937 random(20261228);
    std::set<std::string> present;
    std::set<std::string> mustHave;
    std::set<std::string> mustLack;
    int answered = 0;
    int serial = 0;
    for (int kill = 0; kill <= kKills; ++kill) {
        SCOPED_TRACE("restart " + std::to_string(kill));
        testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", data,
                                           testing_support::downloadEngineParams(downloads));
        ASSERT_GT(engine.port, 0);
        ASSERT_TRUE(listedIds(engine, present));
        for (const auto& id : mustHave)
            EXPECT_TRUE(present.count(id)) << id << " was answered added and is gone";
        for (const auto& id : mustLack)
            EXPECT_FALSE(present.count(id)) << id << " was answered removed and is back";
        if (kill == kKills || ::testing::Test::HasFailure())
            break;

        std::vector<std::vector<std::string>> own(kClients);
        for (const auto& id : present)
            own[static_cast<size_t>(id[1] - '0')].push_back(id);
        std::vector<ClientRecord> records(kClients);
        std::atomic<bool> killed{false};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            const unsigned seed = static_cast<unsigned>(random());
            const int first = serial;
            serial += 100000;
            clients.emplace_back([&, c, seed, first] {
                std::mt19937 pick(seed);
                ClientRecord& record = records[static_cast<size_t>(c)];
                std::vector<std::string>& tasks = own[static_cast<size_t>(c)];
                int next = first;
                while (!killed) {
                    const bool remove = !tasks.empty() && (tasks.size() >= kOwnTasks || pick() % 3 == 0);
                    if (remove) {
                        const size_t at = pick() % tasks.size();
                        const std::string id = tasks[at];
                        tasks.erase(tasks.begin() + static_cast<long>(at));
                        const auto reply = engine.get("/download/remove?taskid=" + id +
                                                      (pick() % 2 == 0 ? "&del_file=1" : ""));
                        if (reply.status == 0) {
                            record.unsure.insert(id);
                            break;
                        }
                        if (reply.body.find("\" successes\"") != std::string::npos)
                            record.removed.insert(id);
                        else
                            ++record.refused;
                    } else {
                        // "c<client>-<serial>": the client is read back from the id after a restart.
                        const std::string id = "c" + std::to_string(c) + "-" + std::to_string(next++);
                        const auto reply = engine.get(
                            killedAddTarget(cdn.baseURL() + "/film.mp4", downloads / (id + ".mp4"), id));
                        if (reply.status == 0) {
                            record.unsure.insert(id);
                            break;
                        }
                        if (reply.body.find("\"code\":1") != std::string::npos) {
                            record.added.insert(id);
                            tasks.push_back(id);
                        } else {
                            ++record.refused;
                        }
                    }
                }
            });
        }
        // The kill lands anywhere in the burst, an answer just sent or a save just begun.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 900));
        ASSERT_EQ(::kill(engine.pid(), SIGKILL), 0);
        killed = true;
        for (auto& client : clients)
            client.join();
        engine.stop();

        mustHave = present;
        mustLack.clear();
        for (const auto& record : records) {
            EXPECT_EQ(record.refused, 0);
            answered += static_cast<int>(record.added.size() + record.removed.size());
            for (const auto& id : record.added)
                mustHave.insert(id);
            for (const auto& id : record.removed) {
                mustHave.erase(id);
                mustLack.insert(id);
            }
            for (const auto& id : record.unsure)
                mustHave.erase(id);
        }
    }
    // Enough changes were answered for the kills to have met some of them.
    EXPECT_GT(answered, kKills * kClients);
}

// A change the state file cannot take is made, and its answer says it is not saved; once the file can be
// written again, answers no longer say so.
TEST(DownloadKillTest, AChangeTheStateFileCannotTakeIsAnsweredAsNotSaved) {
    testing_support::TempHome home(false);
    const fs::path downloads = home.path() / "downloads";
    const fs::path data = home.path() / "data";
    fs::create_directories(downloads);
    // A folder where the state file goes, with something in it: nothing can take its name.
    const fs::path blocked = data / "vrn-download-states.json";
    fs::create_directories(blocked);
    testing_support::writeFile(blocked / "kept", "k");
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", data,
                                       testing_support::downloadEngineParams(downloads));
    ASSERT_GT(engine.port, 0);

    const auto add = [&](const std::string& id) {
        json::Value reply;
        reply.parse(
            engine.get(killedAddTarget("http://127.0.0.1:9/" + id + ".mp4", downloads / (id + ".mp4"), id))
                .body,
            false);
        return reply["state"];
    };
    const auto remove = [&](const std::string& id) {
        json::Value reply;
        reply.parse(engine.get("/download/remove?taskid=" + id).body, false);
        return reply["state"];
    };
    json::Value state = add("a");
    EXPECT_EQ(state["code"].asInt(), 1) << state.toFastString();
    EXPECT_TRUE(state.isMember("saved") && !state["saved"].asBool()) << state.toFastString();
    EXPECT_NE(state["msg"].asString().find("not saved"), std::string::npos) << state.toFastString();
    state = remove("a");
    EXPECT_EQ(state["code"].asInt(), 1) << state.toFastString();
    EXPECT_TRUE(state.isMember("saved") && !state["saved"].asBool()) << state.toFastString();
    std::set<std::string> ids;
    ASSERT_TRUE(listedIds(engine, ids));
    EXPECT_TRUE(ids.empty());

    fs::remove_all(blocked);
    state = add("b");
    EXPECT_EQ(state["code"].asInt(), 1) << state.toFastString();
    EXPECT_FALSE(state.isMember("saved")) << state.toFastString();
    // Answered once on the disk: the file holds the task already.
    json::Value stored;
    ASSERT_TRUE(stored.parse(testing_support::readFile(blocked), false));
    ASSERT_EQ(stored["items"].size(), 1u) << stored.toFastString();
    EXPECT_EQ(stored["items"][0u]["taskid"].asString(), "b");
}

}  // namespace

#endif
