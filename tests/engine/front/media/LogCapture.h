#pragma once
// Collects the engine log's records (level and formatted text) for the life of the object, so tests
// can check what a parser reported. Creates the process-wide log when none exists and removes it again.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/front/common/Log.h"

namespace core::media::testing {

class LogCapture {
  public:
    LogCapture() {
        ownsLog_ = common::Log::getInstance() == nullptr;
        log_ = common::Log::createInstance();
        previousType_ = log_->getType();
        log_->setType(0);
        log_->setHook(&LogCapture::hook, this);
    }
    ~LogCapture() {
        log_->setHook(nullptr, nullptr);
        log_->setType(previousType_);
        if (ownsLog_) {
            common::Log::destroyInstance();
        }
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<unsigned, std::string>>& records() const { return records_; }

  private:
    static void hook(void* self, unsigned level, const char* format, va_list args) {
        char text[1024];
        std::vsnprintf(text, sizeof(text), format, args);
        static_cast<LogCapture*>(self)->records_.emplace_back(level, text);
    }

    common::Log* log_ = nullptr;
    bool ownsLog_ = false;
    int previousType_ = 0;
    std::vector<std::pair<unsigned, std::string>> records_;
};

}  // namespace core::media::testing
