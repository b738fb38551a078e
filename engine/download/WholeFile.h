#pragma once
// Saving a file the download queue must never find half written (the state file, an item's index and
// local playlist).

#include <string>

namespace logic::download {

// Writes `text` to `path` through a temporary file in the same folder, flushed to the disk before it
// replaces the old file, so a kill or a power cut leaves either the old save or the new one. False, with
// the cause logged and no temporary file left, when it could not.
bool writeWholeFile(const std::string& path, const std::string& text);

}  // namespace logic::download
