#include "engine/front/common/Log.h"

#include <cstdio>
#include <cstdlib>

#include "engine/front/common/File.h"
#include "engine/front/common/ScopedLock.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Value.h"

namespace core::common {

namespace {

enum OutputIndex { kStdout = 0, kStderr = 1, kLogFile = 2, kErrorFile = 3, kSpare = 4 };

// "base-suffix.ext" for a path with a usable extension, else "path-suffix".
std::string suffixedName(const std::string& path, const char* suffix) {
    std::string extension = File::getExtension(path);
    if (!extension.empty() && extension.size() + 2 <= path.size()) {
        std::string base = path.substr(0, path.size() - extension.size() - 1);
        return base + "-" + suffix + "." + extension;
    }
    return path + "-" + suffix;
}

}  // namespace

Log::Log() {
    outputs_[kStdout].setKind(TypeStdout);
    outputs_[kStderr].setKind(TypeStderr);
    outputs_[kLogFile].setKind(TypeFile);
    outputs_[kErrorFile].setKind(TypeFile);
    outputs_[kSpare].setKind(TypeFile);
}

Log::~Log() {
    close();
}

const char* Log::getLevelName(unsigned level) {
    switch (level) {
        case 0:
            return "NON";
        case LevelTrace:
            return "TRC";
        case LevelInfo:
            return "INF";
        case LevelWarning:
            return "WRN";
        case LevelError:
            return "ERR";
        case LevelFatal:
            return "FTL";
        default:
            return "ALL";
    }
}

int Log::writeStatic(unsigned level, const char* format, va_list args) {
    Log* log = getInstance();
    return log == nullptr ? 0 : log->write(level, format, args);
}

bool Log::enabled(unsigned level) {
    Log* log = getInstance();
    return log != nullptr && (static_cast<unsigned>(log->level_.load()) & level) != 0;
}

int Log::trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = writeStatic(LevelTrace, format, args);
    va_end(args);
    return written;
}

int Log::info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = writeStatic(LevelInfo, format, args);
    va_end(args);
    return written;
}

int Log::warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = writeStatic(LevelWarning, format, args);
    va_end(args);
    return written;
}

int Log::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = writeStatic(LevelError, format, args);
    va_end(args);
    return written;
}

int Log::fatal(const char* format, ...) {
    Log* log = getInstance();
    va_list args;
    va_start(args, format);
    if (log == nullptr) {
        // Nowhere to write it: keep the reason on standard error rather than lose it.
        std::fprintf(stderr, "[%s - FTL] ", currentTimeText().c_str());
        std::vfprintf(stderr, format, args);
        std::fprintf(stderr, "\r\n");
        va_end(args);
        exitProcess(EXIT_FAILURE);
    }
    if ((log->getLevel() & LevelFatal) == 0) {
        va_end(args);
        return 0;
    }
    log->write(LevelFatal, format, args);
    va_end(args);
    // A fatal record means the engine cannot go on: report it as a failure to whoever waits on us.
    exitProcess(EXIT_FAILURE);
}

int Log::operationFailed(const char* operation, int line) {
    return error("ErrorDetect::Operation failed @%s:%d", operation, line);
}

int Log::write(unsigned level, const char* format, va_list args) {
    if ((static_cast<unsigned>(level_.load()) & level) == 0) {
        return 0;
    }
    Hook hook = nullptr;
    void* hookUserData = nullptr;
    va_list copy;
    va_copy(copy, args);
    int written = print(type_.load(), level, format, copy, hook, hookUserData);
    va_end(copy);
    if (hook != nullptr) {
        va_copy(copy, args);
        hook(hookUserData, level, format, copy);
        va_end(copy);
    }
    return written;
}

