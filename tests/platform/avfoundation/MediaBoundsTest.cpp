// The bounds of the player's work on media from outside: a video of the most pixels decoded shows and one
// just larger does not; a stream whose packets carry far more NAL units than a picture has fails to open
// (the player's failure) instead of costing gigabytes, and so do master playlists naming more playlists
// than can be inspected and an MP4 whose tables declare more samples than can be indexed, wherever the
// demuxer reads them; a fragment that does so while playing ends the read; a container of more streams
// than can be inspected keeps the first and plays; a decoder is given no packet of more NAL units or bytes
// than the bound; a seek far past the end of media of no known duration lands; and a look at an address
// that stalls ends at once when cancelled, or when every input stops as the process ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/avfoundation/AVPlayerItem.h"
#include "platform/avfoundation/AVURLAsset.h"
#include "platform/avfoundation/MediaInput.h"
#include "platform/avfoundation/MediaReader.h"
#include "platform/avfoundation/VideoFrameDecoder.h"
#include "tests/platform/avfoundation/MediaTestServer.h"

namespace {

// H.264 one-byte NAL units put before every IDR slice of `h264` (Annex B), as a hostile encoder may.
std::string withUnitsBeforeEachKeyFrame(const std::string& h264, int count) {
    std::string out;
    size_t last = 0;
    int previousType = -1;
    for (size_t at = h264.find(std::string("\0\0\1", 3)); at != std::string::npos;
         at = h264.find(std::string("\0\0\1", 3), at + 3)) {
        int type = at + 3 < h264.size() ? static_cast<unsigned char>(h264[at + 3]) & 0x1f : -1;
        if (type == 5 && previousType != 5) {
            size_t begin = at > 0 && h264[at - 1] == '\0' ? at - 1 : at;
            out.append(h264, last, begin - last);
            for (int i = 0; i < count; ++i) {
                out.append("\0\0\1\x0c", 4);
            }
            last = begin;
        }
        previousType = type;
    }
    out.append(h264, last, std::string::npos);
    return out;
}

std::string bigEndian32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
    return bytes;
}

// Where a hostile muxer may put the table of one size that declares an MP4's samples: in the sample table,
// or where the demuxer reads it as well, in the track's edit list or among its sample description's boxes.
enum class SampleTablePlace { Table, EditList, SampleDescription };

// `mp4` (one video track, its media before its moov) with tables declaring `samples` samples of one byte in
// one chunk, in the few bytes a table of one size takes.
std::string declaringSamples(std::string_view mp4, std::uint32_t samples, SampleTablePlace place) {
    const std::string sizes =
        bigEndian32(20) + "stsz" + bigEndian32(0) + bigEndian32(1) + bigEndian32(samples);
    std::string out;
    for (size_t at = 0; at + 8 <= mp4.size();) {
        std::uint32_t size = 0;
        for (size_t i = 0; i < 4; ++i) {
            size = size << 8 | static_cast<unsigned char>(mp4[at + i]);
        }
        std::string type(mp4.substr(at + 4, 4));
        std::string body(mp4.substr(at + 8, size - 8));
        at += size;
        if (type == "moov" || type == "mdia" || type == "minf" || type == "stbl") {
            body = declaringSamples(body, samples, place);
        } else if (type == "trak") {
            body = (place == SampleTablePlace::EditList ? bigEndian32(28) + "edts" + sizes : std::string()) +
                   declaringSamples(body, samples, place);
        } else if (type == "stss" || type == "ctts" || type == "sdtp") {
            continue;
        } else if (type == "stts") {
            body = bigEndian32(0) + bigEndian32(1) + bigEndian32(samples) + bigEndian32(1);
        } else if (type == "stsc") {
            body = bigEndian32(0) + bigEndian32(1) + bigEndian32(1) + bigEndian32(samples) + bigEndian32(1);
        } else if (type == "stsz") {
            if (place != SampleTablePlace::Table) {
                continue;
            }
            body = sizes.substr(8);
        } else if (type == "stsd" && place == SampleTablePlace::SampleDescription) {
            // The one entry, with the table after its own boxes.
            std::string entry = body.substr(8) + sizes;
            body =
                body.substr(0, 8) + bigEndian32(static_cast<std::uint32_t>(entry.size())) + entry.substr(4);
        } else if (type == "stco") {
            // The first chunk where it was.
            body = bigEndian32(0) + bigEndian32(1) + body.substr(8, 4);
        }
        out += bigEndian32(static_cast<std::uint32_t>(body.size() + 8)) + type + body;
    }
    return out;
}

