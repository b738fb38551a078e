#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>

#include "tests/tracker/TrackerFixture.h"
#include "tracker/MsgKinds.h"
#include "tracker/UnsentStore.h"

extern char** environ;

namespace tracker_test {
namespace {

pid_t spawnChild(std::vector<std::string> args) {
    args.insert(args.begin(), TRACKER_CHILD_PATH);
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// The event ids in the store; every stored file must read back whole.
std::vector<std::string> storedEvents(size_t& damaged) {
    std::vector<std::string> ids;
    damaged = 0;
    for (const auto& file : orlis::UnsentStore::all()) {
        msg::EventRequest event;
        std::string bytes = testing_support::readFile(file.path);
        if (event.ParseFromString(bytes)) {
            ids.push_back(event.event_id());
        } else {
            ++damaged;
        }
    }
    return ids;
}

using CrashRecoveryTest = TrackerFixture;

// A tracker killed at any moment, twenty times over, and started again loses nothing it had stored
// and sends every stored event exactly once.
TEST_F(CrashRecoveryTest, KilledTwentyTimesWhileSavingLosesNothingStored) {
    setenv("PALVUE_TRACKER_PAUSE_MS", "0", 1);
    setenv("PALVUE_TRACKER_STORE_MAX_FILES", "100000", 1);
    setenv("PALVUE_TRACKER_STORE_MAX_BYTES", "100000000", 1);
    size_t before = 0;
    for (int run = 0; run < 20; ++run) {
        pid_t child = spawnChild({"store", std::to_string(run)});
        ASSERT_GT(child, 0);
        size_t wanted = before + 1 + static_cast<size_t>(run % 4);
        bool stored = testing_support::pollUntil([&] { return orlis::UnsentStore::all().size() >= wanted; });
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(stored) << "run " << run << " stored nothing";
        ASSERT_TRUE(WIFSIGNALED(status));
        before = orlis::UnsentStore::all().size();
    }
    size_t damaged = 0;
    auto stored = storedEvents(damaged);
    EXPECT_EQ(damaged, 0u);
    ASSERT_GE(stored.size(), 20u);

    collector_->start();
    pid_t sender = spawnChild({"send"});
    ASSERT_GT(sender, 0);
    int status = 0;
    bool ended = testing_support::pollUntil([&] { return waitpid(sender, &status, WNOHANG) == sender; });
    if (!ended) {
        kill(sender, SIGKILL);
        waitpid(sender, &status, 0);
    }
    ASSERT_TRUE(ended) << "the sender did not end; " << orlis::UnsentStore::all().size()
                       << " files stay stored";
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    std::map<std::string, int> received;
    for (const auto& frame : collector_->frames()) {
        msg::EventRequest event;
        ASSERT_TRUE(event.ParseFromString(frame.payload));
        ++received[event.event_id()];
    }
    EXPECT_EQ(received.size(), stored.size());
    for (const auto& id : stored) {
        EXPECT_EQ(received[id], 1) << id;
    }
}

}  // namespace
}  // namespace tracker_test
