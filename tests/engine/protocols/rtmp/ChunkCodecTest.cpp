#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/rtmp/ChunkCodec.h"
#include "tests/engine/protocols/rtmp/RtmpFixture.h"

namespace {

using protocol::cdn::rtmp::ChunkDecoder;
using protocol::cdn::rtmp::ChunkStream;
using protocol::cdn::rtmp::ChunkWriter;
using protocol::cdn::rtmp::OutgoingMessage;
using protocol::cdn::rtmp::RTMPCodecFail;
using Bytes = std::vector<uint8_t>;
using rtmp_testing::join;

struct Received {
    uint32_t chunkStreamId = 0;
    uint32_t typeId = 0;
    uint32_t messageStreamId = 0;
    uint32_t timestamp = 0;
    int64_t timeline = 0;
    Bytes payload;
};

// Collects the decoded messages; counts the assembly buffers it handed out.
class Collector : public ChunkDecoder::Receiver {
  public:
    protocol::cdn::rtmp::Buffer assignBuffer() override {
        ++buffers;
        return std::make_shared<Bytes>();
    }
    bool onMessage(ChunkStream& stream) override {
        Received message;
        message.typeId = stream.typeId;
        message.messageStreamId = stream.messageStreamId;
        message.timestamp = stream.timestamp;
        message.timeline = stream.timeline;
        message.payload.assign(stream.payload, stream.payload + stream.length);
        messages.push_back(message);
        return true;
    }
    void onWrongSize(uint32_t, uint32_t) override { ++wrongSizes; }

