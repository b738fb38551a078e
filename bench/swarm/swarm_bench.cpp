// A swarm of engine daemons on a simulated network (tests/support/Swarm.h), run on demand by run.sh.
// Usage: swarm_bench [--engines N] [--profile default|harsh] [--join S] [--play S] [--churn SHARE]
//                    [--partition N] [--cut S] [--rate KiB] [--max-peers N] [--seed N] [--vod S] [--work DIR]
//                    [--content vod|live|both] [--peers websocket|rtmfp|both] [--quiet] [--keep]
// --keep leaves the work folder (the engines' logs, nginx's log) in place for a look afterwards.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Swarm.h"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: swarm_bench [--engines N] [--profile default|harsh] [--join S] [--play S] "
        "[--churn SHARE] [--partition N] [--cut S] [--rate KiB] [--max-peers N] [--seed N] [--vod S] "
        "[--work DIR] "
        "[--content vod|live|both] [--peers websocket|rtmfp|both] [--quiet] [--keep]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    testing_support::SwarmOptions options;
    options.verbose = true;
    testing_support::LinkProfile::named("default", options.profile);
    options.partitionGroup = -1;
    bool keep = false;
    std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("swarm-bench-" + std::to_string(::getpid()));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--quiet") {
            options.verbose = false;
            continue;
        }
        if (arg == "--keep") {
            keep = true;
            continue;
        }
        if (value == nullptr)
            return usage();
        ++i;
        if (arg == "--engines")
            options.engines = std::atoi(value);
        else if (arg == "--profile") {
            if (!testing_support::LinkProfile::named(value, options.profile))
                return usage();
        } else if (arg == "--join")
            options.joinSeconds = std::atof(value);
        else if (arg == "--play")
            options.playSeconds = std::atof(value);
        else if (arg == "--churn")
            options.churnShare = std::atof(value);
        else if (arg == "--partition")
            options.partitionGroup = std::atoi(value);
        else if (arg == "--cut")
            options.partitionSeconds = std::atof(value);
        else if (arg == "--rate")
            options.cdnRateKiB = std::atoi(value);
        else if (arg == "--max-peers")
            options.maxPeers = std::atoi(value);
        else if (arg == "--seed")
            options.seed = static_cast<unsigned>(std::atoi(value));
        else if (arg == "--vod")
            options.vodSeconds = std::atoi(value);
        else if (arg == "--work")
            work = value;
        else if (arg == "--content") {
            options.vod = std::string(value) != "live";
            options.live = std::string(value) != "vod";
        } else if (arg == "--peers") {
            options.websocket = std::string(value) != "rtmfp";
            options.rtmfp = std::string(value) != "websocket";
        } else
            return usage();
    }
    // A fifth of the swarm is cut off unless told otherwise.
    if (options.partitionGroup < 0)
        options.partitionGroup = options.engines / 5;
    options.binDir = PALVUE_BIN_DIR;
    options.rtmfpServerScript = RTMFP_SERVER_SCRIPT;
    options.rtmfpFixtureDir = RTMFP_FIXTURE_DIR;
    options.work = work;
    const testing_support::SwarmReport report = testing_support::runSwarm(options);
    std::printf("%s", report.table().c_str());
    std::fflush(stdout);
    std::error_code ignored;
    if (keep)
        std::fprintf(stderr, "swarm: work folder kept in %s\n", work.c_str());
    else
        std::filesystem::remove_all(work, ignored);
    return report.error.empty() ? 0 : 1;
}
