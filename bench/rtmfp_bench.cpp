// One flow carrying 64 MiB between two of our stacks on loopback, directly and through a relay that
// loses 2% of the datagrams, toward two receivers: one that acknowledges promptly (our stack as it is)
// and one that holds its acknowledgements back as far as RFC 7016 lets a receiver (every second packet,
// or 200 ms after a lone one, gaps or not). Beside them a plain TCP copy of the same bytes on loopback.
// The cases take turns for a number of rounds and each keeps its best; prints MB/s, the processor time
// of the process during the transfer, that time per MiB, the ratio delayed / prompt and the ratio to TCP.
//
//   build-bench/bin/rtmfp_bench [MiB] [loss% ...]     (losses 0 and 2 when none is given; a profile
//                                                     of one case runs only that one)
//   RTMFP_BENCH_ROUNDS=n                              rounds (3 by default)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <glog/logging.h>

#include "source/rtmfpstack/include/stack_core.h"
#include "source/rtmfpstack/sources/stack_v1.h"
#include "tests/source/rtmfpstack/LossyRelay.h"

extern char** environ;

using namespace rtmfplib;
using clock_type = std::chrono::steady_clock;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Result {
    double seconds = 0, cpu = 0;
    size_t bytes = 0;
    bool complete = false;
};

struct Counter : rtmfpstack_events {
    int connected = -1;
    size_t bytes = 0;
    Counter* incoming = nullptr;
    rtmfpstack::Session* accepted = nullptr;
    bool on_accept(const stack_address*, const uint8_t*, rtmfpstack::Session* s) override {
        accepted = s;
        if (incoming)
            s->set_listener(incoming);
        return true;
    }
    void on_connect(int32_t code) override { connected = code; }
    void on_close(int32_t) override {}
    void on_flow_closed(int32_t, uint64_t) override {}
    void on_flow_open(uint64_t, const uint32_t*) override {}
    void on_message(uint64_t, rtmfpstack::Message* m, uint32_t) override {
        bytes += m->size();
        m->release();
    }
    void on_written(uint64_t, uint32_t) override {}
};

struct Node {
    explicit Node(bool delayedAcks = false) {
        impl::stack_settings s;
        s.bind_address_v4 = "127.0.0.1";
        s.bind_address_v6 = "::1";
        // The sender reaches the receiver straight by URL, with the relay in between.
        s.answer_host_name_hellos = true;
        s.delayed_acks = delayedAcks;
        auto c = stack_core::st::make_v1(s);
        core = c.get();
        stack = std::make_unique<stack_if::st::v1>(std::move(c));
    }
    uint16_t port() const { return stack_core::st::counters_of(*core)->local_port; }
    Core_Interface* core;
    std::unique_ptr<rtmfpstack> stack;
};

template <typename Done>
bool step(Node& a, Node& b, Done done, std::chrono::seconds bound) {
    auto end = clock_type::now() + bound;
    while (!done()) {
        if (clock_type::now() > end)
            return false;
        int st = 0;
        uint32_t n = a.stack->poll(&st) + b.stack->poll(&st);
        if (!n)
            std::this_thread::yield();
    }
    return true;
}

// The reference peer of the tests stands as the receiver's server, so that the receiver's stack has a
// session through which it is offered the sender's; the data does not pass through it.
struct Rendezvous {
    Rendezvous() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::string script = std::string(RTMFP_FIXTURE_DIR) + "/reference_peer.py";
        std::vector<std::string> args = {"/usr/bin/python3", script,      "--rounds",
                                         "100000000",        "--seconds", "60"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        out = fdopen(fds[0], "r");
        char line[128];
        if (out && std::fgets(line, sizeof line, out) && std::strncmp(line, "PORT ", 5) == 0)
            port = std::atoi(line + 5);
    }
    ~Rendezvous() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out)
            std::fclose(out);
    }
    FILE* out = nullptr;  // kept open while the peer runs: it writes its log there
    pid_t pid = -1;
    int port = 0;
};

// The relay's one-way delay, RTMFP_BENCH_DELAY_MS (0 by default: loopback as it is).
std::chrono::milliseconds relayDelay() {
    const char* text = std::getenv("RTMFP_BENCH_DELAY_MS");
    return std::chrono::milliseconds(text ? std::max(0, std::atoi(text)) : 0);
}

