#include "App/API/LevelledLogger.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "App/API/LogRedactor.h"

namespace {

thread_local std::string tCurrentThreadName;

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::verbose:
            return "Verbose";
        case LogLevel::debug:
            return "Debug";
        case LogLevel::info:
            return "Info";
        case LogLevel::warning:
            return "Warning";
        case LogLevel::error:
            return "Error";
        case LogLevel::severe:
            return "Severe";
    }
    return "";
}

std::string threadName() {
    if (!tCurrentThreadName.empty()) {
        return tCurrentThreadName;
    }
    std::ostringstream out;
    out << "thread-" << std::this_thread::get_id();
    return out.str();
}

std::string dateText() {
    auto now = std::chrono::system_clock::now();
    auto seconds = std::chrono::system_clock::to_time_t(now);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    char withMillis[48];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03d", buffer, static_cast<int>(millis));
    return withMillis;
}

}  // namespace

LevelledLogger& LevelledLogger::defaultInstance() {
    static LevelledLogger logger;
    return logger;
}

void LevelledLogger::setup(const Settings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

LevelledLogger::Settings LevelledLogger::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void LevelledLogger::setConsoleStream(std::ostream* stream) {
    std::lock_guard lock(mutex_);
    console_ = stream;
}

void LevelledLogger::setCurrentThreadName(const std::string& name) {
    tCurrentThreadName = name;
}

void LevelledLogger::log(LogLevel level, const std::string& message, const char* function, const char* file,
                         int line) {
    log(
        level, [&message]() -> std::optional<std::string> { return message; }, function, file, line);
}

void LevelledLogger::log(LogLevel level, const std::function<std::optional<std::string>()>& message,
                         const char* function, const char* file, int line) {
    Settings settings = this->settings();
    if (level < settings.outputLevel) {
        return;
    }
    auto text = message();
    if (!text) {
        return;
    }
    auto formatted = formatLine(level, LogRedactor::redactURLQueries(*text), function, file, line);
    std::lock_guard lock(mutex_);
    std::ostream& console = console_ ? *console_ : std::cerr;
    console << formatted << '\n';
    console.flush();
    if (!settings_.filePath.empty() && level >= settings_.fileLevel) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(settings_.filePath).parent_path(), ec);
        std::ofstream out(settings_.filePath, std::ios::app);
        out << formatted << '\n';
    }
}

std::string LevelledLogger::formatLine(LogLevel level, const std::string& message, const char* function,
                                       const char* file, int line) const {
    std::lock_guard lock(mutex_);
    std::string out;
    if (settings_.showDate) {
        out += dateText() + " ";
    }
    if (settings_.showLevel) {
        out += std::string("[") + levelName(level) + "] ";
    }
    if (settings_.showThreadName) {
        out += "[" + threadName() + "] ";
    }
    if (settings_.showFileName && file) {
        out += "[" + std::filesystem::path(file).filename().string();
        if (settings_.showLineNumber) {
            out += ":" + std::to_string(line);
        }
        out += "] ";
    } else if (settings_.showLineNumber) {
        out += "[" + std::to_string(line) + "] ";
    }
    if (settings_.showFunctionName && function) {
        out += std::string(function) + " ";
    }
    out += "> " + message;
    return out;
}
