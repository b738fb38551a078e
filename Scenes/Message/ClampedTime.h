#pragma once
// Dates of the message centre and the feedback chat as whole seconds for the C time functions.

#include <algorithm>
#include <cmath>
#include <ctime>

#include "App/API/QVDate.h"

// Clamped to the calendar's years 1 to 9999 in every time zone (NaN as 1970): a time from a reply beyond
// them would not fit a time_t, or name no day to show.
inline std::time_t qvClampedTime(const QVDate& date) {
    constexpr double kFirstSecond = -62135510400;  // 0001-01-02 00:00:00 UTC
    constexpr double kLastSecond = 253402214400;   // 9999-12-31 00:00:00 UTC
    double seconds = std::floor(qvSecondsSince1970(date));
    if (std::isnan(seconds)) {
        return 0;
    }
    return static_cast<std::time_t>(std::clamp(seconds, kFirstSecond, kLastSecond));
}
