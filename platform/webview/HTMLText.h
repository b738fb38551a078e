#pragma once
// How HTML and CSS read their names and white space: ASCII only, whatever the process's locale, so that
// the page's bounds, its title and its pictures' addresses are read as the parser reads them.

#include <algorithm>
#include <string_view>

inline bool isHTMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

inline char lowerASCII(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool sameCaseless(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerASCII(x) == lowerASCII(y); });
}
