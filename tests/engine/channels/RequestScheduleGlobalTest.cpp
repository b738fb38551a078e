/*
 * Checks how an uplink estimate is turned into an allowed upload speed and how that estimate
 * moves, using invented times and a fake byte counter, so neither a network nor a clock takes
 * part. Times are in microseconds and speeds in bytes per second. The estimate moves in two ways:
 * a detection compares the counter at its request and at its finish, and a statistics pass judges
 * the answers counted since the previous pass. A fresh schedule is expected to start at 50000.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/channels/base/Peer.h"
#include "engine/channels/base/RequestScheduleGlobal.h"

namespace {

using logic::base::allowedUploadSpeed;
using logic::base::RequestScheduleGlobal;

TEST(UploadSpeed, ReserveGrowsFromHalfToTheMaximum) {
    // The reserve is the estimate minus the allowed speed. For 100000 it is 35000, on the line
    // from 20000 at 40000 up to 60000 at the average: 20000 + 40000 * 60000 / 160000. From the
    // average upwards the whole maximum is held back, so 300000 leaves 240000.
    const struct {
        uint32_t estimate;
        uint32_t average;
        uint32_t maxReserved;
        uint32_t allowed;
    } cases[] = {
        {30000, 200000, 60000, 15000},
        {10000, 200000, 60000, 10000},
        {100000, 200000, 60000, 65000},
        {300000, 200000, 60000, 240000},
        {200000, 200000, 60000, 140000},
        // A reserve above the estimate, or a maximum below the least reserve, clamps instead of
        // wrapping round to a huge speed.
        {50000, 40000, 90000, 1},
        {100000, 200000, 10000, 83750},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allowedUploadSpeed(c.estimate, c.average, c.maxReserved), c.allowed)
            << c.estimate << " " << c.average << " " << c.maxReserved;
    // The threshold equals the average: no division by zero.
    EXPECT_EQ(allowedUploadSpeed(40000, 40000, 30000), 20000u);
    EXPECT_EQ(allowedUploadSpeed(41000, 40000, 30000), 11000u);
}

class Uplink {
  public:
    // The returned function keeps a pointer to this object and reads the counter when called, so
    // the object must outlive the schedule. Changing the counter between calls plays the part of
    // traffic.
    RequestScheduleGlobal::UplinkReader reader() {
        return [this](int64_t& value) {
            value = bytes;
            return true;
        };
    }
    int64_t bytes = 1000;
};

TEST(UplinkEstimate, DetectionAdjustsEstimateAndInterval) {
    const struct {
        int64_t measured;
        uint32_t estimate;
        int64_t interval;
    } cases[] = {{48000, 49000, 60000000}, {20000, 35000, 30000000}};
    for (const auto& c : cases) {
        Uplink uplink;
        RequestScheduleGlobal global(uplink.reader());
        EXPECT_FALSE(global.requestSpeedDetection(29'999'999));
        ASSERT_TRUE(global.requestSpeedDetection(30'000'000));
        // Four seconds lie between request and finish, hence the factor. The new estimate is the
        // mean of old and measured: (50000 + 20000) / 2 = 35000.
        uplink.bytes += c.measured * 4;
        global.finishSpeedDetection(34'000'000);
        EXPECT_EQ(global.uplinkEstimate, c.estimate) << c.measured;
        EXPECT_EQ(global.detectInterval, c.interval) << c.measured;
        EXPECT_FALSE(global.detectionEnabled);
        EXPECT_FALSE(global.requestSpeedDetection(200'000'000));
    }
}

TEST(UplinkEstimate, SilentInterfacesDisableMeasuringAfterThreeTries) {
    Uplink uplink;
    RequestScheduleGlobal global(uplink.reader());
    int64_t now = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Each step exceeds the 30 s interval, so no round is refused for coming too early.
        now += 40'000'000;
        ASSERT_TRUE(global.requestSpeedDetection(now)) << attempt;
        global.finishSpeedDetection(now + 4'000'000);
    }
    EXPECT_EQ(global.uplinkEstimate, 50000u);
    EXPECT_FALSE(global.requestSpeedDetection(now + 400'000'000));
}

TEST(UplinkEstimate, AWrappedCounterChangesNothing) {
    Uplink uplink;
    uplink.bytes = 3'000'000'000LL;
    RequestScheduleGlobal global(uplink.reader());
    ASSERT_TRUE(global.requestSpeedDetection(30'000'000));
    // The second reading is below the first, so the difference gives no speed; the round counts
    // neither as a measurement nor as an interface error.
    uplink.bytes = 100;
    global.finishSpeedDetection(34'000'000);
    EXPECT_EQ(global.interfaceErrorCount, 0);
    EXPECT_EQ(global.uplinkEstimate, 50000u);
}

TEST(UplinkEstimate, StatisticsRaiseOrLowerTheEstimate) {
    Uplink uplink;
    RequestScheduleGlobal global(uplink.reader());
    logic::base::Peer peer;
    peer.countSentPieces(1'000'000, 1, 5000);
    // Answers that never waited while the allowed speed is above the estimate: it grows.
    for (int i = 0; i < 10; ++i)
        global.countDirectTask(peer, 2'000'000);
    EXPECT_EQ(global.handledCount, 10);
    global.doStatisticsDetect(2'000'000, 60000);
    EXPECT_EQ(global.uplinkEstimate, 60000u);
    EXPECT_EQ(global.handledCount, 0);

    // The estimate outruns what the answers achieved: halved while few answers had to wait...
    peer.countSentPieces(3'000'000, 1, 5000);
    global.countQueuedTask(peer, 3'800'000, 4'000'000);
    for (int i = 0; i < 9; ++i)
        global.countDirectTask(peer, 4'000'000);
    global.doStatisticsDetect(4'000'000, 30000);
    EXPECT_EQ(global.uplinkEstimate, 30000u);

    // ...and lowered gently once a fifth of them or more waited.
    peer.countSentPieces(5'000'000, 1, 5000);
    // Two of ten is exactly a fifth, so the boundary already gets the gentle cut, from 30000 to
    // 27000.
    for (int i = 0; i < 2; ++i)
        global.countQueuedTask(peer, 5'900'000, 6'000'000);
    for (int i = 0; i < 8; ++i)
        global.countDirectTask(peer, 6'000'000);
    global.doStatisticsDetect(6'000'000, 10000);
    EXPECT_EQ(global.uplinkEstimate, 27000u);

    // An empty window restarts without touching the estimate.
    global.doStatisticsDetect(7'000'000, 30000);
    EXPECT_EQ(global.uplinkEstimate, 27000u);
    EXPECT_EQ(global.statisticsStart, 7'000'000);
}

}  // namespace
