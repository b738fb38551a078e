/*
 * Edits and searches the request's header list, which keeps fields in insertion order with at most
 * one entry per name, compared without regard to case.
 */
#include "platform/net/URLRequest.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameField(const std::string& a, const std::string& b) {
    // The size test must come first, since std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char may hold, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

URLRequest::URLRequest(URL url) : url_(std::move(url)) {}

URLRequest::URLRequest(URL url, double timeoutInterval) : url_(std::move(url)), timeout_(timeoutInterval) {}

void URLRequest::setValue(const std::string& value, const std::string& field) {
    // A replaced field moves to the end of the list and takes the new spelling of its name.
    headers_.erase(std::remove_if(headers_.begin(), headers_.end(),
                                  [&](const auto& header) { return sameField(header.first, field); }),
                   headers_.end());
    if (!value.empty()) {
        headers_.emplace_back(field, value);
    }
}

void URLRequest::addValue(const std::string& value, const std::string& field) {
    for (auto& header : headers_) {
        if (sameField(header.first, field)) {
            // The first spelling stays: "a" and then "b" become "a,b". Unlike setValue, an empty
            // value removes nothing.
            header.second += "," + value;
            return;
        }
    }
    headers_.emplace_back(field, value);
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& field) const {
    for (const auto& header : headers_) {
        if (sameField(header.first, field)) {
            return header.second;
        }
    }
    return std::nullopt;
}
