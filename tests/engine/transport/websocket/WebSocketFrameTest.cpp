#include "engine/transport/websocket/WebSocketFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace core::tarnel {
namespace {

const uint8_t kKey[4] = {1, 2, 3, 4};

TEST(WebSocketFrameTest, HeaderSizeFollowsThePayloadLength) {
    struct Case {
        size_t size;
        size_t maskedHeader;
        size_t plainHeader;
    };
    for (const Case& item :
         {Case{0, 6, 2}, Case{125, 6, 2}, Case{126, 8, 4}, Case{65535, 8, 4}, Case{65536, 14, 10}}) {
        SCOPED_TRACE(item.size);
        std::string payload(item.size, 'p');
        std::string masked = WebSocketFrame::encode(true, payload.data(), payload.size(), true, kKey);
        std::string plain = WebSocketFrame::encode(false, payload.data(), payload.size(), false, nullptr);
        EXPECT_EQ(masked.size(), item.maskedHeader + item.size);
        EXPECT_EQ(plain.size(), item.plainHeader + item.size);
        EXPECT_EQ(static_cast<uint8_t>(masked[0]), 0x82);
        EXPECT_EQ(static_cast<uint8_t>(plain[0]), 0x81);

        WebSocketFrame frame;
        ASSERT_EQ(frame.read(masked.data(), masked.size(), 0), WebSocketFrame::Status::Complete);
        EXPECT_TRUE(frame.masked);
        EXPECT_TRUE(frame.fin);
        EXPECT_EQ(frame.opcode, WebSocketFrame::kBinary);
        EXPECT_EQ(frame.headerSize, item.maskedHeader);
        EXPECT_EQ(std::string(frame.payload, frame.payloadSize), payload);
        ASSERT_EQ(frame.read(masked.data(), masked.size() - 1, 0), WebSocketFrame::Status::NeedMore);
    }
}

TEST(WebSocketFrameTest, MasksWithTheKey) {
    std::string frame = WebSocketFrame::encode(false, "abcde", 5, true, kKey);
    EXPECT_EQ(frame.substr(2, 4), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(frame.substr(6), std::string({'a' ^ 1, 'b' ^ 2, 'c' ^ 3, 'd' ^ 4, 'e' ^ 1}));
}

TEST(WebSocketFrameTest, RefusesLengthsBeyondTheLimitBeforeThePayloadArrives) {
    auto header = [](uint64_t length) {
        std::string bytes = {static_cast<char>(0x82), static_cast<char>(127)};
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
        return bytes;
    };
    WebSocketFrame frame;
    std::string over = header(67108865);
    EXPECT_EQ(frame.read(over.data(), over.size(), 0), WebSocketFrame::Status::PayloadTooLong);
    EXPECT_EQ(frame.reportedSize, 67108865u);
    std::string huge = header(~0ULL);
    EXPECT_EQ(frame.read(huge.data(), huge.size(), 0), WebSocketFrame::Status::PayloadTooLong);
    std::string exact = header(67108864);
    EXPECT_EQ(frame.read(exact.data(), exact.size(), 0), WebSocketFrame::Status::NeedMore);
    EXPECT_EQ(frame.read(exact.data(), exact.size(), 1), WebSocketFrame::Status::MessageTooLong);
    EXPECT_EQ(frame.reportedSize, 67108865u);
}

TEST(WebSocketFrameTest, GathersFragmentsIntoOneMessage) {
    // The first frame of a fragmented text message has no FIN bit; the rest are continuations.
    std::string first = WebSocketFrame::encode(false, "hel", 3, false, nullptr);
    first[0] = static_cast<char>(WebSocketFrame::kText);
    std::string middle = WebSocketFrame::encode(false, "lo ", 3, false, nullptr);
    middle[0] = static_cast<char>(WebSocketFrame::kContinuation);
    std::string last = WebSocketFrame::encode(false, "world", 5, false, nullptr);
    last[0] = static_cast<char>(0x80 | WebSocketFrame::kContinuation);
    std::string whole = WebSocketFrame::encode(true, "next", 4, false, nullptr);

    std::string fragments;
    std::vector<std::string> delivered;
    auto deliver = [&](const char* data, size_t size) { delivered.emplace_back(data, size); };
    for (std::string* bytes : {&first, &middle, &last, &whole}) {
        WebSocketFrame frame;
        ASSERT_EQ(frame.read(bytes->data(), bytes->size(), fragments.size()),
                  WebSocketFrame::Status::Complete);
        frame.gather(fragments, deliver);
    }
    EXPECT_EQ(delivered, (std::vector<std::string>{"hello world", "next"}));
    EXPECT_TRUE(fragments.empty());
}

}  // namespace
}  // namespace core::tarnel
