// For each run it prints, per engine, the bytes from peers (the engine's own statistics), stalls and
// resident memory, and in total the share of bytes from peers checked against the CDN's byte log, and
// the CDN bytes of the peer run beside those of the CDN-only run as a ratio.

#include "bench/PeersBench.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

namespace peers_bench {

namespace {

namespace fs = std::filesystem;
using BenchClock = std::chrono::steady_clock;

// A piece is 188 * 160 = 30080 bytes, a whole number of 188-byte TS packets, so no piece ends
// inside a packet. Eight of them make a segment of 240640 bytes, which the report prints as 235
// KiB.
constexpr size_t kPieceBytes = 188 * 160;
constexpr int kPiecesPerSegment = 8;
// The step of the playback clock in play(). Vod writes the same duration into the playlist as
// literal text, so a change here has to be made in its EXTINF and TARGETDURATION lines too.
constexpr double kSegmentSeconds = 2.0;
// The selector's tuning for the group; the urgent window is short so that peers a few seconds behind
// one another can help each other.
constexpr const char* kSelectorTuning =
    "\"maxPeers\":8,\"urgentSize\":2,\"p2pUploadEnabled\":true,\"p2pUploadLimit\":false,\"hbInterval\":2,"
    "\"p2pShareRangeInterval\":2,\"fetchRate\":0.5";

using Reply = testing_support::VrndReply;

// The selector's "protocols": the CDN and `kind` enabled, every other kind of peer disabled.
std::string selectorProtocols(const PeerKind& kind) {
    // For the key "websocket" this gives cdn and websocket "disabled":false, rtmfp and webrtc
    // "disabled":true. A key that is none of the three leaves each peer kind disabled.
    std::string protocols = "{\"cdn\":{\"disabled\":false}";
    for (const char* key : {"rtmfp", "websocket", "webrtc"})
        protocols +=
            std::string(",\"") + key + "\":{\"disabled\":" + (kind.key == key ? "false" : "true") + "}";
    return protocols + "}";
}

// The vod on the devserver, its segments answered after `delay` seconds each, with the GSLB and
// selector answers that lead the engines to it and to each other.
struct Vod {
    // Registers every answer on the server, so it has to run before the first engine starts. The
    // program id is part of the playlist, segment and GSLB paths.
    Vod(DevServer& server, const Options& options, const PeerKind& kind, const std::string& programId) {
        const std::string base = server.baseURL();
        std::string playlist =
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
            "#EXT-ORVU-PROGRAM-ID:" +
            programId + "\n";
        int64_t pieceId = 1;
        for (int i = 0; i < options.segments; ++i) {
            const std::string data = testing_support::tsPatternSegment(i, kPieceBytes * kPiecesPerSegment);
            playlist += testing_support::tsPieceLines(data, kPieceBytes, pieceId);
            const std::string path = "/vod/" + programId + "/seg" + std::to_string(i) + ".ts";
            playlist += "#EXTINF:2.000,\n" + base + path + "\n";
            DevServer::Override reply;
            // Only the segment answers get the delay; the playlist, GSLB and selector overrides
            // below leave that field at its default.
            reply.body = data;
            reply.contentType = "video/mp2t";
            reply.delaySeconds = options.cdnDelaySeconds;
            server.setOverride(path, reply);
            // paths and sizes grow together: index i in both is segment i, which play() and
            // cdnBytes() rely on.
            paths.push_back(path);
            sizes.push_back(data.size());
        }
        // The end tag marks the playlist as complete, so a player has no reason to reload it for
        // further segments.
        playlist += "#EXT-X-ENDLIST\n";
        const std::string list = "/vod/" + programId + "/index.m3u8";
        DevServer::Override playlistReply;
        playlistReply.body = playlist;
        server.setOverride(list, playlistReply);
        // The answer names the client's region, as the maker's GSLB does, so the engines go straight
        // to the selector.
        const std::string gslb = "/gslb/" + programId;
        DevServer::Override gslbReply;
        gslbReply.body = "{\"ercode\":0,\"geo\":\"CN.1.1.1.1\",\"location\":\"" + base + list +
                         "\",\"nodelist\":[{\"name\":\"PRIMARY\",\"location\":\"" + base + list + "\"}]}";
        server.setOverride(gslb, gslbReply);
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        // Only the RTMFP address can point elsewhere; the proxy and tracker addresses below are
        // those of the devserver in either case.
        const std::string rtmfp = kind.rtmfpServer.empty() ? host : kind.rtmfpServer;
        DevServer::Override selector;
        // kSelectorTuning is a bare run of JSON members with no comma at either end, so the commas
        // around it have to come from the pieces before and after it.
        selector.body = "{\"result\":\"success\",\"server\":\"bench-selector\",\"value\":{\"rtmfpId\":\"" +
                        rtmfp + "\",\"proxyId\":\"" + host + "\",\"trackerId\":\"" + host + "\"," +
                        kSelectorTuning +
                        ",\"p2pUrgentUploadEnabled\":" + (options.urgentUpload ? "true" : "false") +
                        ",\"protocols\":" + selectorProtocols(kind) + "}}";
        server.setOverride("/query", selector);
        address = base + gslb;
    }

