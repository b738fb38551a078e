#pragma once
// The log pipe of a running engine: while open it receives every record the engine log lets
// through its level mask, through the log's hook.

#include <cstdarg>

#include "engine/front/entrance/LogPipe.h"

namespace boost::asio {
class io_context;
}

namespace core::entrance {

class LogPipeDefault : public LogPipe {
  public:
    explicit LogPipeDefault(boost::asio::io_context& ioService);
    ~LogPipeDefault() override;

    bool open() override;
    bool close() override;

    // The log hook: formats the record and appends it, with an empty tag, to the pipe in `userData`.
    static void onLogRecord(void* userData, unsigned level, const char* format, va_list args);
};

}  // namespace core::entrance