int Log::print(int type, unsigned level, const char* format, va_list args, Hook& hook, void*& hookUserData) {
    if ((static_cast<unsigned>(level_.load()) & level) == 0) {
        return 0;
    }
    // Without a working mutex records are still written, only unserialised.
    ScopedLock lock(mutex_);
    hook = hook_;
    hookUserData = hookUserData_;

    std::string timeText =
        preciseTime_ ? formatTimestamp(getTimeOfDay(), true) : formatDateTime(getTimeOfDay() / 1000000);
    bool toErrorOutputs = level > LevelInfo && separateErrors_;
    LogOutput& fileOutput = outputs_[toErrorOutputs ? kErrorFile : kLogFile];
    LogOutput& consoleOutput = outputs_[toErrorOutputs ? kStderr : kStdout];
    const char* levelName = getLevelName(level);

    int written = 0;
    for (LogOutput* output : {&fileOutput, &consoleOutput}) {
        if (output->hasStream() && (output->getKind() & type) != 0) {
            va_list copy;
            va_copy(copy, args);
            written += output->write(*this, timeText, levelName, format, copy);
            va_end(copy);
        }
    }
    return written;
}

bool Log::open(int type, const std::string& file, bool append, bool separateErrors) {
    close();
    ScopedLock lock(mutex_);
    type_ = type;
    file_ = file;
    separateErrors_ = separateErrors;
    if (file_.empty() || (type & TypeFile) == 0) {
        return true;
    }
    if (!separateErrors_) {
        return outputs_[kLogFile].openFile(file_, append);
    }
    bool outOpened = outputs_[kLogFile].openFile(suffixedName(file_, "out"), append);
    bool errOpened = outputs_[kErrorFile].openFile(suffixedName(file_, "err"), append);
    return outOpened && errOpened;
}

bool Log::close() {
    ScopedLock lock(mutex_);
    outputs_[kLogFile].closeFile();
    outputs_[kErrorFile].closeFile();
    return true;
}

int Log::setType(int type) {
    return type_.exchange(type);
}

int Log::setLevel(int level) {
    return level_.exchange(level);
}

int64_t Log::setTimeCapacity(int64_t seconds) {
    int64_t previous = timeCapacity_;
    timeCapacity_ = seconds;
    return previous;
}

int64_t Log::setSizeCapacity(int64_t bytes) {
    int64_t previous = sizeCapacity_;
    sizeCapacity_ = bytes;
    return previous;
}

void Log::setHook(Hook hook, void* userData) {
    ScopedLock lock(mutex_);
    hook_ = hook;
    hookUserData_ = hook == nullptr ? nullptr : userData;
}

Log* Log::startup(const json::Value& configuration) {
    std::string type;
    std::string level;
    std::string file;
    std::string tag;
    getEnvironment("VRN_LOG_TYPE", type);
    getEnvironment("VRN_LOG_LEVEL", level);
    getEnvironment("VRN_LOG_FILE", file);
    getEnvironment("VRN_LOG_TAG_NAME", tag);
    const struct {
        const char* key;
        std::string* text;
    } overrides[] = {{"log.type", &type}, {"log.level", &level}, {"log.file", &file}, {"log.tag", &tag}};
    for (const auto& entry : overrides) {
        if (configuration.isMember(entry.key)) {
            *entry.text = configuration[entry.key].asString();
        }
    }

    int typeValue = type.empty() ? TypeFile : toInt(type, TypeFile);
    int levelValue = level.empty() ? 254 : toInt(level, 254);
    if (tag.empty()) {
        tag = "vrnlog";
    }

    Log* log = createInstance();
    log->setTagName(tag);
    log->setLevel(levelValue);
    int64_t timeCapacity = static_cast<int64_t>(configuration["log.timeCapacity"].asUInt());
    if (timeCapacity != 0) {
        log->setTimeCapacity(timeCapacity);
    }
    int64_t sizeCapacity = static_cast<int64_t>(configuration["log.sizeCapacity"].asUInt64());
    if (sizeCapacity != 0) {
        log->setSizeCapacity(sizeCapacity);
    }
    if (configuration.isMember("log.backupMode")) {
        log->setBackupMode(configuration["log.backupMode"].asBool());
    }
    log->open(typeValue, file, true, false);
    return log;
}

}  // namespace core::common
