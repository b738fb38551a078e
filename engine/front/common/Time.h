#pragma once
// The engine's clocks (all time stamps, time-outs and rates are microseconds of getCurrentTime) and
// the date and time texts of log lines, HTTP headers and file names.

#include <cstdint>
#include <ctime>
#include <string>

namespace core::common {

// Wall-clock microseconds since 1970: the calendar clock, aligned once to the time of day.
int64_t getCurrentTime();
// Time of day in microseconds since 1970.
int64_t getTimeOfDay();
// Microseconds since the system booted (counting suspended time); 0 when unknown. It never jumps
// with the time of day, so intervals and time-outs that must survive clock changes are measured on it.
int64_t getSystemUptime();
bool toGmTime(int64_t seconds, struct tm& fields);
bool toLocalTime(int64_t seconds, struct tm& fields);
void sleepMilliseconds(int64_t milliseconds);

// Local "%04d-%02d-%02d %02d:%02d:%02d".
std::string formatDateTime(int64_t seconds);
std::string formatDateTimeUtc(int64_t seconds);
// Local date and time with ".%03d" milliseconds, or ".%06d" microseconds when `milliseconds` is false.
std::string formatTimestamp(int64_t microseconds, bool milliseconds = true);
// The time text of log records: formatTimestamp of the time of day, with milliseconds.
std::string currentTimeText();
// Replaces {Y} (four digits), {m}, {d}, {H}, {i}, {s} (two digits) by the local time fields; with
// `braced` false the bare letters are replaced.
std::string formatTimePattern(const std::string& pattern, int64_t seconds, bool braced = true);
// "Thu, 01 Jan 1970 00:00:00 GMT" in UTC; local time without the " GMT" otherwise.
std::string formatHttpDate(int64_t seconds, bool utc = true);

}  // namespace core::common
