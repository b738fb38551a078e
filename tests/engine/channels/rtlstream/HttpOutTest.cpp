// The progressive HTTP outputs over real connections of the engine's HTTP server on loopback, fed by the
// fan-out: the chunked answer, the FLV and MPEG-TS bodies, late joiners and players that go away.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/channels/rtlstream/HttpOut.h"
#include "engine/channels/rtlstream/RTMPSourceForMultiMediaAdapter.h"
#include "engine/protocols/rtmp/RTMPSource.h"
#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpConnectionListener.h"
#include "engine/transport/http/HttpServer.h"
#include "tests/engine/channels/rtlstream/ConvFlvBodies.h"
#include "tests/engine/channels/rtlstream/HttpOutStreamClient.h"
#include "tests/support/IoLoop.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxRtmp.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace conv_testing;
using core::tarnel::HttpConnection;
using logic::rtlstream::FLVHttpOut;
using logic::rtlstream::HttpPDOut;
using logic::rtlstream::RTMPSourceForMultiMediaAdapter;
using logic::rtlstream::TSHttpOut;
using testing_support::runIoUntil;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The stream server's part for these tests: a ".ts" or ".flv" path gets an output attached to the
// connection and to the fan-out; the output takes itself off the fan-out when it goes.
class OutputMaker : public core::tarnel::HttpConnectionListener {
  public:
    explicit OutputMaker(RTMPSourceForMultiMediaAdapter& adapter) : adapter_(adapter) {}

    bool onRequest(const std::shared_ptr<HttpConnection>& connection) override {
        HttpPDOut* output = nullptr;
        logic::base::Media* media = nullptr;
        if (endsWith(connection->path, ".ts")) {
            auto* ts = new TSHttpOut();
            output = ts;
            media = ts;
        } else if (endsWith(connection->path, ".flv")) {
            auto* flv = new FLVHttpOut();
            output = flv;
            media = flv;
        } else {
            return false;
        }
        const size_t index = outputs.size();
        output->attach(
            [this, media, index] {
                adapter_.removeOutput(media);
                alive[index] = false;
                ++closed;
            },
            connection);
        adapter_.addOutput(media);
        outputs.push_back(output);
        medias.push_back(media);
        alive.push_back(true);
        connections.push_back(connection);
        return true;
    }

    // Valid while `alive` says so.
    std::vector<HttpPDOut*> outputs;
    std::vector<logic::base::Media*> medias;
    std::vector<bool> alive;
    std::vector<std::shared_ptr<HttpConnection>> connections;
    size_t closed = 0;

  private:
    RTMPSourceForMultiMediaAdapter& adapter_;
};

// Counts the video messages it hands on, as a clock of the stream.
class CountingAdapter : public RTMPSourceForMultiMediaAdapter {
  public:
    using RTMPSourceForMultiMediaAdapter::pushPayload;
    void pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                     int32_t subStream) override {
        RTMPSourceForMultiMediaAdapter::pushPayload(bytes, length, channelIndex, timestamp, subStream);
        if (channelIndex == 0)
            ++videoMessages;
    }
    size_t videoMessages = 0;
};

class HttpOutTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.open("127.0.0.1", port, false, true)); }

    // Every output frees itself once its player has gone and the stream, going on, finds it so.
    void TearDown() override {
        for (auto& client : clients)
            client->disconnect();
        int64_t t = 3600000;
        const bool released = runIoUntil(io, [&] {
            push(0, avcFrame(false, {{0x41, 0x7F}}), t);
            t += 40;
            return maker.closed == maker.outputs.size();
        });
        EXPECT_TRUE(released) << maker.closed << " of " << maker.outputs.size() << " outputs went";
        server.close();
    }

    StreamClient& connect(const std::string& path) {
        const size_t before = maker.outputs.size();
        clients.push_back(std::make_unique<StreamClient>(port, path));
        EXPECT_TRUE(runIoUntil(io, [&] { return maker.outputs.size() > before; }));
        return *clients.back();
    }

    void push(int channel, const Bytes& body, int64_t t) {
        adapter.pushPayload(body.data(), body.size(), channel, t, -1);
    }
    void startStream() {
        adapter.setChannels(2, kTracks);
        adapter.updateMeta(metadata.data(), metadata.size());
        push(0, videoHeader, 0);
        push(1, audioHeader, 0);
    }

    boost::asio::io_context io;
    CountingAdapter adapter;
    OutputMaker maker{adapter};
    core::tarnel::HttpServer server{"HLS", io, &maker};
    uint32_t port = 0;
    std::vector<std::unique_ptr<StreamClient>> clients;
    const Bytes metadata = avcAacMetadata();
    const Bytes videoHeader = avcSequenceHeader(avcRecord(kSps, kPps));
    const Bytes audioHeader = aacSequenceHeader(kAudioConfig);
};

TEST_F(HttpOutTest, TheHeadGoesOutWithTheFirstDataAndNotBefore) {
    StreamClient& client = connect("/live/cam1.flv");
    HttpPDOut& output = *maker.outputs[0];
    EXPECT_FALSE(maker.connections[0]->keepAlive);
    output.pubsync();
    EXPECT_FALSE(output.headerSent());

    startStream();
    EXPECT_TRUE(output.headerSent());
    ASSERT_TRUE(runIoUntil(io, [&] { return readChunked(client.received()).chunks.size() >= 3; }));
    const ChunkedAnswer answer = readChunked(client.received());
    EXPECT_EQ(answer.head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.head;
    for (const char* line : {"Transfer-Encoding: chunked\r\n", "Connection: close\r\n",
                             "Pragma: no-cache\r\n", "Content-Type: application/octet-stream\r\n"})
        EXPECT_NE(answer.head.find(line), std::string::npos) << line << answer.head;
    // Nothing came before the FLV header: the first chunk starts with it.
    EXPECT_EQ(answer.chunks[0].rfind("FLV", 0), 0u);
}

TEST_F(HttpOutTest, FlvPlayerBeforeTheMetadataGetsTheHeadersRightAfterTheScriptTag) {
    StreamClient& client = connect("/live/cam1.flv");
    adapter.setChannels(2, kTracks);
    push(0, videoHeader, 0);
    push(1, audioHeader, 0);
    push(0, avcFrame(true, {{0x65, 1}}), 0);
    push(1, aacFrame({0x21}), 10);
    adapter.updateMeta(metadata.data(), metadata.size());
    const Bytes inter = avcFrame(false, {{0x41, 2}});
    push(0, inter, 40);

    ASSERT_TRUE(
        runIoUntil(io, [&] { return readFlvTags(readChunked(client.received()).body()).size() >= 4; }));
    const auto tags = readFlvTags(readChunked(client.received()).body());
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags[0].type, 18);
    EXPECT_EQ(tags[0].body, std::string(metadata.begin(), metadata.end()));
    EXPECT_EQ(tags[1].type, 9);
    EXPECT_EQ(tags[1].timestamp, 0u);
    EXPECT_EQ(tags[1].body, std::string(videoHeader.begin(), videoHeader.end()));
    EXPECT_EQ(tags[2].type, 8);
    EXPECT_EQ(tags[2].body, std::string(audioHeader.begin(), audioHeader.end()));
    EXPECT_EQ(tags[3].type, 9);
    EXPECT_EQ(tags[3].timestamp, 40u);
    EXPECT_EQ(tags[3].body, std::string(inter.begin(), inter.end()));
}

