/*
 * Checks the SDP text built from codec metadata, and then the datagrams an RTPOut sends to real
 * UDP sockets on the loopback address. The output is taken through init, channel list, metadata,
 * sequence headers, setup and play in that order, and media goes out only after play. Each push
 * hands over one tag body and then runs the handlers that are ready, so the packets can be read
 * from the sinks straight afterwards. Times on the wire count from the first media payload plus
 * 8192 ms.
 */
#include "engine/channels/rtlstream/RTPOut.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/avcMetaData.h"
#include "tests/engine/channels/rtlstream/RtpTestStream.h"

namespace {

using logic::stream::buildAudioSdp;
using logic::stream::buildVideoSdp;
using logic::stream::RTPOut;
using namespace rtp_testing;

TEST(RtpOutSdpTest, VideoDescriptionCarriesProfileAndParameterSets) {
    core::media::avcMetaData avc;
    avc.isAvc = true;
    const auto record = avcRecord();
    ASSERT_TRUE(avc.parse(record.data(), record.size()));
    // The old text must be gone afterwards: the builder replaces the string and does not append to
    // it.
    std::string sdp = "old";
    // A payload type of -1 selects the default, 96 for video and 97 for audio. Any other value,
    // such as 101 below, is written as given.
    ASSERT_TRUE(buildVideoSdp(&avc, sdp, -1));
    EXPECT_EQ(sdp,
              "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1; "
              "profile-level-id=42C01E; sprop-parameter-sets=Z0LAHtkA,aM48gA==\r\n");
    ASSERT_TRUE(buildVideoSdp(&avc, sdp, 101));
    // Twenty characters end after the first two digits of 101, which is enough to tell it from the
    // default 96.
    EXPECT_EQ(sdp.substr(0, 20), "m=video 0 RTP/AVP 10");

    core::media::videoMetaData plain;
    plain.codecName = "H263";
    EXPECT_FALSE(buildVideoSdp(&plain, sdp, -1));
    EXPECT_FALSE(buildVideoSdp(nullptr, sdp, -1));
}

// Object type, sample rate and channel configuration together choose the profile level. Type 2 at
// 44100 with 2 channels gives 15, and at 22050 with 1 channel it gives 14. Types 7 and 0 have no
// level, so the builder must refuse them.
TEST(RtpOutSdpTest, AudioProfileLevelFollowsObjectTypeChannelsAndRate) {
    struct Case {
        int objectType;
        int rate;
        int channelConfig;
        int profileLevel;  // 0: no description
    };
    const Case cases[] = {
        {2, 44100, 2, 15},   {2, 22050, 1, 14}, {5, 44100, 2, 44}, {5, 48000, 2, 45},
        {2, 48000, 6, 16},   {1, 48000, 2, 1},  {5, 48000, 6, 47}, {5, 22050, 4, 46},
        {17, 44100, 2, 254}, {7, 44100, 2, 0},  {0, 44100, 2, 0},
    };
    for (const auto& c : cases) {
        core::media::audioMetaData audio;
        audio.isAac = true;
        audio.objectType = c.objectType;
        audio.sampleRate = c.rate;
        audio.channels = c.channelConfig;
        // These two bytes appear in the description as hex digits, config=1210.
        audio.config = std::string("\x12\x10", 2);
        std::string sdp;
        const bool built = buildAudioSdp(&audio, sdp, -1);
        ASSERT_EQ(built, c.profileLevel != 0) << c.objectType << "/" << c.rate;
        if (!built)
            continue;
        // The channel count is taken from getChannels() and not from the row, as a channel
        // configuration is a code and need not equal the number of channels.
        const std::string expected =
            "m=audio 0 RTP/AVP 97\r\na=rtpmap:97 mpeg4-generic/" + std::to_string(c.rate) + "/" +
            std::to_string(audio.getChannels()) +
            "\r\na=fmtp:97 streamType=5; profile-level-id=" + std::to_string(c.profileLevel) +
            ";mode=AAC-hbr;config=1210;sizeLength=13; indexLength=3; indexDeltaLength=3; \r\n";
        EXPECT_EQ(sdp, expected) << c.objectType << "/" << c.rate;
    }
    // No config bytes are set here. The description is still built, with an empty pair of quotes
    // in their place.
    core::media::audioMetaData bare;
    bare.isAac = true;
    bare.objectType = 2;
    bare.sampleRate = 44100;
    bare.channels = 1;
    std::string sdp;
    ASSERT_TRUE(buildAudioSdp(&bare, sdp, -1));
    EXPECT_NE(sdp.find("config=\"\";"), std::string::npos) << sdp;
    core::media::audioMetaData mp3;
    mp3.codecName = "MP3";
    EXPECT_FALSE(buildAudioSdp(&mp3, sdp, -1));
}

// A UDP socket on 127.0.0.1 that waits for datagrams.
struct UdpSink {
    UdpSink() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The address starts zeroed, so the port is 0 and the system picks a free one.
        // getsockname() then tells which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // Limits a blocking receive to 30 seconds, so a packet that never comes shows up as an
        // empty vector and the test does not hang.
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }
    ~UdpSink() { ::close(fd); }
    std::vector<uint8_t> receive() const {
        std::vector<uint8_t> data(65536);
        ssize_t n = ::recv(fd, data.data(), data.size(), 0);
        data.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return data;
    }
    // True when a datagram is waiting.
    bool pending() const {
        // One byte is enough, as only the presence of a datagram matters. MSG_PEEK leaves it whole
        // in the queue for the next receive(), and MSG_DONTWAIT returns at once when there is
        // none.
        uint8_t byte = 0;
        return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
    }
    int fd = -1;
    uint16_t port = 0;
};

