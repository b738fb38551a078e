#include "tests/engine/transport/TransportTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <thread>

#include "engine/front/common/Log.h"

namespace transport_testing {

bool runUntil(boost::asio::io_context& io, const std::function<bool()>& done,
              std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        io.restart();
        io.run_for(std::chrono::milliseconds(5));
    }
    return done();
}

LogCapture::LogCapture() {
    auto* log = core::common::Log::getInstance();
    if (log == nullptr) {
        log = core::common::Log::createInstance();
        created_ = true;
    }
    log->setLevel(0xFF & ~16);
    log->setType(0);
    log->setHook(&LogCapture::hook, this);
}

LogCapture::~LogCapture() {
    auto* log = core::common::Log::getInstance();
    if (log != nullptr)
        log->setHook(nullptr, nullptr);
    if (created_)
        core::common::Log::destroyInstance();
}

void LogCapture::hook(void* self, unsigned, const char* format, va_list args) {
    char buffer[8192];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    auto* capture = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->mutex_);
    capture->records_.emplace_back(buffer);
}

std::vector<std::string> LogCapture::records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

bool LogCapture::contains(const std::string& text) const {
    for (const auto& record : records()) {
        if (record.find(text) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace transport_testing
