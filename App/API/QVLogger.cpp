/*
 * Configures the shared LevelledLogger and forwards messages to it, each function fixing the
 * level. Output and file have separate thresholds, so an info or warning line passes the first but
 * not the second.
 */
#include "App/API/QVLogger.h"

#include <filesystem>

#include "App/API/LevelledLogger.h"
#include "platform/foundation/Sandbox.h"

void QVLogger::setup() {
    LevelledLogger::Settings settings;
    settings.outputLevel = LogLevel::info;
    settings.showLevel = false;
    settings.showThreadName = true;
    settings.showFunctionName = true;
    settings.showFileName = true;
    settings.showLineNumber = true;
    settings.showDate = true;
    settings.filePath = (std::filesystem::path(Sandbox::libraryDirectory()) / kLogFileName).string();
    settings.fileLevel = LogLevel::error;
    LevelledLogger::defaultInstance().setup(settings);
    // Set up once at launch on the main thread, whose lines then say so, as the phone's logger names it.
    LevelledLogger::setCurrentThreadName("main");
}

// The message travels on as a callable, not as finished text. The function and file pointers
// borrow from the caller's strings, so they are valid only while those strings live.
void QVLogger::info(const Message& message, const std::string& function, const std::string& file, int line) {
    LevelledLogger::defaultInstance().log(LogLevel::info, message, function.c_str(), file.c_str(), line);
}

void QVLogger::warning(const Message& message, const std::string& function, const std::string& file,
                       int line) {
    LevelledLogger::defaultInstance().log(LogLevel::warning, message, function.c_str(), file.c_str(), line);
}

// Of the three levels offered here, this is the one that meets the file threshold chosen in setup.
void QVLogger::error(const Message& message, const std::string& function, const std::string& file, int line) {
    LevelledLogger::defaultInstance().log(LogLevel::error, message, function.c_str(), file.c_str(), line);
}