class RtpOutTest : public ::testing::Test {
  protected:
    // An output for a player on the two sinks, with `channels` set up and playing.
    void start(bool withAudio) {
        output_ = std::make_shared<RTPOut>(io_);
        ASSERT_TRUE(output_->init("c1", boost::asio::ip::address_v4::loopback()));
        const uint32_t types[] = {0, 64};
        output_->setChannels(withAudio ? 2 : 1, types);
        const auto meta = videoMetadata(withAudio);
        output_->updateMeta(meta.data(), meta.size());
        ASSERT_TRUE(output_->streamInfoReady());
        // An AVC sequence header in FLV form: key frame and codec, packet type 0, then three bytes
        // of composition time. The decoder record follows.
        std::vector<uint8_t> header = {0x17, 0, 0, 0, 0};
        const auto record = avcRecord();
        header.insert(header.end(), record.begin(), record.end());
        push(header, 0, 1000);
        if (withAudio)
            push({0xAF, 0, 0x12, 0x10}, 1, 1000);
        // Both tracks name the same RTCP sink, while each has an RTP sink of its own.
        output_->setup(0, video_.port, rtcp_.port, "rtsp://127.0.0.1/s/c1_0");
        if (withAudio)
            output_->setup(1, audio_.port, rtcp_.port, "rtsp://127.0.0.1/s/c1_1");
        // -1 starts every track that was set up, whereas a track number starts just that one.
        output_->play(-1);
    }
    void push(const std::vector<uint8_t>& body, int channel, int64_t time) {
        output_->pushPayload(body.data(), body.size(), channel, time, -1);
        // Restarted before each poll, because a poll that ran out of work leaves the context
        // stopped and later sends would not complete.
        io_.restart();
        io_.poll();
    }

    boost::asio::io_context io_;
    UdpSink video_;
    UdpSink audio_;
    UdpSink rtcp_;
    std::shared_ptr<RTPOut> output_;
};

