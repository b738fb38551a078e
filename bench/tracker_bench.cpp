// The tracker's send path against the bare wire: N events reported through the message processor to a
// loopback collector (one connection and one acknowledgement per message, as the protocol has it, with
// the pause between messages set to 0), beside the same encoded frames written back to back over one
// TCP connection to the same kind of reader, and beside a bare loop that speaks the protocol itself
// (connect, frame, acknowledgement, close) to the same collector. Prints the rates, the ratios and the
// peak memory growth of the tracker runs. The three take turns for a number of rounds, the one going
// first changing from round to round, each keeping its fastest; each round also gives the tracker's
// ratio to the per-message loop that ran beside it. The side going first in a round fares differently
// from the one going last, so the default is an even number of rounds, and the ratio over all rounds
// (every frame of a side over all its time) weighs both orders alike. A side named as the third argument
// (tracker, one or message) runs alone, to trace or profile one at a time.
// Usage: tracker_bench [events=200000] [rounds=4] [side]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EventRequest.pb.h"
#include "tracker/MsgKinds.h"
#include "tracker/MsgProc.h"
#include "tracker/MsgSender.h"

namespace {

using BenchClock = std::chrono::steady_clock;

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::string(field).size());
        }
    }
    return 0;
}

int listener(int& port) {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(sock, 1024);
    socklen_t size = sizeof addr;
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &size);
    port = ntohs(addr.sin_port);
    return sock;
}

bool readAll(int sock, char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = recv(sock, into + got, size - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// Reads frames from one connection until it closes; acknowledges each when asked to.
long readFrames(int client, bool acknowledge) {
    long frames = 0;
    std::vector<char> payload(20000);
    char header[7];
    while (readAll(client, header, sizeof header)) {
        uint32_t length = (uint32_t(uint8_t(header[3])) << 24) | (uint32_t(uint8_t(header[4])) << 16) |
                          (uint32_t(uint8_t(header[5])) << 8) | uint32_t(uint8_t(header[6]));
        if (length > payload.size() || !readAll(client, payload.data(), length)) {
            break;
        }
        ++frames;
        if (acknowledge) {
            char ack = 0;
            send(client, &ack, 1, MSG_NOSIGNAL);
            break;
        }
    }
    return frames;
}

// The collector of the protocol: accepts, reads one frame, acknowledges it, closes; until told to stop.
void acknowledgeFrames(int server, const std::atomic<bool>& serving, std::atomic<long>& received) {
    while (serving) {
        pollfd item{server, POLLIN, 0};
        if (poll(&item, 1, 100) <= 0) {
            continue;
        }
        int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        received += readFrames(client, true);
        close(client);
    }
}

sockaddr_in loopbackAddress(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

bool sendWhole(int sock, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t wrote = send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            return false;
        }
        sent += static_cast<size_t>(wrote);
    }
    return true;
}

std::string eventBytes(long n) {
    msg::EventRequest event;
    event.set_current_time(static_cast<uint64_t>(1700000000000 + n));
    event.set_app_id("app_ios_palvue");
    event.set_event_id("expose");
    event.set_start_id("0123456789ABCDEF0123456789ABCDEF_1700000000000");
    event.set_hardware_type("iPhone");
    auto* prop = event.add_props();
    prop->set_key("app_run_id");
    prop->set_value("FEDCBA9876543210FEDCBA9876543210");
    prop = event.add_props();
    prop->set_key("page");
    prop->set_value("channel_" + std::to_string(n % 50));
    std::string bytes;
    event.SerializeToString(&bytes);
    return bytes;
}

struct Side {
    long frames = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(frames) / seconds : 0; }
};

