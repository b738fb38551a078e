#include "tests/support/ConnectionFlood.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Whether the server has ended the connection of this client socket: its end or a reset has come.
bool endedByServer(int descriptor) {
    char buffer[256];
    for (;;) {
        const ssize_t count = ::recv(descriptor, buffer, sizeof(buffer), 0);
        if (count == 0)
            return true;
        if (count < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }
}

}  // namespace

int connectLoopback(uint16_t port) {
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(descriptor);
        return -1;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    return descriptor;
}

std::string exchangeOnce(uint16_t port, const std::string& request, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const int descriptor = connectLoopback(port);
    if (descriptor < 0)
        return std::string();
    std::string reply;
    bool ended = ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL) !=
                 static_cast<ssize_t>(request.size());
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{descriptor, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) != 1) {
            reply.clear();
            break;
        }
        char buffer[4096];
        const ssize_t count = ::recv(descriptor, buffer, sizeof(buffer), 0);
        if (count > 0)
            reply.append(buffer, static_cast<size_t>(count));
        else
            ended = count == 0 || (errno != EAGAIN && errno != EINTR);
    }
    ::close(descriptor);
    return reply;
}

ConnectionFlood::ConnectionFlood(std::size_t idle, std::size_t trickling)
    : idleCount_(idle), tricklingCount_(trickling) {
    const std::size_t total = idle + trickling;
    std::ifstream queue("/proc/sys/net/core/somaxconn");
    std::size_t somaxconn = 0;
    queue >> somaxconn;
    // Connections the server does not accept yet wait in its listen queue, which the system caps.
    if (somaxconn < total) {
        unavailable_ = "net.core.somaxconn is " + std::to_string(somaxconn) + ", a flood of " +
                       std::to_string(total) + " connections needs at least " + std::to_string(total);
        return;
    }
    // The flood's sockets are this process's descriptors, and a server child inherits the limit too.
    if (getrlimit(RLIMIT_NOFILE, &original_) != 0) {
        unavailable_ = "the descriptor limit (RLIMIT_NOFILE) cannot be read";
        return;
    }
    const rlim_t needed = total + 1024;
    const auto limitText = [](rlim_t limit) {
        return limit == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit);
    };
    if (original_.rlim_max < needed) {
        unavailable_ = "the descriptor limit's ceiling (ulimit -Hn) is " + limitText(original_.rlim_max) +
                       ", a flood of " + std::to_string(total) + " connections needs at least " +
                       std::to_string(needed);
        return;
    }
    rlimit raised = original_;
    raised.rlim_cur = std::max(original_.rlim_cur, needed);
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
        unavailable_ = "the descriptor limit cannot be raised to " + std::to_string(needed);
        return;
    }
    raised_ = true;
}

ConnectionFlood::~ConnectionFlood() {
    for (int descriptor : idle_)
        if (descriptor >= 0)
            ::close(descriptor);
    for (int descriptor : trickling_)
        if (descriptor >= 0)
            ::close(descriptor);
    if (raised_)
        setrlimit(RLIMIT_NOFILE, &original_);
}

std::size_t ConnectionFlood::open(uint16_t port) {
    for (std::size_t i = 0; i < idleCount_; ++i)
        idle_.push_back(connectLoopback(port));
    const std::string start = "GET /state/ok HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (std::size_t i = 0; i < tricklingCount_; ++i) {
        trickling_.push_back(connectLoopback(port));
        if (trickling_.back() >= 0)
            ::send(trickling_.back(), start.data(), start.size(), MSG_NOSIGNAL);
    }
    nextTrickle_ = Clock::now();
    return static_cast<std::size_t>(std::count(idle_.begin(), idle_.end(), -1) +
                                    std::count(trickling_.begin(), trickling_.end(), -1));
}

void ConnectionFlood::trickle() {
    if (Clock::now() < nextTrickle_)
        return;
    for (int descriptor : trickling_)
        if (descriptor >= 0)
            ::send(descriptor, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    nextTrickle_ = Clock::now() + std::chrono::milliseconds(100);
}

std::size_t ConnectionFlood::openAfter(std::chrono::milliseconds limit) {
    std::vector<int> flood;
    for (const auto* side : {&idle_, &trickling_})
        for (int descriptor : *side)
            if (descriptor >= 0)
                flood.push_back(descriptor);
    const auto end = Clock::now() + limit;
    std::size_t open = flood.size();
    while (open > 0) {
        open = static_cast<std::size_t>(std::count_if(
            flood.begin(), flood.end(), [](int descriptor) { return !endedByServer(descriptor); }));
        if (open == 0 || Clock::now() >= end)
            break;
        std::vector<pollfd> waiting;
        for (int descriptor : flood)
            waiting.push_back({descriptor, POLLIN, 0});
        ::poll(waiting.data(), waiting.size(), 100);
    }
    return open;
}

}  // namespace testing_support
