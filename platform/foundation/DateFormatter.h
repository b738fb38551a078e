#pragma once
// Dates to text and back with a fixed pattern, in local time by default or at a fixed offset from UTC.
// Dates are seconds since 1970 (UTC). Pattern letters: yyyy/yy year, MM/M month, dd/d day, HH/H hour 0-23,
// hh/h hour 1-12, a AM/PM, mm/m minute, ss/s second, S.. fraction of a second, Z "+0800", ZZZZZ "+08:00"
// ("Z" for UTC). Text in single quotes ('T') and every other character (also UTF-8 such as "年") stand
// for themselves; two single quotes are one quote.

#include <optional>
#include <string>

class DateFormatter {
  public:
    DateFormatter() = default;
    explicit DateFormatter(std::string format) : format_(std::move(format)) {}

    void setDateFormat(std::string format) { format_ = std::move(format); }
    const std::string& dateFormat() const { return format_; }

    // Seconds east of UTC; empty means the device's local time zone.
    void setTimeZoneOffset(std::optional<int> secondsFromGMT) { offset_ = secondsFromGMT; }
    std::optional<int> timeZoneOffset() const { return offset_; }

    std::string stringFromDate(double secondsSince1970) const;
    // Empty when the text does not follow the pattern or names no real date.
    std::optional<double> dateFromString(const std::string& text) const;

    // The current time in seconds since 1970.
    static double now();

  private:
    std::string format_;
    std::optional<int> offset_;
};