    // Bytes the CDN sent for the segments, from the Range headers of its request log.
    int64_t cdnBytes(const DevServer& server) const {
        // Adds up what was asked for, request by request, so a segment fetched by three engines
        // counts three times. Of a 240640-byte segment, "bytes=0-30079" counts 30080,
        // "bytes=30080-" counts 210560, and a request without a range counts the whole segment.
        int64_t total = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
            for (const auto& request : server.requestsFor(paths[i])) {
                const std::string range = request.header("Range");
                std::smatch match;
                if (std::regex_search(range, match, std::regex("bytes=([0-9]+)-([0-9]*)"))) {
                    const int64_t first = std::stoll(match[1]);
                    const int64_t last =
                        match[2].length() > 0 ? std::stoll(match[2]) : static_cast<int64_t>(sizes[i]) - 1;
                    // The end is inclusive and is cut to the last byte of the segment:
                    // "bytes=210560-300000" counts 240639 - 210560 + 1 = 30080.
                    total += std::min<int64_t>(last, static_cast<int64_t>(sizes[i]) - 1) - first + 1;
                } else {
                    total += static_cast<int64_t>(sizes[i]);
                }
            }
        }
        return total;
    }

    std::string address;
    std::vector<std::string> paths;
    std::vector<size_t> sizes;
};

// One engine and what its player saw. The player thread alone writes the last three fields while
// it runs, and runOnce() reads them after joining it, so they need no lock.
struct Engine {
    std::unique_ptr<testing_support::VrndEngine> process;
    int stalls = 0;
    double stalledSeconds = 0;
    bool complete = false;
};

// BENCH_LOG_LEVEL (the engine's level mask, 31 for everything) keeps more of the engines' logs.
bool startEngine(Engine& engine, const std::string& address, const fs::path& folder,
                 const std::string& services, const std::string& extra) {
    // Both lookup hosts are set to the devserver, so its overrides answer the GSLB and selector
    // queries. The extra parameter carries no leading "&"; it is added here.
    const char* level = std::getenv("BENCH_LOG_LEVEL");
    std::string params = std::string("&log_level=") + (level != nullptr ? level : "2") +
                         "&gslb_host=" + services + "&selector_host=" + services;
    if (!extra.empty())
        params += "&" + extra;
    engine.process = std::make_unique<testing_support::VrndEngine>(std::string(PALVUE_BIN_DIR) + "/vrnd",
                                                                   address, folder, params);
    // A failed start still leaves engine.process set, which is why the report in runOnce() tests
    // the pid as well as the pointer.
    return engine.process->port > 0;
}

// Plays in real time: playback starts with the first slice; a slice that arrives after the playback
// position reached it is a stall, and playback waits for it.
void play(Engine& engine, const Vod& vod) {
    const std::string target = "/play?enc=raw&url=" + testing_support::percentEncoded(vod.address);
    Reply answer;
    // The engine may not have the playlist ready at once, so the request is repeated up to 100
    // times with 100 ms between tries.
    for (int tries = 0; tries < 100 && (answer = engine.process->get(target)).status != 200; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::string> slices;
    std::regex slice("(/play/slices/[^\\s]+)");
    // The slice paths are taken in playlist order, so slices[i] is checked against vod.sizes[i]
    // below.
    for (std::sregex_iterator it(answer.body.begin(), answer.body.end(), slice), end; it != end; ++it)
        slices.push_back((*it)[1]);
    BenchClock::time_point due{};
    for (size_t i = 0; i < slices.size() && i < vod.sizes.size(); ++i) {
        // Each slice after the first is asked for 500 ms before it is due. If slice 0 arrives at 0
        // s, slice 1 is due at 2.0 s and requested at 1.5 s: arriving at 1.9 s it is in time,
        // arriving at 2.3 s it is a stall of 0.3 s. When that moment has already passed, the sleep
        // returns at once.
        if (i > 0)
            std::this_thread::sleep_until(due - std::chrono::milliseconds(500));
        // The limit is per slice and is looked at only between requests. Giving up leaves complete
        // false, which the report marks as incomplete.
        const auto giveUp = BenchClock::now() + std::chrono::seconds(60);
        Reply reply;
        // A 200 with a body of the wrong length is retried like an error, so a truncated slice
        // doesn't count as arrived, and the time spent retrying shows up as a stall.
        while ((reply = engine.process->get(slices[i])).status != 200 || reply.body.size() != vod.sizes[i]) {
            if (BenchClock::now() > giveUp)
                return;
        }
        const auto arrived = BenchClock::now();
        // The first arrival starts the clock, so the wait before playback is not counted as a
        // stall.
        if (i == 0) {
            due = arrived;
        } else if (arrived > due) {
            engine.stalls += 1;
            engine.stalledSeconds += std::chrono::duration<double>(arrived - due).count();
            // Moving the clock to the arrival charges a delay once. In the example above slice 2
            // becomes due at 4.3 s; with the old clock the same 0.3 s could be counted again for
            // later slices.
            due = arrived;
        }
        due += std::chrono::milliseconds(static_cast<int>(kSegmentSeconds * 1000));
    }
    engine.complete = true;
}

// The kernel gives the figure in kB after the six characters of "VmRSS:"; atoll skips the blanks
// and stops at the unit. The result is 0 when the process is gone or has no such line.
int64_t residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    }
    return 0;
}