// The tracker: one connection per message, acknowledged. Keeps the peak resident memory in `peak`.
Side runTracker(int server, long events, long& peak) {
    std::atomic<long> received{0};
    std::atomic<bool> serving{true};
    std::thread collector([&] { acknowledgeFrames(server, serving, received); });
    auto start = BenchClock::now();
    {
        orlis::MsgProc proc([] { return 1; });
        for (long n = 0; n < events; ++n) {
            msg::EventRequest event;
            event.ParseFromString(eventBytes(n));
            proc.putInQueue(new orlis::EventMsg(event, 2, 1));
            // Keep the backlog under the processor's spill mark, so every message is sent, not stored. The
            // backlog is many sends long, so a short sleep never lets the queue run dry, and the reporter
            // does not fight the processor for the queue's lock as a spinning one would.
            while (proc.queuedCount() >= orlis::MsgProc::kSpillBacklog / 2) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (n % 1000 == 0) {
                peak = std::max(peak, statusKb("VmRSS:"));
            }
        }
        while (received < events) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    Side side{received.load(), std::chrono::duration<double>(BenchClock::now() - start).count()};
    peak = std::max(peak, statusKb("VmRSS:"));
    serving = false;
    collector.join();
    return side;
}

// The bare loop: the same frames over one connection.
Side runOneConnection(int server, int port, long events) {
    std::atomic<long> received{0};
    std::thread reader([&] {
        int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        received = readFrames(client, false);
        close(client);
    });
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopbackAddress(port);
    connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    auto start = BenchClock::now();
    for (long n = 0; n < events; ++n) {
        if (!sendWhole(sock, orlis::buildFrame(5, 2, eventBytes(n)))) {
            break;
        }
    }
    shutdown(sock, SHUT_WR);
    reader.join();
    Side side{received.load(), std::chrono::duration<double>(BenchClock::now() - start).count()};
    close(sock);
    return side;
}

// The protocol's own floor: the same frames, each on a connection of its own, acknowledged.
Side runPerMessage(int server, int port, long events) {
    std::atomic<long> received{0};
    std::atomic<bool> serving{true};
    std::thread collector([&] { acknowledgeFrames(server, serving, received); });
    sockaddr_in addr = loopbackAddress(port);
    long acknowledged = 0;
    auto start = BenchClock::now();
    for (long n = 0; n < events; ++n) {
        int each = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        char ack = 1;
        if (connect(each, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            sendWhole(each, orlis::buildFrame(5, 2, eventBytes(n))) && recv(each, &ack, 1, 0) == 1 &&
            ack == 0) {
            ++acknowledged;
        }
        close(each);
    }
    Side side{acknowledged, std::chrono::duration<double>(BenchClock::now() - start).count()};
    serving = false;
    collector.join();
    return side;
}

// The faster of two runs of one side.
Side faster(const Side& best, const Side& run) {
    return run.rate() > best.rate() ? run : best;
}

}  // namespace

int main(int argc, char** argv) {
    long events = argc > 1 ? std::atol(argv[1]) : 200000;
    // The sides take turns, round by round, so that a moment of load on the machine weighs on no side
    // alone; each keeps its fastest round.
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const std::string sideNames[3] = {"tracker", "one", "message"};
    int only = -1;
    if (argc > 3) {
        only = static_cast<int>(std::find(sideNames, sideNames + 3, argv[3]) - sideNames);
        if (only == 3) {
            std::fprintf(stderr, "tracker_bench: the side is tracker, one or message\n");
            return 2;
        }
    }
    int port = 0;
    int server = listener(port);
    setenv("PALVUE_TRACKER_HOST", "127.0.0.1", 1);
    setenv("PALVUE_TRACKER_PORT", std::to_string(port).c_str(), 1);
    setenv("PALVUE_TRACKER_PAUSE_MS", "0", 1);
    // The tracker keeps its unsent messages under the home folder: a folder of this run's own, removed at
    // the end, unless the caller named one.
    std::string ownHome;
    if (!std::getenv("PALVUE_HOME")) {
        char folder[] = "/tmp/tracker_bench.XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::perror("tracker_bench: mkdtemp");
            return 1;
        }
        ownHome = folder;
        setenv("PALVUE_HOME", folder, 1);
    }

    long rssBefore = statusKb("VmRSS:");
    long peak = rssBefore;
    Side tracker, bare, perMessage;
    // The tracker's rate over the per-message loop's in each round: the two ran back to back, so a change
    // of the machine's load from one round to the next weighs on both.
    std::vector<double> roundRatios;
    Side trackerAll, perMessageAll;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        // The tracker goes first in even rounds and last in odd ones.
        Side runs[3];
        for (int turn = 0; turn < 3; ++turn) {
            int side = round % 2 == 0 ? turn : 2 - turn;
            if (only >= 0 && side != only) {
                continue;
            }
            runs[side] = side == 0   ? runTracker(server, events, peak)
                         : side == 1 ? runOneConnection(server, port, events)
                                     : runPerMessage(server, port, events);
            complete = complete && runs[side].frames == events;
        }
        tracker = faster(tracker, runs[0]);
        bare = faster(bare, runs[1]);
        perMessage = faster(perMessage, runs[2]);
        trackerAll.frames += runs[0].frames;
        trackerAll.seconds += runs[0].seconds;
        perMessageAll.frames += runs[2].frames;
        perMessageAll.seconds += runs[2].seconds;
        if (only < 0) {
            roundRatios.push_back(runs[0].rate() / runs[2].rate());
            std::printf("round %d: tracker %.0f, per message %.0f events/s, ratio %.4f\n", round,
                        runs[0].rate(), runs[2].rate(), roundRatios.back());
            std::fflush(stdout);
        }
    }
    close(server);

    std::printf("events %ld, best of %d rounds taking turns\n", events, rounds);
    const char* labels[3] = {"tracker             ", "bare, one connection", "bare, per message   "};
    const Side* sides[3] = {&tracker, &bare, &perMessage};
    for (int side = 0; side < 3; ++side) {
        if (only < 0 || side == only) {
            std::printf("%s %ld frames in %.2f s: %.0f events/s\n", labels[side], sides[side]->frames,
                        sides[side]->seconds, sides[side]->rate());
        }
    }
    if (only < 0) {
        std::sort(roundRatios.begin(), roundRatios.end());
        std::printf("ratio tracker/bare one connection %.4f\n", tracker.rate() / bare.rate());
        std::printf("ratio tracker/bare per message    %.4f (best against best)\n",
                    tracker.rate() / perMessage.rate());
        std::printf("ratio tracker/bare per message by round: median %.4f, lowest %.4f\n",
                    roundRatios[roundRatios.size() / 2], roundRatios.front());
        std::printf("ratio tracker/bare per message over all rounds %.4f\n",
                    trackerAll.rate() / perMessageAll.rate());
    }
    if (only <= 0) {
        std::printf("tracker peak RSS growth %ld KiB (before %ld KiB)\n", peak - rssBefore, rssBefore);
    }
    if (!complete)
        std::printf("some round lost frames\n");
    if (!ownHome.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownHome, ignored);
    }
    return complete ? 0 : 1;
}
