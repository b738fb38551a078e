#pragma once
// The date of the reply models: seconds since 1970-01-01 00:00:00 UTC as a floating-point count, so
// millisecond stamps and the dates the models write and read back keep their exact value.

#include <chrono>

using QVDate = std::chrono::sys_time<std::chrono::duration<double>>;

// The date `seconds` after 1970-01-01 00:00:00 UTC.
inline QVDate qvDateFromSeconds(double seconds) {
    return QVDate(std::chrono::duration<double>(seconds));
}

inline double qvSecondsSince1970(const QVDate& date) {
    return date.time_since_epoch().count();
}
