/*
 * Feeds traffic counters with hand-picked times, protocol indexes and sizes, then checks the
 * speeds, the totals, both JSON forms and the reset. Times are in microseconds, and the protocol
 * index picks the slot in each per-protocol table.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/channels/base/StatData.h"
#include "engine/front/json/Value.h"

namespace {

using logic::base::StatData;

TEST(StatData, ReceiveSpeedsOverTheirWindows) {
    StatData stat;
    stat.countReceive(1'000'000, true, 1, 1, 1000);
    EXPECT_EQ(stat.receiveMark, 1'000'000);
    // The first receipt only sets the starting mark; with no time elapsed the speed stays 0.
    EXPECT_EQ(stat.avgReceiveSpeed, 0);
    stat.countReceive(3'000'000, true, 2, 1, 3000);
    // The first receipt's bytes count too: (1000 + 3000) / 2 s = 2000.
    EXPECT_EQ(stat.avgReceiveSpeed, 2000);
    EXPECT_EQ(stat.lastReceiveSpeed, 2000);
    EXPECT_EQ(stat.urgentReceiveSpeed, 2000);
    EXPECT_DOUBLE_EQ(stat.shareReceiveRatio, 0.75);
    // Past five seconds the last and urgent windows start again; the average keeps its base.
    stat.countReceive(7'000'000, false, 1, 1, 2000);
    EXPECT_EQ(stat.lastReceiveSpeed, 1000);
    EXPECT_EQ(stat.lastMark, 7'000'000);
    EXPECT_EQ(stat.lastReceiveBytes, 0);
    // The third receipt was not flagged urgent, so this stays at 1000 + 3000.
    EXPECT_EQ(stat.urgentReceiveBytes, 4000);
    // All 6000 bytes over the 6 s since the first mark.
    EXPECT_EQ(stat.avgReceiveSpeed, 1000);
    EXPECT_EQ(stat.totalReceivePieces, 3);
    EXPECT_EQ(stat.receiveBytes[1], 3000);
}

TEST(StatData, ProtocolsOutsideTheTableCountNowhere) {
    StatData stat;
    // Valid indexes are 0 to 5, so these two lie just outside either end; the totals must skip
    // them as well.
    for (int32_t index : {6, -1}) {
        stat.countReceive(1, false, index, 1, 100);
        stat.countSend(1, index, 1, 100);
    }
    EXPECT_EQ(stat.totalReceiveBytes, 0);
    EXPECT_EQ(stat.totalSendBytes, 0);
    stat.countSend(1, 5, 2, 300);
    EXPECT_EQ(stat.sendBytes[5], 300);
    EXPECT_EQ(stat.totalSendPieces, 2);
}

TEST(StatData, BriefRoundTripAndReset) {
    StatData stat;
    stat.countReceive(10, false, 1, 4, 4000);
    stat.countReceive(20, false, 3, 1, 500);
    stat.countSend(30, 3, 2, 700);
    json::Value brief(json::objectValue);
    stat.writeBrief(brief);
    // A protocol without traffic is left null, so the others keep their index when read back.
    EXPECT_TRUE(brief["protocols"][0u].isNull());

    StatData back;
    back.readBrief(brief);
    EXPECT_EQ(back.totalReceiveBytes, 4500);
    EXPECT_EQ(back.totalSendBytes, 700);
    EXPECT_EQ(back.receiveBytes, stat.receiveBytes);
    EXPECT_EQ(back.sendPieces, stat.sendPieces);

    json::Value full(json::objectValue);
    stat.writeJson(full);
    EXPECT_EQ(full["protocols"].size(), 6u);
    EXPECT_DOUBLE_EQ(full["protocols"][3u]["shareSendRatio"].asDouble(), 700.0 / 500.0);
    // Nothing was received on this protocol, so the ratio is 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(full["protocols"][2u]["shareSendRatio"].asDouble(), 0.0);

    stat.serverErrors["glsb_x"].push_back(std::make_shared<logic::base::ServerErrorInfo>());
    stat.responseErrors["chk_404"].push_back(std::make_shared<logic::base::ServerErrorInfo>());
    stat.reset();
    EXPECT_EQ(stat.totalReceiveBytes, 0);
    EXPECT_EQ(stat.receiveBytes[1], 0);
    EXPECT_TRUE(stat.serverErrors.empty());
    // Unlike the server errors, the response errors outlive a reset.
    EXPECT_EQ(stat.responseErrors.size(), 1u);
    EXPECT_STREQ(logic::base::ServerErrorInfo::kindName(3), "cload");
    EXPECT_STREQ(logic::base::ServerErrorInfo::kindName(4), "unknown");
}

}  // namespace
