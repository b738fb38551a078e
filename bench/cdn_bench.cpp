// First byte and whole-segment times of a vod playlist through the engine's local API against the
// same segments fetched directly from the same loopback CDN, in one run; prints both and the ratio.
// Usage: cdn_bench [segments=30] [segment KiB=512] [rounds=5]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/protocols/base/Pool.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/LoopbackCdn.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fetch {
    double firstByte = 0;  // µs from the request to the first byte of the reply
    double whole = 0;      // µs from the request to the last byte of the body
    std::string body;
};

// One GET over a new connection, as a player does; the body is what follows the reply head.
Fetch get(int port, const std::string& target, size_t expected = 0) {
    // A failed connection returns zero times and an empty body, which the byte comparison in
    // main() then reports as a mismatch.
    Fetch fetch;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The clock starts before the connection is made, so both times include the TCP handshake, for
    // the engine and the CDN alike.
    const auto start = Clock::now();
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return fetch;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // Room for the whole reply up front: the client's own copying must not weigh on what is measured.
    std::string reply;
    reply.reserve(expected + 4096);
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
        // The reply is empty only before the first chunk, so this time is taken once. That chunk
        // may already hold up to 64 KiB, not just one byte.
        if (reply.empty())
            fetch.firstByte = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        reply.append(buffer, static_cast<size_t>(n));
    }
    // The loop ends when the server closes the connection or an error occurs; Content-Length isn't
    // read. The request therefore has to ask for "Connection: close", or recv would wait on a
    // kept-alive connection.
    fetch.whole = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    ::close(fd);
    // The status line isn't looked at: an error page becomes the body and fails the comparison
    // with the segment.
    const size_t head = reply.find("\r\n\r\n");
    fetch.body = head == std::string::npos ? std::string() : reply.substr(head + 4);
    return fetch;
}

// For an even count this is the upper of the two middle values: of four, the third. The vector is
// passed by value, so sorting leaves the caller's order alone.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The 10th, 50th and 90th percentiles.
std::array<double, 3> percentiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {0, 0, 0};
    // With 30 segments and 5 rounds there are 150 values and the indexes are 15, 75 and 135. The
    // last index stays below the size for any non-empty list.
    return {values[values.size() / 10], values[values.size() / 2], values[values.size() * 9 / 10]};
}