// cdnBytes comes from the devserver's request log, the other two are sums of the engines' own
// statistics. All stay 0 when the devserver cannot start.
struct RunResult {
    int64_t cdnBytes = 0;
    int64_t engineBytes = 0;
    int64_t peerBytes = 0;
};

// Each run has its own devserver, so its request log starts empty and cdnBytes() counts this run
// alone.
RunResult runOnce(const Options& options, const PeerKind& kind, bool peers, const fs::path& root) {
    DevServer server;
    if (!server.start())
        return {};
    const std::string services = "127.0.0.1:" + std::to_string(server.port());
    // The program name also names the data folders, and its "p2p-" or "cdn-" part keeps the second
    // run from finding slices the first one stored.
    const std::string program =
        std::string("peers-bench-") + (peers ? "p2p-" : "cdn-") + std::to_string(::getpid());
    Vod vod(server, options, kind, program);
    // Sized once and never resized, because the player threads hold references to its elements.
    std::vector<Engine> started(static_cast<size_t>(options.engines));
    std::vector<std::thread> players;
    for (int i = 0; i < options.engines; ++i) {
        auto& engine = started[static_cast<size_t>(i)];
        const std::string address = "127.0.0." + std::to_string(i + 2);
        // The selector's answer is built the same way in both runs; the CDN-only run differs by a
        // start parameter such as "disable_websocket=1".
        if (!startEngine(engine, address, root / (program + "-" + std::to_string(i)), services,
                         peers ? std::string() : "disable_" + kind.key + "=1")) {
            std::fprintf(stderr, "engine %d did not start\n", i);
            continue;
        }
        players.emplace_back([&engine, &vod] { play(engine, vod); });
        if (i + 1 < options.engines)
            std::this_thread::sleep_for(std::chrono::duration<double>(options.startGapSeconds));
    }
    // Engines are stopped only after the last player is done, so one that finishes early stays up
    // and can still serve the later ones.
    for (auto& player : players)
        player.join();

    RunResult result;
    std::printf(
        "%s run: %d engines, %d segments of %zu KiB, CDN delay %.0f ms, %.1f s apart, urgent upload %s\n",
        peers ? (kind.name + " peers").c_str() : "CDN only (peer figure)", options.engines, options.segments,
        vod.sizes.empty() ? size_t{0} : vod.sizes[0] / 1024, options.cdnDelaySeconds * 1000,
        options.startGapSeconds, options.urgentUpload ? "on" : "off");
    std::printf("  %-10s %12s %12s %7s %8s %9s %9s\n", "engine", "bytes", "from peers", "share", "stalls",
                "stalled s", "RSS MiB");
    for (auto& engine : started) {
        if (!engine.process || engine.process->pid() <= 0)
            continue;
        const Reply state = engine.process->get("/state/current?vrn=1");
        // With exceptions turned off, a reply that isn't JSON gives a discarded value, and the
        // engine's row shows zeros instead of ending the benchmark.
        const auto parsed = nlohmann::json::parse(state.body, nullptr, false);
        int64_t total = 0;
        int64_t fromPeers = 0;
        if (!parsed.is_discarded() && parsed.contains("channels") && !parsed["channels"].empty()) {
            const auto& stats = parsed["channels"][0]["statData"];
            total = stats.value("totalReceiveBytes", int64_t{0});
            // The size test comes before the index is used, so statistics with too few protocols
            // count as no bytes from peers.
            const auto index = static_cast<size_t>(kind.protocolIndex);
            if (stats.contains("protocols") && stats["protocols"].size() > index)
                fromPeers = stats["protocols"][index].value("totalReceiveBytes", int64_t{0});
        }
        result.engineBytes += total;
        result.peerBytes += fromPeers;
        std::printf("  %-10s %12lld %12lld %6.1f%% %8d %9.1f %9.1f%s\n", engine.process->address.c_str(),
                    static_cast<long long>(total), static_cast<long long>(fromPeers),
                    total > 0 ? 100.0 * static_cast<double>(fromPeers) / static_cast<double>(total) : 0.0,
                    engine.stalls, engine.stalledSeconds,
                    static_cast<double>(residentKiB(engine.process->pid())) / 1024.0,
                    engine.complete ? "" : "  (incomplete)");
        engine.process->stop();
    }
    // Read after the loop above has stopped the engines, so their last requests are in the log.
    result.cdnBytes = vod.cdnBytes(server);
    // The two shares come from separate sources and need not agree. With 1000 bytes to the
    // players, 400 from peers and 650 in the CDN log, they are 40.0% and 35.0%. The second turns
    // negative when the CDN was asked for more than the engines report.
    std::printf(
        "  total: %lld bytes to the players, %lld from peers (%.1f%%); CDN log %lld bytes, so %.1f%% "
        "not from the CDN\n",
        static_cast<long long>(result.engineBytes), static_cast<long long>(result.peerBytes),
        result.engineBytes > 0
            ? 100.0 * static_cast<double>(result.peerBytes) / static_cast<double>(result.engineBytes)
            : 0.0,
        static_cast<long long>(result.cdnBytes),
        result.engineBytes > 0
            ? 100.0 * (1.0 - static_cast<double>(result.cdnBytes) / static_cast<double>(result.engineBytes))
            : 0.0);
    // Redirected output is block-buffered; the flush makes the first table visible while the
    // second run is still playing.
    std::fflush(stdout);
    return result;
}

}  // namespace

