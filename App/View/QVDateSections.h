#pragma once
// Day grouping of the date-grouped editable lists: which neighbouring rows share a calendar day, and the
// header of a day ("今天" for the clock's current day, otherwise the date). The clock and the time zone are
// injectable, so a list kept open past midnight heads the new day correctly and tests can fix both.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVDateSections {
  public:
    // Seconds since 1970 now.
    using Clock = std::function<double()>;

    // The device's clock and time zone unless given; `timeZoneOffset` is seconds east of UTC.
    explicit QVDateSections(Clock clock = {}, std::optional<int> timeZoneOffset = std::nullopt);

    // Whether two times fall on the same calendar day.
    bool isSameDay(double a, double b) const;
    // Row counts of the runs of consecutive times on one day, in order (times newest first).
    std::vector<std::int64_t> sectionsInfo(const std::vector<double>& times) const;
    // The header of the day of `time`, against the clock's current day.
    std::string headerText(double time) const;

  private:
    std::string day(double time) const;

    Clock clock_;
    std::optional<int> offset_;
};
