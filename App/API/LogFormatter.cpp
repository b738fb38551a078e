#include "App/API/LogFormatter.h"

#include <cstdio>
#include <vector>

std::string LogFormatter::formatLogMessage(const DDLogMessage& message) {
    auto slash = message.file.find_last_of('/');
    std::string file = slash == std::string::npos ? message.file : message.file.substr(slash + 1);
    const char* format = "%-20s %-15s %4lu | %s";
    int size = std::snprintf(nullptr, 0, format, file.c_str(), message.function.c_str(), message.line,
                             message.message.c_str());
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, file.c_str(), message.function.c_str(), message.line,
                  message.message.c_str());
    return std::string(buffer.data(), static_cast<size_t>(size));
}
