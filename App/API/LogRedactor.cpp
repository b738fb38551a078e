#include "App/API/LogRedactor.h"

#include <cctype>

namespace {

bool endsAddress(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' || c == '>';
}

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Copies the authority that starts at `start` (after "://"), with the password of a "user:password@"
// masked; returns where the path begins.
std::size_t copyAuthority(std::string_view text, std::size_t start, std::string& out) {
    std::size_t end = start;
    while (end < text.size() && !endsAddress(text[end]) && text[end] != '/' && text[end] != '?' &&
           text[end] != '#') {
        ++end;
    }
    auto authority = text.substr(start, end - start);
    auto at = authority.rfind('@');
    auto colon = at == std::string_view::npos ? std::string_view::npos : authority.substr(0, at).find(':');
    if (colon == std::string_view::npos) {
        out.append(authority);
    } else {
        out.append(authority.substr(0, colon + 1));
        out.append(LogRedactor::kMask);
        out.append(authority.substr(at));
    }
    return end;
}

// The address from `start` (its scheme) up to its end, with every query value masked.
std::size_t redactOne(std::string_view text, std::size_t start, std::string& out) {
    auto separator = text.find("://", start);
    out.append(text.substr(start, separator + 3 - start));
    std::size_t i = copyAuthority(text, separator + 3, out);
    bool inQuery = false;
    bool inValue = false;
    while (i < text.size() && !endsAddress(text[i])) {
        char c = text[i];
        if (c == '#') {
            inQuery = false;
            inValue = false;
            out.push_back(c);
        } else if (!inQuery && c == '?') {
            inQuery = true;
            out.push_back(c);
        } else if (inQuery && c == '&') {
            inValue = false;
            out.push_back(c);
        } else if (inQuery && !inValue && c == '=') {
            inValue = true;
            out.push_back(c);
            out.append(LogRedactor::kMask);
        } else if (!inValue) {
            out.push_back(c);
        }
        ++i;
    }
    return i;
}

}  // namespace

std::string LogRedactor::redactURLQueries(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto separator = text.find("://", i);
        if (separator == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        // The scheme: letters, digits, "+", "-" and "." back to a letter, as in "HTTP", "wss" or "rtmp".
        std::size_t start = separator;
        while (start > i && isSchemeChar(text[start - 1])) {
            --start;
        }
        while (start < separator && !std::isalpha(static_cast<unsigned char>(text[start]))) {
            ++start;
        }
        if (start == separator) {
            out.append(text.substr(i, separator + 3 - i));
            i = separator + 3;
            continue;
        }
        out.append(text.substr(i, start - i));
        i = redactOne(text, start, out);
    }
    return out;
}
