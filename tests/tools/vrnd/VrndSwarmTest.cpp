// Six engine daemons, each on a host of its own in a simulated network whose links are delayed,
// jittered, lossy and slow on the way up, play at playback speed over WebSocket and RTMFP peers from a
// rate-limited nginx CDN, one of them killed half way and replaced; then the same audience plays with
// peers off. No reader may stall, and by the CDN's own log the peers must have saved it a clear share of
// what it sent with peers off: bytes peers carry that the CDN sends as well save nothing. On the live
// window the engines hold back from its newest segment by their play offset, which gives peers the time
// to pass each new segment on instead of every engine asking the CDN for it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Swarm.h"
#include "tests/support/TestSupport.h"

#ifdef PALVUE_HAS_VRND

namespace {

testing_support::SwarmReport runSixEngines(bool live, const std::filesystem::path& work) {
    testing_support::SwarmOptions options;
    testing_support::LinkProfile::named("default", options.profile);
    options.engines = 6;
    options.joinSeconds = 6;
    // A live engine holds, when its reader stops, what it fetched ahead of it up to the window's newest
    // segment, some 45 s of media: a cost the same whatever the length of the play, which 30 s of play
    // do not earn back and 90 s do.
    options.playSeconds = live ? 90 : 30;
    options.vodSeconds = 40;
    options.churnShare = 1.0 / 6;
    options.partitionGroup = 0;
    options.vod = !live;
    options.live = live;
    options.peersOff = testing_support::SwarmOptions::Baseline::after;
    options.binDir = PALVUE_BIN_DIR;
    options.rtmfpServerScript = RTMFP_SERVER_SCRIPT;
    options.rtmfpFixtureDir = RTMFP_FIXTURE_DIR;
    options.work = work;
    return testing_support::runSwarm(options);
}

// In both runs no stall and every reader played to its end, the readers with peers played what those
// without did, and the CDN's log with peers is at least `savedShare` below its log with peers off (a
// share below 0: at most that much above it).
void expectCdnSavedWithoutStall(const testing_support::SwarmReport& report, double savedShare) {
    ASSERT_TRUE(report.error.empty()) << report.error;
    // The figures go in the test's output also when it holds, for the margin's history.
    std::printf("%s", report.table().c_str());
    ASSERT_EQ(report.groups.size(), 2u) << report.table();
    ASSERT_EQ(report.peersOff.size(), report.groups.size()) << report.table();
    EXPECT_EQ(report.mediaDigest, report.peersOffMediaDigest) << "both runs play the same files";
    for (size_t g = 0; g < report.groups.size(); ++g) {
        const auto& on = report.groups[g];
        const auto& off = report.peersOff[g];
        SCOPED_TRACE(on.protocol);
        for (const auto* run : {&on, &off}) {
            EXPECT_EQ(run->stalls, 0) << report.table();
            EXPECT_EQ(run->readersIncomplete, 0) << report.table();
        }
        ASSERT_GT(off.bytesToReaders, 0) << report.table();
        EXPECT_GT(static_cast<double>(on.bytesToReaders), 0.9 * static_cast<double>(off.bytesToReaders))
            << report.table();
        EXPECT_GE(report.saved(g), savedShare) << report.table();
    }
}

TEST(VrndSwarm, SixEnginesOnADelayedLossyNetworkSaveTheCdnPartOfTheVodWithoutAStall) {
    const std::string why = testing_support::SwarmNetwork::unavailable();
    ASSERT_TRUE(why.empty()) << why;
    testing_support::TempHome home(false);
    expectCdnSavedWithoutStall(runSixEngines(false, home.path()), 0.15);
}

TEST(VrndLiveSwarm, SixEnginesPlayBehindTheLiveEdgeWithoutAStallAndSaveTheCdnPartOfIt) {
    const std::string why = testing_support::SwarmNetwork::unavailable();
    ASSERT_TRUE(why.empty()) << why;
    testing_support::TempHome home(false);
    // Each of a group's three engines pre-fetches from the CDN about a third of the pieces of each new
    // segment that no peer has told of, takes from its peers what they fetched, and from the CDN, when
    // its reader nears them, the pieces nobody took: over 90 s of play the CDN sent a quarter less than
    // with peers off. Pieces the CDN sends that peers carry as well leave it sending more than without.
    expectCdnSavedWithoutStall(runSixEngines(true, home.path()), 0.10);
}

// The namespaces named with `prefix` and the processes inside them.
std::vector<std::string> namespacesOf(const std::string& prefix, std::vector<pid_t>* pids = nullptr) {
    std::string list;
    testing_support::swarmCommand("ip netns list", &list);
    std::vector<std::string> found;
    std::istringstream lines(list);
    std::string name;
    std::string rest;
    while (lines >> name && std::getline(lines, rest)) {
        if (name.rfind(prefix + "-", 0) != 0)
            continue;
        found.push_back(name);
        std::string inside;
        testing_support::swarmCommand("ip netns pids " + name, &inside);
        std::istringstream numbers(inside);
        for (pid_t pid = 0; pids != nullptr && numbers >> pid;)
            pids->push_back(pid);
    }
    return found;
}

bool running(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Nothing of the swarm `prefix` is left: no namespace, none of `pids`, none of `folders`.
bool nothingLeft(const std::string& prefix, const std::vector<pid_t>& pids,
                 const std::vector<std::filesystem::path>& folders) {
    if (!namespacesOf(prefix).empty())
        return false;
    for (pid_t pid : pids)
        if (running(pid))
            return false;
    for (const auto& folder : folders)
        if (std::filesystem::exists(folder))
            return false;
    return true;
}

// A guarded network of three hosts in a child process, stopped by each signal: on SIGINT and SIGTERM it
// has removed its namespaces, processes and folders by the time it ends, on SIGKILL its watchdog does.
TEST(SwarmCleanup, AStoppedOrKilledSwarmLeavesNothingBehind) {
    const std::string why = testing_support::SwarmNetwork::unavailable();
    ASSERT_TRUE(why.empty()) << why;
    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        testing_support::TempHome work(false);
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            testing_support::SwarmNetwork network;
            testing_support::LinkProfile profile;
            testing_support::LinkProfile::named("default", profile);
            std::string error = network.guard(work.path());
            if (error.empty())
                error = network.make(3, profile, 1);
            const std::string said = error.empty() ? "made" : error;
            (void)!::write(ready[1], said.data(), said.size());
            ::close(ready[1]);
            if (!error.empty())
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        std::string said;
        char buffer[256];
        for (ssize_t got; (got = ::read(ready[0], buffer, sizeof(buffer))) > 0;)
            said.append(buffer, static_cast<size_t>(got));
        ::close(ready[0]);
        const std::string prefix = "pvs" + std::to_string(child);
        std::vector<pid_t> pids;
        const auto made = namespacesOf(prefix, &pids);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(said, "made");
        EXPECT_EQ(made.size(), 4u);
        EXPECT_FALSE(pids.empty());
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        const std::vector<std::filesystem::path> folders = {
            work.path(), std::filesystem::temp_directory_path() / (prefix + "-vde"),
            std::filesystem::temp_directory_path() / (prefix + "-owner")};
        if (signal == SIGKILL)
            EXPECT_TRUE(testing_support::pollUntil([&] { return nothingLeft(prefix, pids, folders); }));
        else
            EXPECT_TRUE(nothingLeft(prefix, pids, folders));
        testing_support::SwarmNetwork::removeLeftovers(prefix);
    }
}

// What a swarm whose process died with its watchdog left (a namespace with a process inside, the socket
// folder, the work folder its owner file names) goes when the next swarm is guarded; a swarm whose
// process runs keeps its namespace.
TEST(SwarmCleanup, ALaterSwarmRemovesWhatAKilledOneLeft) {
    const std::string why = testing_support::SwarmNetwork::unavailable();
    ASSERT_TRUE(why.empty()) << why;
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const pid_t alive = ::fork();
    ASSERT_GE(alive, 0);
    if (alive == 0) {
        for (;;)
            ::pause();
    }
    const std::string deadPrefix = "pvs" + std::to_string(gone);
    const std::string livePrefix = "pvs" + std::to_string(alive);
    const auto temp = std::filesystem::temp_directory_path();
    testing_support::TempHome work(false);
    testing_support::writeFile(work.path() / "engines" / "log", "x");
    testing_support::writeFile(temp / (deadPrefix + "-vde") / "ctl", "");
    testing_support::writeFile(temp / (deadPrefix + "-owner"), "12345\n" + work.path().string() + "\n");
    for (const auto& prefix : {deadPrefix, livePrefix})
        ASSERT_EQ(testing_support::swarmCommand("ip netns add " + prefix + "-h2 && ip netns exec " + prefix +
                                                "-h2 setsid -f sleep 600 </dev/null >/dev/null 2>&1"),
                  0);
    std::vector<pid_t> pids;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        pids.clear();
        namespacesOf(deadPrefix, &pids);
        return !pids.empty();
    }));
    {
        testing_support::SwarmNetwork network;
        EXPECT_EQ(network.guard({}), "");
        EXPECT_TRUE(nothingLeft(deadPrefix, pids,
                                {work.path(), temp / (deadPrefix + "-vde"), temp / (deadPrefix + "-owner")}));
        EXPECT_EQ(namespacesOf(livePrefix).size(), 1u);
    }
    testing_support::SwarmNetwork::removeLeftovers(livePrefix);
    testing_support::SwarmNetwork::removeLeftovers(deadPrefix);
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
}

}  // namespace

#endif