// `mp4` with its moov compressed, as old QuickTime files have it: the demuxer reads the boxes inside once
// it has inflated them.
std::string withCompressedMoov(const std::string& mp4) {
    std::string out;
    for (size_t at = 0; at + 8 <= mp4.size();) {
        std::uint32_t size = 0;
        for (size_t i = 0; i < 4; ++i) {
            size = size << 8 | static_cast<unsigned char>(mp4[at + i]);
        }
        std::string box = mp4.substr(at, size);
        at += size;
        if (box.compare(4, 4, "moov") == 0) {
            uLongf length = compressBound(box.size());
            std::string deflated(length, '\0');
            compress(reinterpret_cast<Bytef*>(deflated.data()), &length,
                     reinterpret_cast<const Bytef*>(box.data()), box.size());
            deflated.resize(length);
            std::string compressed = bigEndian32(12) + "dcom" + "zlib" +
                                     bigEndian32(static_cast<std::uint32_t>(12 + deflated.size())) + "cmvd" +
                                     bigEndian32(static_cast<std::uint32_t>(box.size())) + deflated;
            compressed = bigEndian32(static_cast<std::uint32_t>(8 + compressed.size())) + "cmov" + compressed;
            box = bigEndian32(static_cast<std::uint32_t>(8 + compressed.size())) + "moov" + compressed;
        }
        out += box;
    }
    return out;
}

