#pragma once
// Figures of one process (the engine's own, or any in the process list) for the state replies and the
// collector's support reports.

#include <cstdint>
#include <string>
#include <vector>

namespace core::common {

struct ProcessInfo {
    int id = 0;
    int parentId = 0;
    std::string binaryPath;
    std::string commandLine;
    std::string workingPath;
    bool zombie = false;
    int threadCount = 0;
    int64_t virtualMemorySize = 0;   // bytes
    int64_t physicalMemorySize = 0;  // bytes
    int64_t userTime = 0;            // microseconds
    int64_t kernelTime = 0;          // microseconds
    int64_t creationTime = 0;        // microseconds since 1970
    double usagePercent = 0;

    // Refreshes the record for the current process. The CPU usage covers the time since the previous
    // update of this record (since the process started on the first); unchanged when unreadable.
    bool update();

    // Reads the record of process `pid`; its usage is the average since that process started.
    static bool read(int pid, ProcessInfo& info);

  private:
    int64_t sampleCpuTime_ = 0;   // user + kernel time at the previous update
    int64_t sampleWallTime_ = 0;  // CLOCK_BOOTTIME microseconds at the previous update
};

// The current process's command line up to its first ":" (when that is not the first character).
std::string getProcessName();

// Appends a record for every running process; false when the process table cannot be read.
bool getProcessList(std::vector<ProcessInfo>& list);

}  // namespace core::common
