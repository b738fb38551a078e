#pragma once
// UTF-8 checks for text that arrives from outside (files, servers, property lists): what the phone's
// string types would never hold, our std::string can, so such text is checked or repaired at the border.

#include <string>
#include <string_view>

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUTF8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed subpart).
std::string replacingInvalidUTF8(std::string_view text);
