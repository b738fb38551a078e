/*
 * Days are compared as yyyy-MM-dd text made with one time zone setting, so grouping and headers
 * agree on where midnight falls.
 */
#include "App/View/QVDateSections.h"

#include "platform/foundation/DateFormatter.h"

QVDateSections::QVDateSections(Clock clock, std::optional<int> timeZoneOffset)
    : clock_(clock ? std::move(clock) : Clock(&DateFormatter::now)), offset_(timeZoneOffset) {}

std::string QVDateSections::day(double time) const {
    DateFormatter days("yyyy-MM-dd");
    days.setTimeZoneOffset(offset_);
    return days.stringFromDate(time);
}

bool QVDateSections::isSameDay(double a, double b) const {
    return day(a) == day(b);
}

// Times on days 5, 5, 4 give {2, 1}, and no times give no sections. Only neighbours are compared,
// so a day that comes back later starts another section.
std::vector<std::int64_t> QVDateSections::sectionsInfo(const std::vector<double>& times) const {
    std::vector<std::int64_t> sections;
    std::int64_t run = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        ++run;
        // The end test comes first, which keeps times[i + 1] inside the vector.
        if (i + 1 == times.size() || !isSameDay(times[i], times[i + 1])) {
            sections.push_back(run);
            run = 0;
        }
    }
    return sections;
}

std::string QVDateSections::headerText(double time) const {
    // Read at every header: a list left open over midnight must not keep calling yesterday today.
    return isSameDay(time, clock_()) ? "今天" : day(time);
}
