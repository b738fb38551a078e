/*
 * Converts UTF-8 text to code points and back, and measures or cuts it in UTF-16 units. The length
 * and substring functions walk the output of decode and add up utf16Width, so their offsets agree,
 * malformed input included. The search works on raw bytes and converts only its result, while the
 * equality test goes through ICU instead. No state is kept between calls.
 */
#include "platform/uikit/Unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace unicode {

std::vector<char32_t> decode(const std::string& utf8) {
    std::vector<char32_t> out;
    // Each pass consumes at least one byte and pushes one code point, so the byte count is an
    // upper bound.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: E2 82 AC has two extra bytes, so the mask is 0x0F
        // and the value grows 0x2, 0x82, 0x20AC.
        char32_t value = extra == 0 ? c : (c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size()) {
                ok = false;
                break;
            }
            unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            value = (value << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips only the lead byte, so what follows is read afresh: C3 41 gives U+FFFD, then
            // "A".
            ++i;
            continue;
        }
        out.push_back(value);
        i += extra + 1;
    }
    return out;
}

std::string encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

std::string encode(const std::vector<char32_t>& codePoints) {
    std::string out;
    for (char32_t c : codePoints) {
        out += encode(c);
    }
    return out;
}

size_t utf16Length(const std::string& utf8) {
    size_t length = 0;
    for (char32_t c : decode(utf8)) {
        length += utf16Width(c);
    }
    return length;
}

std::string substringUTF16(const std::string& utf8, size_t location, size_t length) {
    std::vector<char32_t> picked;
    size_t offset = 0;
    for (char32_t c : decode(utf8)) {
        size_t width = utf16Width(c);
        // Tests for overlap, not containment: with widths 1, 2, 1, location 2 and length 1 pick
        // the whole middle character, which starts at 1.
        if (offset + width > location && offset < location + length) {
            picked.push_back(c);
        }
        offset += width;
    }
    return encode(picked);
}

size_t findUTF16(const std::string& haystack, const std::string& needle) {
    size_t byteOffset = haystack.find(needle);
    if (byteOffset == std::string::npos) {
        return std::string::npos;
    }
    // The bytes before the match are re-measured: "a" in "éa", with a precomposed é, is at byte 2
    // but unit 1.
    return utf16Length(haystack.substr(0, byteOffset));
}

bool canonicallyEqual(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return false;
    }
    auto left = nfc->normalize(icu::UnicodeString::fromUTF8(a), status);
    auto right = nfc->normalize(icu::UnicodeString::fromUTF8(b), status);
    // ICU calls do nothing once status holds a failure, so this one check covers both
    // normalizations.
    return U_SUCCESS(status) && left == right;
}

}  // namespace unicode
