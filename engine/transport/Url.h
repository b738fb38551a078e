#pragma once
// A parsed URL value: scheme, host, port, path and a decoded query map that callers edit and then
// turn back into text.

#include <cstdint>
#include <map>
#include <string>

namespace core::tarnel {

class Url {
  public:
    Url() = default;
    virtual ~Url() = default;
    Url(const Url&) = default;
    Url& operator=(const Url&) = default;

    // False, with an empty host and port 0, when the port lies outside 0..65535.
    bool parse(const std::string& text);
    std::string toString() const;
    std::string encodedQuery() const;
    std::string rawQuery() const;

    std::string scheme;
    std::string host;
    uint16_t port = 0;
    std::string directory;
    std::string path;
    std::string fragment;
    std::map<std::string, std::string> query;
};

}  // namespace core::tarnel
