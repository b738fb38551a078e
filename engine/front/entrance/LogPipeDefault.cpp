#include "engine/front/entrance/LogPipeDefault.h"

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"

namespace core::entrance {

LogPipeDefault::LogPipeDefault(boost::asio::io_context& /*ioService*/) {}

LogPipeDefault::~LogPipeDefault() {
    LogPipeDefault::close();
}

bool LogPipeDefault::open() {
    if (common::Log* log = common::Log::getInstance()) {
        log->setHook(&LogPipeDefault::onLogRecord, this);
    }
    return true;
}

bool LogPipeDefault::close() {
    if (common::Log* log = common::Log::getInstance()) {
        log->setHook(nullptr, nullptr);
    }
    return true;
}

void LogPipeDefault::onLogRecord(void* userData, unsigned level, const char* format, va_list args) {
    static_cast<LogPipe*>(userData)->append(static_cast<int32_t>(level), std::string(),
                                            common::formatArgs(format, args));
}

}  // namespace core::entrance
