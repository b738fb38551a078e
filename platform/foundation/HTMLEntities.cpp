/*
 * Copies text in one pass, replacing each reference it can decode with its UTF-8 bytes. The scan
 * resumes after the semicolon and decoded output is not read again, so "&amp;lt;" becomes "&lt;"
 * and not "<".
 */
#include "platform/foundation/HTMLEntities.h"

#include <cstdlib>
#include <map>

namespace {

// Expects a code point up to 0x10FFFF, as htmlReferenceCode ensures. For example, 0xA0 takes the
// two-byte branch and becomes C2 A0.
void appendCodePointUTF8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point of a reference body ("amp", "#38", "#x26"); 0 when it names nothing decodable.
unsigned long htmlReferenceCode(std::string_view body) {
    static const std::map<std::string_view, unsigned long> named{
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    if (body.size() > 1 && body[0] == '#') {
        bool hex = body[1] == 'x' || body[1] == 'X';
        std::string digits(body.substr(hex ? 2 : 1));
        // Eight digits at most keep the value within 32 bits, so strtoul cannot overflow.
        if (digits.empty() || digits.size() > 8) {
            return 0;
        }
        char* end = nullptr;
        unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        // Stray characters after the digits, zero, surrogates and values beyond Unicode's range
        // are all refused.
        return *end == '\0' && code > 0 && code <= 0x10FFFF && !surrogate ? code : 0;
    }
    auto found = named.find(body);
    return found == named.end() ? 0 : found->second;
}

}  // namespace

std::string stringByDecodingHTMLEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            auto semicolon = text.find(';', i + 1);
            // The distance limit bounds the body to 11 characters, enough for "#x" with eight
            // digits, so a lone "&" does not pull in distant text.
            if (semicolon != std::string_view::npos && semicolon - i <= 12) {
                if (auto code = htmlReferenceCode(text.substr(i + 1, semicolon - i - 1))) {
                    appendCodePointUTF8(out, code);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        // An undecodable "&" is copied alone; what follows it is scanned afresh and may hold a
        // valid reference.
        out += text[i++];
    }
    return out;
}
