#pragma once
// Keeps secrets that travel in addresses (the login token and signatures in queries, passwords before the
// host) out of log lines: in every address inside a text, whatever its scheme and its letters' case
// ("HTTP://", "ws://", "wss://", "rtmp://", ...), each query value and each password is replaced by a mask;
// names stay readable.

#include <string>
#include <string_view>

class LogRedactor {
  public:
    static constexpr std::string_view kMask = "***";

    // `text` with the query values and passwords of every "scheme://" address masked.
    static std::string redactURLQueries(std::string_view text);
};
