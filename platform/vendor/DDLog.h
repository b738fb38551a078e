#pragma once
// The second logging package (the one the embedded file server logs through): message records with a
// flag, a formatter interface and a file logger that appends formatted lines to a file.

#include <memory>
#include <mutex>
#include <string>

// Flags of a message: error 1, warning 2, info 4, debug 8, verbose 16.
enum DDLogFlag : int {
    DDLogFlagError = 1,
    DDLogFlagWarning = 2,
    DDLogFlagInfo = 4,
    DDLogFlagDebug = 8,
    DDLogFlagVerbose = 16
};

struct DDLogMessage {
    int flag = DDLogFlagInfo;
    std::string file;
    std::string function;
    unsigned long line = 0;
    std::string message;
};

class DDLogFormatter {
  public:
    virtual ~DDLogFormatter() = default;
    virtual std::string formatLogMessage(const DDLogMessage& message) = 0;
};

class DDFileLogger {
  public:
    explicit DDFileLogger(std::string path) : path_(std::move(path)) {}
    virtual ~DDFileLogger() = default;

    const std::string& path() const { return path_; }
    std::shared_ptr<DDLogFormatter> logFormatter;
    // Appends the message (formatted when a formatter is set) as one line.
    virtual void logMessage(const DDLogMessage& message);

  private:
    std::string path_;
    std::mutex mutex_;
};
