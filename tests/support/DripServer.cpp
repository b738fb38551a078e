#include "tests/support/DripServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

struct DripServer::Impl {
    std::chrono::milliseconds interval;
    std::size_t bodyBytes;
    int listener = -1;
    int port = 0;
    std::atomic<std::size_t> accepted{0};
    std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::thread acceptor;
    std::vector<std::thread> drips;

    // Waits one interval; false once the server stops.
    bool pause() {
        std::unique_lock lock(mutex);
        return !stopSignal.wait_for(lock, interval, [this] { return stopping; });
    }

    void drip(int client) {
        // The request head is read and ignored: every path gets the same slow answer.
        char buffer[4096];
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                close(client);
                return;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(bodyBytes) +
            "\r\n\r\n";
        bool open = send(client, reply.data(), reply.size(), MSG_NOSIGNAL) > 0;
        for (std::size_t sent = 0; open && sent < bodyBytes && pause(); ++sent) {
            open = send(client, "x", 1, MSG_NOSIGNAL) == 1;
        }
        close(client);
    }

    void acceptLoop() {
        for (;;) {
            pollfd entry{listener, POLLIN, 0};
            int ready = poll(&entry, 1, 50);
            {
                std::lock_guard lock(mutex);
                if (stopping) {
                    return;
                }
            }
            if (ready <= 0) {
                continue;
            }
            int client = accept(listener, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            ++accepted;
            std::lock_guard lock(mutex);
            drips.emplace_back([this, client] { drip(client); });
        }
    }
};

DripServer::DripServer(std::chrono::milliseconds interval, std::size_t bodyBytes)
    : impl_(std::make_unique<Impl>()) {
    impl_->interval = interval;
    impl_->bodyBytes = bodyBytes;
    impl_->listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (impl_->listener < 0 || bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(impl_->listener, 16) != 0 ||
        getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    impl_->port = ntohs(address.sin_port);
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

DripServer::~DripServer() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopSignal.notify_all();
    if (impl_->acceptor.joinable()) {
        impl_->acceptor.join();
    }
    for (auto& drip : impl_->drips) {
        drip.join();
    }
    if (impl_->listener >= 0) {
        close(impl_->listener);
    }
}

int DripServer::port() const {
    return impl_->port;
}

std::string DripServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::size_t DripServer::connections() const {
    return impl_->accepted.load();
}

}  // namespace testing_support
