#pragma once
// Percent-encoding of UTF-8 text for URLs and its reverse.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/CharacterSet.h"

// Every byte not in `allowed` becomes "%XX" (upper-case hex).
std::string addingPercentEncoding(std::string_view text, const CharacterSet& allowed);
// Decodes every "%XX"; empty when a "%" is not followed by two hex digits or the result is not UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);
