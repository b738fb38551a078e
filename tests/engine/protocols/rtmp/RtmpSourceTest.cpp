/*
 * Plays streams from a scripted server into a recording media and compares both ends: the commands
 * the server received and the payloads, timestamps and sub-streams the media got. The server's
 * script runs on the fixture's thread, while the source works on an I/O service that the test's
 * own thread drives with runUntil. Atomic flags or counted payloads tell the test when the
 * script's results may be read. Objects a script captures are declared before its fixture, so they
 * outlive the thread that uses them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/protocols/rtmp/ChunkCodec.h"
#include "engine/protocols/rtmp/RTMPSource.h"
#include "tests/engine/protocols/rtmp/RtmpFixture.h"

namespace {

using protocol::cdn::RTMPSource;
using rtmp_testing::amfNull;
using rtmp_testing::amfNumber;
using rtmp_testing::amfObject;
using rtmp_testing::amfString;
using rtmp_testing::bigEndian;
using rtmp_testing::Bytes;
using rtmp_testing::ClientMessage;
using rtmp_testing::join;
using rtmp_testing::RecordingMedia;
using rtmp_testing::RtmpFixture;
using rtmp_testing::runUntil;

// The payload of a user control message: a two-byte event number, then the data of that event.
Bytes userControl(uint16_t event, const Bytes& data) {
    return join({bigEndian(event, 2), data});
}

TEST(RtmpSource, PlaysTheStreamIntoItsMedia) {
    // Makes the play command longer than the 128 bytes of a default chunk, so a client that
    // ignored the announced chunk size would split it differently from what the fixture expects.
    const std::string longValue(300, 'v');
    ClientMessage connect;
    ClientMessage play;
    ClientMessage pong;
    Bytes c1;
    Bytes s1;
    Bytes c2;
    RtmpFixture fixture([&](RtmpFixture::Connection& connection) {
        ClientMessage message;
        if (!connection.handshake() || !connection.readType(20, connect))
            return;
        c1 = connection.c1;
        s1 = connection.s1;
        c2 = connection.c2;
        // Later commands of the client come in chunks of this size, or the fixture misreads them.
        connection.setChunkSize(4096);
        // Answers a transaction the client never opened. It must be passed over, and the real
        // answer to connect, number 1, must still be taken.
        connection.sendMessage(3, 20, 0, 0,
                               join({amfString("_result"), amfNumber(5), amfNull(), amfObject({})}));
        connection.sendMessage(3, 20, 0, 0,
                               join({amfString("_result"), amfNumber(1), amfObject({}),
                                     amfObject({{"code", amfString("NetConnection.Connect.Success")}})}));
        if (!connection.readType(20, message))
            return;
        connection.sendMessage(3, 20, 0, 0,
                               join({amfString("_result"), amfNumber(2), amfNull(), amfNumber(1)}));
        if (!connection.readType(20, play))
            return;
        connection.sendMessage(2, 4, 0, 0, userControl(0, bigEndian(1, 4)));
        connection.sendMessage(5, 18, 1, 0,
                               join({amfString("onMetaData"), amfObject({{"width", amfNumber(320)}})}));
        // Another data message on the same stream: it must not be recorded as metadata, which is
        // why one entry is expected below.
        connection.sendMessage(5, 18, 1, 0, join({amfString("onCuePoint"), amfNull()}));
        connection.sendMessage(6, 9, 1, 0, {0x17, 0x00, 0x00, 0x00, 0x00, 0x01});
        connection.sendMessage(4, 8, 1, 0, {0xAF, 0x00, 0x12, 0x10});
        // Longer than the chunk size of 4096, so it travels as 4096 and 1904 bytes and has to be
        // put together again.
        connection.sendMessage(6, 9, 1, 40, Bytes(6000, 0x27));
        // The server's clock passes the 32-bit wrap: full headers up to it, then a delta across it.
        connection.sendMessage(6, 9, 1, 0x80000000u, {0x27, 0});
        connection.sendMessage(6, 9, 1, 0xFFFFFFF0u, {0x27, 1});
        // 0x46 is header format 1 on chunk stream 6: a time delta, a length and a type, with the
        // message stream taken from the message before. The delta 0x20 added to 0xFFFFFFF0 gives
        // 0x100000010, which no longer fits 32 bits.
        connection.send(join({{0x46}, bigEndian(0x20, 3), bigEndian(2, 3), {9}, {0x27, 2}}));
        // A ping, sent last on purpose. The client handles messages in order, so once its answer
        // is read everything before it has reached the media.
        connection.sendMessage(2, 4, 0, 0, userControl(6, {1, 2, 3, 4}));
        connection.readType(4, pong);
    });
    boost::asio::io_context io;
    RecordingMedia media;
    auto source = std::make_shared<RTMPSource>(io);
    ASSERT_TRUE(source->init(&media, fixture.url("/live/cam1?k=" + longValue)));
    // The flag is set after the script has stored its last message, so the captured messages and
    // keys can be read from this thread from here on.
    ASSERT_TRUE(runUntil(io, [&] { return fixture.scriptDone.load(); }));

    // Handshake: C0 version 3 with zeros, S1 echoed unchanged as C2.
    EXPECT_EQ(c1, Bytes(1536, 0));
    EXPECT_EQ(c2, s1);
    EXPECT_TRUE(connect.contains(amfString("connect")));
    EXPECT_TRUE(connect.contains(join({{0, 3, 'a', 'p', 'p'}, amfString("live")})));
    EXPECT_TRUE(connect.contains(amfString(fixture.url("/live"))));
    EXPECT_TRUE(connect.contains(amfString("WIN 11,5,502,135")));
    EXPECT_EQ(play.messageStreamId, 1u);
    EXPECT_EQ(play.chunkStreamId, 8u);
    EXPECT_TRUE(play.contains(amfString("cam1?k=" + longValue)));
    EXPECT_EQ(pong.payload, userControl(7, {1, 2, 3, 4}));
    EXPECT_EQ(source->state(), RTMPSource::Playing);
    EXPECT_EQ(source->streamId(), 1);
    EXPECT_EQ(source->chunkSize(), 4096u);

    EXPECT_EQ(media.channelCodes, (std::vector<uint32_t>{0, 64}));
    ASSERT_EQ(media.metadata.size(), 1u);
    // The media gets the object alone; the name "onMetaData" in front of it has been taken off.
    EXPECT_EQ(media.metadata[0], amfObject({{"width", amfNumber(320)}}));
    const auto payloads = media.payloads();
    ASSERT_EQ(payloads.size(), 6u);
    EXPECT_EQ(payloads[0].channel, 0);
    EXPECT_EQ(payloads[0].bytes, (Bytes{0x17, 0x00, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(payloads[1].channel, 1);
    EXPECT_EQ(payloads[1].bytes, (Bytes{0xAF, 0x00, 0x12, 0x10}));
    EXPECT_EQ(payloads[2].bytes, Bytes(6000, 0x27));
    EXPECT_EQ(payloads[2].timestamp, 40);
    EXPECT_EQ(payloads[3].timestamp, 0x80000000);
    EXPECT_EQ(payloads[4].timestamp, 0xFFFFFFF0);
    // The clock goes on past the wrap as a 64-bit value, 2^32 + 16, instead of falling back to 16.
    EXPECT_EQ(payloads[5].timestamp, (int64_t(1) << 32) + 0x10);
    // Without sub-stream mode each payload carries -1.
    for (const auto& payload : payloads)
        EXPECT_EQ(payload.subStream, -1);
}

// Answers up to play, then runs `after`; the client must close its connection.
struct BadInput {
    const char* name;
    std::function<void(RtmpFixture::Connection&)> serve;
};

TEST(RtmpSource, EndsItsConnectionOnInputItWillNotFollow) {
    const std::vector<BadInput> cases = {
        {"handshake version", [](RtmpFixture::Connection& c) { c.handshake(6); }},
        {"message length beyond the bound",
         [](RtmpFixture::Connection& c) {
             // A full header on chunk stream 6 that announces 0xFFFFFF, or 16777215, bytes of
             // video. Just 64 follow, so the client has to refuse on the header and not after
             // collecting the message.
             if (c.acceptPlay())
                 c.send(join({{0x06, 0, 0, 0, 0xFF, 0xFF, 0xFF, 9, 1, 0, 0, 0}, Bytes(64, 1)}));
         }},
        {"chunk size 0",
         [](RtmpFixture::Connection& c) {
             // The client is to leave on this, so the fixture keeps its own receive size.
             if (c.acceptPlay())
                 c.setChunkSize(0, false);
         }},
        {"stream id no field can hold",
         [](RtmpFixture::Connection& c) {
             // Written out by hand because acceptPlay answers createStream with stream id 1, and
             // this case needs 1e300 there: a finite number far beyond any integer type.
             ClientMessage message;
             if (!c.handshake() || !c.readType(20, message))
                 return;
             c.sendMessage(3, 20, 0, 0,
                           join({amfString("_result"), amfNumber(1), amfObject({}), amfObject({})}));
             if (c.readType(20, message))
                 c.sendMessage(3, 20, 0, 0,
                               join({amfString("_result"), amfNumber(2), amfNull(), amfNumber(1e300)}));
         }},
        {"continuation chunk on a new chunk stream",
         [](RtmpFixture::Connection& c) {
             // 0xC9 is header format 3 on chunk stream 9. It continues the header before it, and
             // none was ever sent on that stream.
             if (c.acceptPlay())
                 c.send({0xC9, 1, 2, 3});
         }},
    };
    for (const auto& badInput : cases) {
        SCOPED_TRACE(badInput.name);
        // Each case gets its own server, service and source, so a connection ended by one input
        // can't affect the next.
        RtmpFixture fixture(badInput.serve);
        boost::asio::io_context io;
        RecordingMedia media;
        auto source = std::make_shared<RTMPSource>(io);
        ASSERT_TRUE(source->init(&media, fixture.url("/live/cam1")));
        // clientClosed turns true when the server side sees the connection end, so this tests the
        // real socket and not just the source's own state.
        EXPECT_TRUE(runUntil(io, [&] { return fixture.clientClosed.load(); }));
        EXPECT_FALSE(source->isConnected());
        EXPECT_EQ(media.payloadCount(), 0u);
    }
}

TEST(RtmpSource, AnOversizedChunkSizeIsTakenAsTheLargestMessage) {
    const Bytes frame(20000, 0x42);
    RtmpFixture fixture([&](RtmpFixture::Connection& connection) {
        if (!connection.acceptPlay())
            return;
        // The fixture then writes with the huge size itself, so the 20000 bytes travel as one
        // chunk without headers in between. The client's capped size must still be large enough to
        // read them so.
        connection.setChunkSize(0x7FFFFFFF);
        connection.sendMessage(6, 9, 1, 0, frame);
    });
    boost::asio::io_context io;
    RecordingMedia media;
    auto source = std::make_shared<RTMPSource>(io);
    ASSERT_TRUE(source->init(&media, fixture.url("/live/cam1")));
    ASSERT_TRUE(runUntil(io, [&] { return media.payloadCount() == 1; }));
    EXPECT_EQ(media.payloads()[0].bytes, frame);
    EXPECT_EQ(source->chunkSize(), protocol::cdn::rtmp::kMaxMessageLength);
    EXPECT_TRUE(source->isConnected());
}

// In chunks of one byte with extended timestamps, a message's header announces up to 8 times its length
// in bytes to come: the source reads towards it in bounded steps, and the whole message still plays.
TEST(RtmpSource, AHeaderAloneDoesNotSizeTheReceiveBufferForItsMessage) {
    const Bytes frame(1 << 20, 0x51);
    std::atomic<bool> headerSent{false};
    std::atomic<bool> sendRest{false};
    RtmpFixture fixture([&](RtmpFixture::Connection& connection) {
        if (!connection.acceptPlay())
            return;
        // The script reads no further command from the client, so the fixture's receive size can
        // stay as it is.
        connection.setChunkSize(1, false);
        protocol::cdn::rtmp::OutgoingMessage message;
        // Too large for the three-byte timestamp field, so the four-byte extended one is used. The
        // first 16 bytes of the wire are then 1 of basic header, 11 of message header and 4 of
        // timestamp.
        message.timestamp = 0x01000000;
        message.messageStreamId = 1;
        message.typeId = 9;
        message.length = static_cast<uint32_t>(frame.size());
        message.payload = frame.data();
        Bytes wire;
        protocol::cdn::rtmp::ChunkWriter(1, 6).encode(message, wire, 0);
        // Basic header, message header and extended timestamp: no payload byte yet.
        connection.send(Bytes(wire.begin(), wire.begin() + 16));
        headerSent = true;
        // Holds the payload back until the test has looked at the receive buffer, whose size then
        // comes from the header alone.
        while (!sendRest)
            std::this_thread::yield();
        connection.send(Bytes(wire.begin() + 16, wire.end()));
    });
    // However the test ends, the script goes on and the fixture's thread can be joined.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } release{sendRest};
    boost::asio::io_context io;
    RecordingMedia media;
    auto source = std::make_shared<RTMPSource>(io);
    ASSERT_TRUE(source->init(&media, fixture.url("/live/cam1")));
    // Once the header is read, the next read is sized for what it announced.
    ASSERT_TRUE(runUntil(io, [&] { return headerSent && source->receiveBufferSize() > 2048; }));
    // The message alone is 1048576 bytes and its chunk headers add several times that, but a
    // single read may ask for no more than this bound.
    EXPECT_LE(source->receiveBufferSize(), protocol::cdn::rtmp::kMaxReadAhead);
    sendRest = true;
    ASSERT_TRUE(runUntil(io, [&] { return media.payloadCount() == 1; }));
    EXPECT_EQ(media.payloads()[0].bytes, frame);
    EXPECT_TRUE(source->isConnected());
}

TEST(RtmpSource, SubStreamsAreNumberedFromTheirFirstChunkStream) {
    // One entry for each mask message expected: two in answer to the server's id ranges, one after
    // the test's own change.
    std::vector<ClientMessage> masks(3);
    RtmpFixture fixture([&](RtmpFixture::Connection& connection) {
        if (!connection.acceptPlay())
            return;
        // Ids too far apart leave sub-streams off; then ids 5 and 2 name sub-streams 2 to 5.
        connection.sendMessage(2, 4, 0, 0, userControl(70, join({bigEndian(2, 2), bigEndian(40, 2)})));
        // The two ids come in descending order, so the range has to be taken from the smaller one:
        // 2 to 5 makes 5 - 2 + 1 = 4 sub-streams.
        connection.sendMessage(2, 4, 0, 0, userControl(70, join({bigEndian(5, 2), bigEndian(2, 2)})));
        if (!connection.readType(4, masks[0]) || !connection.readType(4, masks[1]))
            return;
        // The sub-stream is the chunk stream minus the first id: 4 - 2 = 2. Chunk stream 6, next,
        // lies outside 2 to 5 and gives -1, though its payload is still delivered.
        connection.sendMessage(4, 8, 1, 0, {0xAF, 1});
        connection.sendMessage(6, 8, 1, 0, {0xAF, 2});
        connection.readType(4, masks[2]);
    });
    boost::asio::io_context io;
    RecordingMedia media;
    // Set before init, because the media answers the source's question about sub-streams from this
    // flag and refuses by default.
    media.acceptSubStreams = true;
    auto source = std::make_shared<RTMPSource>(io);
    ASSERT_TRUE(source->init(&media, fixture.url("/live/cam1")));
    ASSERT_TRUE(runUntil(io, [&] { return media.payloadCount() == 2; }));
    EXPECT_EQ(media.subStreamCount, 4);
    EXPECT_TRUE(source->subStreamMode());
    EXPECT_EQ(media.payloads()[0].subStream, 2);
    EXPECT_EQ(media.payloads()[1].subStream, -1);
    // Switching sub-stream 1 off tells the server the new mask.
    source->setSubStreamMask(1, true);
    // The new mask reaches the server only while the service runs, and the script ends once it has
    // read that third mask.
    ASSERT_TRUE(runUntil(io, [&] { return fixture.scriptDone.load(); }));
    // The refused range is still answered, with an empty mask.
    EXPECT_EQ(masks[0].payload, userControl(71, bigEndian(0, 4)));
    EXPECT_EQ(masks[1].payload, userControl(71, bigEndian(0xF, 4)));
    // Four sub-streams give 1111 in binary, 0xF; clearing bit 1 leaves 1101, which is 0xD.
    EXPECT_EQ(masks[2].payload, userControl(71, bigEndian(0xD, 4)));
}

// Missing media and a foreign scheme are both refused by init itself, so the service never has to
// run and no server is needed.
TEST(RtmpSource, RefusesWhatItCannotPlay) {
    boost::asio::io_context io;
    RecordingMedia media;
    auto source = std::make_shared<RTMPSource>(io);
    EXPECT_FALSE(source->init(nullptr, "rtmp://127.0.0.1/live/cam1"));
    EXPECT_FALSE(source->init(&media, "http://127.0.0.1/live/cam1"));
    EXPECT_FALSE(source->isConnected());
}

}  // namespace
