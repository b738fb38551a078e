#pragma once
// SHA-256 digests, for keys that must name a secret without holding it.

#include <string>
#include <string_view>

class SHA256 {
  public:
    // The digest as 64 lowercase hexadecimal digits.
    static std::string hex(std::string_view data);
};
