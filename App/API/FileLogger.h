#pragma once
// The file logger written for the second logging package: it passes on only error and verbose messages.

#include "platform/vendor/DDLog.h"

class FileLogger : public DDFileLogger {
  public:
    using DDFileLogger::DDFileLogger;
    // Hands the message on only when its flag is exactly error (1) or exactly verbose (16).
    void logMessage(const DDLogMessage& message) override;
};
