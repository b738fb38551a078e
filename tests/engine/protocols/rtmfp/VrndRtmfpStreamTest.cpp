// Two engine daemons on their own loopback addresses play one real-time stream whose RTMP source
// splits it into sub-streams; they find each other through the tracker and the RTMFP server, and the
// second one takes a sub-stream from the first. What the second one serves still plays.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/Value.h"
#include "tests/engine/protocols/rtmfp/RtmfpTestPeer.h"
#include "tests/engine/protocols/rtmfp/VrndPeerServices.h"
#include "tests/engine/protocols/rtmp/RtmpFixture.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_VRND_BIN

namespace {

namespace fs = std::filesystem;
using rtmp_testing::bigEndian;
using rtmp_testing::Bytes;
using rtmp_testing::join;
using rtmp_testing::RtmpFixture;

// The source's sub-streams: chunk streams 8 to 11.
constexpr uint32_t kFirstSubStreamChunk = 8;
constexpr uint32_t kSubStreamCount = 4;

struct FlvTag {
    uint8_t type;
    uint32_t timestamp;
    Bytes body;
};

std::vector<FlvTag> readFlv(const std::string& data) {
    std::vector<FlvTag> tags;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    if (data.size() < 9 || data.compare(0, 3, "FLV") != 0)
        return tags;
    size_t at = (size_t{bytes[5]} << 24 | size_t{bytes[6]} << 16 | size_t{bytes[7]} << 8 | bytes[8]) + 4;
    while (at + 11 <= data.size()) {
        const uint8_t* tag = bytes + at;
        const size_t size = size_t{tag[1]} << 16 | size_t{tag[2]} << 8 | tag[3];
        const uint32_t timestamp =
            uint32_t{tag[7]} << 24 | uint32_t{tag[4]} << 16 | uint32_t{tag[5]} << 8 | tag[6];
        if (at + 11 + size > data.size())
            break;
        tags.push_back({tag[0], timestamp, Bytes(tag + 11, tag + 11 + size)});
        at += 11 + size + 4;
    }
    return tags;
}

bool isSequenceHeader(const FlvTag& tag) {
    if (tag.body.size() < 2)
        return false;
    if (tag.type == 9)
        return (tag.body[0] & 0x0f) == 7 && tag.body[1] == 0;
    return (tag.body[0] >> 4) == 10 && tag.body[1] == 0;
}

bool isKeyFrame(const FlvTag& tag) {
    return tag.type == 9 && !tag.body.empty() && (tag.body[0] >> 4) == 1;
}

// An RTMP source that announces sub-streams and deals the media out over them in turn, at the pace
// of the file's time stamps; the codec configuration comes on chunk streams of no sub-stream. It can
// leave one sub-stream out, so that only a peer can give it. Every source made with one `epoch` plays
// the same live stream: a connection joins it at the last key frame due, so engines that connect at
// different times still get the same frame at the same time stamp, on the same sub-stream.
RtmpFixture::Script subStreamSource(const std::vector<FlvTag>& tags, const std::atomic<bool>& stop,
                                    std::chrono::steady_clock::time_point epoch, int32_t missing = -1) {
    return [&tags, &stop, epoch, missing](RtmpFixture::Connection& connection) {
        if (!connection.acceptPlay())
            return;
        connection.setChunkSize(60000, false);
        connection.sendMessage(2, 4, 0, 0, join({bigEndian(0, 2), bigEndian(1, 4)}));
        connection.sendMessage(2, 4, 0, 0,
                               join({bigEndian(70, 2), bigEndian(kFirstSubStreamChunk, 2),
                                     bigEndian(kFirstSubStreamChunk + kSubStreamCount - 1, 2)}));
        // The file plays over and over until the test stops, so that a slow machine still finds the
        // stream live however long the engines take to meet.
        uint32_t length = 0;
        size_t frames = 0;
        for (const auto& tag : tags) {
            length = std::max(length, tag.type == 9 ? tag.timestamp + 40 : tag.timestamp + 1);
            if (tag.type == 18)
                connection.sendMessage(5, 18, 1, 0, tag.body);
            else if ((tag.type == 8 || tag.type == 9) && isSequenceHeader(tag))
                connection.sendMessage(tag.type == 9 ? 6 : 4, tag.type, 1, 0, tag.body);
            else if (tag.type == 8 || tag.type == 9)
                ++frames;
        }
        const auto due =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch)
                .count();
        uint32_t round = static_cast<uint32_t>(due / length);
        size_t from = 0;
        for (size_t i = 0; i < tags.size() && round * length + tags[i].timestamp <= due; ++i) {
            if (isKeyFrame(tags[i]) && !isSequenceHeader(tags[i]))
                from = i;
        }
        for (; !stop; ++round, from = 0) {
            const uint32_t offset = round * length;
            size_t frame = 0;
            for (size_t i = 0; i < tags.size(); ++i) {
                if (stop)
                    return;
                const FlvTag& tag = tags[i];
                if ((tag.type != 8 && tag.type != 9) || isSequenceHeader(tag))
                    continue;
                const size_t dealt = round * frames + frame++;
                if (i < from)
                    continue;
                // A live source sends each frame when it is due.
                std::this_thread::sleep_until(epoch + std::chrono::milliseconds(offset + tag.timestamp));
                const auto subStream = static_cast<int32_t>(dealt % kSubStreamCount);
                if (subStream != missing)
                    connection.sendMessage(kFirstSubStreamChunk + static_cast<uint32_t>(subStream), tag.type,
                                           1, offset + tag.timestamp, tag.body);
            }
        }
    };
}

