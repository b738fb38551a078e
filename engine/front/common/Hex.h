#pragma once
// Hexadecimal text of byte strings (digests, keys and log dumps).

#include <cstddef>
#include <string>

namespace core::common {

// Two hex digits a byte, "%02X" when `upperCase` is set, "%02x" otherwise.
std::string hexEncode(const void* data, size_t length, bool upperCase);

}  // namespace core::common
