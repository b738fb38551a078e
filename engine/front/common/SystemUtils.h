#pragma once
// The engine's process and system calls, error numbers and their texts, and the names of channel and
// piece types. Failures of the engine's system layer leave their reason in errno, read here.

#include <cstdint>
#include <string>

namespace core::common {

uint32_t getProcessId();
// A stable number for the calling thread (its kernel thread id).
uint64_t getThreadId();

int getLastError();
void setLastError(int error);
// The system's text for an error number; -1 means the current errno.
std::string getErrorString(int error = -1);
// The portable error-condition identifier of an error number ("no_such_file_or_directory"), or
// "Unknown errcode".
const char* getErrorName(int error);
inline const char* errcName(int error) {
    return getErrorName(error);
}

[[noreturn]] void exitProcess(int status);
// Copies an environment variable's value; false when it is not set.
bool getEnvironment(const char* name, std::string& value);

// "vod", "live", "download", "stream"; "unknown" otherwise.
const char* getChannelTypeName(int type);
// "tn", "pn"; "unknown" otherwise.
const char* getPieceTypeName(int type);

}  // namespace core::common
