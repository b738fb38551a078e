// The RTMP source against a real server: nginx with its RTMP module, fed by ffmpeg publishing a test
// picture (H.264) and tone (AAC) as a live stream, both started here on loopback.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/rtmp/RTMPSource.h"
#include "tests/engine/protocols/rtmp/RtmpFixture.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxRtmp.h"

namespace {

using protocol::cdn::RTMPSource;
using rtmp_testing::RecordingMedia;
using rtmp_testing::runUntil;

class RtmpNginxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::NginxRtmp::available())
            SKIP_FOR_MISSING_TOOL() << "needs nginx with its RTMP module and ffmpeg";
    }

    testing_support::NginxRtmp server;
};

TEST_F(RtmpNginxTest, PlaysALiveStreamCodecConfigurationFirst) {
    ASSERT_TRUE(server.start()) << server.errorLog();
    const std::string url = server.url("cam1");
    server.publish("cam1");

    boost::asio::io_context io;
    RecordingMedia media;
    auto source = std::make_shared<RTMPSource>(io);
    ASSERT_TRUE(source->init(&media, url));
    auto countOf = [&](int channel) {
        size_t count = 0;
        for (const auto& payload : media.payloads())
            count += payload.channel == channel ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(runUntil(io, [&] { return countOf(0) >= 50 && countOf(1) >= 50; })) << server.publisherLog();
    EXPECT_TRUE(source->isConnected());
    EXPECT_EQ(source->state(), RTMPSource::Playing);
    EXPECT_EQ(media.channelCodes, (std::vector<uint32_t>{0, 64}));
    // The publisher's metadata, without its name: an AMF0 object or ECMA array.
    ASSERT_FALSE(media.metadata.empty());
    EXPECT_TRUE(media.metadata[0][0] == 0x03 || media.metadata[0][0] == 0x08);

    const auto payloads = media.payloads();
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        std::vector<rtmp_testing::RecordingMedia::Payload> track;
        for (const auto& payload : payloads)
            if (payload.channel == channel)
                track.push_back(payload);
        ASSERT_GE(track[0].bytes.size(), 2u);
        // FLV tags: the first is the codec configuration (AVC sequence header, AAC audio specific config).
        if (channel == 0) {
            EXPECT_EQ(track[0].bytes[0], 0x17);
        } else {
            EXPECT_EQ(track[0].bytes[0] >> 4, 10);
        }
        EXPECT_EQ(track[0].bytes[1], 0);
        for (size_t i = 1; i < track.size(); ++i) {
            ASSERT_GE(track[i].bytes.size(), 2u);
            EXPECT_EQ(track[i].bytes[1], 1) << i;
            EXPECT_GE(track[i].timestamp, track[i - 1].timestamp) << i;
            // Frames of a 25 fps picture and a 44.1 kHz tone follow one another closely.
            EXPECT_LE(track[i].timestamp - track[i - 1].timestamp, 1000) << i;
        }
        EXPECT_GE(track.front().timestamp, 0);
        EXPECT_GT(track.back().timestamp, track[1].timestamp);
    }
}

}  // namespace
