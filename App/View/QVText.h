#pragma once
// Texts every screen shares: the MD5 digest of a text in hex (request signatures, file names), a transfer
// speed for the buffering toast and a Chinese "how long ago" text for comment lists.

#include <cstdint>
#include <string>

// 32 lower-case hex digits of the MD5 digest of the text's UTF-8 bytes.
std::string md5(const std::string& text);

// "512B/s", "1.5KB/s", "2.0MB/s", "1.1GB/s" for bytes per second.
std::string speedText(float bytesPerSecond);

// How long before now the moment (milliseconds since 1970) was: "刚刚", "5秒前" ... "3周前", and the date
// ("yyyy-MM-dd", device time zone) from four weeks on.
std::string timeAgoText(std::int64_t milliseconds);
// The same, measured from `nowSeconds` (seconds since 1970) instead of the clock.
std::string timeAgoText(std::int64_t milliseconds, std::int64_t nowSeconds);
