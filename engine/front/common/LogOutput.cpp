#include "engine/front/common/LogOutput.h"

#include <cerrno>

#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Time.h"

namespace core::common {

namespace {

int64_t nowSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

LogOutput::~LogOutput() {
    closeFile();
}

void LogOutput::setKind(int kind) {
    closeFile();
    kind_ = kind;
    if (kind == Log::TypeStdout) {
        stream_ = stdout;
    } else if (kind == Log::TypeStderr) {
        stream_ = stderr;
    }
}

bool LogOutput::openFile(const std::string& path, bool append) {
    closeFile();
    kind_ = Log::TypeFile;
    path_ = path;
    stream_ = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (stream_ == nullptr) {
        return false;
    }
    fseeko(stream_, 0, SEEK_END);
    startTime_ = File::getInfo(path).changeTime;
    position_ = static_cast<int64_t>(ftello(stream_));
    return true;
}

void LogOutput::closeFile() {
    if (kind_ == Log::TypeFile && stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (kind_ == Log::TypeFile) {
        stream_ = nullptr;
    }
}

bool LogOutput::rotate(const Log& log, const std::string& timeText) {
    std::fclose(stream_);
    stream_ = nullptr;

    std::string extension = File::getExtension(path_);
    std::string base = path_;
    if (!extension.empty() && extension.size() + 2 <= path_.size()) {
        base = path_.substr(0, path_.size() - extension.size() - 1);
    } else {
        extension = "log";
    }

    int64_t now = nowSeconds();
    std::string backup;
    if (log.backupMode_) {
        const char* pattern = "{Y}-{m}-{d}T{H}.{i}.{s}";
        backup = base + "-" + formatTimePattern(pattern, startTime_) + "-" + formatTimePattern(pattern, now) +
                 "." + extension;
    } else {
        backup = base + "-backup." + extension;
        if (File::exists(backup)) {
            File::remove(backup);
        }
    }
    if (!File::rename(path_, backup)) {
        File::copy(path_, backup, true);
    }

    stream_ = std::fopen(path_.c_str(), "wb");
    if (stream_ == nullptr) {
        int error = errno;
        std::fprintf(stderr, "Fatal error - reopen log file(%s) failed (%u:%s)\n", path_.c_str(),
                     static_cast<unsigned>(error), getErrorString(error).c_str());
        std::fflush(stderr);
        return false;
    }
    fseeko(stream_, 0, SEEK_END);
    std::fprintf(stream_, "[%s - %s] Log::New file start, previous backup file is '%s'\r\n", timeText.c_str(),
                 "INF", backup.c_str());
    std::fflush(stream_);
    startTime_ = now;
    position_ = static_cast<int64_t>(ftello(stream_));
    return true;
}

int LogOutput::write(const Log& log, const std::string& timeText, const char* levelName, const char* format,
                     va_list args) {
    if (stream_ == nullptr) {
        return 0;
    }
    if (kind_ == Log::TypeFile) {
        position_ = static_cast<int64_t>(ftello(stream_));
        bool full = position_ >= log.sizeCapacity_;
        bool old = log.backupMode_ && nowSeconds() >= startTime_ + log.timeCapacity_;
        if ((full || old) && !rotate(log, timeText)) {
            return 0;
        }
    }

    int written = 0;
    int count = log.showTime_ ? std::fprintf(stream_, "[%s - %s] ", timeText.c_str(), levelName)
                              : std::fprintf(stream_, "[%s] ", levelName);
    written += count > 0 ? count : 0;
    if (log.showThread_) {
        count = std::fprintf(stream_, "[%u/%u] ", static_cast<unsigned>(getThreadId()), getProcessId());
        written += count > 0 ? count : 0;
    }
    va_list copy;
    va_copy(copy, args);
    count = std::vfprintf(stream_, format, copy);
    va_end(copy);
    written += count > 0 ? count : 0;
    if (log.appendNewline_) {
        count = std::fprintf(stream_, "\r\n");
        written += count > 0 ? count : 0;
    }
    std::fflush(stream_);
    return written;
}

}  // namespace core::common
