/*
 * Holds a reply's address, status and headers, and looks up fields from the back so that the last
 * one of a name wins.
 */
#include "platform/net/HTTPURLResponse.h"

#include <algorithm>
#include <cctype>
#include <charconv>

HTTPURLResponse::HTTPURLResponse(URL url, int statusCode, Headers headers)
    : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const {
    for (auto it = headers_.rbegin(); it != headers_.rend(); ++it) {
        const std::string& name = it->first;
        // Sizes are compared first, because std::equal reads as many characters from `field` as
        // `name` has.
        if (name.size() == field.size() &&
            std::equal(name.begin(), name.end(), field.begin(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) ==
                       std::tolower(static_cast<unsigned char>(y));
            })) {
            return it->second;
        }
    }
    return std::nullopt;
}

std::int64_t HTTPURLResponse::expectedContentLength() const {
    auto text = valueForHTTPHeaderField("Content-Length");
    std::int64_t length = -1;
    // A number too large for 64 bits fails to parse and counts as unknown.
    if (!text || std::from_chars(text->data(), text->data() + text->size(), length).ec != std::errc()) {
        return -1;
    }
    return length < 0 ? -1 : length;
}