class MediaBounds : public media_testing::ServedMediaTest<MediaBounds> {
  public:
    static bool makeSuiteMedia(const std::filesystem::path& into) {
        std::string ffmpeg = testing_support::findTool("ffmpeg");
        if (ffmpeg.empty()) {
            return false;
        }
        std::filesystem::create_directories(into);
        std::string quiet = ffmpeg + " -hide_banner -loglevel error -y ";
        std::string d = into.string();
        // Two pictures of each size, in the TS the engine serves and in MP4, whose header names the size.
        for (const char* size : {"4096x2304", "4096x2320"}) {
            std::string source = "-f lavfi -i testsrc=size=" + std::string(size) +
                                 ":rate=2:duration=1 -c:v libx264 -preset ultrafast -g 2 -threads 1 ";
            for (const char* container : {"ts", "mp4"}) {
                if (testing_support::runCommand(quiet + source + "'" + d + "/" + size + "." + container +
                                                "'") != 0) {
                    return false;
                }
            }
        }
        std::string plain = d + "/plain.h264";
        if (testing_support::runCommand(quiet +
                                        "-f lavfi -i testsrc=size=160x120:rate=10:duration=4 -c:v libx264 "
                                        "-bf 0 -g 10 -threads 1 -f h264 '" +
                                        plain + "'") != 0) {
            return false;
        }
        // 20,000 a key frame: the look's three seconds hold more start codes than it inspects.
        testing_support::writeFile(into / "units.h264",
                                   withUnitsBeforeEachKeyFrame(testing_support::readFile(plain), 20000));
        if (testing_support::runCommand(quiet + "-framerate 10 -f h264 -i '" + plain + "' -c copy '" + d +
                                        "/plain.mp4'") != 0) {
            return false;
        }
        std::string mp4 = testing_support::readFile(into / "plain.mp4");
        const std::uint32_t most = MediaInput::kProbeSamples;
        testing_support::writeFile(into / "samples-at-the-bound.mp4",
                                   declaringSamples(mp4, most, SampleTablePlace::Table));
        testing_support::writeFile(into / "samples-past-the-bound.mp4",
                                   declaringSamples(mp4, most + 1, SampleTablePlace::Table));
        testing_support::writeFile(into / "samples-in-the-edit-list.mp4",
                                   declaringSamples(mp4, most + 1, SampleTablePlace::EditList));
        testing_support::writeFile(into / "samples-in-the-description.mp4",
                                   declaringSamples(mp4, most + 1, SampleTablePlace::SampleDescription));
        testing_support::writeFile(
            into / "samples-in-a-compressed-header.mp4",
            withCompressedMoov(declaringSamples(mp4, most + 1, SampleTablePlace::Table)));
        // Twelve seconds of HLS in fragmented MP4, and the same with a fragment the look does not reach
        // declaring more samples than can be indexed, in no bytes a sample.
        if (testing_support::runCommand(quiet +
                                        "-f lavfi -i testsrc=size=160x120:rate=10:duration=12 -c:v libx264 "
                                        "-bf 0 -g 10 -threads 1 -f hls -hls_time 1 -hls_list_size 0 "
                                        "-hls_segment_type fmp4 -hls_fmp4_init_filename frag-init.mp4 "
                                        "-hls_segment_filename '" +
                                        d + "/frag%d.m4s' '" + d + "/frag.m3u8'") != 0) {
            return false;
        }
        std::string fragment = testing_support::readFile(into / "frag10.m4s");
        size_t run = fragment.find("trun");
        if (run == std::string::npos) {
            return false;
        }
        fragment.replace(run + 4, 8, bigEndian32(1) + bigEndian32(MediaInput::kProbeSamples + 1));
        testing_support::writeFile(into / "declaring10.m4s", fragment);
        std::string playlist = testing_support::readFile(into / "frag.m3u8");
        playlist.replace(playlist.find("frag10.m4s"), 10, "declaring10.m4s");
        testing_support::writeFile(into / "declaring.m3u8", playlist);
        // Master playlists of forty and of a thousand variants, every one the same plain playlist, and one
        // of a variant with a thousand sound renditions.
        for (int variants : {40, 1000}) {
            std::string master = "#EXTM3U\n";
            for (int i = 0; i < variants; ++i) {
                master += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(100000 + i) + "\nplain.m3u8\n";
            }
            testing_support::writeFile(into / ("variants" + std::to_string(variants) + ".m3u8"), master);
        }
        std::string renditions = "#EXTM3U\n";
        for (int i = 0; i < 1000; ++i) {
            renditions += "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"" + std::to_string(i) +
                          "\",URI=\"plain.m3u8\"\n";
        }
        testing_support::writeFile(
            into / "renditions.m3u8",
            renditions + "#EXT-X-STREAM-INF:BANDWIDTH=100000,AUDIO=\"a\"\nplain.m3u8\n");
        // A TS of a hundred video streams.
        std::string maps;
        for (int i = 0; i < 100; ++i) {
            maps += " -map 0:v";
        }
        if (testing_support::runCommand(
                quiet + "-f lavfi -i testsrc=size=64x48:rate=2:duration=1 -c:v mpeg2video -threads 1" + maps +
                " '" + d + "/streams.ts'") != 0) {
            return false;
        }
        if (testing_support::runCommand(
                quiet + "-fflags +genpts -framerate 10 -f h264 -i '" + plain +
                "' -c copy -f hls -hls_time 1 -hls_list_size 0 -hls_segment_filename '" + d +
                "/plain%d.ts' '" + d + "/plain.m3u8'") != 0) {
            return false;
        }
        return testing_support::runCommand(quiet + "-fflags +genpts -framerate 10 -f h264 -i '" + d +
                                           "/units.h264' -c copy -f hls -hls_time 1 -hls_list_size 0 "
                                           "-hls_segment_filename '" +
                                           d + "/units%d.ts' '" + d + "/units.m3u8'") == 0;
    }
};

}  // namespace

