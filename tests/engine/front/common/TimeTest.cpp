#include "engine/front/common/Time.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/TestSupport.h"

// A step of the calendar clock as a test would see it after the clock was set: the process's calls for
// CLOCK_REALTIME are answered by the kernel's clock plus this many microseconds. Every other clock, and
// the calendar clock whenever the step is 0, is the kernel's own.
std::atomic<int64_t> calendarStep{0};

extern "C" int clock_gettime(clockid_t clock, struct timespec* time) {
    int result = static_cast<int>(::syscall(SYS_clock_gettime, clock, time));
    int64_t step = calendarStep.load();
    if (result == 0 && clock == CLOCK_REALTIME && step != 0) {
        int64_t nanoseconds = int64_t(time->tv_sec) * 1000000000 + time->tv_nsec + step * 1000;
        time->tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
        time->tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    }
    return result;
}

namespace {

using namespace core::common;

constexpr int64_t kHour = 3600LL * 1000000;

// Runs the time texts in UTC so the expected local times are fixed.
class TimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) {
            savedTz_ = tz;
        }
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(TimeTest, TimeTexts) {
    const int64_t seconds = 1459423051;  // 2016-03-31 11:17:31 UTC
    EXPECT_EQ(formatDateTime(seconds), "2016-03-31 11:17:31");
    EXPECT_EQ(formatDateTimeUtc(seconds), "2016-03-31 11:17:31");
    EXPECT_EQ(formatTimestamp(seconds * 1000000 + 1500, true), "2016-03-31 11:17:31.001");
    EXPECT_EQ(formatTimestamp(seconds * 1000000 + 1500, false), "2016-03-31 11:17:31.001500");
    EXPECT_EQ(formatHttpDate(0, true), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(formatHttpDate(seconds, false), "Thu, 31 Mar 2016 11:17:31");
    EXPECT_EQ(formatTimePattern("{Y}-{m}-{d}T{H}.{i}.{s}", seconds), "2016-03-31T11.17.31");
    EXPECT_EQ(formatTimePattern("Y/m/d H:i:s", seconds, false), "2016/03/31 11:17:31");
    EXPECT_EQ(formatTimePattern("Y {Y}", seconds, true), "Y 2016");
}

// The engine clock is the wall clock: file times and the standard library's clock read the same time.
TEST_F(TimeTest, EngineClockReadsLikeTheWallClock) {
    testing_support::TempHome home(false);
    std::filesystem::path file = home.path() / "now";
    testing_support::writeFile(file, "x");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    int64_t engine = getCurrentTime();
    int64_t system = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // File times may be rounded to the file system's tick; a few seconds cover that and any delay.
    EXPECT_LT(std::llabs(engine - system), 5LL * 1000000);
    EXPECT_LT(std::llabs(engine / 1000000 - static_cast<int64_t>(status.st_mtime)), 5);
    EXPECT_LT(std::llabs(engine - getTimeOfDay()), 5LL * 1000000);
    EXPECT_GT(getSystemUptime(), 0);
    struct tm fields;
    ASSERT_TRUE(toGmTime(86400, fields));
    EXPECT_EQ(fields.tm_mday, 2);
}

// When the calendar clock moves (set by the user or the network, or after the device slept), the
// engine clock moves with it, so cache expiry keeps comparing like with like; the uptime does not.
TEST_F(TimeTest, EngineClockFollowsASteppedCalendarClock) {
    int64_t before = getCurrentTime();
    int64_t uptimeBefore = getSystemUptime();
    calendarStep = kHour;
    int64_t after = getCurrentTime();
    int64_t uptimeAfter = getSystemUptime();
    calendarStep = 0;
    EXPECT_GE(after - before, kHour);
    EXPECT_LT(after - before, kHour + 60LL * 1000000);
    EXPECT_LT(uptimeAfter - uptimeBefore, kHour);
}

}  // namespace
