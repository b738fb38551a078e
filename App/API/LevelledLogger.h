#pragma once
// The application's levelled logger (its default instance is what the app logs through): lines go to the
// console from one level up and to a log file from another, each with date, thread name, file, line and
// function. Query values of addresses in a message are masked before anything is written.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

enum class LogLevel : int { verbose = 0, debug = 1, info = 2, warning = 3, error = 4, severe = 5 };

class LevelledLogger {
  public:
    static LevelledLogger& defaultInstance();

    struct Settings {
        LogLevel outputLevel = LogLevel::debug;
        bool showThreadName = true;
        bool showLevel = true;
        bool showFunctionName = true;
        bool showFileName = true;
        bool showLineNumber = true;
        bool showDate = true;
        // Empty: no file destination.
        std::string filePath;
        LogLevel fileLevel = LogLevel::error;
    };

    void setup(const Settings& settings);
    Settings settings() const;
    // Where console lines go (standard error unless a test points it elsewhere).
    void setConsoleStream(std::ostream* stream);

    // Logs the text the closure returns; a closure that returns nothing logs nothing. The closure runs only
    // when the level is output.
    void log(LogLevel level, const std::function<std::optional<std::string>()>& message, const char* function,
             const char* file, int line);
    void log(LogLevel level, const std::string& message, const char* function, const char* file, int line);

    // Names the calling thread in log lines ("main" for the thread that runs the main loop).
    static void setCurrentThreadName(const std::string& name);

  private:
    std::string formatLine(LogLevel level, const std::string& message, const char* function, const char* file,
                           int line) const;

    mutable std::mutex mutex_;
    Settings settings_;
    std::ostream* console_ = nullptr;
};

#define QV_LOG(level, message) \
    LevelledLogger::defaultInstance().log(level, (message), __func__, __FILE__, __LINE__)
#define QV_LOG_INFO(message) QV_LOG(LogLevel::info, message)
#define QV_LOG_WARNING(message) QV_LOG(LogLevel::warning, message)
#define QV_LOG_ERROR(message) QV_LOG(LogLevel::error, message)
