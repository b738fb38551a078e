#include "tracker/TrackerUtil.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>

#include "platform/foundation/Sandbox.h"

namespace orlis {

namespace {

// The tracker's worker threads outlive static destruction at exit, so what they read here never goes away.
struct TrackerGlobals {
    std::mutex mutex;
    std::string startId;
    std::string hardwareType;
    std::function<void(const std::string&)> logSink;
    // Whether logSink is set, read without the lock: most lines have no sink to go to.
    std::atomic<bool> hasLogSink{false};
};

TrackerGlobals& globals() {
    static auto* shared = new TrackerGlobals;
    return *shared;
}

std::string formatted(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(size));
    return text;
}

// Where a line goes: the console, the sink, both or nowhere. A line nobody reads is not formatted, as the
// tracker logs on every message it sends.
struct LogTargets {
    bool console = false;
    std::function<void(const std::string&)> sink;
    bool any() const { return console || sink; }
};

LogTargets logTargets() {
    LogTargets targets;
    // Read once: the switch is the process's, and the environment is walked anew by every look-up.
    static const bool console = std::getenv("PALVUE_LOG") != nullptr;
    targets.console = console;
    if (globals().hasLogSink) {
        std::lock_guard<std::mutex> lock(globals().mutex);
        targets.sink = globals().logSink;
    }
    return targets;
}

void emit(const LogTargets& targets, const std::string& line) {
    if (targets.console) {
        std::cerr << line << "\n";
    }
    if (targets.sink) {
        targets.sink(line);
    }
}

int64_t settingNumber(const char* name, int64_t fallback, int64_t low, int64_t high) {
    const char* text = std::getenv(name);
    if (!text || !*text) {
        return fallback;
    }
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return fallback;
    }
    return value;
}

std::string settingText(const char* name) {
    const char* text = std::getenv(name);
    return text ? std::string(text) : std::string();
}

}  // namespace

std::string newUuidString() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device device;
        for (auto& byte : bytes) {
            byte = static_cast<unsigned char>(device());
        }
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string replaceAll(std::string text, const std::string& pattern, const std::string& replacement) {
    if (pattern.empty()) {
        return text;
    }
    size_t at = 0;
    while ((at = text.find(pattern, at)) != std::string::npos) {
        text.replace(at, pattern.size(), replacement);
        at += replacement.size();
    }
    return text;
}

std::string newIdentifier() {
    return replaceAll(newUuidString(), "-", "");
}

int64_t nowMs() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

void makeDirs(const std::string& path, unsigned mode) {
    std::string full = path;
    if (full.empty() || full.back() != '/') {
        full += '/';
    }
    for (size_t at = full.find('/'); at != std::string::npos; at = full.find('/', at + 1)) {
        std::string prefix = full.substr(0, at);
        if (prefix.empty()) {
            continue;
        }
        if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            return;
        }
    }
}

std::string documentsPath() {
    std::string path = Sandbox::documentsDirectory();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

void logLine(const std::string& tag, const char* format, ...) {
    LogTargets targets = logTargets();
    if (!targets.any()) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    emit(targets, "[" + tag + "] " + text);
}

void logText(const char* format, ...) {
    LogTargets targets = logTargets();
    if (!targets.any()) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    emit(targets, text);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(globals().mutex);
    globals().logSink = std::move(sink);
    globals().hasLogSink = static_cast<bool>(globals().logSink);
}

void setStartId(const std::string& text) {
    std::lock_guard<std::mutex> lock(globals().mutex);
    globals().startId = text;
}

std::string getStartId() {
    std::lock_guard<std::mutex> lock(globals().mutex);
    return globals().startId;
}

void setHardwareType(const std::string& text) {
    std::lock_guard<std::mutex> lock(globals().mutex);
    globals().hardwareType = text;
}

std::string getHardwareType() {
    std::lock_guard<std::mutex> lock(globals().mutex);
    return globals().hardwareType;
}

std::string TrackerSettings::collectorHost() {
    return settingText("PALVUE_TRACKER_HOST");
}

int TrackerSettings::collectorPort() {
    return static_cast<int>(settingNumber("PALVUE_TRACKER_PORT", 80, 1, 65535));
}

std::string TrackerSettings::configAddress() {
    return settingText("PALVUE_TRACKER_CONFIG_URL");
}

int TrackerSettings::pauseMs() {
    return static_cast<int>(settingNumber("PALVUE_TRACKER_PAUSE_MS", 1000, 0, 600000));
}

int TrackerSettings::ioTimeoutMs() {
    return static_cast<int>(settingNumber("PALVUE_TRACKER_IO_TIMEOUT_MS", 10000, 1, 600000));
}

int TrackerSettings::configTimeoutMs() {
    return static_cast<int>(settingNumber("PALVUE_TRACKER_CONFIG_TIMEOUT_MS", 10000, 1, 600000));
}

int TrackerSettings::storeMaxFiles() {
    return static_cast<int>(settingNumber("PALVUE_TRACKER_STORE_MAX_FILES", 2000, 1, 10000000));
}

int64_t TrackerSettings::storeMaxBytes() {
    return settingNumber("PALVUE_TRACKER_STORE_MAX_BYTES", 8 * 1024 * 1024, 1, int64_t(1) << 40);
}

}  // namespace orlis
