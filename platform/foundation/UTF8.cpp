/*
 * Both functions walk the text with sequenceAt, which gives the length of a good sequence or the
 * number of bytes to skip over a bad one. The check stops at the first bad sequence, while the
 * repair writes a replacement and goes on.
 */
#include "platform/foundation/UTF8.h"

namespace {

// The length of the well-formed sequence at `i`, or 0 when the bytes there are ill-formed; `bad` then
// receives the length of the maximal ill-formed subpart (at least 1).
std::size_t sequenceAt(std::string_view text, std::size_t i, std::size_t& bad) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    bad = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // These bounds apply to the second byte only. Raising the low one after E0 and F0 shuts out
    // overlong forms; lowering the high one shuts out surrogates after ED and values past U+10FFFF
    // after F4.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) {
            return 0;
        }
        unsigned char c = byte(i + k);
        unsigned char min = k == 1 ? low : 0x80;
        unsigned char max = k == 1 ? high : 0xBF;
        if (c < min || c > max) {
            return 0;
        }
        // Counts the good bytes so far. For E2 82 41 the third byte fails with bad at 2, so one
        // replacement covers E2 82 and the "A" is kept.
        bad = k + 1;
    }
    return length;
}

}  // namespace

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t bad = 0;
        std::size_t length = sequenceAt(text, i, bad);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string replacingInvalidUTF8(std::string_view text) {
    if (isValidUTF8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t bad = 0;
        std::size_t length = sequenceAt(text, i, bad);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
