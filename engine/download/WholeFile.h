#pragma once
// Saving a file the download queue must never find half written (the state file, an item's index and
// local playlist), and writing downloaded bytes at their place in a file.

#include <cstdint>
#include <string>

namespace logic::download {

// Writes `text` to `path` through a temporary file in the same folder, flushed to the disk before it
// replaces the old file, so a kill or a power cut leaves either the old save or the new one. False, with
// the cause logged and no temporary file left, when it could not.
bool writeWholeFile(const std::string& path, const std::string& text);

// Writes all of `data` at `offset` of the open file `fd`: 0, or the error number of the call that failed
// (ENOSPC for a write that took nothing), logged under `owner` with `path`.
int writeAllAt(int fd, int64_t offset, const std::string& data, const char* owner, const std::string& path);

}  // namespace logic::download
