#include "App/View/QVText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

TEST(QVText, SpeedTextPicksTheUnitByThreshold) {
    struct Case {
        float bytes;
        const char* text;
    };
    for (const Case& c : {Case{0, "0B/s"}, Case{1023, "1023B/s"}, Case{1024, "1.0KB/s"},
                          Case{1536, "1.5KB/s"}, Case{1048575, "1024.0KB/s"}, Case{1048576, "1.0MB/s"},
                          Case{1073741824.0f, "1.0GB/s"}, Case{3.5f * 1073741824.0f, "3.5GB/s"}}) {
        EXPECT_EQ(speedText(c.bytes), c.text) << c.bytes;
    }
}

TEST(QVText, TimeAgoTextSaysHowLongAgoByBand) {
    const std::int64_t now = 1700000000;
    struct Case {
        std::int64_t secondsAgo;
        const char* text;
    };
    for (const Case& c :
         {Case{-100, "刚刚"}, Case{0, "刚刚"}, Case{1, "1秒前"}, Case{59, "59秒前"}, Case{60, "1分钟前"},
          Case{3599, "59分钟前"}, Case{3600, "1小时前"}, Case{86399, "23小时前"}, Case{86400, "1天前"},
          Case{604799, "6天前"}, Case{604800, "1周前"}, Case{2419199, "3周前"}}) {
        EXPECT_EQ(timeAgoText((now - c.secondsAgo) * 1000, now), c.text) << c.secondsAgo;
    }
}

TEST(QVText, TimeAgoTextCountsWholeSecondsOfTheMoment) {
    // The moment drops its milliseconds first: 1.5 s before `now` lies in the second two seconds back.
    const std::int64_t now = 1700000000;
    EXPECT_EQ(timeAgoText(now * 1000 - 1500, now), "2秒前");
    EXPECT_EQ(timeAgoText(now * 1000 + 999, now), "刚刚");
}

TEST(QVText, TimeAgoTextGivesTheDateFromFourWeeksOn) {
    // 2023-11-14 11:00 UTC: the same calendar day in every time zone from UTC-11 to UTC+12.
    const std::int64_t moment = 1699959600;
    EXPECT_EQ(timeAgoText(moment * 1000, moment + 2419200), "2023-11-14");
    EXPECT_EQ(timeAgoText(moment * 1000, moment + 400 * 86400), "2023-11-14");
}

TEST(QVText, TimeAgoTextReadsTheClock) {
    std::int64_t nowMs = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    EXPECT_EQ(timeAgoText(nowMs + 3600 * 1000), "刚刚");
    EXPECT_EQ(timeAgoText(nowMs - 2 * 3600 * 1000 - 1000), "2小时前");
}

TEST(QVText, Md5IsLowerCaseHexOfTheUtf8Bytes) {
    struct Case {
        const char* text;
        const char* digest;
    };
    for (const Case& c :
         {Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
          Case{"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"}}) {
        EXPECT_EQ(md5(c.text), c.digest) << c.text;
    }
    // Non-ASCII text is digested as its UTF-8 bytes.
    EXPECT_EQ(md5("刚刚"), "4181f7fe2a314654cf9d4b654b04b524");
}
