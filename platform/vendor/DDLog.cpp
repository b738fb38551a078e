/*
 * Formats before taking the lock, then opens the file in append mode for each message.
 */
#include "platform/vendor/DDLog.h"

#include <fstream>

void DDFileLogger::logMessage(const DDLogMessage& message) {
    std::string line = logFormatter ? logFormatter->formatLogMessage(message) : message.message;
    std::lock_guard<std::mutex> lock(mutex_);
    std::ofstream out(path_, std::ios::app);
    out << line << '\n';
}