TEST_F(RtpOutTest, LongUnitsGoAsFuAFragmentsWithTheMarkerOnTheFramesLastPacket) {
    start(false);
    // The unit is 1302 bytes. Its header byte moves into the two FU-A bytes, leaving 1301 bytes to
    // split: 1300 in the first packet and 1 in the second.
    push(videoTag(true, 1302), 0, 1000);
    auto first = video_.receive();
    auto second = video_.receive();
    ASSERT_EQ(first.size(), 12u + 2 + 1300);
    ASSERT_EQ(second.size(), 12u + 2 + 1);
    EXPECT_EQ(first[1], 96);
    EXPECT_EQ(second[1], 0x80 | 96);
    // The FU indicator keeps the top three bits of the unit's header and puts type 28 in the rest:
    // 0x65 gives 0x60 | 28 = 0x7C.
    EXPECT_EQ(first[12], (0x65 & 0xE0) | 28);
    // The FU header carries the original type 5 with the start bit on the first fragment (0x85)
    // and the end bit on the last (0x45).
    EXPECT_EQ(first[13], 0x80 | 5);
    EXPECT_EQ(second[13], 0x40 | 5);
    // The expected bytes follow the position in the unit. The first fragment starts at byte 1, as
    // byte 0 was the header, and the second at byte 1301, which is 21 when cut to eight bits.
    EXPECT_EQ(first[14], 1);
    EXPECT_EQ(second[14], static_cast<uint8_t>(1301));
    const auto sequence = [](const std::vector<uint8_t>& p) { return (p[2] << 8) | p[3]; };
    // The mask allows for a sequence number that wraps from 65535 to 0 between the two packets.
    EXPECT_EQ((sequence(first) + 1) & 0xFFFF, sequence(second));
    // 90 kHz time of the frame: (0 + 8192) ms.
    const uint32_t time = (first[4] << 24) | (first[5] << 16) | (first[6] << 8) | first[7];
    EXPECT_EQ(time, 8192u * 90);

    // One byte shorter than before: the header and 1300 more bytes still fit a single packet,
    // which then starts with the unit's own header.
    push(videoTag(false, 1301), 0, 1040);
    auto whole = video_.receive();
    ASSERT_EQ(whole.size(), 12u + 1301);
    EXPECT_EQ(whole[1], 0x80 | 96);
    EXPECT_EQ(whole[12], 0x41);
    const uint32_t later = (whole[4] << 24) | (whole[5] << 16) | (whole[6] << 8) | whole[7];
    EXPECT_EQ(later, (40u + 8192) * 90);
}

TEST_F(RtpOutTest, ASentPacketLeavesTheQueueAtOnce) {
    start(false);
    // Ten fragments of one key frame, queued at once and sent one completion after another.
    const auto frame = videoTag(true, 1 + 10 * RTPOut::maxPayload);
    // Called directly because push() would also poll, and the queue could empty before it is first
    // counted.
    output_->pushPayload(frame.data(), frame.size(), 0, 1000, -1);
    // What the queue holds each time it changes, one event handler after another.
    std::vector<size_t> held = {output_->queuedVideoPackets()};
    io_.restart();
    for (int turn = 0; turn < 100 && held.back() != 0; ++turn) {
        // Runs at most one handler per turn, so two packets leaving together would show as a
        // missing number in `held`. Turns that leave the count unchanged are not recorded.
        io_.run_one_for(std::chrono::seconds(5));
        if (output_->queuedVideoPackets() != held.back())
            held.push_back(output_->queuedVideoPackets());
    }
    EXPECT_EQ(held, (std::vector<size_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(video_.receive().size(), 12u + 2 + RTPOut::maxPayload) << i;
}

TEST_F(RtpOutTest, AudioPacketsCarryOneAuHeaderAndTheMarker) {
    start(true);
    // The video frame at 1000 fixes the start of stream time, so the audio frame at 1500 below is
    // timed at 500 + 8192 ms.
    push(videoTag(true, 100), 0, 1000);
    video_.receive();
    const std::vector<uint8_t> frame = {0x21, 0x10, 0x05, 0x20, 0xA4};
    std::vector<uint8_t> body = {0xAF, 1};
    body.insert(body.end(), frame.begin(), frame.end());
    push(body, 1, 1500);
    auto packet = audio_.receive();
    ASSERT_EQ(packet.size(), 12u + 4 + frame.size());
    EXPECT_EQ(packet[1], 0x80 | 97);
    // The first two bytes give the length of the AU headers in bits, 16 for one header. That
    // header holds the frame size in its upper 13 bits and an index in the lower 3: 5 bytes are
    // written as 5 << 3 = 40.
    EXPECT_EQ(packet[12], 0);
    EXPECT_EQ(packet[13], 16);
    EXPECT_EQ(((packet[14] << 8) | packet[15]) >> 3, static_cast<int>(frame.size()));
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 16, packet.end()), frame);
    const uint32_t time = (packet[4] << 24) | (packet[5] << 16) | (packet[6] << 8) | packet[7];
    EXPECT_EQ(time, static_cast<uint32_t>((500ULL + 8192) * 44100 / 1000));
}