// One walk through the whole playlist. The per-segment times are in microseconds, total is in
// milliseconds.
struct Pass {
    std::vector<double> firstBytes;
    std::vector<double> wholes;
    double total = 0;
    bool identical = true;
    // Segment requests the CDN saw during an engine pass.
    int refetched = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 30;
    const size_t kib = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 512;
    // At least one round is needed, because best() dereferences the smallest element of the list
    // of passes.
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    auto& settings = protocol::base::Pool::defaultSettings();
    // The shared defaults are changed before the server is created. Both hosts are on loopback and
    // the fallback list is emptied, so these settings name no outside host.
    settings.gslbHost = "127.0.0.1:9";
    settings.selectorHost = "127.0.0.1:9";
    settings.gslbFallbackAddresses.clear();

    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(count, kib * 1024, 4.0), 188 * 348);
    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    auto server = std::make_shared<core::entrance::HlsServer>(io, 0, enviroment, nullptr);
    // The port goes in as 0 and is used below as the port to connect to, so it is valid only after
    // listen() has succeeded.
    uint32_t port = 0;
    if (!server->listen("127.0.0.1", port, false, true)) {
        std::fprintf(stderr, "cdn_bench: the local server cannot listen\n");
        return 1;
    }
    // The server needs its own thread because get() blocks this one. The work guard keeps io.run()
    // from returning while nothing is pending, so the thread ends only after io.stop().
    std::thread thread([&] {
        auto work = boost::asio::make_work_guard(io);
        io.run();
    });

    const int cdnPort = std::atoi(cdn.base().substr(cdn.base().rfind(':') + 1).c_str());
    const Fetch playlist =
        get(static_cast<int>(port), "/play?enc=raw&url=" + core::common::urlEncode(cdn.gslbUrl()));
    std::vector<std::string> slices;
    std::regex slice("(/play/slices/[^\\s]+)");
    for (std::sregex_iterator it(playlist.body.begin(), playlist.body.end(), slice), end; it != end; ++it)
        slices.push_back((*it)[1]);
    // run() indexes slices up to count, so a shorter list would be read past its end.
    if (static_cast<int>(slices.size()) != count) {
        std::fprintf(stderr, "cdn_bench: the engine answered %zu slices, expected %d\n", slices.size(),
                     count);
        // The thread must be joined before returning, since destroying a joinable std::thread
        // terminates the program.
        io.stop();
        thread.join();
        return 1;
    }

    // Fetches the segments one after another, through the engine or directly, with the same client
    // code, so the client's own cost falls on both sides.
    auto run = [&](bool engine) {
        Pass pass;
        const size_t cdnRequests = cdn.segmentLog().size();
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            const size_t size = cdn.segments()[static_cast<size_t>(i)].data.size();
            const Fetch fetch =
                engine ? get(static_cast<int>(port), slices[static_cast<size_t>(i)], size)
                       : get(cdnPort, "/vod/" + cdn.segments()[static_cast<size_t>(i)].name, size);
            pass.firstBytes.push_back(fetch.firstByte);
            pass.wholes.push_back(fetch.whole);
            // The comparison lies inside the pass's total on both sides, but outside the times of
            // the single fetches.
            pass.identical = pass.identical && fetch.body == cdn.segments()[static_cast<size_t>(i)].data;
        }
        pass.total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Counted for engine passes only, since a direct pass makes the CDN requests itself.
        if (engine)
            pass.refetched = static_cast<int>(cdn.segmentLog().size() - cdnRequests);
        return pass;
    };
    // The first fetch through the engine fills its cache; then cached and direct passes take turns, so
    // that a burst of load on the machine falls on both, and each side keeps its best pass.
    const Pass cold = run(true);
    std::vector<Pass> cached;
    std::vector<Pass> direct;
    for (int round = 0; round < rounds; ++round) {
        direct.push_back(run(false));
        cached.push_back(run(true));
    }
    // Returns a copy of the quickest pass; binding it to a const reference below keeps that copy
    // alive to the end of main().
    auto best = [](const std::vector<Pass>& passes) {
        return *std::min_element(passes.begin(), passes.end(),
                                 [](const Pass& a, const Pass& b) { return a.total < b.total; });
    };
    // The member pointer picks which times to pool, so one lambda serves both firstBytes and
    // wholes.
    auto all = [](const std::vector<Pass>& passes, std::vector<double> Pass::*field) {
        std::vector<double> values;
        for (const auto& pass : passes)
            values.insert(values.end(), (pass.*field).begin(), (pass.*field).end());
        return values;
    };
    const Pass& bestCached = best(cached);
    const Pass& bestDirect = best(direct);
    // Covers the first pass and all cached ones, not the direct ones, and decides the exit status.
    bool identical = cold.identical;
    for (const auto& pass : cached)
        identical = identical && pass.identical;
    std::printf("%d segments of %zu KiB from a loopback CDN, best of %d alternating rounds\n", count, kib,
                rounds);
    // These medians pool the segments of every round, whereas the playlist totals below come from
    // the best pass. A cached median of 200 us against 100 us direct prints a ratio of 2.00, so
    // above 1 the engine is slower.
    std::printf(
        "first byte (median): engine cached %.0f us, engine first fetch %.0f us, direct %.0f us, ratio "
        "cached/direct %.2f\n",
        median(all(cached, &Pass::firstBytes)), median(cold.firstBytes),
        median(all(direct, &Pass::firstBytes)),
        median(all(cached, &Pass::firstBytes)) / median(all(direct, &Pass::firstBytes)));
    std::printf(
        "whole playlist: engine cached %.1f ms, engine first fetch %.1f ms, direct %.1f ms, ratio "
        "cached/direct %.2f, first fetch/direct %.2f\n",
        bestCached.total, cold.total, bestDirect.total, bestCached.total / bestDirect.total,
        cold.total / bestDirect.total);
    const auto cachedWholes = percentiles(all(cached, &Pass::wholes));
    const auto directWholes = percentiles(all(direct, &Pass::wholes));
    std::printf(
        "whole segment (p10 / median / p90): engine cached %.0f / %.0f / %.0f us, direct %.0f / %.0f / %.0f "
        "us\n",
        cachedWholes[0], cachedWholes[1], cachedWholes[2], directWholes[0], directWholes[1], directWholes[2]);
    // The cached figures hold only if this stays 0: each request seen here means a slice came from
    // the CDN again rather than from the cache.
    int refetched = 0;
    for (const auto& pass : cached)
        refetched += pass.refetched;
    std::printf(
        "segments the engine fetched again in its cached passes: %d%s\n", refetched,
        refetched > 0 ? " (the playlist does not fit the engine's memory cache: not a cached figure)" : "");
    std::printf("bytes identical: %s\n", identical ? "yes" : "NO");
    // The loop is stopped and its thread joined first, so shutdown() runs with no handler of that
    // thread still active.
    io.stop();
    thread.join();
    server->shutdown();
    return identical ? 0 : 1;
}