TEST_F(HttpOutTest, FlvLateJoinerStartsWithHeaderScriptAndSequenceHeaders) {
    StreamClient& first = connect("/live/cam1.flv");
    startStream();
    push(0, avcFrame(true, {{0x65, 1}}), 0);
    for (int i = 1; i < 10; ++i)
        push(0, avcFrame(false, {{0x41, static_cast<uint8_t>(i)}}), 40 * i);

    StreamClient& late = connect("/live/cam1.flv");
    const Bytes inter = avcFrame(false, {{0x41, 0x77}});
    push(0, inter, 400);
    const Bytes audio = aacFrame({0x21, 0x22});
    push(1, audio, 410);

    ASSERT_TRUE(runIoUntil(io, [&] { return readFlvTags(readChunked(late.received()).body()).size() >= 5; }));
    const std::string body = readChunked(late.received()).body();
    EXPECT_EQ(body.substr(0, 9), std::string("FLV\x01\x05\x00\x00\x00\x09", 9));
    const auto tags = readFlvTags(body);
    ASSERT_EQ(tags.size(), 5u);
    // Script tag; the headers come with the next message, stamped with its time; then that message.
    EXPECT_EQ(tags[0].type, 18);
    EXPECT_EQ(tags[1].type, 8);
    EXPECT_EQ(tags[1].body, std::string(audioHeader.begin(), audioHeader.end()));
    EXPECT_EQ(tags[1].timestamp, 400u);
    EXPECT_EQ(tags[2].type, 9);
    EXPECT_EQ(tags[2].body, std::string(videoHeader.begin(), videoHeader.end()));
    EXPECT_EQ(tags[3].body, std::string(inter.begin(), inter.end()));
    EXPECT_EQ(tags[3].timestamp, 400u);
    EXPECT_EQ(tags[4].body, std::string(audio.begin(), audio.end()));
    EXPECT_EQ(tags[4].timestamp, 410u);

    // The first player got every frame once, in order.
    ASSERT_TRUE(
        runIoUntil(io, [&] { return readFlvTags(readChunked(first.received()).body()).size() >= 15; }));
    const auto firstTags = readFlvTags(readChunked(first.received()).body());
    ASSERT_EQ(firstTags.size(), 15u);
    for (size_t i = 4; i < firstTags.size(); ++i)
        EXPECT_GE(firstTags[i].timestamp, firstTags[i - 1].timestamp) << i;
}

TEST_F(HttpOutTest, TransportStreamBodyIsWholePacketsStartingWithTheTables) {
    StreamClient& client = connect("/live/cam1.ts");
    startStream();
    push(0, avcFrame(true, {Bytes(3000, 0x65)}), 0);
    push(1, aacFrame(Bytes(300, 0x21)), 20);
    push(0, avcFrame(false, {Bytes(800, 0x41)}), 40);

    ASSERT_TRUE(runIoUntil(io, [&] { return readChunked(client.received()).chunks.size() >= 3; }));
    const ChunkedAnswer answer = readChunked(client.received());
    // One chunk per frame, the tables with the first.
    ASSERT_EQ(answer.chunks.size(), 3u);
    for (const auto& chunk : answer.chunks) {
        ASSERT_EQ(chunk.size() % 188, 0u);
        for (size_t i = 0; i < chunk.size(); i += 188)
            EXPECT_EQ(static_cast<uint8_t>(chunk[i]), 0x47);
    }
    auto pidAt = [](const std::string& ts, size_t packet) {
        return (static_cast<uint8_t>(ts[packet * 188 + 1]) & 0x1F) << 8 |
               static_cast<uint8_t>(ts[packet * 188 + 2]);
    };
    EXPECT_EQ(pidAt(answer.chunks[0], 0), 0);
    EXPECT_EQ(pidAt(answer.chunks[0], 1), 0x1000);
    EXPECT_EQ(pidAt(answer.chunks[0], 2), 0x100);
    EXPECT_EQ(pidAt(answer.chunks[1], 0), 0x101);
    EXPECT_EQ(pidAt(answer.chunks[2], 0), 0x100);
}

