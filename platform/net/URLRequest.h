#pragma once
// An HTTP request as the app builds it before sending: address, method, time-out, header fields and body.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/URL.h"

class URLRequest {
  public:
    URLRequest() = default;
    explicit URLRequest(URL url);
    // A request whose own time-out wins over the session's.
    URLRequest(URL url, double timeoutInterval);

    const URL& url() const { return url_; }
    void setURL(URL url) { url_ = std::move(url); }

    // "GET" unless set.
    const std::string& HTTPMethod() const { return method_; }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }

    // Seconds without any data arriving after which the request fails as timed out. Unset: the session's.
    std::optional<double> timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(double seconds) { timeout_ = seconds; }
    // Seconds the whole exchange may take, from sending to the last byte, however steadily data arrives;
    // then it fails as timed out. Unset: no bound but the time-out without data.
    std::optional<double> totalTimeoutInterval() const { return totalTimeout_; }
    void setTotalTimeoutInterval(double seconds) { totalTimeout_ = seconds; }

    // Bytes of reply body kept in memory at most, counted after a compressed body is unpacked; a longer
    // body fails the request as too long. Unset: kDefaultMaxBodyBytes. A body written to a file is not
    // bounded by it.
    static constexpr std::uint64_t kDefaultMaxBodyBytes = 16 * 1024 * 1024;
    std::optional<std::uint64_t> maxBodyBytes() const { return maxBodyBytes_; }
    void setMaxBodyBytes(std::uint64_t bytes) { maxBodyBytes_ = bytes; }

    const std::string& HTTPBody() const { return body_; }
    void setHTTPBody(std::string body) { body_ = std::move(body); }

    // Sets a header field, replacing one of the same name (names match without regard to case); an
    // empty value removes it.
    void setValue(const std::string& value, const std::string& field);
    // Adds a value to a field, joined with "," as HTTP allows.
    void addValue(const std::string& value, const std::string& field);
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const { return headers_; }

  private:
    URL url_;
    std::string method_ = "GET";
    std::optional<double> timeout_;
    std::optional<double> totalTimeout_;
    std::optional<std::uint64_t> maxBodyBytes_;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> headers_;
};
