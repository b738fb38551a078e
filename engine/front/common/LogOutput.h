#pragma once
// One output channel of the engine log: standard output, standard error or a log file that is
// rotated by size (and by age in backup mode) before a record is written.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace core::common {

class Log;

class LogOutput {
  public:
    LogOutput() = default;
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    // Closes a file stream and binds standard output (kind 1) or standard error (kind 2).
    void setKind(int kind);
    int getKind() const { return kind_; }
    bool hasStream() const { return stream_ != nullptr; }
    const std::string& getPath() const { return path_; }

    bool openFile(const std::string& path, bool append);
    void closeFile();

    // Writes one record line, rotating a full or old file first; returns the characters written.
    int write(const Log& log, const std::string& timeText, const char* levelName, const char* format,
              va_list args);

  private:
    bool rotate(const Log& log, const std::string& timeText);

    int kind_ = 0;
    FILE* stream_ = nullptr;
    int64_t position_ = 0;
    int64_t startTime_ = 0;
    std::string path_;
};

}  // namespace core::common
