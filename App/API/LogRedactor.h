#pragma once
// Keeps secrets that travel in URL queries (the login token, signatures) out of log lines: in every
// http(s) address inside a text, each query value is replaced by a mask; names stay readable.

#include <string>
#include <string_view>

class LogRedactor {
  public:
    static constexpr std::string_view kMask = "***";

    // `text` with the query values of every "http://" or "https://" address masked.
    static std::string redactURLQueries(std::string_view text);
};