TEST_F(HttpOutTest, AnOutputWhosePlayerWentAwayFreesItselfAndLeavesTheFanOut) {
    StreamClient& leaving = connect("/live/cam1.ts");
    StreamClient& staying = connect("/live/cam1.flv");
    startStream();
    push(0, avcFrame(true, {{0x65, 1}}), 0);
    ASSERT_TRUE(runIoUntil(io, [&] { return leaving.size() > 0 && staying.size() > 0; }));
    EXPECT_EQ(adapter.outputCount(), 2u);

    leaving.disconnect();
    int64_t t = 40;
    // The stream goes on; a flush finds the connection closed and the output goes, later, by itself.
    ASSERT_TRUE(runIoUntil(io, [&] {
        push(0, avcFrame(false, {{0x41, 1}}), t);
        t += 40;
        return maker.closed == 1;
    }));
    EXPECT_FALSE(maker.alive[0]);
    EXPECT_EQ(adapter.outputCount(), 1u);
    EXPECT_FALSE(adapter.hasOutput(maker.medias[0]));
    EXPECT_TRUE(adapter.hasOutput(maker.medias[1]));

    const size_t before = readFlvTags(readChunked(staying.received()).body()).size();
    push(0, avcFrame(false, {{0x41, 2}}), t);
    ASSERT_TRUE(
        runIoUntil(io, [&] { return readFlvTags(readChunked(staying.received()).body()).size() > before; }));
}

TEST_F(HttpOutTest, AStalledPlayerIsCutWhileAReadingOneGoesOn) {
    StreamClient& reading = connect("/live/cam1.ts");
    // A player that asks and then reads nothing, with a small receive window.
    const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    const int window = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string request = "GET /live/cam1.flv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(stalled, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    ASSERT_TRUE(runIoUntil(io, [&] { return maker.outputs.size() == 2; }));

    startStream();
    const Bytes frame = avcFrame(true, {Bytes(65536, 0x65)});
    int64_t t = 0;
    size_t pushed = 0;
    // Many times the server's bound of waiting output, so that an output that keeps queueing shows.
    const size_t enough = 16 * HttpConnection::kMaxQueuedOutput;
    runIoUntil(
        io,
        [&] {
            push(0, frame, t += 40);
            pushed += frame.size();
            return !maker.alive[1] || pushed > enough;
        },
        std::chrono::seconds(300));
    EXPECT_FALSE(maker.alive[1]) << pushed << " bytes pushed";
    EXPECT_TRUE(maker.alive[0]);

    const size_t before = reading.size();
    EXPECT_TRUE(runIoUntil(io, [&] {
        push(0, frame, t += 40);
        return reading.size() > before + 4 * frame.size();
    }));
    ::close(stalled);
}

TEST_F(HttpOutTest, BadMessagesLeaveBothBodiesWhole) {
    StreamClient& ts = connect("/live/cam1.ts");
    StreamClient& flv = connect("/live/cam1.flv");
    startStream();
    Bytes truncatedRecord = avcRecord(kSps, kPps);
    truncatedRecord.resize(8);
    const std::vector<std::pair<int, Bytes>> bad = {
        {0, {}},
        {1, {}},
        {0, {0x17}},
        {1, {0xAF}},
        {0, avcSequenceHeader(truncatedRecord)},
        {0, {0x17, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x65}},
        {1, aacSequenceHeader({})},
        {1, aacFrame(Bytes(9000, 0x21))},
        {9, {0x17, 1, 0, 0, 0}},
    };
    int64_t t = 0;
    for (const auto& [channel, body] : bad)
        push(channel, body, t += 10);
    // No bytes at a real address.
    adapter.pushPayload(videoHeader.data(), 0, 0, t += 10, -1);
    adapter.pushPayload(audioHeader.data(), 0, 1, t += 10, -1);
    // The stream recovers with the next good configuration and key frame.
    push(0, videoHeader, t += 10);
    push(1, audioHeader, t);
    push(0, avcFrame(true, {Bytes(600, 0x65)}), t += 10);
    push(1, aacFrame(Bytes(100, 0x21)), t += 10);

    // The one audio frame that passes is the last message.
    auto hasAudio = [](const std::string& body) {
        for (size_t i = 0; i + 188 <= body.size(); i += 188)
            if ((static_cast<uint8_t>(body[i + 1]) & 0x1F) == 0x01 &&
                static_cast<uint8_t>(body[i + 2]) == 0x01)
                return true;
        return false;
    };
    ASSERT_TRUE(runIoUntil(io, [&] { return hasAudio(readChunked(ts.received()).body()); }));
    const std::string tsBody = readChunked(ts.received()).body();
    ASSERT_EQ(tsBody.size() % 188, 0u);
    for (size_t i = 0; i < tsBody.size(); i += 188)
        EXPECT_EQ(static_cast<uint8_t>(tsBody[i]), 0x47) << i;

    // Every message the FLV writer takes is one whole tag: the script tag and two headers, the six
    // bad messages with a body on a known channel, and the four good ones.
    const size_t expectedTags = 3 + 6 + 4;
    ASSERT_TRUE(runIoUntil(
        io, [&] { return readFlvTags(readChunked(flv.received()).body()).size() >= expectedTags; }));
    size_t whole = 0;
    const std::string flvBody = readChunked(flv.received()).body();
    const auto tags = readFlvTags(flvBody, &whole);
    EXPECT_EQ(tags.size(), expectedTags);
    EXPECT_EQ(whole, flvBody.size());
}

