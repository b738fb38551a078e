#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/protocols/websocket/WebSocketPacket.h"

namespace {

using protocol::base::Message;
using protocol::websocket::Packet;

std::string bigEndianText(uint64_t value, int bytes) {
    std::string out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

TEST(WebSocketPacketTest, OneRangeEncodesToItsThirtyFourBytes) {
    Message message;
    message.ranges.push_back({0, 3, 5});
    const std::string expected = bigEndianText(0, 4) + bigEndianText(1, 4) + bigEndianText(0, 2) +
                                 bigEndianText(5, 8) + bigEndianText(3, 4) + bigEndianText(0, 4) +
                                 bigEndianText(0, 4) + bigEndianText(0, 4);
    const std::string encoded = Packet::encode(0, message, {});
    EXPECT_EQ(encoded.size(), 34u);
    EXPECT_EQ(encoded, expected);
}

TEST(WebSocketPacketTest, AFullMessageComesBackAsItWasSent) {
    Message message;
    message.ranges = {{1, 400, 7}, {0, 1, 0}};
    protocol::base::MessageRequest cancel;
    cancel.pieceId = -1;
    cancel.pieceType = 1;
    cancel.checksum = 0xDEADBEEF;
    message.requests = {cancel};
    protocol::base::MessageResponse piece;
    piece.pieceId = 9;
    piece.pieceType = 1;
    piece.data = std::string("\0\x01piece", 7);
    message.responses = {piece, {}};
    const std::vector<std::string> urls = {"ws://127.0.0.2:1443/mtep-exchange-connection?peerId=a", ""};
    const std::string encoded = Packet::encode(0, message, urls);
    ASSERT_EQ(encoded.size(), 20u + 14u * 5 + 7 + 4 * 2 + urls[0].size());

    Packet packet;
    ASSERT_EQ(packet.decode(encoded.data(), encoded.size()), encoded.size());
    ASSERT_EQ(packet.message.ranges.size(), 2u);
    EXPECT_EQ(packet.message.ranges[0].pieceType, 1);
    EXPECT_EQ(packet.message.ranges[0].firstPieceId, 7);
    EXPECT_EQ(packet.message.ranges[0].pieceCount, 400);
    ASSERT_EQ(packet.message.requests.size(), 1u);
    EXPECT_EQ(packet.message.requests[0].pieceId, -1);
    EXPECT_EQ(packet.message.requests[0].checksum, 0xDEADBEEFu);
    // What does not travel keeps its initial value.
    EXPECT_EQ(packet.message.requests[0].segmentId, -1);
    ASSERT_EQ(packet.message.responses.size(), 2u);
    EXPECT_EQ(packet.message.responses[0].pieceId, 9);
    EXPECT_EQ(packet.message.responses[0].data, piece.data);
    EXPECT_EQ(packet.message.responses[0].segmentId, -1);
    EXPECT_TRUE(packet.message.responses[1].data.empty());
    EXPECT_EQ(packet.urls, urls);
}

// Malformed and hostile packets are read only as far as they are well formed and within the caps.
TEST(WebSocketPacketTest, DecodingStopsAtTheFirstFieldOutOfBoundsOrCaps) {
    const std::string zeroCounts = bigEndianText(0, 4) + bigEndianText(0, 4) + bigEndianText(0, 4);
    const std::string oneRange = bigEndianText(1, 2) + bigEndianText(5, 8) + bigEndianText(2, 4);
    struct Case {
        const char* name;
        std::string bytes;
        size_t accepted;
        size_t ranges;
        size_t responses;
        size_t urls;
    };
    const std::vector<Case> cases = {
        {"20 zero bytes", std::string(20, '\0'), 20, 0, 0, 0},
        {"shorter than a type", std::string(3, '\0'), 0, 0, 0, 0},
        {"type only", std::string(6, '\0'), 4, 0, 0, 0},
        {"10001 ranges", bigEndianText(0, 4) + bigEndianText(10001, 4) + std::string(14 * 10001 + 12, '\0'),
         8, 0, 0, 0},
        {"ranges that do not fit", bigEndianText(0, 4) + bigEndianText(2, 4) + oneRange, 8, 0, 0, 0},
        {"range count huge", bigEndianText(0, 4) + bigEndianText(0xFFFFFFFF, 4) + oneRange, 8, 0, 0, 0},
        {"10001 requests after a range",
         bigEndianText(0, 4) + bigEndianText(1, 4) + oneRange + bigEndianText(10001, 4) +
             std::string(64, '\0'),
         26, 1, 0, 0},
        {"piece longer than the cap",
         bigEndianText(0, 4) + bigEndianText(0, 4) + bigEndianText(0, 4) + bigEndianText(2, 4) +
             bigEndianText(1, 2) + bigEndianText(3, 8) + bigEndianText(10240000, 4) + std::string(64, 'x'),
         30, 0, 2, 0},
        {"piece shorter than announced",
         bigEndianText(0, 4) + bigEndianText(0, 4) + bigEndianText(0, 4) + bigEndianText(1, 4) +
             bigEndianText(1, 2) + bigEndianText(3, 8) + bigEndianText(100, 4) + std::string(10, 'x'),
         30, 0, 1, 0},
        {"10001 urls",
         bigEndianText(0, 4) + zeroCounts + bigEndianText(10001, 4) + std::string(4 * 10001, '\0'), 20, 0, 0,
         0},
        {"url longer than the cap",
         bigEndianText(0, 4) + zeroCounts + bigEndianText(1, 4) + bigEndianText(10240000, 4), 24, 0, 0, 0},
        {"second url cut short",
         bigEndianText(0, 4) + zeroCounts + bigEndianText(2, 4) + bigEndianText(2, 4) + "ws" +
             bigEndianText(9, 4) + "ws",
         30, 0, 0, 1},
    };
    for (const auto& item : cases) {
        Packet packet;
        EXPECT_EQ(packet.decode(item.bytes.data(), item.bytes.size()), item.accepted) << item.name;
        EXPECT_EQ(packet.message.ranges.size(), item.ranges) << item.name;
        EXPECT_EQ(packet.message.responses.size(), item.responses) << item.name;
        for (const auto& response : packet.message.responses)
            EXPECT_TRUE(response.data.empty()) << item.name;
        EXPECT_EQ(packet.urls.size(), item.urls) << item.name;
    }
}

}  // namespace