    std::vector<Received> messages;
    int buffers = 0;
    int wrongSizes = 0;
};

Bytes pattern(size_t length, uint8_t seed) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

Bytes encode(uint32_t chunkSize, uint32_t chunkStreamId, const Bytes& payload, uint8_t typeId = 9,
             uint32_t timestamp = 0, uint32_t messageStreamId = 1) {
    OutgoingMessage message;
    message.timestamp = timestamp;
    message.messageStreamId = messageStreamId;
    message.typeId = typeId;
    message.length = static_cast<uint32_t>(payload.size());
    message.payload = payload.data();
    Bytes out;
    ChunkWriter(chunkSize, chunkStreamId).encode(message, out, 0);
    return out;
}

// A format 1 or 2 header on a one-byte chunk stream id, as a server sends it.
Bytes shortHeader(uint8_t format, uint8_t chunkStreamId, uint32_t delta, uint32_t length = 0,
                  uint8_t type = 9) {
    Bytes bytes = {static_cast<uint8_t>(format << 6 | chunkStreamId), static_cast<uint8_t>(delta >> 16),
                   static_cast<uint8_t>(delta >> 8), static_cast<uint8_t>(delta)};
    if (format == 1) {
        bytes.insert(bytes.end(), {static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                                   static_cast<uint8_t>(length), type});
    }
    return bytes;
}

TEST(RtmpChunkWriter, CutsMessagesIntoChunksWithTheIdsBasicHeader) {
    const Bytes payload = pattern(300, 1);
    struct Case {
        uint32_t chunkStreamId;
        size_t basicLength;
    };
    for (const Case& c : {Case{3, 1}, Case{64, 2}, Case{319, 2}, Case{320, 3}, Case{65599, 3}}) {
        SCOPED_TRACE(c.chunkStreamId);
        Bytes out = encode(128, c.chunkStreamId, payload);
        ASSERT_EQ(out.size(), (c.basicLength + 11 + 128) + (c.basicLength + 128) + (c.basicLength + 44));
        // Continuation chunks repeat the id with format 3.
        const size_t second = c.basicLength + 11 + 128;
        EXPECT_EQ(out[second] >> 6, 3);
        EXPECT_EQ(out[second] & 0x3F, out[0] & 0x3F);
        EXPECT_EQ(Bytes(out.begin() + second + c.basicLength, out.begin() + second + c.basicLength + 128),
                  Bytes(payload.begin() + 128, payload.begin() + 256));
    }
    // An extended timestamp follows every basic header, in chunks of one byte too.
    EXPECT_EQ(encode(1, 3, pattern(50, 1), 9, 0x01000000).size(), (1u + 11 + 4 + 1) + 49 * (1 + 4 + 1));
    EXPECT_THROW(ChunkWriter(128, 1), RTMPCodecFail);
    EXPECT_THROW(ChunkWriter(128, 65600), RTMPCodecFail);
}

TEST(RtmpChunkDecoder, AssemblesMessagesOnEveryKindOfChunkStreamId) {
    for (uint32_t id : {4u, 63u, 64u, 319u, 320u, 65599u}) {
        SCOPED_TRACE(id);
        Collector collector;
        ChunkDecoder decoder(collector);
        const Bytes payload = pattern(300, static_cast<uint8_t>(id));
        const Bytes wire = encode(128, id, payload, 8, 1234, 7);
        EXPECT_EQ(decoder.decode(wire.data(), wire.size()), wire.size());
        ASSERT_EQ(collector.messages.size(), 1u);
        EXPECT_EQ(collector.messages[0].payload, payload);
        EXPECT_EQ(collector.messages[0].typeId, 8u);
        EXPECT_EQ(collector.messages[0].messageStreamId, 7u);
        EXPECT_EQ(collector.messages[0].timestamp, 1234u);
        EXPECT_NE(decoder.find(id), nullptr);
    }
}

TEST(RtmpChunkDecoder, ChunksSplitAcrossReadsAreCompletedFromWhatFollows) {
    Collector collector;
    ChunkDecoder decoder(collector);
    const Bytes payload = pattern(300, 9);
    const Bytes wire = join({encode(128, 4, payload), encode(128, 4, pattern(5, 3))});
    const size_t firstLength = encode(128, 4, payload).size();
    // Every split point: the first part is decoded as far as it goes, the rest completes it.
    for (size_t split = 1; split < wire.size(); ++split) {
        Collector local;
        ChunkDecoder splitDecoder(local);
        size_t used = splitDecoder.decode(wire.data(), split);
        // Cut inside the first message, a read asks for exactly the rest of it: a byte more could
        // wait for ever on a server that sends nothing before the client answers.
        if (splitDecoder.pending > 0 && split < firstLength) {
            EXPECT_EQ(split + splitDecoder.need, firstLength) << split;
        }
        used += splitDecoder.decode(wire.data() + used, wire.size() - used);
        ASSERT_EQ(used, wire.size()) << split;
        ASSERT_EQ(local.messages.size(), 2u) << split;
        EXPECT_EQ(local.messages[0].payload, payload);
    }
    // A chunk cut in its payload asks for the rest of the message with its further chunk headers.
    EXPECT_EQ(decoder.decode(wire.data(), 12 + 100), 12u + 100);
    EXPECT_EQ(decoder.pending, 28u);
    EXPECT_EQ(decoder.need, 28u + 172 + 2);
}

TEST(RtmpChunkDecoder, AContinuationChunkOnAnUnknownStreamIsAFailure) {
    for (uint8_t format : {1, 2, 3}) {
        Collector collector;
        ChunkDecoder decoder(collector);
        Bytes wire =
            format == 3 ? Bytes{static_cast<uint8_t>(0xC0 | 5), 1, 2, 3} : shortHeader(format, 5, 10, 3);
        EXPECT_THROW(decoder.decode(wire.data(), wire.size()), RTMPCodecFail) << int(format);
    }
}

TEST(RtmpChunkDecoder, ExtendedTimestampIsAwaitedAndRepeatedOnContinuations) {
    Collector collector;
    ChunkDecoder decoder(collector);
    const Bytes payload = pattern(200, 4);
    const Bytes wire = encode(128, 6, payload, 9, 0x01000000);
    // Basic header, 11 header bytes with the marker, 4 timestamp bytes, 128 bytes, then a format-3
    // header that repeats the 4 timestamp bytes before the last 72.
    ASSERT_EQ(wire.size(), 1u + 11 + 4 + 128 + 1 + 4 + 72);
    EXPECT_EQ(decoder.decode(wire.data(), 12 + 2), 0u);
    EXPECT_EQ(decoder.decode(wire.data(), wire.size()), wire.size());
    ASSERT_EQ(collector.messages.size(), 1u);
    EXPECT_EQ(collector.messages[0].timestamp, 0x01000000u);
    EXPECT_EQ(collector.messages[0].payload, payload);
}

TEST(RtmpChunkDecoder, TimestampsCarryOnAcrossThe32BitWrap) {
    Collector collector;
    ChunkDecoder decoder(collector);
    const Bytes wire = join({encode(128, 6, pattern(2, 0), 9, 0xFFFFFFF0u),
                             shortHeader(1, 6, 0x20, 2),
                             {1, 2},
                             shortHeader(2, 6, 0x10),
                             {3, 4},
                             encode(128, 6, pattern(2, 0), 9, 0x50)});
    EXPECT_EQ(decoder.decode(wire.data(), wire.size()), wire.size());
    ASSERT_EQ(collector.messages.size(), 4u);
    const int64_t wrap = int64_t(1) << 32;
    EXPECT_EQ(collector.messages[0].timeline, 0xFFFFFFF0);
    EXPECT_EQ(collector.messages[1].timestamp, 0x10u);
    EXPECT_EQ(collector.messages[1].timeline, wrap + 0x10);
    EXPECT_EQ(collector.messages[2].timeline, wrap + 0x20);
    EXPECT_EQ(collector.messages[3].timeline, wrap + 0x50);
    EXPECT_EQ(protocol::cdn::rtmp::extendTimestamp(wrap + 5, 0xFFFFFFFEu), wrap - 2);
}

TEST(RtmpChunkDecoder, AnnouncedSizesAreBoundedBeforeTheyAreAwaited) {
    {
        // A header that announces 16 MiB: refused at once, no byte of it awaited.
        Collector collector;
        ChunkDecoder decoder(collector);
        Bytes header = {4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 9, 1, 0, 0, 0, 1, 2, 3};
        EXPECT_THROW(decoder.decode(header.data(), header.size()), RTMPCodecFail);
        EXPECT_EQ(decoder.need, 0u);
    }
    {
        // Many streams each announcing the largest message, their chunks of one byte interleaved:
        // what they announce together is capped.
        Collector collector;
        ChunkDecoder decoder(collector);
        ASSERT_TRUE(decoder.setChunkSize(1));
        const uint32_t length = protocol::cdn::rtmp::kMaxMessageLength;
        size_t opened = 0;
        auto openAll = [&] {
            for (uint8_t id = 4; id < 60; ++id) {
                Bytes chunk = {id,
                               0,
                               0,
                               0,
                               static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length),
                               9,
                               1,
                               0,
                               0,
                               0,
                               0xAB};
                EXPECT_EQ(decoder.decode(chunk.data(), chunk.size()), chunk.size());
                ++opened;
            }
        };
        EXPECT_THROW(openAll(), RTMPCodecFail);
        EXPECT_EQ(opened, protocol::cdn::rtmp::kMaxAssemblyBytes / length);
    }
    {
        // Chunk stream ids of 64 and above: state for a bounded number of them.
        Collector collector;
        ChunkDecoder decoder(collector);
        size_t made = 0;
        auto makeAll = [&] {
            for (uint32_t id = 64; id <= 65599; ++id) {
                Bytes wire = encode(128, id, {}, 9);
                decoder.decode(wire.data(), wire.size());
                ++made;
            }
        };
        EXPECT_THROW(makeAll(), RTMPCodecFail);
        EXPECT_EQ(made, protocol::cdn::rtmp::kMaxExtraChunkStreams);
    }
}

