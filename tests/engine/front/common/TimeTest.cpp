#include "engine/front/common/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace core::common;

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

TEST_F(TimeTest, ClocksAgree) {
    int64_t engine = getCurrentTime();
    int64_t wall = getTimeOfDay();
    // The engine clock is aligned to the time of day; a minute covers any scheduling delay.
    EXPECT_LT(std::llabs(engine - wall), 60LL * 1000000);
    EXPECT_LE(engine, getCurrentTime());
    EXPECT_GT(getSystemUptime(), 0);
    struct tm fields;
    ASSERT_TRUE(toGmTime(86400, fields));
    EXPECT_EQ(fields.tm_mday, 2);
}

}  // namespace
