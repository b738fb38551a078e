#include "engine/front/common/ProcessInfo.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/ProcFile.h"

namespace core::common {

namespace {

int64_t ticksToMicroseconds(int64_t ticks) {
    static const long hz = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
    return ticks * 1000000 / hz;
}

int64_t bootClockMicroseconds() {
    struct timespec ts;
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::string readLink(const std::string& path) {
    char buffer[4096];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof(buffer));
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Fields of /proc/<pid>/stat after the command name, which may itself hold spaces and parentheses;
// fields[0] is the state (field 3 of proc(5)).
bool readStatFields(const std::string& dir, std::vector<std::string>& fields) {
    std::string text;
    if (!readProcFile(dir + "/stat", text)) {
        return false;
    }
    size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    fields.clear();
    size_t at = close + 1;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
        size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > at) {
            fields.push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    return fields.size() >= 22;
}

int64_t field(const std::vector<std::string>& fields, int procIndex) {
    return std::strtoll(fields[static_cast<size_t>(procIndex - 3)].c_str(), nullptr, 10);
}

// Everything but the CPU usage; the stat fields are returned for it.
bool readProcess(int pid, ProcessInfo& info, std::vector<std::string>& fields) {
    const std::string dir = "/proc/" + std::to_string(pid);
    if (!readStatFields(dir, fields)) {
        return false;
    }
    info.id = pid;
    info.zombie = fields[0] == "Z";
    info.parentId = static_cast<int>(field(fields, 4));
    info.userTime = ticksToMicroseconds(field(fields, 14));
    info.kernelTime = ticksToMicroseconds(field(fields, 15));
    info.threadCount = static_cast<int>(field(fields, 20));
    info.virtualMemorySize = field(fields, 23);
    info.physicalMemorySize = field(fields, 24) * ::sysconf(_SC_PAGESIZE);
    int64_t bootTime = getBootTime();
    info.creationTime = bootTime > 0 ? bootTime * 1000000 + ticksToMicroseconds(field(fields, 22)) : 0;
    info.binaryPath = readLink(dir + "/exe");
    info.workingPath = readLink(dir + "/cwd");
    std::string cmdline;
    readProcFile(dir + "/cmdline", cmdline);
    while (!cmdline.empty() && cmdline.back() == '\0') {
        cmdline.pop_back();
    }
    for (char& c : cmdline) {
        if (c == '\0') {
            c = ' ';
        }
    }
    info.commandLine = cmdline;
    return true;
}

// Microseconds the process had run at the moment it was sampled, on the CLOCK_BOOTTIME scale.
int64_t startOnBootClock(const std::vector<std::string>& fields) {
    return ticksToMicroseconds(field(fields, 22));
}

}  // namespace

bool ProcessInfo::update() {
    std::vector<std::string> fields;
    const int64_t now = bootClockMicroseconds();
    if (!readProcess(static_cast<int>(::getpid()), *this, fields)) {
        return false;
    }
    // The thread list is the task folder; its length is what the process runs right now.
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        int count = 0;
        while (struct dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] != '.') {
                ++count;
            }
        }
        ::closedir(tasks);
        threadCount = count;
    }
    const int64_t cpu = userTime + kernelTime;
    const int64_t since = sampleWallTime_ > 0 ? sampleWallTime_ : startOnBootClock(fields);
    const int64_t cpuBefore = sampleWallTime_ > 0 ? sampleCpuTime_ : 0;
    if (now > since && cpu >= cpuBefore) {
        usagePercent = static_cast<double>(cpu - cpuBefore) * 100.0 / static_cast<double>(now - since);
    } else {
        usagePercent = 0;
    }
    sampleCpuTime_ = cpu;
    sampleWallTime_ = now;
    return true;
}

bool ProcessInfo::read(int pid, ProcessInfo& info) {
    std::vector<std::string> fields;
    if (!readProcess(pid, info, fields)) {
        return false;
    }
    const int64_t lifetime = bootClockMicroseconds() - startOnBootClock(fields);
    info.usagePercent =
        lifetime > 0 ? static_cast<double>(info.userTime + info.kernelTime) * 100.0 / lifetime : 0;
    return true;
}

std::string getProcessName() {
    ProcessInfo info;
    std::vector<std::string> fields;
    if (!readProcess(static_cast<int>(::getpid()), info, fields)) {
        return {};
    }
    size_t colon = info.commandLine.find(':');
    if (colon == std::string::npos || colon == 0) {
        return info.commandLine;
    }
    return info.commandLine.substr(0, colon);
}

bool getProcessList(std::vector<ProcessInfo>& list) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    while (struct dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        ProcessInfo info;
        // A process may end between the listing and the read; it is then simply not listed.
        if (ProcessInfo::read(static_cast<int>(pid), info)) {
            list.push_back(std::move(info));
        }
    }
    ::closedir(proc);
    return true;
}

}  // namespace core::common