// Chunks of one byte with extended timestamps take up to 8 bytes a payload byte: a header alone must
// not have the source size its buffer for the whole message, yet reads of exactly what it asks for
// still end on the message's last byte.
TEST(RtmpChunkDecoder, AHeaderAloneAsksForNoMoreThanOneReadAhead) {
    using protocol::cdn::rtmp::kMaxReadAhead;
    for (uint32_t chunkStreamId : {4u, 320u}) {
        SCOPED_TRACE(chunkStreamId);
        {
            Collector collector;
            ChunkDecoder decoder(collector);
            ASSERT_TRUE(decoder.setChunkSize(1));
            const uint32_t length = protocol::cdn::rtmp::kMaxMessageLength;
            const uint8_t id = chunkStreamId == 4 ? 4 : 1;
            Bytes header = {id};
            if (chunkStreamId == 320)
                header.insert(header.end(), {0, 1});
            header.insert(header.end(), {0xFF, 0xFF, 0xFF, static_cast<uint8_t>(length >> 16),
                                         static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 9,
                                         1, 0, 0, 0, 1, 0, 0, 0});
            EXPECT_EQ(decoder.decode(header.data(), header.size()), header.size());
            EXPECT_EQ(decoder.need, kMaxReadAhead);
        }
        const Bytes payload = pattern(100000, 5);
        const Bytes wire = encode(1, chunkStreamId, payload, 9, 0x01000000);
        ASSERT_GT(wire.size(), 5 * payload.size());
        Collector collector;
        ChunkDecoder decoder(collector);
        ASSERT_TRUE(decoder.setChunkSize(1));
        // As the source reads: exactly `need` bytes when it asks for some, else what came.
        size_t received = 0;
        size_t used = 0;
        while (received < wire.size()) {
            const size_t read = decoder.need > 0 ? decoder.need : 2048;
            ASSERT_LE(read, kMaxReadAhead);
            if (decoder.need > 0) {
                ASSERT_LE(received + read, wire.size()) << "a read that waits past the message";
            }
            received = std::min(wire.size(), received + read);
            used += decoder.decode(wire.data() + used, received - used);
        }
        EXPECT_EQ(used, wire.size());
        ASSERT_EQ(collector.messages.size(), 1u);
        EXPECT_EQ(collector.messages[0].payload, payload);
    }
}