TEST(VrndRtmfpStreams, TheSecondEngineTakesASubStreamFromTheFirst) {
    const std::string ffmpeg = testing_support::findTool("ffmpeg");
    const std::string ffprobe = testing_support::findTool("ffprobe");
    if (!rtmfp_peer_test::pythonServerUsable() || ffmpeg.empty() || ffprobe.empty())
        SKIP_FOR_MISSING_TOOL() << "needs python3-cryptography, ffmpeg and ffprobe";
    const fs::path folder = fs::temp_directory_path() / ("vrnd-rtmfp-stream-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "source.flv";
    ASSERT_EQ(testing_support::runCommand(ffmpeg +
                                          " -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i "
                                          "sine=frequency=440:sample_rate=44100 -t 30 -c:v libx264 -preset "
                                          "ultrafast -g 25 -pix_fmt yuv420p -c:a aac -ac 2 -f flv '" +
                                          file.string() + "'"),
              0);
    const std::vector<FlvTag> tags = readFlv(testing_support::readFile(file));
    ASSERT_GT(tags.size(), 1000u);

    std::atomic<bool> stop{false};
    const auto epoch = std::chrono::steady_clock::now();
    RtmpFixture firstSource(subStreamSource(tags, stop, epoch));
    // The second engine's source lacks the sub-stream the first engine serves.
    RtmpFixture secondSource(subStreamSource(tags, stop, epoch, 1));
    struct Stop {
        std::atomic<bool>& stop;
        ~Stop() { stop = true; }
    } stopSources{stop};
    rtmfp_peer_test::VrndPeerServices services;
    ASSERT_NO_FATAL_FAILURE(services.start(""));

    // Each engine serves its own sub-stream: the first the second sub-stream, the second the third.
    const std::string stream = "subshare-" + std::to_string(::getpid());
    const auto query = [&](const RtmpFixture& source, int role) {
        return "?enc=raw&url=" +
               core::common::urlEncode(source.url("/live/cam1?stream_id=" + stream +
                                                  "&p2prole=" + std::to_string(role) + "&debuglink=1"));
    };
    const std::string streamParams = "&gslb_host=127.0.0.1:9&enable_rtl_stream=1";
    const auto first = services.engine("127.0.0.2", folder / "first", streamParams);
    ASSERT_GT(first->port, 0);
    auto played = first->get("/play" + query(firstSource, 1));
    ASSERT_EQ(played.status, 200) << played.body;
    const auto second = services.engine("127.0.0.3", folder / "second", streamParams);
    ASSERT_GT(second->port, 0);
    played = second->get("/play" + query(secondSource, 2));
    ASSERT_EQ(played.status, 200) << played.body;
    EXPECT_NE(played.body.find("m=video"), std::string::npos) << played.body;

    // The first engine offers its sub-stream once it holds enough of it; the second probes it and,
    // as it keeps up, takes it over: its bytes then count as peer traffic.
    int64_t fromPeers = 0;
    testing_support::pollUntil(
        [&] {
            fromPeers = rtmfp_peer_test::channelStats(*second)["total_payload_p2p_size"].asInt64();
            return fromPeers > 0;
        },
        std::chrono::seconds(180));
    EXPECT_GT(fromPeers, 0);
    // The first engine served the second, which applied it to the first engine's sub-stream.
    const std::string served = testing_support::readFile(folder / "first" / "vrn.log");
    const std::string taken = testing_support::readFile(folder / "second" / "vrn.log");
    EXPECT_NE(served.find("is requesting stream"), std::string::npos);
    EXPECT_NE(taken.find("Substream 1 has applied a peer"), std::string::npos);

    // Its output has every video frame of the stream: none of the source's 40 ms steps is missing.
    const std::string output =
        "http://127.0.0.3:" + std::to_string(second->port) + "/stream/live.ts" + query(secondSource, 2);
    std::string out;
    testing_support::runCommand(
        ffprobe + " -v error -show_entries stream=codec_name -of compact=p=0 '" + output + "'", &out);
    EXPECT_NE(out.find("codec_name=h264"), std::string::npos) << out;
    EXPECT_NE(out.find("codec_name=aac"), std::string::npos) << out;
    const auto video =
        testing_support::probePacketTimes(ffprobe, "-read_intervals %+4 -select_streams v:0", output, &out);
    ASSERT_EQ(video.size(), 1u) << out;
    const std::vector<double>& times = video.begin()->second;
    ASSERT_GE(times.size(), 25u) << out;
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i] - times[i - 1], 0.05) << "frame " << i << " of " << out;
    stop = true;
    fs::remove_all(folder);
}

}  // namespace

#endif
