#include "engine/front/json/ScalarText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace json {

namespace {

// What each byte becomes between quotes: 0 copies it unchanged, kEnd marks the terminating NUL, 'u'
// asks for a \u00XX escape, and any other letter is written after a backslash.
constexpr char kEnd = 1;

constexpr std::array<char, 256> makeEscapes() {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = 'u';
    }
    table[0] = kEnd;
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    return table;
}

constexpr std::array<char, 256> kEscapes = makeEscapes();

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

void appendReal(std::string& out, double value) {
    // JSON has no literal for infinities and NaN. As jsoncpp-style writers do, NaN becomes null and an
    // infinity a number too large for any double, which this engine's reader, Python's json and jq all
    // read back as the largest value of that sign instead of refusing the document.
    if (std::isnan(value)) {
        out.append("null", 4);
        return;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-1e+9999" : "1e+9999");
        return;
    }
    // Ten significant digits, as "%.10g" gives them, without a formatting pass.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 10);
    out.append(buffer, result.ptr);
}

}  // namespace

void appendScalar(std::string& out, const Value& value) {
    switch (value.type()) {
        case nullValue:
            out.append("null", 4);
            break;
        case booleanValue:
            if (value.asBool()) {
                out.append("true", 4);
            } else {
                out.append("false", 5);
            }
            break;
        case intValue:
            appendInteger(out, value.asInt());
            break;
        case uintValue:
            appendInteger(out, value.asUInt());
            break;
        case int64Value:
            appendInteger(out, value.asInt64());
            break;
        case uint64Value:
            appendInteger(out, value.asUInt64());
            break;
        case realValue:
            appendReal(out, value.asDouble());
            break;
        case numberValue:
            out += value.asCString();
            break;
        case stringValue:
            appendQuoted(out, value.asCString());
            break;
        default:
            break;
    }
}

void appendQuoted(std::string& out, const char* text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    const char* p = text;
    for (;;) {
        // Bytes that need no escape are copied as one run.
        const char* run = p;
        while (kEscapes[static_cast<unsigned char>(*p)] == 0) {
            ++p;
        }
        out.append(run, static_cast<size_t>(p - run));
        unsigned char c = static_cast<unsigned char>(*p);
        char escape = kEscapes[c];
        if (escape == kEnd) {
            break;
        }
        if (escape == 'u') {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
            out.append(escaped, sizeof(escaped));
        } else {
            const char escaped[] = {'\\', escape};
            out.append(escaped, sizeof(escaped));
        }
        ++p;
    }
    out += '"';
}

}  // namespace json
