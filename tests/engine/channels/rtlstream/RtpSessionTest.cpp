/*
 * Tests an RTP session's port pairs, its handling of incoming RTCP and the bytes of the packets it
 * builds. A session takes an even RTP port and the odd RTCP port above it from a shared pool in
 * init(), and gives both back in close(). Between the two, the track count must be set before
 * setup(), and setup() comes before play(). RTCP reaches a stream either through real sockets or
 * by a direct call to onRTCP(), and changes its `lastReport` and `playing`. The pool is one
 * instance for the whole process, so each test starts with a new one.
 */
#include "engine/channels/rtlstream/RTPSession.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>

#include <boost/asio/io_context.hpp>
#include <ctime>

namespace {

using core::entrance::rtl::RTPPortResourcePool;
using core::entrance::rtl::RTPSession;
using core::entrance::rtl::RTPStream;

const boost::asio::ip::address kLoopback = boost::asio::ip::address_v4::loopback();

// A UDP socket bound to `host` (any free port when `port` is 0).
struct UdpPeer {
    explicit UdpPeer(const char* host = "127.0.0.1", uint16_t wanted = 0) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(wanted);
        inet_pton(AF_INET, host, &address.sin_addr);
        // When the bind fails, `port` stays 0, and that is how callers find out.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            socklen_t length = sizeof(address);
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
            port = ntohs(address.sin_port);
        }
    }
    ~UdpPeer() { ::close(fd); }
    // The target is always 127.0.0.1. What varies is the sender's address, which is the one this
    // socket was bound to.
    void sendTo(uint16_t target, const std::vector<uint8_t>& data) const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(target);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    int fd = -1;
    uint16_t port = 0;
};

// An 8-byte RTCP packet of `type`; its length field may claim more than the 8 bytes there are.
std::vector<uint8_t> rtcpPacket(uint8_t type, uint16_t lengthField = 1) {
    // An RTCP length field counts 32-bit words less one, so the default of 1 stands for exactly
    // these 8 bytes.
    std::vector<uint8_t> packet(8, 0);
    packet[0] = 0x80;
    packet[1] = type;
    packet[2] = static_cast<uint8_t>(lengthField >> 8);
    packet[3] = static_cast<uint8_t>(lengthField);
    return packet;
}

class RTPSessionTest : public ::testing::Test {
  protected:
    RTPSessionTest() {
        // Destroying first drops any pool an earlier test left, along with its taken ports and its
        // cursor.
        RTPPortResourcePool::destroyInstance();
        RTPPortResourcePool::createInstance();
    }
    ~RTPSessionTest() override { RTPPortResourcePool::destroyInstance(); }