TEST_F(RtpOutTest, StreamWithoutAudioSendsNoAudio) {
    start(false);
    EXPECT_EQ(output_->audioTrack(), RTPOut::kNoTrack);
    EXPECT_EQ(output_->videoTrack(), 0);
    push(videoTag(true, 100), 0, 1000);
    video_.receive();
    // Only one channel was announced, so a payload on channel 1 belongs to no track and is
    // dropped.
    push({0xAF, 1, 0x21, 0x10}, 1, 1100);
    EXPECT_FALSE(audio_.pending());
}

TEST_F(RtpOutTest, SenderReportsFollowStreamTimeEveryFiveSeconds) {
    start(false);
    push(videoTag(true, 100), 0, 1000);
    auto report = rtcp_.receive();
    // The first frame brings a report at once. The sender report and the source description arrive
    // as one datagram, which is why the second packet's type is read just past the first packet.
    ASSERT_EQ(report.size(), RTPOut::senderReportSize + RTPOut::sdesSize);
    EXPECT_EQ(report[1], 200);
    EXPECT_EQ(report[RTPOut::senderReportSize + 1], 202);
    // NTP seconds and fraction of stream time 8192 ms; RTP time of the same instant.
    const auto word = [&](size_t at) {
        return static_cast<uint32_t>((report[at] << 24) | (report[at + 1] << 16) | (report[at + 2] << 8) |
                                     report[at + 3]);
    };
    EXPECT_EQ(word(8), 8u);
    // 8192 ms is 8 whole seconds and 192 ms. Each millisecond is worth 2^32 / 1000, truncated to
    // 4294967, in the NTP fraction.
    EXPECT_EQ(word(12), 192u * 4294967u);
    EXPECT_EQ(word(16), 8192u * 90);
    video_.receive();

    // 5999 is 4999 ms after the first report, one short of the interval. 6000 completes the five
    // seconds and brings the next report.
    push(videoTag(false, 100), 0, 5999);
    video_.receive();
    EXPECT_FALSE(rtcp_.pending());
    push(videoTag(false, 100), 0, 6000);
    video_.receive();
    report = rtcp_.receive();
    ASSERT_EQ(report.size(), RTPOut::senderReportSize + RTPOut::sdesSize);
    EXPECT_EQ(word(16), (5000u + 8192) * 90);
    // Packet and octet counts up to and with the reporting frame: three single-unit packets.
    EXPECT_EQ(word(20), 3u);
    EXPECT_EQ(word(24), 3u * (12 + 100));
}

TEST_F(RtpOutTest, NothingGoesOutBeforePlay) {
    output_ = std::make_shared<RTPOut>(io_);
    ASSERT_TRUE(output_->init("c1", boost::asio::ip::address_v4::loopback()));
    const uint32_t types[] = {0};
    output_->setChannels(1, types);
    const auto meta = videoMetadata(false);
    output_->updateMeta(meta.data(), meta.size());
    std::vector<uint8_t> header = {0x17, 0, 0, 0, 0};
    const auto record = avcRecord();
    header.insert(header.end(), record.begin(), record.end());
    push(header, 0, 0);
    output_->setup(0, video_.port, rtcp_.port, "rtsp://127.0.0.1/s/c1_0");
    // The track is set up but not playing, so the frame is dropped. The empty queue shows that it
    // is not held back for later either.
    push(videoTag(true, 100), 0, 40);
    EXPECT_FALSE(video_.pending());
    EXPECT_EQ(output_->queuedVideoPackets(), 0u);
    output_->play(0);
    push(videoTag(true, 100), 0, 80);
    EXPECT_EQ(video_.receive().size(), 12u + 100);
}

}  // namespace