TEST_F(MediaBounds, AVideoOfTheMostPixelsShowsAndOneJustLargerDoesNot) {
    struct Case {
        const char* file;
        bool shows;
    };
    // 4096 x 2304 pixels, and sixteen rows more.
    const Case cases[] = {
        {"4096x2304.ts", true},
        {"4096x2320.ts", false},
        {"4096x2304.mp4", true},
        {"4096x2320.mp4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url(c.file)));
        ASSERT_TRUE(waitFor([&] { return item->status() != AVPlayerItemStatus::Unknown; }));
        EXPECT_EQ(item->status(), AVPlayerItemStatus::ReadyToPlay) << item->errorDescription();
        VideoFrameDecoder decoder(server->url(c.file));
        std::string failure;
        auto picture = decoder.pictureAt(0.2, 160, 90, AVLayerVideoGravityResizeAspect, 30, failure);
        ASSERT_EQ(picture.has_value(), c.shows) << failure;
        if (picture) {
            EXPECT_EQ(picture->width, 160);
            EXPECT_EQ(picture->height, 90);
        } else {
            EXPECT_FALSE(failure.empty());
        }
    }
}

TEST_F(MediaBounds, AStreamOfFarMoreNalUnitsThanAPictureHasFailsToOpen) {
    std::string url = server->url("units.m3u8");
    auto began = std::chrono::steady_clock::now();
    MediaReader::Probe probe = MediaReader::probe(url);
    EXPECT_FALSE(probe.opened);
    EXPECT_NE(probe.failure.find("NAL units"), std::string::npos) << probe.failure;

    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(url));
    ASSERT_TRUE(waitFor([&] { return item->status() != AVPlayerItemStatus::Unknown; }));
    EXPECT_EQ(item->status(), AVPlayerItemStatus::Failed);
    EXPECT_NE(item->errorDescription().find("NAL units"), std::string::npos) << item->errorDescription();

    VideoFrameDecoder decoder(url);
    std::string failure;
    EXPECT_FALSE(decoder.pictureAt(0.5, 160, 120, AVLayerVideoGravityResizeAspect, 30, failure));
    EXPECT_NE(failure.find("NAL units"), std::string::npos) << failure;
    // Each look ends on what it counted, long before any time bound.
    EXPECT_LT(std::chrono::steady_clock::now() - began, MediaInput::kProbeTime);
}

TEST_F(MediaBounds, AMasterPlaylistOfMorePlaylistsThanCanBeInspectedFailsToOpen) {
    MediaReader::Probe plain = MediaReader::probe(server->url("plain.m3u8"));
    EXPECT_TRUE(plain.opened) << plain.failure;
    struct Case {
        const char* file;
        // What the look ran out of.
        const char* failure;
    };
    // Forty variants and their segments need more connections than the look opens; a thousand playlists
    // are refused as they are named, before the demuxer keeps anything for them.
    const Case cases[] = {
        {"variants40.m3u8", "connections"},
        {"variants1000.m3u8", "playlists"},
        {"renditions.m3u8", "playlists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto began = std::chrono::steady_clock::now();
        MediaReader::Probe probe = MediaReader::probe(server->url(c.file));
        EXPECT_FALSE(probe.opened);
        EXPECT_NE(probe.failure.find(c.failure), std::string::npos) << probe.failure;
        EXPECT_LT(std::chrono::steady_clock::now() - began, MediaInput::kProbeTime);
    }
}

TEST_F(MediaBounds, AContainerOfMoreStreamsThanCanBeInspectedKeepsTheFirstAndPlays) {
    MediaInput input([] { return false; });
    ASSERT_EQ(input.open(server->url("streams.ts")), "");
    EXPECT_EQ(input.format()->nb_streams, static_cast<unsigned>(MediaInput::kProbeStreams));
    auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("streams.ts")));
    ASSERT_TRUE(waitFor([&] { return item->status() != AVPlayerItemStatus::Unknown; }));
    EXPECT_EQ(item->status(), AVPlayerItemStatus::ReadyToPlay) << item->errorDescription();
}

