/*
 * Converts between bytes and Base64 text by regrouping bits: three bytes make 24 bits, which make
 * four 6-bit characters. Encoding and decoding share one alphabet, from which the reverse table is
 * built at compile time, so the two directions cannot disagree.
 */
#include "platform/foundation/Base64.h"

#include <array>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its 6-bit value, or to -1 outside the alphabet; "=" is therefore -1 too.
constexpr std::array<signed char, 256> decodeTable() {
    std::array<signed char, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
    return table;
}
}  // namespace

std::string base64Encode(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        unsigned int group = (static_cast<unsigned char>(data[i]) << 16) |
                             (static_cast<unsigned char>(data[i + 1]) << 8) |
                             static_cast<unsigned char>(data[i + 2]);
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(kAlphabet[(group >> 6) & 63]);
        out.push_back(kAlphabet[group & 63]);
    }
    std::size_t left = data.size() - i;
    if (left > 0) {
        // The missing low bytes count as zero bits: the single byte "M" (0x4D) gives values 19 and
        // 16, so "TQ==".
        unsigned int group = static_cast<unsigned char>(data[i]) << 16;
        if (left == 2) {
            group |= static_cast<unsigned char>(data[i + 1]) << 8;
        }
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(left == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    static constexpr auto kTable = decodeTable();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned int group = 0;
    int count = 0;
    // The unsigned type keeps bytes above 0x7F from becoming negative table indexes.
    for (unsigned char c : text) {
        signed char value = kTable[c];
        if (value < 0) {
            continue;
        }
        group = (group << 6) | static_cast<unsigned int>(value);
        if (++count == 4) {
            out.push_back(static_cast<char>((group >> 16) & 0xFF));
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
            out.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            count = 0;
        }
    }
    // One character carries only 6 bits, too few for a byte.
    if (count == 1) {
        return std::nullopt;
    }
    if (count == 2) {
        // Two characters hold 12 bits, the low 4 being fill: "TQ" gives 1232, and 1232 >> 4 is 77,
        // "M".
        out.push_back(static_cast<char>((group >> 4) & 0xFF));
    } else if (count == 3) {
        // Three characters hold 18 bits; dropping the low 2 leaves two bytes.
        out.push_back(static_cast<char>((group >> 10) & 0xFF));
        out.push_back(static_cast<char>((group >> 2) & 0xFF));
    }
    return out;
}
