#include "engine/front/common/Base64.h"

#include <array>
#include <cstdint>

namespace core::common {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint8_t, 256> makeDecodeTable() {
    std::array<uint8_t, 256> table{};
    for (auto& value : table) {
        value = 255;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    }
    table['='] = 0;
    return table;
}

constexpr std::array<uint8_t, 256> kDecodeTable = makeDecodeTable();

}  // namespace

std::string base64Encode(const void* data, size_t length) {
    const auto* in = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(kAlphabet[(group >> 6) & 63]);
        out.push_back(kAlphabet[group & 63]);
    }
    size_t rest = length - i;
    if (rest > 0) {
        uint32_t group = in[i] << 16;
        if (rest == 2) {
            group |= in[i + 1] << 8;
        }
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string base64Encode(const std::string& bytes) {
    return base64Encode(bytes.data(), bytes.size());
}

std::string base64Decode(const std::string& text) {
    const size_t capacity = (text.size() + 3) / 4 * 3 + 1;
    std::string out;
    out.reserve(capacity);
    // A missing character past the end of the text reads as padding, so the bytes after the text are
    // never touched.
    auto at = [&text](size_t i) -> char { return i < text.size() ? text[i] : '='; };
    auto put = [&out, capacity](uint8_t byte) {
        if (out.size() >= capacity) {
            return false;
        }
        out.push_back(static_cast<char>(byte));
        return true;
    };
    for (size_t i = 0; i < text.size(); i += 4) {
        const char c[4] = {at(i), at(i + 1), at(i + 2), at(i + 3)};
        uint8_t v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = kDecodeTable[static_cast<uint8_t>(c[k])];
        }
        if (!put(static_cast<uint8_t>((v[0] << 2) | (v[1] >> 4)))) {
            return {};
        }
        if (c[2] == '=') {
            break;
        }
        if (!put(static_cast<uint8_t>((v[1] << 4) | (v[2] >> 2)))) {
            return {};
        }
        if (c[3] == '=') {
            break;
        }
        if (!put(static_cast<uint8_t>((v[2] << 6) | v[3]))) {
            return {};
        }
    }
    return out;
}

}  // namespace core::common
