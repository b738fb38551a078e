#pragma once
// MD5 digests, for signatures and cache names that the product's servers expect in this form.

#include <string>
#include <string_view>

class MD5 {
  public:
    // The 16 raw digest bytes.
    static std::string digest(std::string_view data);
    // The digest as 32 lowercase hexadecimal digits.
    static std::string hex(std::string_view data);
};
