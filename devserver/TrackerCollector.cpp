#include "devserver/TrackerCollector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

struct TrackerCollector::Impl {
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<Frame> frames;

    // Reads exactly `count` bytes before the deadline.
    bool readAll(int fd, std::string& into, std::size_t count,
                 std::chrono::steady_clock::time_point deadline) {
        while (count > 0 && !stopping) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0) {
                continue;
            }
            char buffer[4096];
            auto n = ::recv(fd, buffer, std::min(count, sizeof buffer), 0);
            if (n <= 0) {
                return false;
            }
            into.append(buffer, static_cast<std::size_t>(n));
            count -= static_cast<std::size_t>(n);
        }
        return count == 0;
    }

    void serve(int fd) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        std::string head;
        if (!readAll(fd, head, 7, deadline)) {
            return;
        }
        std::size_t length = 0;
        for (int i = 3; i < 7; ++i) {
            length = (length << 8) | static_cast<unsigned char>(head[i]);
        }
        Frame frame;
        frame.type = static_cast<unsigned char>(head[0]);
        frame.ext = static_cast<unsigned char>(head[2]);
        if (length > kMaxPayload || !readAll(fd, frame.payload, length, deadline)) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(std::move(frame));
            if (frames.size() > kKeptFrames) {
                frames.erase(frames.begin());
            }
        }
        const char ack = 0;
        ::send(fd, &ack, 1, MSG_NOSIGNAL);
    }
};

TrackerCollector::TrackerCollector() : impl_(std::make_unique<Impl>()) {}

TrackerCollector::~TrackerCollector() {
    stop();
}

int TrackerCollector::start() {
    impl_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (impl_->listener < 0 || ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(impl_->listener, 64) != 0 ||
        ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (impl_->listener >= 0) {
            ::close(impl_->listener);
            impl_->listener = -1;
        }
        return 0;
    }
    impl_->stopping = false;
    impl_->thread = std::thread([this] {
        auto& impl = *impl_;
        while (!impl.stopping) {
            pollfd p{impl.listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            int fd = ::accept4(impl.listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            impl.serve(fd);
            ::close(fd);
        }
    });
    return ntohs(address.sin_port);
}

void TrackerCollector::stop() {
    impl_->stopping = true;
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    if (impl_->listener >= 0) {
        ::close(impl_->listener);
        impl_->listener = -1;
    }
}

std::vector<TrackerCollector::Frame> TrackerCollector::frames() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->frames;
}

void TrackerCollector::clear() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->frames.clear();
}
