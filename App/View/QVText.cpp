/*
 * Turns numbers into short display texts by walking up through units and stopping at the first
 * that fits; the digest is passed straight on to the MD5 helper.
 */
#include "App/View/QVText.h"

#include <cmath>
#include <cstdio>

#include "platform/crypto/MD5.h"
#include "platform/foundation/DateFormatter.h"

namespace {

std::string format(const char* pattern, float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, static_cast<double>(value));
    return buffer;
}

}  // namespace

std::string md5(const std::string& text) {
    return MD5::hex(text);
}

// Each step divides by 1024 and keeps the fraction: 1536 bytes give 1.5, shown as "1.5KB/s". Plain
// bytes are shown without decimals.
std::string speedText(float bytesPerSecond) {
    if (bytesPerSecond < 1024.0f) {
        return format("%.0fB/s", bytesPerSecond);
    }
    float kilo = bytesPerSecond / 1024.0f;
    if (kilo < 1024.0f) {
        return format("%.1fKB/s", kilo);
    }
    float mega = kilo / 1024.0f;
    if (mega < 1024.0f) {
        return format("%.1fMB/s", mega);
    }
    return format("%.1fGB/s", mega / 1024.0f);
}

std::string timeAgoText(std::int64_t milliseconds) {
    return timeAgoText(milliseconds, static_cast<std::int64_t>(std::floor(DateFormatter::now())));
}

std::string timeAgoText(std::int64_t milliseconds, std::int64_t nowSeconds) {
    std::int64_t moment = milliseconds / 1000;
    std::int64_t seconds = nowSeconds - moment;
    // Also catches moments later than now, whose difference is negative.
    if (seconds < 1) {
        return "刚刚";
    }
    if (seconds <= 59) {
        return std::to_string(seconds) + "秒前";
    }
    // Whole units are cut, not rounded: 119 seconds still read as one minute.
    if (seconds <= 3599) {
        return std::to_string(seconds / 60) + "分钟前";
    }
    if (seconds <= 86399) {
        return std::to_string(seconds / 3600) + "小时前";
    }
    if (seconds <= 604799) {
        return std::to_string(seconds / 86400) + "天前";
    }
    // The limit is one second short of 28 days, so three weeks is the largest count shown.
    if (seconds <= 2419199) {
        return std::to_string(seconds / 604800) + "周前";
    }
    return DateFormatter("yyyy-MM-dd").stringFromDate(static_cast<double>(moment));
}