TEST(RtmpChunkDecoder, ChunkSizesFromTheServerAreKeptUsable) {
    Collector collector;
    ChunkDecoder decoder(collector);
    EXPECT_FALSE(decoder.setChunkSize(0));
    EXPECT_FALSE(decoder.setChunkSize(0x80000000u));
    EXPECT_EQ(decoder.chunkSize, 128u);
    ASSERT_TRUE(decoder.setChunkSize(0x7FFFFFFF));
    EXPECT_EQ(decoder.chunkSize, protocol::cdn::rtmp::kMaxMessageLength);
    // A message in one chunk, cut short: what is awaited is the message's own rest, not the chunk size.
    const Bytes payload = pattern(5000, 2);
    const Bytes wire = encode(protocol::cdn::rtmp::kMaxMessageLength, 4, payload);
    EXPECT_EQ(wire.size(), 12u + 5000);
    decoder.decode(wire.data(), 1000);
    EXPECT_EQ(decoder.need, 5000u - (1000 - 12));
    decoder.decode(wire.data() + 1000, wire.size() - 1000);
    ASSERT_EQ(collector.messages.size(), 1u);
    EXPECT_EQ(collector.messages[0].payload, payload);
}

TEST(RtmpChunkDecoder, AnInterruptedMessageIsDroppedAndAbortedOnesLeaveNoTrace) {
    Collector collector;
    ChunkDecoder decoder(collector);
    const Bytes first = encode(128, 4, pattern(300, 1));
    // The first chunk of a 300-byte message, then a new message on the same id.
    Bytes wire = join({Bytes(first.begin(), first.begin() + 12 + 128), encode(128, 4, pattern(10, 5)),
                       encode(128, 4, pattern(20, 6))});
    EXPECT_EQ(decoder.decode(wire.data(), wire.size()), wire.size());
    EXPECT_EQ(collector.wrongSizes, 1);
    ASSERT_EQ(collector.messages.size(), 1u);
    EXPECT_EQ(collector.messages[0].payload, pattern(20, 6));
    EXPECT_EQ(decoder.assembling, 0u);

    // An aborted half message, on any kind of id: the stream's next message starts clean and no
    // other stream is touched.
    for (uint32_t id : {4u, 320u}) {
        SCOPED_TRACE(id);
        const Bytes other = encode(128, 5, pattern(300, 2));
        const Bytes half = encode(128, id, pattern(300, 1));
        // Both cut before their last chunk: 44 bytes behind its basic header.
        const size_t otherTail = 1 + 44;
        const size_t halfTail = (id < 64 ? 1 : 3) + 44;
        EXPECT_EQ(decoder.decode(other.data(), other.size() - otherTail), other.size() - otherTail);
        EXPECT_EQ(decoder.decode(half.data(), half.size() - halfTail), half.size() - halfTail);
        decoder.abort(id);
        EXPECT_EQ(decoder.assembling, 300u);
        const Bytes next = join({encode(128, id, pattern(30, 7)),
                                 Bytes(other.end() - static_cast<std::ptrdiff_t>(otherTail), other.end())});
        const size_t before = collector.messages.size();
        decoder.decode(next.data(), next.size());
        ASSERT_EQ(collector.messages.size(), before + 2);
        EXPECT_EQ(collector.messages[before].payload, pattern(30, 7));
        EXPECT_EQ(collector.messages[before + 1].payload, pattern(300, 2));
        EXPECT_EQ(decoder.assembling, 0u);
    }
}

}  // namespace
