#pragma once
// Reading the kernel's text files under /proc and /sys, whose size stat() does not tell.

#include <string>

namespace core::common {

// The whole file; false when it cannot be opened.
bool readProcFile(const std::string& path, std::string& text);

}  // namespace core::common
