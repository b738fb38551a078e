#pragma once
// The disk part of the shared image cache and the app's own clean-up of its temporary folder: measures and
// empties the image cache folder under Library/Caches. Neither ever follows a symbolic link: a link inside
// is counted as nothing and removed as a link, and the target it points at stays.

#include <cstdint>
#include <string>

namespace QVImageDiskCache {

// The folder the shared image loader keeps downloaded pictures in.
std::string directory();
// The bytes of the regular files under the folder; 0 when it is missing or is itself a link.
std::uint64_t diskSize();
// Removes everything inside the folder (the folder itself stays); failures are skipped.
void clearDisk();
// Removes every entry of the temporary folder whose path below it contains "stack-logs".
void removeStackLogs();
// The size as the settings row shows it: "0M" for nothing, otherwise megabytes with two decimals.
std::string sizeText(std::uint64_t bytes);

}  // namespace QVImageDiskCache
