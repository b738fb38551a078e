#include "devserver/TrackerCollector.h"

#include <sys/socket.h>

#include <chrono>
#include <mutex>

#include "devserver/LoopbackSocketServer.h"

struct TrackerCollector::Impl {
    LoopbackSocketServer server;
    mutable std::mutex mutex;
    std::vector<Frame> frames;

    void serve(int fd) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        std::string head;
        if (!server.readAll(fd, head, 7, deadline)) {
            return;
        }
        std::size_t length = 0;
        for (int i = 3; i < 7; ++i) {
            length = (length << 8) | static_cast<unsigned char>(head[i]);
        }
        Frame frame;
        frame.type = static_cast<unsigned char>(head[0]);
        frame.ext = static_cast<unsigned char>(head[2]);
        if (length > kMaxPayload || !server.readAll(fd, frame.payload, length, deadline)) {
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
    return impl_->server.start([this](int fd) { impl_->serve(fd); }, 64);
}

void TrackerCollector::stop() {
    impl_->server.stop();
}

std::vector<TrackerCollector::Frame> TrackerCollector::frames() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->frames;
}

void TrackerCollector::clear() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->frames.clear();
}