Result rtmfpCopy(size_t total, double loss, bool delayedAcks, std::chrono::seconds bound) {
    Node sender, receiver(delayedAcks);
    Counter back, forward, incoming;
    back.incoming = &incoming;
    Result r;
    Rendezvous server;
    if (server.port <= 0)
        return r;
    auto* rs = receiver.stack->create_session();
    rs->set_listener(&back);
    std::string toServer = "rtmfp://127.0.0.1:" + std::to_string(server.port) + "/bench";
    rs->connect(toServer.c_str());
    if (!step(
            sender, receiver, [&] { return back.connected >= 0; }, std::chrono::seconds(20)) ||
        back.connected)
        return r;
    std::optional<rtmfp_test::LossyRelay> relay;
    uint16_t target = receiver.port();
    // A delay set puts the relay in at 0% loss too: a direct copy would not be the long link asked for.
    if (loss > 0 || relayDelay().count() > 0) {
        relay.emplace(receiver.port(), loss, bound + std::chrono::seconds(30), relayDelay());
        target = relay->port();
    }
    auto* ss = sender.stack->create_session();
    ss->set_listener(&forward);
    std::string toReceiver = "rtmfp://127.0.0.1:" + std::to_string(target) + "/bench";
    ss->connect(toReceiver.c_str());
    if (!step(
            sender, receiver, [&] { return forward.connected >= 0; }, std::chrono::seconds(20)) ||
        forward.connected)
        return r;

    const size_t chunk = 64 * 1024;
    std::vector<uint8_t> payload(chunk, 0x5a);
    auto t0 = clock_type::now();
    double c0 = cpuSeconds();
    uint64_t flow = ss->new_flow();
    for (size_t sent = 0; sent < total; sent += chunk) {
        auto* m = sender.stack->create_message();
        m->resize(static_cast<uint32_t>(std::min(chunk, total - sent)));
        std::memcpy(m->buffer(), payload.data(), m->size());
        int32_t kind = 0x82;
        ss->write(flow, m, sent == 0 ? &kind : nullptr);
    }
    r.complete = step(
        sender, receiver, [&] { return incoming.bytes >= total; }, bound);
    r.seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    r.cpu = cpuSeconds() - c0;
    r.bytes = incoming.bytes;
    if (back.accepted)
        back.accepted->release();
    ss->release();
    rs->release();
    return r;
}

Result tcpCopy(size_t total) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    listen(listener, 1);
    Result r;
    auto t0 = clock_type::now();
    double c0 = cpuSeconds();
    std::thread writer([&] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        std::vector<uint8_t> buf(64 * 1024, 0x5a);
        size_t sent = 0;
        while (sent < total) {
            ssize_t n = write(fd, buf.data(), std::min(buf.size(), total - sent));
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        close(fd);
    });
    int fd = accept(listener, nullptr, nullptr);
    std::vector<uint8_t> buf(64 * 1024);
    ssize_t n;
    while ((n = read(fd, buf.data(), buf.size())) > 0)
        r.bytes += static_cast<size_t>(n);
    writer.join();
    r.seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    r.cpu = cpuSeconds() - c0;
    r.complete = r.bytes == total;
    close(fd);
    close(listener);
    return r;
}

double mbps(const Result& r) {
    return r.seconds > 0 ? r.bytes / 1048576.0 / r.seconds : 0;
}

// Processor time of the whole process (both stacks, or both ends of the TCP copy) per MiB delivered.
double cpuPerMib(const Result& r) {
    return r.bytes > 0 ? r.cpu * 1000.0 / (r.bytes / 1048576.0) : 0;
}

// The better of two runs of one case: a complete one first, then the faster.
void keepBest(Result& best, const Result& r) {
    if (best.bytes == 0 || (r.complete && !best.complete) ||
        (r.complete == best.complete && mbps(r) > mbps(best)))
        best = r;
}

void printRtmfp(const char* receiver, double loss, const Result& r, const Result& tcp) {
    std::printf(
        "rtmfp %3.0f%% loss  %-8s %7.2f MB/s  cpu %5.2f s  %6.2f ms/MiB  %5.1f MiB in %5.1f s%s  "
        "ratio to tcp %.4f\n",
        loss, receiver, mbps(r), r.cpu, cpuPerMib(r), r.bytes / 1048576.0, r.seconds,
        r.complete ? "" : " (bound reached)", mbps(tcp) > 0 ? mbps(r) / mbps(tcp) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // The stacks log each session, flow and handshake; the benchmark prints only its figures.
    FLAGS_minloglevel = google::GLOG_FATAL;
    size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    size_t total = mib * 1048576;
    std::vector<double> losses;
    for (int i = 2; i < argc; ++i)
        losses.push_back(std::strtod(argv[i], nullptr));
    if (losses.empty())
        losses = {0.0, 2.0};
    const char* roundsEnv = std::getenv("RTMFP_BENCH_ROUNDS");
    int rounds = roundsEnv ? std::max(1, std::atoi(roundsEnv)) : 3;
    Result tcp;
    // best[loss][0]: the prompt receiver, best[loss][1]: the delayed one.
    std::vector<std::array<Result, 2>> best(losses.size());
    for (int round = 0; round < rounds; ++round) {
        keepBest(tcp, tcpCopy(total));
        for (size_t i = 0; i < losses.size(); ++i) {
            // The side that goes first alternates from round to round.
            for (int k = 0; k < 2; ++k) {
                bool delayed = (k + round) % 2 == 1;
                keepBest(best[i][delayed], rtmfpCopy(total, losses[i], delayed, std::chrono::seconds(300)));
            }
        }
    }
    std::printf("best of %d rounds taking turns, %zu MiB in 64 KiB messages\n", rounds, mib);
    std::printf("tcp copy                  %7.1f MB/s  cpu %5.2f s  %6.2f ms/MiB\n", mbps(tcp), tcp.cpu,
                cpuPerMib(tcp));
    for (size_t i = 0; i < losses.size(); ++i) {
        printRtmfp("prompt", losses[i], best[i][0], tcp);
        printRtmfp("delayed", losses[i], best[i][1], tcp);
        std::printf("rtmfp %3.0f%% loss  delayed / prompt %.2f\n", losses[i],
                    mbps(best[i][0]) > 0 ? mbps(best[i][1]) / mbps(best[i][0]) : 0.0);
    }
    return 0;
}
