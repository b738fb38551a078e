#pragma once
// The engine's process-wide log. Components call the static level functions with a printf format
// whose first "%d" is the source line, e.g.
//   Log::info("core::tarnel::Url(%d)::Parse url(%s)", __LINE__, text.c_str());
// Records are filtered by a level mask, written to the consoles and log files chosen by a type mask
// (files rotate by size, and by age in backup mode) and handed to an optional hook (the log pipe).
// Without a created instance records are dropped, except that a fatal record still ends the process.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "engine/front/common/LogOutput.h"
#include "engine/front/common/Mutex.h"
#include "engine/front/common/Singleton.h"

namespace json {
class Value;
}

namespace core::common {

class Log : public Singleton<Log> {
  public:
    enum Level : unsigned {
        LevelTrace = 1,
        LevelInfo = 2,
        LevelWarning = 4,
        LevelError = 8,
        LevelFatal = 16,
    };
    enum Type : int {
        TypeStdout = 1,
        TypeStderr = 2,
        TypeFile = 4,
    };
    using Hook = void (*)(void* userData, unsigned level, const char* format, va_list args);

    Log();
    virtual ~Log();

    // Each returns the characters written to all outputs, 0 when the level is masked out.
    static int trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int info(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Ends the process with a failure status after writing, unless the fatal level is masked out.
    static int fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The record of a failed checked operation: "ErrorDetect::Operation failed @<operation>:<line>".
    static int operationFailed(const char* operation, int line);
    // Whether records of `level` are written: a caller may skip making the arguments of one that is not.
    static bool enabled(unsigned level);

    // "TRC", "INF", "WRN", "ERR", "FTL"; "NON" for 0 and "ALL" for anything else.
    static const char* getLevelName(unsigned level);

    // Creates and opens the log at engine start from the environment ("VRN_LOG_TYPE",
    // "VRN_LOG_LEVEL", "VRN_LOG_FILE", "VRN_LOG_TAG_NAME"), overridden by the configuration keys
    // "log.type", "log.level", "log.file", "log.tag", "log.timeCapacity", "log.sizeCapacity" and
    // "log.backupMode". Returns the instance.
    static Log* startup(const json::Value& configuration);

    int write(unsigned level, const char* format, va_list args);

    bool open(int type, const std::string& file, bool append, bool separateErrors);
    bool close();

    int setType(int type);
    int getType() const { return type_.load(); }
    int setLevel(int level);
    int getLevel() const { return level_.load(); }
    int64_t setTimeCapacity(int64_t seconds);
    int64_t setSizeCapacity(int64_t bytes);
    void setBackupMode(bool backupMode) { backupMode_ = backupMode; }
    bool getBackupMode() const { return backupMode_; }
    void setTagName(const std::string& tag) { tag_ = tag; }
    const std::string& getTagName() const { return tag_; }
    void setHook(Hook hook, void* userData);

  private:
    friend class LogOutput;

    int print(int type, unsigned level, const char* format, va_list args, Hook& hook, void*& hookUserData);
    static int writeStatic(unsigned level, const char* format, va_list args);

    const bool showTime_ = true;
    const bool showThread_ = true;
    const bool appendNewline_ = true;
    const bool preciseTime_ = true;
    bool separateErrors_ = true;
    bool backupMode_ = false;
    std::atomic<int> type_{TypeStdout | TypeStderr};
    std::atomic<int> level_{254};
    int64_t timeCapacity_ = 86400;
    int64_t sizeCapacity_ = 1048576;
    Mutex mutex_;
    LogOutput outputs_[5];
    std::string file_;
    std::string tag_ = "tag";
    Hook hook_ = nullptr;
    void* hookUserData_ = nullptr;
};

}  // namespace core::common
