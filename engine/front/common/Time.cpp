/*
 * Reads the system clocks as 64-bit microsecond counts and turns times into text. The split into
 * calendar fields is done by toLocalTime and toGmTime, whose results the formatting functions
 * print. Most text functions take whole seconds, while formatTimestamp takes microseconds, so the
 * units must not be mixed. The one piece of shared state is the clock offset with its flag, set on
 * first use of getCurrentTime and safe to read from several threads.
 */
#include "engine/front/common/Time.h"

#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "engine/front/common/Text.h"

namespace core::common {

namespace {

int64_t microsecondsOf(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    // Widening before the multiplication keeps the product in 64 bits even where time_t is
    // narrower.
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::atomic<int64_t> clockOffset{0};
std::atomic<bool> clockOffsetSet{false};

std::string formatFields(const struct tm& fields) {
    // struct tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 print as
    // 2024-01.
    return format("%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                  fields.tm_hour, fields.tm_min, fields.tm_sec);
}

}  // namespace

int64_t getCurrentTime() {
    // The calendar clock itself, not a steady clock aligned once: its readings are compared with file
    // times and stored, so they must follow the time of day across suspends and clock changes.
    int64_t calendar = microsecondsOf(CLOCK_REALTIME);
    if (!clockOffsetSet.load(std::memory_order_acquire)) {
        // Every thread that races here computes the same kind of offset; any of them will do.
        clockOffset.store(getTimeOfDay() - calendar, std::memory_order_relaxed);
        // The flag is set after the offset. This release store pairs with the acquire load above,
        // so a thread that sees true also sees the offset, although the offset itself is accessed
        // with relaxed order.
        clockOffsetSet.store(true, std::memory_order_release);
    }
    return calendar + clockOffset.load(std::memory_order_relaxed);
}

int64_t getTimeOfDay() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return int64_t(now.tv_sec) * 1000000 + now.tv_usec;
}

int64_t getSystemUptime() {
    struct timespec uptime;
    if (clock_gettime(CLOCK_BOOTTIME, &uptime) != 0) {
        return 0;
    }
    return int64_t(uptime.tv_sec) * 1000000 + uptime.tv_nsec / 1000;
}

// Writes into the caller's structure instead of the static one gmtime uses, so threads do not
// overwrite each other's result. False means the year does not fit.
bool toGmTime(int64_t seconds, struct tm& fields) {
    time_t value = static_cast<time_t>(seconds);
    return gmtime_r(&value, &fields) != nullptr;
}

bool toLocalTime(int64_t seconds, struct tm& fields) {
    time_t value = static_cast<time_t>(seconds);
    return localtime_r(&value, &fields) != nullptr;
}

// Zero or a negative number returns at once; otherwise the pause may last longer than asked, but
// not less.
void sleepMilliseconds(int64_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string formatDateTime(int64_t seconds) {
    // Zeroed first, because the result of the conversion is not checked and the fields are printed
    // either way.
    struct tm fields = {};
    toLocalTime(seconds, fields);
    return formatFields(fields);
}

std::string formatDateTimeUtc(int64_t seconds) {
    struct tm fields = {};
    toGmTime(seconds, fields);
    return formatFields(fields);
}

std::string formatTimestamp(int64_t microseconds, bool milliseconds) {
    int64_t seconds = microseconds / 1000000;
    int64_t fraction = microseconds % 1000000;
    // Division rounds toward zero, so times before 1970 leave a negative fraction. For -1 this
    // gives second -1 and fraction 999999, the last microsecond before the epoch.
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    std::string text = formatDateTime(seconds);
    if (milliseconds) {
        // Milliseconds are cut, not rounded: 999999 prints as .999, so no carry into the seconds
        // is needed.
        appendFormat(text, ".%03d", static_cast<int>(fraction / 1000));
    } else {
        appendFormat(text, ".%06d", static_cast<int>(fraction));
    }
    return text;
}

std::string currentTimeText() {
    return formatTimestamp(getTimeOfDay(), true);
}

std::string formatTimePattern(const std::string& pattern, int64_t seconds, bool braced) {
    struct tm fields = {};
    toLocalTime(seconds, fields);
    std::string text = pattern;
    const char* names[] = {"Y", "m", "d", "H", "i", "s"};
    int values[] = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                    fields.tm_hour,        fields.tm_min,     fields.tm_sec};
    // The inserted values are digits, so a later round cannot match inside an earlier one. With
    // bare letters every such letter in the pattern is replaced: the 's' of a fixed "logs" would
    // become the seconds.
    for (int i = 0; i < 6; ++i) {
        std::string name = braced ? std::string("{") + names[i] + "}" : std::string(names[i]);
        replaceAll(text, name, format(i == 0 ? "%04d" : "%02d", values[i]));
    }
    return text;
}

std::string formatHttpDate(int64_t seconds, bool utc) {
    // HTTP dates require English names, which strftime would not guarantee under another locale.
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm fields = {};
    if (utc) {
        toGmTime(seconds, fields);
    } else {
        toLocalTime(seconds, fields);
    }
    const char* weekday =
        fields.tm_wday >= 0 && fields.tm_wday <= 6 ? kWeekdays[fields.tm_wday] : kWeekdays[0];
    const char* month = fields.tm_mon >= 0 && fields.tm_mon <= 11 ? kMonths[fields.tm_mon] : kMonths[0];
    return format("%s, %02d %s %04d %02d:%02d:%02d%s", weekday, fields.tm_mday, month, fields.tm_year + 1900,
                  fields.tm_hour, fields.tm_min, fields.tm_sec, utc ? " GMT" : "");
}

}  // namespace core::common