// Arguments are positional, and a missing one keeps its default. Text that isn't a number reads as
// 0, which becomes 1 for engines and segments, no delay or gap, and urgent upload off. The delay
// is given in milliseconds: 400 becomes 0.4 s.
Options parseOptions(int argc, char** argv) {
    Options options;
    if (argc > 1)
        options.engines = std::max(1, std::min(250, std::atoi(argv[1])));
    if (argc > 2)
        options.segments = std::max(1, std::atoi(argv[2]));
    if (argc > 3)
        options.cdnDelaySeconds = std::atof(argv[3]) / 1000.0;
    if (argc > 4)
        options.startGapSeconds = std::atof(argv[4]);
    if (argc > 5)
        options.urgentUpload = std::atoi(argv[5]) != 0;
    return options;
}

// BENCH_KEEP keeps the engines' data folders (and logs); BENCH_ONLY_PEERS skips the CDN-only run.
int run(const Options& options, const PeerKind& kind) {
    // Without this, writing to a socket whose other end has closed could end the whole benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    // The engines inherit the loopback guard, as in the tests: a name or address outside loopback is
    // refused rather than reached (a range the caller named is kept).
    ::setenv("PALVUE_LOOPBACK_ONLY", "1", 0);
    const fs::path root = fs::temp_directory_path() / ("peers-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const RunResult peers = runOnce(options, kind, true, root);
    if (std::getenv("BENCH_ONLY_PEERS") == nullptr) {
        const RunResult cdnOnly = runOnce(options, kind, false, root);
        std::printf("CDN bytes with peers / CDN bytes without: %lld / %lld = %.3f\n",
                    static_cast<long long>(peers.cdnBytes), static_cast<long long>(cdnOnly.cdnBytes),
                    cdnOnly.cdnBytes > 0
                        ? static_cast<double>(peers.cdnBytes) / static_cast<double>(cdnOnly.cdnBytes)
                        : 0.0);
    }
    if (std::getenv("BENCH_KEEP") != nullptr) {
        std::printf("kept %s\n", root.c_str());
    } else {
        fs::remove_all(root);
    }
    // Success means that the peer run delivered some bytes. Stalls, incomplete players and the
    // CDN-only run don't change the status.
    return peers.engineBytes > 0 ? 0 : 1;
}

}  // namespace peers_bench
