#pragma once
// Base64 (standard alphabet with "=" padding) for byte strings.

#include <optional>
#include <string>
#include <string_view>

// One line, no line breaks.
std::string base64Encode(std::string_view data);
// Skips every byte outside the alphabet (line breaks, blanks, junk); padding is optional. Empty result when
// the alphabet characters left do not form whole bytes (a lone trailing character).
std::optional<std::string> base64Decode(std::string_view text);
