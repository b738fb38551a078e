/*
 * A single background thread accepts loopback connections one at a time and answers each finished
 * request head with the clock plus an offset. The constructor opens the listener, learns its port
 * and only then starts the thread; the destructor raises the stop flag, joins the thread and
 * closes the listener, in that order. The offset, the count and the stop flag are atomics because
 * the test's thread and the acceptor both touch them.
 */
#include "tests/support/TimeService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace testing_support {

struct TimeService::Impl {
    std::atomic<int64_t> ahead{0};
    int listener = -1;
    int port = 0;
    std::atomic<int> answered{0};
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    void answer(int client) {
        // The request head is read and ignored: every path gets the time. A client that sends nothing
        // for a long while is let go, so that one stuck connection cannot hold the others up.
        char buffer[4096];
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd entry{client, POLLIN, 0};
            if (poll(&entry, 1, 30000) <= 0 || stopping) {
                close(client);
                return;
            }
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                close(client);
                return;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string body =
            "{\"stime\":" + std::to_string(static_cast<int64_t>(std::time(nullptr)) + ahead.load()) + "}";
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        // Counted only when the socket took the whole reply. MSG_NOSIGNAL turns a client that has
        // hung up into a failed send instead of a SIGPIPE that would end the test.
        if (send(client, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size()))
            ++answered;
        close(client);
    }

    void acceptLoop() {
        while (!stopping) {
            // The short wait lets the loop look at the stop flag about every 50 ms while no one
            // connects; a blocking accept would keep the destructor's join waiting.
            pollfd entry{listener, POLLIN, 0};
            if (poll(&entry, 1, 50) <= 0)
                continue;
            int client = accept(listener, nullptr, nullptr);
            if (client >= 0)
                answer(client);
        }
    }
};

TimeService::TimeService(int64_t aheadSeconds) : impl_(std::make_unique<Impl>()) {
    impl_->ahead = aheadSeconds;
    impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still zero, so the system picks a free port and getsockname reads it back. On a
    // failure port stays 0 and no thread starts.
    if (impl_->listener < 0 || bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(impl_->listener, 16) != 0 ||
        getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    impl_->port = ntohs(address.sin_port);
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

TimeService::~TimeService() {
    impl_->stopping = true;
    if (impl_->acceptor.joinable())
        impl_->acceptor.join();
    if (impl_->listener >= 0)
        close(impl_->listener);
}

int TimeService::port() const {
    return impl_->port;
}

std::string TimeService::host() const {
    return "127.0.0.1:" + std::to_string(impl_->port);
}

void TimeService::setAhead(int64_t seconds) {
    impl_->ahead = seconds;
}

int64_t TimeService::now() const {
    return static_cast<int64_t>(std::time(nullptr)) + impl_->ahead.load();
}

int TimeService::answered() const {
    return impl_->answered.load();
}

}  // namespace testing_support
