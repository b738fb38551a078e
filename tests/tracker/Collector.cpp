#include "tests/tracker/Collector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tracker_test {

namespace {

// Reads exactly `size` bytes unless the peer closes or the collector stops.
bool readExactly(int sock, char* into, size_t size, const std::atomic<bool>& running) {
    size_t got = 0;
    while (got < size && running) {
        pollfd item{sock, POLLIN, 0};
        if (poll(&item, 1, 50) <= 0) {
            continue;
        }
        ssize_t n = recv(sock, into + got, size - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return got == size;
}

}  // namespace

Collector::Collector(Mode mode) : mode_(mode) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
}

Collector::~Collector() {
    stop();
    close(listener_);
}

void Collector::start() {
    if (running_) {
        return;
    }
    listen(listener_, 64);
    running_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void Collector::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    acceptThread_.join();
    std::vector<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(lock_);
        clients.swap(clients_);
    }
    for (auto& client : clients) {
        client.join();
    }
    // Back to refusing: a bound socket that no longer listens is the only way to stop accepting while
    // keeping the port, so the listener is replaced by a fresh bound one.
    int fresh = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(fresh, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    close(listener_);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    bind(fresh, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listener_ = fresh;
}

std::vector<Frame> Collector::frames() const {
    std::lock_guard<std::mutex> lock(lock_);
    return frames_;
}

size_t Collector::frameCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return frames_.size();
}

void Collector::acceptLoop() {
    while (running_) {
        pollfd item{listener_, POLLIN, 0};
        if (poll(&item, 1, 50) <= 0) {
            continue;
        }
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        ++connections_;
        std::lock_guard<std::mutex> lock(lock_);
        clients_.emplace_back([this, client] { serve(client); });
    }
}

void Collector::serve(int client) {
    Mode mode = mode_;
    if (mode == Mode::Silent) {
        while (running_) {
            pollfd item{client, 0, 0};
            poll(&item, 1, 50);
        }
        close(client);
        return;
    }
    if (mode == Mode::Drip) {
        char byte = 0;
        while (running_) {
            if (!readExactly(client, &byte, 1, running_)) {
                break;
            }
            for (int i = 0; i < 20 && running_; ++i) {
                pollfd item{client, 0, 0};
                poll(&item, 1, 50);
            }
        }
        close(client);
        return;
    }
    char header[7];
    if (!readExactly(client, header, sizeof header, running_)) {
        close(client);
        return;
    }
    if (mode == Mode::CloseEarly) {
        close(client);
        return;
    }
    Frame frame;
    frame.type = static_cast<uint8_t>(header[0]);
    frame.marker = static_cast<uint8_t>(header[1]);
    frame.ext = static_cast<uint8_t>(header[2]);
    frame.length = (uint32_t(uint8_t(header[3])) << 24) | (uint32_t(uint8_t(header[4])) << 16) |
                   (uint32_t(uint8_t(header[5])) << 8) | uint32_t(uint8_t(header[6]));
    if (frame.length > 19993) {
        close(client);
        return;
    }
    frame.payload.resize(frame.length);
    if (!readExactly(client, frame.payload.data(), frame.length, running_)) {
        close(client);
        return;
    }
    std::string reply;
    switch (mode) {
        case Mode::Ack:
            reply = std::string("\x00\x07trailing", 10);
            break;
        case Mode::Nack:
            reply = "\x01";
            break;
        default:
            reply = "\xff\xfe garbage \x00";
            break;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        frames_.push_back(std::move(frame));
    }
    send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    close(client);
}

}  // namespace tracker_test
