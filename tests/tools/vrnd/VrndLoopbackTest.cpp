// The engine daemon started as the benchmarks start it (their loopback service hosts, the loopback guard
// on) and traced with strace while it plays a film from a loopback CDN and serves a local file: no
// connect and no datagram goes anywhere but 127.0.0.0/8. And, with the guard on, a film on an outside
// host is refused before its name is looked up, and the refusal is written to standard error.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

// The daemon under strace: the trace of its connects and sends goes to `trace`, its standard output to
// `out` and its standard error to `err`, so that a refusal of the guard is read here and not by CTest.
class TracedVrnd {
  public:
    TracedVrnd(const fs::path& folder, const std::string& params)
        : trace(folder / "trace.txt"), out(folder / "out.txt"), err(folder / "err.txt") {
        const std::string vrnd = std::string(PALVUE_BIN_DIR) + "/vrnd";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("PALVUE_LOOPBACK_ONLY", "1", 1);
            // The leak check at exit traces the process itself, which strace already does.
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            ::setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0").c_str(),
                     1);
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
                ::_exit(126);
            ::execlp("strace", "strace", "-f", "-qq", "-o", trace.c_str(), "-e",
                     "trace=connect,sendto,sendmsg,sendmmsg", vrnd.c_str(), params.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~TracedVrnd() { stop(); }

    // The port the daemon announces, 0 when it ended first.
    int waitForPort() {
        const std::regex listening("listening on port ([0-9]+)");
        for (;;) {
            std::smatch found;
            const std::string text = testing_support::readFile(out);
            if (std::regex_search(text, found, listening))
                return std::stoi(found[1]);
            if (::waitpid(pid_, nullptr, WNOHANG) != 0)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Stops the daemon (strace's child) with SIGTERM and waits for strace to end with it.
    void stop() {
        if (pid_ <= 0)
            return;
        std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                               "/children");
        pid_t daemon = 0;
        if (children >> daemon && daemon > 0)
            ::kill(daemon, SIGTERM);
        else
            ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    fs::path trace, out, err;

  private:
    pid_t pid_ = -1;
};

// The destinations of the traced connects and sends: every IPv4 and IPv6 address strace printed.
std::vector<std::string> tracedAddresses(const std::string& trace) {
    std::vector<std::string> addresses;
    const std::regex address(R"re(inet_addr\("([^"]+)"\)|inet_pton\(AF_INET6, "([^"]+)")re");
    for (std::sregex_iterator it(trace.begin(), trace.end(), address), end; it != end; ++it)
        addresses.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    return addresses;
}

bool onLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// The start values the benchmarks give the daemon (bench/build_bench.sh), read from the script itself.
std::string benchServiceParams() {
    std::string out;
    const std::string script = (testing_support::sourceDir() / "bench" / "build_bench.sh").string();
    testing_support::runCommand(
        "bash -c 'source \"" + script + "\" && printf %s \"$VRND_LOOPBACK_SERVICES\"'", &out);
    return out;
}

bool haveStrace() {
    return !testing_support::findTool("strace").empty();
}

TEST(VrndLoopbackTest, StartedAsTheBenchmarksDoItReachesNothingOutsideLoopback) {
    ASSERT_TRUE(haveStrace()) << "strace is missing (scripts/deps installs it)";
    const std::string services = benchServiceParams();
    ASSERT_NE(services.find("service_host=127.0.0.1"), std::string::npos) << services;

    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(3, 188 * 40, 2.0), 188 * 20);
    testing_support::TempHome home(false);
    const fs::path data = home.path() / "data";
    fs::create_directories(data / "cache");
    std::ofstream(data / "cache" / "small.ts") << std::string(4096, 'x');
    TracedVrnd daemon(home.path(), "port=0&data_dir=" + data.string() + "&log_type=4&log_file=" +
                                       (data / "vrn.log").string() + "&" + services);
    const int port = daemon.waitForPort();
    ASSERT_GT(port, 0) << testing_support::readFile(daemon.err);

    // A film played through the engine: it asks its GSLB and other services as a player's play makes it do.
    const auto film = testing_support::vrndGet(
        "127.0.0.1", port, "/play?enc=raw&url=" + testing_support::percentEncoded(cdn.playlistUrl()));
    EXPECT_EQ(film.status, 200) << film.body;
    std::smatch slice;
    ASSERT_TRUE(std::regex_search(film.body, slice, std::regex(R"((/play/slices/\S+))"))) << film.body;
    EXPECT_EQ(testing_support::vrndGet("127.0.0.1", port, slice[1].str()).status, 200);
    const auto local =
        testing_support::vrndGet("127.0.0.1", port,
                                 "/play/locals/small.ts?file=" +
                                     testing_support::percentEncoded((data / "cache" / "small.ts").string()));
    EXPECT_EQ(local.status, 200);
    daemon.stop();

    const std::string trace = testing_support::readFile(daemon.trace);
    const auto addresses = tracedAddresses(trace);
    // The trace saw the engine's own connects to the CDN, so an empty list cannot pass for a clean one.
    EXPECT_FALSE(addresses.empty()) << trace;
    for (const auto& address : addresses)
        EXPECT_TRUE(onLoopback(address)) << address << " in\n" << trace;
    EXPECT_EQ(testing_support::readFile(daemon.err).find("loopback guard: refused"), std::string::npos)
        << testing_support::readFile(daemon.err);
}

TEST(VrndLoopbackTest, TheGuardRefusesAFilmOnAnOutsideHostBeforeLookingItUp) {
    ASSERT_TRUE(haveStrace()) << "strace is missing (scripts/deps installs it)";
    testing_support::TempHome home(false);
    const fs::path data = home.path() / "data";
    fs::create_directories(data);
    TracedVrnd daemon(home.path(), "port=0&data_dir=" + data.string() + "&log_type=4&log_file=" +
                                       (data / "vrn.log").string() + "&" + benchServiceParams());
    const int port = daemon.waitForPort();
    ASSERT_GT(port, 0) << testing_support::readFile(daemon.err);

    const auto film = testing_support::vrndGet(
        "127.0.0.1", port,
        "/play?enc=raw&url=" + testing_support::percentEncoded("http://cdn.outside.example/vod/index.m3u8"));
    EXPECT_NE(film.status, 200);
    daemon.stop();

    EXPECT_NE(testing_support::readFile(daemon.err).find("loopback guard: refused cdn.outside.example"),
              std::string::npos)
        << testing_support::readFile(daemon.err);
    // No lookup left for a name server: every destination traced is on loopback.
    for (const auto& address : tracedAddresses(testing_support::readFile(daemon.trace)))
        EXPECT_TRUE(onLoopback(address)) << address;
}

}  // namespace

#endif
