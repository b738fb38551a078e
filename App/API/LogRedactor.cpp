#include "App/API/LogRedactor.h"

#include <cctype>

namespace {

bool endsAddress(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' || c == '>';
}

// The address from `start` up to its end, with every query value masked.
std::size_t redactOne(std::string_view text, std::size_t start, std::string& out) {
    std::size_t i = start;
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
        auto http = text.find("http://", i);
        auto https = text.find("https://", i);
        auto start = std::min(http, https);
        if (start == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, start - i));
        i = redactOne(text, start, out);
    }
    return out;
}
