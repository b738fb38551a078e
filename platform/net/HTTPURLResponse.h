#pragma once
// What came back for an HTTP request: the final address (after redirects), the status and header fields.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/URL.h"

class HTTPURLResponse {
  public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    HTTPURLResponse(URL url, int statusCode, Headers headers);

    const URL& url() const { return url_; }
    int statusCode() const { return statusCode_; }
    // Header fields in arrival order.
    const Headers& allHeaderFields() const { return headers_; }
    // The last value of a field, names matched without regard to case.
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    // Content-Length, or -1 when the server did not announce one.
    std::int64_t expectedContentLength() const;

  private:
    URL url_;
    int statusCode_;
    Headers headers_;
};
