#pragma once
// Media time as a rational number of seconds (value / timescale), with the invalid and indefinite
// markers the players use, and a range of such times.

#include <cmath>
#include <cstdint>
#include <limits>

struct CMTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    bool valid = false;
    // A time that is not known (a live stream's duration, a range that has no end yet).
    bool indefinite = false;
};

struct CMTimeRange {
    CMTime start;
    CMTime duration;
};

inline CMTime CMTimeMake(std::int64_t value, std::int32_t timescale) {
    return CMTime{value, timescale, timescale > 0, false};
}

// Rounded to the timescale; NaN and infinite seconds give the invalid and the indefinite time.
inline CMTime CMTimeMakeWithSeconds(double seconds, std::int32_t timescale) {
    if (std::isnan(seconds) || timescale <= 0) {
        return CMTime{};
    }
    if (std::isinf(seconds) || std::fabs(seconds) * timescale > 9.0e18) {
        return CMTime{0, 0, false, true};
    }
    return CMTimeMake(static_cast<std::int64_t>(std::llround(seconds * timescale)), timescale);
}

inline const CMTime kCMTimeZero = CMTimeMake(0, 1);
inline const CMTime kCMTimeInvalid = CMTime{};
inline const CMTime kCMTimeIndefinite = CMTime{0, 0, false, true};

inline bool CMTIME_IS_VALID(const CMTime& time) {
    return time.valid;
}
inline bool CMTIME_IS_INDEFINITE(const CMTime& time) {
    return time.indefinite;
}

// NaN for the invalid and the indefinite time.
inline double CMTimeGetSeconds(const CMTime& time) {
    if (!time.valid || time.timescale <= 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(time.value) / time.timescale;
}

inline CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration) {
    return CMTimeRange{start, duration};
}