TEST_F(MediaBounds, AnMp4DeclaringMoreSamplesThanCanBeIndexedFailsToOpen) {
    struct Case {
        const char* file;
        // What the look ran out of; none for media that opens.
        const char* failure;
    };
    const Case cases[] = {
        {"plain.mp4", nullptr},
        {"samples-at-the-bound.mp4", nullptr},
        {"samples-past-the-bound.mp4", "samples"},
        {"samples-in-the-edit-list.mp4", "samples"},
        {"samples-in-the-description.mp4", "samples"},
        // Boxes the look would not see.
        {"samples-in-a-compressed-header.mp4", "header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto began = std::chrono::steady_clock::now();
        MediaReader::Probe probe = MediaReader::probe(server->url(c.file));
        EXPECT_EQ(probe.opened, c.failure == nullptr) << probe.failure;
        if (c.failure) {
            EXPECT_NE(probe.failure.find(c.failure), std::string::npos) << probe.failure;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - began, MediaInput::kProbeTime);
    }
}

TEST_F(MediaBounds, AFragmentReadWhilePlayingThatDeclaresMoreSamplesThanCanBeIndexedEndsTheRead) {
    struct Case {
        const char* file;
        // Why reading ends early; none for a read to the end.
        const char* failure;
    };
    const Case cases[] = {{"frag.m3u8", nullptr}, {"declaring.m3u8", "samples"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The look sees the first fragments only.
        MediaReader::Probe probe = MediaReader::probe(server->url(c.file));
        EXPECT_TRUE(probe.opened) << probe.failure;
        MediaReader reader(server->url(c.file), [] {});
        ASSERT_TRUE(
            testing_support::pollUntil([&] { return reader.state().failed || reader.state().endOfStream; }));
        EXPECT_EQ(reader.state().failed, c.failure != nullptr) << reader.state().failure;
        if (c.failure) {
            EXPECT_NE(reader.state().failure.find(c.failure), std::string::npos) << reader.state().failure;
        }
    }
}

TEST_F(MediaBounds, ASeekFarPastTheEndOfMediaOfNoKnownDurationLands) {
    MediaReader reader(server->url("plain.h264"), [] {});
    ASSERT_TRUE(testing_support::pollUntil([&] { return reader.state().opened || reader.state().failed; }));
    ASSERT_TRUE(reader.state().opened) << reader.state().failure;
    // The case at hand: no duration to hold the target to.
    ASSERT_TRUE(std::isnan(reader.state().duration));
    for (double target : {1e300, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(target);
        std::uint64_t seek = reader.seek(target, 0, 0);
        ASSERT_TRUE(testing_support::pollUntil([&] { return reader.state().seekLanded == seek; }));
        EXPECT_TRUE(reader.state().endOfStream);
        EXPECT_FALSE(reader.state().failed) << reader.state().failure;
    }
}

TEST(MediaPacketBounds, ADecoderIsGivenNoPacketOfMoreNalUnitsOrBytesThanTheBound) {
    auto annexB = [](int units) {
        std::string bytes;
        for (int i = 0; i < units; ++i) {
            bytes.append(i % 2 ? std::string("\0\0\1\x0c", 4) : std::string("\0\0\0\1\x06\x05", 6));
        }
        return bytes;
    };
    auto lengthPrefixed = [](int units, int lengthSize) {
        std::string bytes;
        for (int i = 0; i < units; ++i) {
            bytes.append(static_cast<size_t>(lengthSize - 1), '\0');
            bytes.append("\x02\x0c\x80", 3);
        }
        return bytes;
    };
    // An avcC record with 4-byte lengths, and an hvcC one with 2-byte lengths.
    const std::string avcC("\x01\x64\x00\x1f\xff\xe0", 6);
    std::string hvcC(23, '\0');
    hvcC[0] = 1;
    hvcC[21] = 1;
    struct Case {
        const char* name;
        AVCodecID codec;
        std::string extradata;
        std::string packet;
        bool given;
    };
    const int most = MediaInput::kMostNalUnits;
    const Case cases[] = {
        {"start codes at the bound", AV_CODEC_ID_H264, "", annexB(most), true},
        {"start codes past the bound", AV_CODEC_ID_H264, "", annexB(most + 1), false},
        {"HEVC start codes past the bound", AV_CODEC_ID_HEVC, "", annexB(most + 1), false},
        {"lengths at the bound", AV_CODEC_ID_H264, avcC, lengthPrefixed(most, 4), true},
        {"lengths past the bound", AV_CODEC_ID_H264, avcC, lengthPrefixed(most + 1, 4), false},
        {"HEVC lengths past the bound", AV_CODEC_ID_HEVC, hvcC, lengthPrefixed(most + 1, 2), false},
        {"a codec without NAL units", AV_CODEC_ID_MPEG2VIDEO, "", annexB(10 * most), true},
        {"bytes past the bound", AV_CODEC_ID_MPEG2VIDEO, "",
         std::string(MediaInput::kMostPacketBytes + 1, '\x55'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AVCodecParameters* codec = avcodec_parameters_alloc();
        codec->codec_id = c.codec;
        if (!c.extradata.empty()) {
            codec->extradata =
                static_cast<std::uint8_t*>(av_mallocz(c.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::copy(c.extradata.begin(), c.extradata.end(), codec->extradata);
            codec->extradata_size = static_cast<int>(c.extradata.size());
        }
        AVPacket* packet = av_packet_alloc();
        ASSERT_EQ(av_new_packet(packet, static_cast<int>(c.packet.size())), 0);
        std::copy(c.packet.begin(), c.packet.end(), packet->data);
        EXPECT_EQ(mediaPacketWithinBounds(*codec, *packet), c.given);
        av_packet_free(&packet);
        avcodec_parameters_free(&codec);
    }
}

TEST_F(MediaBounds, ALookAtAStalledAddressEndsAtOnceWhenCancelled) {
    server->stall();
    auto asset = AVURLAsset::URLAssetWithURL(server->url("4096x2304.ts"));
    std::atomic<bool> done{false};
    asset->loadValuesAsynchronouslyForKeys({"duration"}, [&] { done = true; });
    // The load is under way, waiting on the server.
    EXPECT_EQ(asset->statusOfValueForKey("duration"), AVKeyValueStatus::Loading);
    auto cancelled = std::chrono::steady_clock::now();
    asset->cancelLoading();
    ASSERT_TRUE(testing_support::pollUntil([&] { return done.load(); }));
    // Ended by the cancel, not by the look's own time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, MediaInput::kProbeTime);
    EXPECT_EQ(asset->statusOfValueForKey("duration"), AVKeyValueStatus::Cancelled);

    auto began = std::chrono::steady_clock::now();
    {
        // A player item leaving while its reader waits on the server.
        auto item =
            AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(server->url("4096x2320.ts")));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, MediaInput::kProbeTime);
}

// Run in a process of its own: the stop is for good.
TEST(MediaStopAll, ALookUnderWayAndEveryLaterOneEndAtOnceWhenEveryInputStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto stopsAtOnce = [] {
        testing_support::TempHome home(false);
        media_testing::MediaServer server(home.path());
        server.stall();
        std::atomic<bool> ended{false};
        std::thread look([&] {
            MediaReader::probe(server.url("stalled.ts"));
            ended = true;
        });
        // The look waits on the server, well inside its own time limit.
        bool waiting = !testing_support::pollUntil([&] { return ended.load(); }, std::chrono::seconds(1));
        auto stopped = std::chrono::steady_clock::now();
        MediaInput::stopAll();
        bool ends = testing_support::pollUntil([&] { return ended.load(); }, std::chrono::seconds(60));
        look.join();
        MediaReader::Probe later = MediaReader::probe(server.url("stalled.ts"));
        // Ended by the stop, not by the looks' own time limit.
        bool atOnce = std::chrono::steady_clock::now() - stopped < MediaInput::kProbeTime;
        return waiting && ends && !later.opened && atOnce;
    };
    EXPECT_EXIT(std::exit(stopsAtOnce() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