TEST_F(HttpOutTest, FinishEndsTheAnswerOfAListeningPlayerAndFreesTheOutput) {
    StreamClient& client = connect("/live/cam1.ts");
    StreamClient& silent = connect("/live/cam1.flv");
    startStream();
    push(0, avcFrame(true, {Bytes(400, 0x65)}), 0);
    ASSERT_TRUE(runIoUntil(io, [&] { return !readChunked(client.received()).chunks.empty(); }));

    maker.outputs[0]->finish();
    maker.outputs[1]->finish();
    ASSERT_TRUE(runIoUntil(io, [&] { return client.ended() && silent.ended() && maker.closed == 2; }));
    const ChunkedAnswer answer = readChunked(client.received());
    EXPECT_TRUE(answer.complete);
    EXPECT_EQ(answer.body().size() % 188, 0u);
    EXPECT_TRUE(readChunked(silent.received()).complete);
    EXPECT_EQ(adapter.outputCount(), 0u);
}

// What ffprobe makes of a file: its codecs and the decode times of its packets by kind.
struct Probe {
    int status = -1;
    std::string codecs;
    std::map<std::string, std::vector<double>> times;
    std::string unexpected;
    std::string decoderNotes;
};

Probe probe(const std::filesystem::path& file) {
    Probe result;
    const std::string ffprobe = testing_support::findTool("ffprobe");
    testing_support::runCommand(
        ffprobe + " -v error -show_entries stream=codec_name -of csv=p=0 " + file.string() + " 2>&1",
        &result.codecs);
    std::string packets;
    result.status = testing_support::runCommand(
        ffprobe + " -v error -show_entries packet=codec_type,dts_time -of csv=p=0 " + file.string() + " 2>&1",
        &packets);
    std::istringstream lines(packets);
    std::string line;
    while (std::getline(lines, line)) {
        // Sections without entries print as empty lines, and a program's section as a trailing comma;
        // the FLV script tag is a "data" packet.
        while (!line.empty() && line.back() == ',')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t comma = line.find(',');
        // A stream that starts between key frames makes the decoder note the pictures it cannot show.
        if (line.rfind("[h264 @", 0) == 0) {
            result.decoderNotes += line + "\n";
            continue;
        }
        char* end = nullptr;
        const double time = comma == std::string::npos ? 0 : std::strtod(line.c_str() + comma + 1, &end);
        if (comma == std::string::npos || end == line.c_str() + comma + 1 || *end != '\0') {
            result.unexpected += line + "\n";
            continue;
        }
        result.times[line.substr(0, comma)].push_back(time);
    }
    return result;
}

