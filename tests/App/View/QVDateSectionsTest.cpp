// Day grouping of the editable lists on a fixed clock and time zone.
#include <gtest/gtest.h>

#include "App/View/QVDateSections.h"

namespace {

// 2026-12-18 00:00:00 at +08:00.
constexpr double kMidnight = 1797523200.0;
constexpr double kHour = 3600;

// Times come newest first, and neighbours on the same local day are counted together. Measured
// from midnight, 10 and 9 hours after it are today, 4 and 16 hours before it are the 17th, and
// five days before it is the 13th, giving 2, 2, 1.
TEST(DateSections, RunsOfOneDayMakeOneSection) {
    // Clock and offset from UTC are passed in, so the result does not depend on the machine's time
    // or zone.
    QVDateSections sections([] { return kMidnight + 11 * kHour; }, 8 * 3600);
    std::vector<double> times{kMidnight + 10 * kHour, kMidnight + 9 * kHour, kMidnight - 4 * kHour,
                              kMidnight - 16 * kHour, kMidnight - 5 * 24 * kHour};
    EXPECT_EQ(sections.sectionsInfo(times), (std::vector<std::int64_t>{2, 2, 1}));
    EXPECT_EQ(sections.sectionsInfo({kMidnight}), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(sections.sectionsInfo({}).empty());
    EXPECT_EQ(sections.headerText(times[0]), "今天");
    EXPECT_EQ(sections.headerText(times[2]), "2026-12-17");
    EXPECT_EQ(sections.headerText(times[4]), "2026-12-13");
    // Midnight itself belongs to the new day; one second earlier is still the 17th.
    EXPECT_EQ(sections.headerText(kMidnight), "今天");
    EXPECT_EQ(sections.headerText(kMidnight - 1), "2026-12-17");
}

TEST(DateSections, TodayFollowsTheClockPastMidnight) {
    double now = kMidnight - 10;
    // The clock is captured by reference, so changing now moves the time the sections see. The
    // header asks the clock at each call: the same moment turns from today into a date once
    // midnight has passed.
    QVDateSections sections([&] { return now; }, 8 * 3600);
    const double lateEvening = kMidnight - 60;
    EXPECT_EQ(sections.headerText(lateEvening), "今天");
    now = kMidnight + 10;
    EXPECT_EQ(sections.headerText(lateEvening), "2026-12-17");
    EXPECT_EQ(sections.headerText(kMidnight + 5), "今天");
}

}  // namespace
