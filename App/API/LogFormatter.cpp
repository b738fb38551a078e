#include "App/API/LogFormatter.h"

#include <string>

namespace {
// Pads to `width` bytes, as printf's "%-Ns" and "%Nlu" do; longer texts are kept whole.
std::string padRight(std::string text, size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string padLeft(std::string text, size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}
}  // namespace

std::string LogFormatter::formatLogMessage(const DDLogMessage& message) {
    auto slash = message.file.find_last_of('/');
    std::string file = slash == std::string::npos ? message.file : message.file.substr(slash + 1);
    return padRight(file, 20) + " " + padRight(message.function, 15) + " " +
           padLeft(std::to_string(message.line), 4) + " | " + message.message;
}
