#pragma once
// The message format of the second logging package: file, function, line, then the message.

#include "platform/vendor/DDLog.h"

class LogFormatter : public DDLogFormatter {
  public:
    // "%-20s %-15s %4lu | %s": the last path component of the file, the function, the line, the message.
    std::string formatLogMessage(const DDLogMessage& message) override;
};