// Plays a live stream from nginx through the RTMP client and the fan-out to real players.
class HttpOutNginxTest : public HttpOutTest {
  protected:
    void SetUp() override {
        if (!testing_support::NginxRtmp::available() || testing_support::findTool("ffprobe").empty())
            SKIP_FOR_MISSING_TOOL() << "needs nginx with its RTMP module, ffmpeg and ffprobe";
        HttpOutTest::SetUp();
    }
    void TearDown() override {
        if (source)
            source->setMedia(nullptr);
        if (!IsSkipped())
            HttpOutTest::TearDown();
    }

    // Checks one player's file as a player would read it.
    // `fromKeyFrame`: the body must start with a key frame, so the decoder has nothing to note.
    void expectPlayable(const std::string& name, const std::string& body, bool fromKeyFrame) {
        SCOPED_TRACE(name);
        const auto file = home.path() / name;
        testing_support::writeFile(file, body);
        const Probe result = probe(file);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.unexpected, "");
        if (fromKeyFrame) {
            EXPECT_EQ(result.decoderNotes, "");
        }
        EXPECT_NE(result.codecs.find("h264"), std::string::npos) << result.codecs;
        EXPECT_NE(result.codecs.find("aac"), std::string::npos) << result.codecs;
        for (const char* kind : {"video", "audio"}) {
            SCOPED_TRACE(kind);
            const auto it = result.times.find(kind);
            ASSERT_NE(it, result.times.end());
            const auto& times = it->second;
            // About two seconds at least: 25 pictures and 43 AAC frames a second.
            ASSERT_GE(times.size(), 40u);
            EXPECT_GE(times.front(), 0.0);
            EXPECT_LT(times.front(), 600.0);
            for (size_t i = 1; i < times.size(); ++i) {
                EXPECT_GE(times[i], times[i - 1]) << i;
                EXPECT_LT(times[i] - times[i - 1], 1.0) << i;
            }
            EXPECT_GT(times.back() - times.front(), 1.5);
        }
    }

    testing_support::NginxRtmp nginx;
    testing_support::TempHome home{false};
    std::shared_ptr<protocol::cdn::RTMPSource> source;
};

TEST_F(HttpOutNginxTest, PlayersReadTransportStreamAndFlvIncludingALateJoiner) {
    ASSERT_TRUE(nginx.start()) << nginx.errorLog();
    nginx.publish("cam1");
    StreamClient& ts = connect("/live/cam1.ts");
    StreamClient& flv = connect("/live/cam1.flv");
    source = std::make_shared<protocol::cdn::RTMPSource>(io);
    ASSERT_TRUE(source->init(&adapter, nginx.url("cam1")));
    // Real time: three seconds of stream each; the bound only catches a publisher that never comes.
    ASSERT_TRUE(runIoUntil(
        io, [&] { return adapter.videoMessages >= 75; }, std::chrono::seconds(120)))
        << nginx.publisherLog();

    StreamClient& late = connect("/live/cam1.ts");
    const size_t joined = adapter.videoMessages;
    ASSERT_TRUE(runIoUntil(
        io, [&] { return adapter.videoMessages >= joined + 75; }, std::chrono::seconds(120)))
        << nginx.publisherLog();

    const std::string tsBody = readChunked(ts.received()).body();
    const std::string lateBody = readChunked(late.received()).body();
    std::string flvBody = readChunked(flv.received()).body();
    size_t wholeFlv = 0;
    const auto tags = readFlvTags(flvBody, &wholeFlv);
    flvBody.resize(wholeFlv);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0].type, 18);
    EXPECT_EQ(tsBody.size() % 188, 0u);
    EXPECT_EQ(lateBody.size() % 188, 0u);

    expectPlayable("first.ts", tsBody, true);
    // The FLV output passes the stream on as it comes, from wherever the server started it.
    expectPlayable("first.flv", flvBody, false);
    expectPlayable("late.ts", lateBody, true);
}

}  // namespace
