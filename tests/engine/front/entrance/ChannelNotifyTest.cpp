#include "engine/front/entrance/ChannelNotify.h"

#include <gtest/gtest.h>

namespace {

TEST(ChannelNotifyTest, ComputesTheRangeToSend) {
    struct Case {
        int64_t first;
        int64_t last;
        uint64_t size;
        uint64_t expectFirst;
        uint64_t expectLast;
        uint64_t expectLength;
    };
    const Case cases[] = {
        {0, -1, 1000, 0, 999, 1000},      // bytes=0-
        {100, 199, 1000, 100, 199, 100},  // bytes=100-199
        {-1, 100, 1000, 900, 999, 100},   // bytes=-100
        {0, 5000, 1000, 0, 999, 1000},    // last clamped to the data
        {1500, -1, 1000, 999, 999, 0},    // starts beyond the end
        {500, 100, 1000, 500, 500, 0},    // last before first
        {0, -1, 0, 0, 0, 0},              // no data
    };
    for (const auto& c : cases) {
        core::entrance::ChannelNotify notify;
        notify.hasRange = true;
        notify.rangeFirst = c.first;
        notify.rangeLast = c.last;
        auto range = notify.computeRange(c.size);
        EXPECT_EQ(range.first, c.expectFirst) << c.first << "-" << c.last << "/" << c.size;
        EXPECT_EQ(range.last, c.expectLast) << c.first << "-" << c.last << "/" << c.size;
        EXPECT_EQ(range.length, c.expectLength) << c.first << "-" << c.last << "/" << c.size;
    }
}

}  // namespace
