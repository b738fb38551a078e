#pragma once
// A UDP relay on 127.0.0.1 that drops a share of the datagrams it carries between one client and one
// server, and can hold each one it carries for a one-way delay with a random variation, as a long link
// would (in order, as the swarm's wirefilter keeps them). It runs on its own thread, is bounded in time
// and stops by itself.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

namespace rtmfp_test {

class LossyRelay {
  public:
    // `lossPercent` of the datagrams in each direction are dropped (a fixed pseudo-random sequence); each
    // one carried waits `delay`, give or take up to `jitter`, and never overtakes the one before it.
    LossyRelay(uint16_t serverPort, double lossPercent, std::chrono::seconds life = std::chrono::seconds(180),
               std::chrono::milliseconds delay = std::chrono::milliseconds(0),
               std::chrono::milliseconds jitter = std::chrono::milliseconds(0))
        : loss_(lossPercent), life_(life), delay_(delay), jitter_(jitter) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        // One socket carries both directions: with the default buffer a burst overflows it, and the relay
        // would lose far more than its share, in runs.
        int buffer = 4 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        server_.sin_family = AF_INET;
        server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server_.sin_port = htons(serverPort);
        thread_ = std::thread([this] { run(); });
    }
    ~LossyRelay() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    uint16_t port() const { return port_; }
    uint64_t dropped() const { return dropped_.load(); }
    uint64_t carried() const { return carried_.load(); }
    // While on, every datagram from the client is dropped (counted in `dropped`).
    void blackout(bool on) { blackout_ = on; }

  private:
    // The next of a fixed pseudo-random sequence, in [0, 1).
    double uniform() {
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed_ >> 33) / static_cast<double>(1ull << 31);
    }
    bool drop() { return uniform() * 100.0 < loss_; }
    std::chrono::steady_clock::time_point dueFor(std::chrono::steady_clock::time_point now) {
        // Drawn only with a jitter, so that a relay without one loses the same datagrams as before.
        const double vary = jitter_.count() > 0 ? (2 * uniform() - 1) * jitter_.count() : 0.0;
        auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            delay_ + std::chrono::duration<double, std::milli>(vary));
        auto due = now + std::max(wait, std::chrono::steady_clock::duration::zero());
        return held_.empty() ? due : std::max(due, held_.back().due);
    }
    struct Held {
        std::chrono::steady_clock::time_point due;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
    };
    void send(const sockaddr_in& to, const uint8_t* data, size_t size) {
        sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++carried_;
    }
    // Sends what is due and tells how long until the next one, at most `most` milliseconds.
    int sendDue(int most) {
        const auto now = std::chrono::steady_clock::now();
        while (!held_.empty() && held_.front().due <= now) {
            send(held_.front().to, held_.front().bytes.data(), held_.front().bytes.size());
            held_.pop_front();
        }
        if (held_.empty())
            return most;
        auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(held_.front().due - now).count() + 1;
        return static_cast<int>(std::min<int64_t>(wait, most));
    }
    void run() {
        auto end = std::chrono::steady_clock::now() + life_;
        uint8_t buf[4096];
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, sendDue(50)) != 1)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                continue;
            bool fromServer =
                from.sin_port == server_.sin_port && from.sin_addr.s_addr == server_.sin_addr.s_addr;
            if (!fromServer) {
                client_ = from;
                haveClient_ = true;
            } else if (!haveClient_) {
                continue;
            }
            if ((!fromServer && blackout_) || drop()) {
                ++dropped_;
                continue;
            }
            const sockaddr_in& to = fromServer ? client_ : server_;
            if (delay_.count() == 0 && jitter_.count() == 0)
                send(to, buf, static_cast<size_t>(n));
            else
                held_.push_back(
                    {dueFor(std::chrono::steady_clock::now()), to, std::vector<uint8_t>(buf, buf + n)});
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    double loss_;
    std::chrono::seconds life_;
    std::chrono::milliseconds delay_, jitter_;
    std::deque<Held> held_;
    sockaddr_in server_{}, client_{};
    bool haveClient_ = false;
    uint64_t seed_ = 0x9e3779b97f4a7c15ull;
    std::atomic<bool> stop_{false}, blackout_{false};
    std::atomic<uint64_t> dropped_{0}, carried_{0};
    std::thread thread_;
};

}  // namespace rtmfp_test
