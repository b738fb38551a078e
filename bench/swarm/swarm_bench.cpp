// A swarm of engine daemons on a simulated network (tests/support/Swarm.h), run on demand by run.sh.
// Usage: swarm_bench [--engines N] [--profile default|harsh] [--join S] [--play S] [--churn SHARE]
//                    [--partition N] [--cut S] [--rate KiB] [--max-peers N] [--seed N] [--vod S] [--work DIR]
//                    [--content vod|live|both] [--peers websocket|rtmfp|both]
//                    [--peers-off after|before|none] [--quiet] [--keep]
// --peers-off runs the same audience again with peers off (after the run with peers by default), for
// what the peers saved the CDN. --keep leaves the work folder (the engines' logs, nginx's log) in place for a
// look afterwards.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/Swarm.h"

namespace {

// Each engine host first fetches one segment straight from the CDN, the start-up to compare with: the
// vod's first segment, or the newest of the live window (one of the same segments, round and round).
// Those bytes are the bench's own measurement, not the engines' traffic, but the CDN's log counts them;
// they are told apart here.
void printProbeShare(const testing_support::SwarmReport& report, const std::filesystem::path& work) {
    std::error_code error;
    const auto first = std::filesystem::file_size(work / "cdn" / "seg0.ts", error);
    if (error)
        return;
    long long all = 0;
    long long count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work / "cdn", error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".ts") {
            all += static_cast<long long>(entry.file_size());
            count += 1;
        }
    }
    std::printf("the CDN log above counts each engine host's CDN-alone start-up fetch; without it:\n");
    for (size_t g = 0; g < report.groups.size(); ++g) {
        const auto& group = report.groups[g];
        const double each = group.content == "vod" ? static_cast<double>(first)
                                                   : static_cast<double>(all) / static_cast<double>(count);
        const double probe = each * group.engines;
        const double received = static_cast<double>(group.receivedBytes);
        const double engines = static_cast<double>(group.cdnBytes) - probe;
        // The run with peers off made the same fetches.
        std::string saved;
        if (g < report.peersOff.size() && static_cast<double>(report.peersOff[g].cdnBytes) > probe) {
            char text[64];
            std::snprintf(
                text, sizeof(text), ", saved %5.1f%%",
                100.0 * (1.0 - engines / (static_cast<double>(report.peersOff[g].cdnBytes) - probe)));
            saved = text;
        }
        std::printf(
            "%-9s %-4s  start-up fetches %4d x %6.1f K = %6.1f M, engines' CDN %8.1f M, offload "
            "%5.1f%%%s, second copies %5.1f M%s\n",
            group.protocol.c_str(), group.content.c_str(), group.engines, each / 1024.0, probe / 1048576.0,
            engines / 1048576.0, received > 0 ? 100.0 * (1.0 - engines / received) : 0.0, saved.c_str(),
            static_cast<double>(group.duplicateBytes) / 1048576.0,
            group.content == "vod" ? "" : " (a mean segment)");
    }
}

int usage() {
    std::fprintf(
        stderr,
        "usage: swarm_bench [--engines N] [--profile default|harsh] [--join S] [--play S] "
        "[--churn SHARE] [--partition N] [--cut S] [--rate KiB] [--max-peers N] [--seed N] [--vod S] "
        "[--work DIR] "
        "[--content vod|live|both] [--peers websocket|rtmfp|both] [--peers-off after|before|none] [--quiet] "
        "[--keep]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    testing_support::SwarmOptions options;
    options.verbose = true;
    testing_support::LinkProfile::named("default", options.profile);
    options.partitionGroup = -1;
    options.peersOff = testing_support::SwarmOptions::Baseline::after;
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
        } else if (arg == "--peers-off") {
            const std::string when = value;
            if (when == "after")
                options.peersOff = testing_support::SwarmOptions::Baseline::after;
            else if (when == "before")
                options.peersOff = testing_support::SwarmOptions::Baseline::before;
            else if (when == "none")
                options.peersOff = testing_support::SwarmOptions::Baseline::none;
            else
                return usage();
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
    options.keepWork = keep;
    const testing_support::SwarmReport report = testing_support::runSwarm(options);
    std::printf("%s", report.table().c_str());
    if (report.error.empty())
        printProbeShare(report, work);
    std::fflush(stdout);
    std::error_code ignored;
    if (keep)
        std::fprintf(stderr, "swarm: work folder kept in %s\n", work.c_str());
    else
        std::filesystem::remove_all(work, ignored);
    return report.error.empty() ? 0 : 1;
}