    // Runs the session's receive handlers until `done` holds.
    bool runUntil(const std::function<bool()>& done) {
        // 3000 rounds of 10 ms limit the wait to about 30 seconds. The condition is checked before
        // each round, so nothing more runs once it holds.
        for (int round = 0; round < 3000 && !done(); ++round) {
            io_.restart();
            io_.run_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    boost::asio::io_context io_;
};

TEST_F(RTPSessionTest, PortPairsComeFromThePoolAndGoBack) {
    auto first = std::make_shared<RTPSession>(io_);
    auto second = std::make_shared<RTPSession>(io_);
    ASSERT_TRUE(first->init("c", kLoopback));
    ASSERT_TRUE(second->init("c", kLoopback));
    uint16_t a = first->rtpPort();
    uint16_t b = second->rtpPort();
    EXPECT_EQ(a % 2, 0);
    EXPECT_GE(a, 52686);
    // The search moves upwards, so the second pair lies above the first.
    EXPECT_GT(b, a);
    EXPECT_EQ(b % 2, 0);
    auto* pool = RTPPortResourcePool::getInstance();
    EXPECT_FALSE(pool->isFree(a));
    EXPECT_FALSE(pool->isFree(static_cast<uint16_t>(a + 1)));
    first->close();
    // A closed session reports port 0, so the checks that follow use the number saved in `a`.
    EXPECT_EQ(first->rtpPort(), 0);
    EXPECT_TRUE(pool->isFree(a));
    EXPECT_TRUE(pool->isFree(static_cast<uint16_t>(a + 1)));
}

TEST_F(RTPSessionTest, APairAnotherSocketHoldsIsPassedOverEvenWhenThatSocketAllowsReuse) {
    // A socket of another engine, or any process, that asked for address reuse on the pair the
    // search comes to first.
    auto bindReusable = [](uint16_t port) {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    uint16_t held = 0;
    int rtp = -1;
    int rtcp = -1;
    // Looks for a pair with both ports free to bind. When only the lower one binds it is released
    // again, and the search goes on with the next even port. Stopping below 59000 leaves room
    // above the held pair.
    for (uint16_t port = 52686; port < 59000 && held == 0; port += 2) {
        rtp = bindReusable(port);
        rtcp = rtp < 0 ? -1 : bindReusable(static_cast<uint16_t>(port + 1));
        if (rtcp >= 0)
            held = port;
        else if (rtp >= 0)
            ::close(rtp);
    }
    ASSERT_GT(held, 0);
    // The search goes on from the port after the cursor, so one below `held` makes the held pair
    // its first candidate.
    RTPPortResourcePool::getInstance()->cursor = static_cast<uint16_t>(held - 1);
    auto session = std::make_shared<RTPSession>(io_);
    ASSERT_TRUE(session->init("c", kLoopback));
    EXPECT_NE(session->rtpPort(), held);
    // A higher port shows that the search stepped over the held pair and went on, without wrapping
    // round.
    EXPECT_GT(session->rtpPort(), held);
    session->close();
    ::close(rtp);
    ::close(rtcp);
}

TEST_F(RTPSessionTest, SearchWrapsToTheStartOfTheRangeAndNeverSplitsAPair) {
    auto* pool = RTPPortResourcePool::getInstance();
    // The search would go on at 59998, but that port is taken. 59999 is odd and cannot start a
    // pair, so the search has to go back to 50000.
    pool->cursor = 59997;
    pool->take(59998);
    auto session = std::make_shared<RTPSession>(io_);
    ASSERT_TRUE(session->init("c", kLoopback));
    EXPECT_GE(session->rtpPort(), 50000);
    EXPECT_LT(session->rtpPort(), 59997);
    EXPECT_NE(session->rtpPort(), 59999);
}

TEST_F(RTPSessionTest, RtcpCountsOnlyFromThePlayersAddressAndPort) {
    UdpPeer player;
    UdpPeer stranger;
    UdpPeer otherHost("127.0.0.2");
    ASSERT_GT(player.port, 0);
    auto session = std::make_shared<RTPSession>(io_);
    ASSERT_TRUE(session->init("c", kLoopback));
    session->setTrackCount(1);
    // The player's RTP port is 40000 and its RTCP port is that of `player`. Only RTCP from that
    // second port and the player's address counts.
    session->setup(0, 40000, player.port, "rtsp://h/s/c_0");
    session->play(0);
    RTPStream& stream = session->streams()[0];
    ASSERT_TRUE(stream.playing);
    uint16_t rtcp = static_cast<uint16_t>(session->rtpPort() + 1);

    // A BYE from anyone else must not end the stream.
    stranger.sendTo(rtcp, rtcpPacket(203));
    // Same port as the player but a different address, so this one is told apart by address alone.
    // The bind can fail, and then this sender is skipped.
    UdpPeer sameHostPort("127.0.0.2", player.port);
    if (sameHostPort.port != 0)
        sameHostPort.sendTo(rtcp, rtcpPacket(203));
    otherHost.sendTo(rtcp, rtcpPacket(203));
    // Cleared so that the player's report can be seen to arrive. It is sent after the BYEs to the
    // same socket, so once it has been handled they have been read too, and the stream must still
    // be playing.
    stream.lastReport = 0;
    player.sendTo(rtcp, rtcpPacket(201));
    ASSERT_TRUE(runUntil([&] { return stream.lastReport != 0; }));
    EXPECT_TRUE(stream.playing);

    player.sendTo(rtcp, rtcpPacket(203));
    ASSERT_TRUE(runUntil([&] { return !stream.playing; }));
    // A BYE that is accepted also clears the URL that setup() stored.
    EXPECT_TRUE(stream.url.empty());
    session->close();
    // Lets handlers still pending from close() run before the test's objects go.
    io_.restart();
    io_.run_for(std::chrono::milliseconds(10));
}

TEST_F(RTPSessionTest, CompoundRtcpIsWalkedInOrderAndBadSizesStopTheWalk) {
    auto session = std::make_shared<RTPSession>(io_);
    ASSERT_TRUE(session->init("c", kLoopback));
    session->setTrackCount(1);
    session->setup(0, 40000, 40001, "u");
    session->play(0);
    RTPStream& stream = session->streams()[0];

    // The length field claims 65536 words, or 262144 bytes, where there are 8. The walk must stop
    // before it acts on the BYE.
    std::vector<uint8_t> huge = rtcpPacket(203, 65535);
    session->onRTCP(huge.data(), huge.size(), stream);
    EXPECT_TRUE(stream.playing);

    // A sender report of 8 bytes with a BYE right behind it. Both must take effect, so the walk
    // has to move on by the first packet's length.
    std::vector<uint8_t> compound = rtcpPacket(200);
    std::vector<uint8_t> bye = rtcpPacket(203);
    compound.insert(compound.end(), bye.begin(), bye.end());
    stream.lastReport = 0;
    session->onRTCP(compound.data(), compound.size(), stream);
    EXPECT_NE(stream.lastReport, 0);
    EXPECT_FALSE(stream.playing);
    session->close();
}

TEST_F(RTPSessionTest, RtpInfoListsTheStreamsSetUp) {
    auto session = std::make_shared<RTPSession>(io_);
    ASSERT_TRUE(session->init("c", kLoopback));
    session->setTrackCount(3);
    EXPECT_EQ(session->rtpInfo(-1), "");
    session->setup(0, 5000, 5001, "a");
    session->setup(2, 5002, 5003, "b");
    // With three tracks the valid numbers are 0 to 2, so this setup has no effect and "none" must
    // not appear in the list.
    session->setup(3, 5004, 5005, "none");
    auto& streams = session->streams();
    EXPECT_LT(streams[0].sequence, 4096u);
    // -1 lists the tracks in order, separated by commas. Track 1 was never set up and leaves no
    // empty entry.
    EXPECT_EQ(session->rtpInfo(-1), "url=a;seq=" + std::to_string(streams[0].sequence) +
                                        ";rtptime=0,url=b;seq=" + std::to_string(streams[2].sequence) +
                                        ";rtptime=0");
    EXPECT_EQ(session->rtpInfo(2), "url=b;seq=" + std::to_string(streams[2].sequence) + ";rtptime=0");
    session->close();
}

TEST_F(RTPSessionTest, PacketBuildersWriteTheWireLayout) {
    auto session = std::make_shared<RTPSession>(io_);
    ASSERT_TRUE(session->init("c", kLoopback));
    session->setTrackCount(1);
    session->setup(0, 5000, 5001, "a");
    RTPStream& stream = session->streams()[0];
    // Fixed values replace those the session chose, so that each header byte can be foretold.
    stream.ssrc = 0x01020304;
    stream.sequence = 0x1ABCD;
    stream.payloadType = 96;
    uint8_t header[12];
    ASSERT_EQ(session->writeRtpHeader(stream, 0x0A0B0C0D, header), 12u);
    // Only the low 16 bits of the sequence number go on the wire: 0x1ABCD is sent as AB CD. All
    // fields have their high byte first.
    const uint8_t expected[] = {0x80, 96, 0xAB, 0xCD, 0x0A, 0x0B, 0x0C, 0x0D, 1, 2, 3, 4};
    EXPECT_EQ(std::vector<uint8_t>(header, header + 12), std::vector<uint8_t>(expected, expected + 12));
    session->countPacket(stream, 100);
    EXPECT_EQ(stream.packetCount, 1u);
    EXPECT_EQ(stream.octetCount, 100u);

    uint8_t report[28];
    // The same clock as the report's: time() reads a coarser clock that can lag a second boundary.
    auto wallSeconds = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // Read before and after the report is built, so the test also passes when the second changes
    // in between.
    time_t before = wallSeconds();
    ASSERT_EQ(session->writeSenderReport(stream, 7, report), 28u);
    time_t after = wallSeconds();
    EXPECT_EQ(report[1], 200);
    uint32_t seconds = (uint32_t(report[8]) << 24) | (uint32_t(report[9]) << 16) |
                       (uint32_t(report[10]) << 8) | uint32_t(report[11]);
    // NTP seconds run from 1900-01-01 00:00 UTC, 2208988800 seconds before the Unix epoch.
    EXPECT_GE(seconds, static_cast<uint32_t>(before + 2208988800u));
    EXPECT_LE(seconds, static_cast<uint32_t>(after + 2208988800u));
    // The last bytes of the packet and octet counters, which hold the 1 and 100 counted above.
    EXPECT_EQ(report[23], 1);
    EXPECT_EQ(report[27], 100);

    uint8_t sdes[52];
    ASSERT_EQ(session->writeSdes(stream, sdes), 52u);
    EXPECT_EQ(sdes[0], 0x81);
    EXPECT_EQ(sdes[1], 202);
    // The text starts at 10: 4 bytes of header, 4 of SSRC, then the item's type and length. It
    // ends at 33, and two more bytes of type and length put the next text at 35.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sdes + 10), 23), "VRN_rtlmodule@127.0.0.1");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sdes + 35), 13), "VRN_rtlmodule");
    session->close();
}

}  // namespace
