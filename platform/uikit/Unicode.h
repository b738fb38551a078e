#pragma once
// UTF-8 text as Unicode code points and UTF-16 units, for the places that count the way the phone's
// strings do (ranges of attributed text, text lengths).

#include <string>
#include <vector>

namespace unicode {

// Code points of UTF-8 text; a malformed byte becomes U+FFFD.
std::vector<char32_t> decode(const std::string& utf8);
std::string encode(const std::vector<char32_t>& codePoints);
std::string encode(char32_t codePoint);
// Number of UTF-16 units (a code point above U+FFFF takes two).
size_t utf16Length(const std::string& utf8);
inline size_t utf16Width(char32_t c) {
    return c > 0xFFFF ? 2 : 1;
}
// The UTF-8 text of `length` UTF-16 units from `location`; a range splitting a pair is widened.
std::string substringUTF16(const std::string& utf8, size_t location, size_t length);
// Offset in UTF-16 units of the first occurrence of `needle`, or npos.
size_t findUTF16(const std::string& haystack, const std::string& needle);
// Whether two texts are the same under Unicode canonical equivalence ("é" written as one code point or as
// "e" and a combining accent), as the phone's strings compare; case and white space count.
bool canonicallyEqual(const std::string& a, const std::string& b);

}  // namespace unicode
