#include "engine/front/entrance/RTSPServerFilter.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "EntranceTestSupport.h"
#include "engine/channels/rtlstream/MetadatafromRTMP.h"
#include "engine/channels/rtlstream/RTPOut.h"
#include "engine/channels/rtlstream/RTPSession.h"
#include "engine/transport/http/HttpConnection.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/MissingTool.h"
#include "tests/support/RtspPlayer.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using core::entrance::RTSPServerFilter;
using testing_support::ClientPorts;
using testing_support::ReceiverReports;
using testing_support::RtspClient;
using testing_support::RtspReply;

// The engine's bounds on RTSP sessions: at most 4 on one connection and 16 in all.
constexpr size_t kSessionsPerConnection = 4;
constexpr size_t kSessionsInAll = 16;

// A real-time test source: an FLV file made by ffmpeg (H.264 and AAC) played round and round. Every
// attached output gets what the channel's fan-out would give it: the channel list, the metadata and
// the sequence headers, then the tags at their times.
class FlvRealTimeChannel : public logic::base::Channel,
                           public std::enable_shared_from_this<FlvRealTimeChannel> {
  public:
    // One FLV tag: channel 0 is video and 1 is audio, the time is in milliseconds, and the body
    // excludes the 11-byte tag header.
    struct Tag {
        int channel = 0;
        uint32_t time = 0;
        std::vector<uint8_t> body;
    };

    // Prepares the whole answer to a DESCRIBE up front. readTags has to run first, because the
    // description is built from the metadata and sequence headers it stores.
    FlvRealTimeChannel(const std::string& url, const std::string& flv, boost::asio::io_context& io)
        : Channel(url), timer_(io) {
        // The control lines of the SDP below and the SETUP paths of the tests spell this id out,
        // so they have to change together.
        id = "rt1";
        kind = RealTime;
        readTags(flv);
        logic::rtlstream::MetadatafromRTMP description;
        description.updateMeta(meta_.data(), meta_.size());
        size_t length = 0;
        // The flag tells the AAC header from the AVC one. A null result leaves the description
        // without that codec's configuration.
        const uint8_t* record = logic::rtlstream::MetadatafromRTMP::sequenceHeaderPayload(
            avcHeader_.body.data(), avcHeader_.body.size(), false, length);
        if (record != nullptr)
            description.setVideoConfig(record, length);
        const uint8_t* config = logic::rtlstream::MetadatafromRTMP::sequenceHeaderPayload(
            aacHeader_.body.data(), aacHeader_.body.size(), true, length);
        if (config != nullptr)
            description.setAudioConfig(config, length);
        std::string video;
        std::string audio;
        logic::stream::buildVideoSdp(description.videoMeta().get(), video, -1);
        logic::stream::buildAudioSdp(description.audioMeta().get(), audio, -1);
        answered = true;
        answerCode = 200;
        answerReason = "OK";
        answerContentType = "application/sdp";
        // A control name is the channel id, an underscore and the stream number, so a SETUP of
        // /rt1_0 leads back to this channel's video and /rt1_1 to its audio.
        answerBody = video + "a=control:rt1_0\r\n" + audio + "a=control:rt1_1\r\n";
    }

    void attachOutput(logic::base::Media* output, bool remove) override {
        if (remove) {
            // Counted before the lookup, even for an output that is not in the list, so a second
            // detach of the same output shows up in the tests as a wrong count.
            ++detached;
            outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), output), outputs_.end());
            return;
        }
        ++attached;
        // The record is weak so that it does not itself keep a session alive. An output of another
        // kind fails the cast and is not recorded.
        if (auto* rtp = dynamic_cast<logic::stream::RTPOut*>(output))
            rtpOutputs.push_back(rtp->weak_from_this());
        const uint32_t types[] = {0, 64};
        output->setChannels(2, types);
        output->updateMeta(meta_.data(), meta_.size());
        // Stamped with the current stream time, so an output that joins late does not start at
        // zero. The headers have to go out here because readTags keeps them out of the replayed
        // list.
        output->pushPayload(avcHeader_.body.data(), avcHeader_.body.size(), 0, now_, -1);
        output->pushPayload(aacHeader_.body.data(), aacHeader_.body.size(), 1, now_, -1);
        // Joins the list only after the headers, since the first tick below may send media tags at
        // once.
        outputs_.push_back(output);
        // The clock starts with the first output and is not started again for later ones. It runs
        // on when no output is left, so a newcomer joins the stream at its current position.
        if (!ticking_) {
            ticking_ = true;
            start_ = std::chrono::steady_clock::now();
            tick();
        }
    }

    // A closed channel feeds nothing more and forgets its outputs, as the real one stops dispatching.
    void close() override {
        outputs_.clear();
        // A wait still pending then completes with an error, and its handler does not call tick
        // again.
        timer_.cancel();
    }

    // A real-time source has no segments to look up, so these answer false or -1.
    bool readSegmentData(int64_t, int64_t, int32_t&, bool&, int64_t&, std::string&) override { return false; }
    bool findSegmentByTime(int64_t, SegmentTime&) const override { return false; }
    bool segmentPieces(int64_t, std::vector<Piece>&) const override { return false; }
    int64_t firstSegmentId() const override { return -1; }

    int attached = 0;
    int detached = 0;
    // Not owned. It comes from the channel maker's caller, and tests use it to announce an answer
    // that was held back.
    logic::base::EventListener* listener = nullptr;
    // Every RTP output attached so far; expired once the server let go of it and nothing else holds it.
    std::vector<std::weak_ptr<core::entrance::rtl::RTPSession>> rtpOutputs;

  private:
    // Reads a big-endian number: the three bytes 00 01 2C give 300. The cast to uint8_t keeps a
    // byte of 0x80 or more from being sign-extended over the higher bits. There is no bounds
    // check, so callers make sure the bytes are there.
    static uint32_t be(const std::string& data, size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | static_cast<uint8_t>(data[at + static_cast<size_t>(i)]);
        return value;
    }

    // Sorts the file's tags: metadata and the two sequence headers are set aside for attachOutput,
    // and the other audio and video tags become the replay list. A tag cut off by the end of the
    // file ends the reading.
    void readTags(const std::string& flv) {
        // After the 9-byte header and the first previous-tag size.
        size_t at = 13;
        while (at + 11 <= flv.size()) {
            const auto type = static_cast<uint8_t>(flv[at]);
            const uint32_t size = be(flv, at + 1, 3);
            // FLV stores the low 24 bits of the time first and the top byte after them: bytes 00
            // 00 64 01 give 0x01000064.
            const uint32_t time = be(flv, at + 4, 3) | (be(flv, at + 7, 1) << 24);
            if (at + 11 + size > flv.size())
                break;
            // Every type but 9 is given channel 1. That is harmless for a script tag, because only
            // its body is used.
            Tag tag{type == 9 ? 0 : 1, time,
                    std::vector<uint8_t>(flv.begin() + static_cast<long>(at + 11),
                                         flv.begin() + static_cast<long>(at + 11 + size))};
            if (type == 18) {
                // The value after the "onMetaData" name (a string marker, a length and ten letters).
                meta_.assign(tag.body.begin() + 13, tag.body.end());
            } else if (type == 9 && tag.body.size() > 1 && tag.body[1] == 0) {
                // A zero in the second body byte marks a sequence header, which is decoder setup
                // and not media. Replaying it with the other tags would send it again in each
                // round.
                avcHeader_ = tag;
            } else if (type == 8 && tag.body.size() > 1 && tag.body[1] == 0) {
                aacHeader_ = tag;
            } else if (type == 8 || type == 9) {
                // The length of a round is the latest tag time plus 100 ms, one frame at ten a
                // second, so the next round does not start on top of the last frame. With a latest
                // time of 3900 it is 4000.
                duration_ = std::max(duration_, time + 100);
                tags_.push_back(std::move(tag));
            }
            // Steps over the header, the body and the 4-byte previous-tag size: a body of 20 bytes
            // moves on by 35.
            at += 11 + size + 4;
        }
    }

    // Sends every tag that is due, then arms the timer again. Due times are counted from start_
    // and not from the last tick, so a late tick catches up with several tags and the stream does
    // not drift.
    void tick() {
        // The loop below indexes tags_ without a check, so an empty list has to stop here. The
        // timer is then not armed at all.
        if (tags_.empty())
            return;
        const auto elapsed = static_cast<int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
                .count());
        while (true) {
            const Tag& tag = tags_[next_];
            // Earlier rounds are added in, so times keep rising across the wrap: with a round of
            // 4000 ms, a tag at 200 in round 2 is due at 8200.
            const int64_t at = round_ * static_cast<int64_t>(duration_) + tag.time;
            if (at > elapsed)
                break;
            now_ = at;
            // A push can make an output detach, which edits outputs_. Walking a copy keeps the
            // loop's iterators valid.
            const auto outputs = outputs_;
            for (auto* output : outputs)
                output->pushPayload(tag.body.data(), tag.body.size(), tag.channel, at, -1);
            if (++next_ == tags_.size()) {
                next_ = 0;
                ++round_;
            }
        }
        timer_.expires_after(std::chrono::milliseconds(10));
        // The handler holds the channel weakly, so a pending wait does not keep it alive, and a
        // channel already gone is not ticked.
        std::weak_ptr<FlvRealTimeChannel> weak = weak_from_this();
        timer_.async_wait([weak](const boost::system::error_code& error) {
            auto self = weak.lock();
            if (!error && self)
                self->tick();
        });
    }

    std::vector<uint8_t> meta_;
    Tag avcHeader_;
    Tag aacHeader_;
    std::vector<Tag> tags_;
    uint32_t duration_ = 0;
    size_t next_ = 0;
    // How many times the whole tag list has been played.
    int64_t round_ = 0;
    // Stream time of the last tag sent, in milliseconds; attachOutput stamps the headers of a new
    // output with it.
    int64_t now_ = 0;
    bool ticking_ = false;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::time_point start_;
    // Raw pointers that are not owned: an output has to be detached before it is destroyed, unless
    // the channel was closed first.
    std::vector<logic::base::Media*> outputs_;
};

// Gives each test a server of its own. channel_ stays null until a request makes the channel, so a
// test may look into it only after a DESCRIBE or a stream request.
class RTSPServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string ffmpeg = testing_support::findTool("ffmpeg");
        if (ffmpeg.empty())
            SKIP_FOR_MISSING_TOOL() << "ffmpeg missing";
        fs::path flv = home_.path() / "source.flv";
        // The clip has ten frames a second, a key frame at least every ten frames, a 160x120
        // picture and 44.1 kHz stereo sound. The ffprobe test expects this size, rate and channel
        // count, so they change together.
        ASSERT_EQ(testing_support::runCommand(
                      ffmpeg +
                      " -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440 "
                      "-t 4 -c:v libx264 -preset ultrafast -g 10 -c:a aac -ar 44100 -ac 2 -f flv '" +
                      flv.string() + "'"),
                  0);
        std::string data = testing_support::readFile(flv);
        server_ = std::make_unique<entrance_testing::ServerFixture>(home_.path());
        auto* io = &server_->io();
        server_->onServiceThread([&] {
            server_->enviroment().rtlStreamEnabled = true;
            // The maker runs long after SetUp has returned, so it holds the clip's bytes and the
            // io pointer by value.
            server_->server().channels().setChannelMaker(
                [this, data, io](
                    const std::string& url, const json::Value&, const std::map<std::string, std::string>&,
                    logic::base::EventListener* listener) -> std::shared_ptr<logic::base::Channel> {
                    // Making another channel replaces this one, so channel_ names the latest.
                    channel_ = std::make_shared<FlvRealTimeChannel>(url, data, *io);
                    channel_->listener = listener;
                    // Read when the channel is made: a test that wants its DESCRIBE to wait clears
                    // answerAtOnce_ before the first request.
                    channel_->answered = answerAtOnce_;
                    return channel_;
                },
                {"test-rt"});
        });
    }
    void TearDown() override {
        // TearDown also runs when SetUp was skipped or failed, and then there may be no server.
        // The channel is let go on the service thread, where its timer handler runs.
        if (server_)
            server_->onServiceThread([&] { channel_.reset(); });
    }

    size_t sessionCount() {
        size_t count = 0;
        // The lambda writes to a local variable, which relies on onServiceThread returning only
        // after the lambda has run.
        server_->onServiceThread([&] { count = server_->server().rtsp().sessionCount(); });
        return count;
    }

    // The first request of a player of the test's live stream.
    std::string describeLive() const {
        // %3A is an encoded colon: the parameter reads test-rt:live, and its scheme selects the
        // fixture's channel maker.
        return "DESCRIBE " + base() + "?enc=raw&url=test-rt%3Alive RTSP/1.0\r\nCSeq: 1\r\n\r\n";
    }
    std::string base() const {
        return "rtsp://127.0.0.1:" + std::to_string(server_->port()) + "/stream/live";
    }

    // Looks at the server on its service thread until `holds` does; false when it never did.
    bool onServiceUntil(const std::function<bool()>& holds) {
        // Each look is a short visit to the service thread, so the server goes on working between
        // two looks. The limit of 60 seconds leaves room for many of its 5-second sweeps.
        return testing_support::pollUntil(
            [&] {
                bool held = false;
                server_->onServiceThread([&] { held = holds(); });
                return held;
            },
            std::chrono::seconds(60));
    }

    // A DESCRIBE of the test channel sent on a thread of its own, for a channel that has not answered yet.
    std::future<RtspReply> describeLater(RtspClient& client, int cseq) {
        // The client is captured by reference, so it has to outlive the future and must not be
        // used until get() returns. A future from std::async also waits in its destructor, so a
        // test that leaves early still waits for the request to end.
        return std::async(std::launch::async, [this, &client, cseq] {
            return client.request("DESCRIBE " + base() + "?enc=raw&url=test-rt%3Alive RTSP/1.0\r\nCSeq: " +
                                  std::to_string(cseq) + "\r\n\r\n");
        });
    }

    // How many requests wait for their channel, once one does.
    size_t parkedRequests() {
        size_t parked = 0;
        // The condition stores the count as it checks it, so the caller gets the value that ended
        // the wait, or 0 after a timeout.
        onServiceUntil([&] { return (parked = server_->server().notifierCount()) != 0; });
        return parked;
    }

    // A new session on the client with its video stream set up to the client's ports; its SETUP reply.
    // The server's RTP port of a session made goes to serverPorts_.
    RtspReply setupSession(RtspClient& client, const ClientPorts& ports) {
        const std::string transport = "RTP/AVP;unicast;client_port=" + std::to_string(ports.first) + "-" +
                                      std::to_string(ports.first + 1);
        // No Session header is sent, which is what asks for a new session.
        RtspReply setup =
            client.request("SETUP " + base() + "/rt1_0 RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) +
                           "\r\nTransport: " + transport + "\r\n\r\n");
        // A refusal is handed back as it is, so callers can check its status, and serverPorts_
        // grows only for sessions that were made.
        if (setup.status != 200)
            return setup;
        const std::string answered = setup.header("Transport");
        const size_t at = answered.find("server_port=");
        // An ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(at, std::string::npos) << answered;
        // 12 is the length of "server_port=". atoi stops at the first character that is not a
        // digit, so server_port=6000-6001 gives 6000.
        serverPorts_.push_back(static_cast<uint16_t>(std::atoi(answered.c_str() + at + 12)));
        return setup;
    }

    // A new session on the client with its video stream set up and playing; its SETUP reply. A
    // session made gets the player's receiver reports.
    RtspReply playNewSession(RtspClient& client, const ClientPorts& ports, ReceiverReports* reports) {
        RtspReply setup = setupSession(client, ports);
        if (setup.status != 200)
            return setup;
        const uint16_t port = serverPorts_.back();
        RtspReply play = client.request("PLAY " + base() + "/ RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) +
                                        "\r\nSession: " + setup.header("Session") + "\r\n\r\n");
        EXPECT_EQ(play.status, 200);
        // Reports go to the server's RTCP port, the one after its RTP port: 6001 for 6000. With a
        // null pointer the session stays silent and will expire.
        if (reports != nullptr)
            reports->add(static_cast<uint16_t>(port + 1));
        return setup;
    }

    // Whether no RTP output is left anywhere and every port pair the sessions had is free again.
    bool everythingFreed() {
        bool freed = false;
        onServiceUntil([&] {
            // The session count alone does not prove much: an output may still be held elsewhere
            // after its session has left the table, so the pointers and ports are checked as well.
            if (server_->server().rtsp().sessionCount() != 0)
                return false;
            for (const auto& output : channel_->rtpOutputs) {
                if (!output.expired())
                    return false;
            }
            auto* pool = core::entrance::rtl::RTPPortResourcePool::getInstance();
            for (uint16_t port : serverPorts_) {
                // A session takes a pair of ports, so both the RTP port and the RTCP port after it
                // have to be back in the pool.
                if (!pool->isFree(port) || !pool->isFree(static_cast<uint16_t>(port + 1)))
                    return false;
            }
            // An assignment, not a comparison: it ends the wait and records the success for the
            // return below.
            return freed = true;
        });
        return freed;
    }

    bool answerAtOnce_ = true;
    // Starts at the number describeLive sends, so the first counted request carries 2.
    int cseq_ = 1;
    // RTP ports in the order the sessions were set up through setupSession. Tests find a session's
    // port by that order, so a SETUP sent by other means does not shift it.
    std::vector<uint16_t> serverPorts_;
    // Declared before server_ and so destroyed after it: the directory outlasts the server that
    // works in it.
    testing_support::TempHome home_{false};
    std::unique_ptr<entrance_testing::ServerFixture> server_;
    std::shared_ptr<FlvRealTimeChannel> channel_;
};

TEST_F(RTSPServerTest, FfprobeNegotiatesAndReadsTheRtpStream) {
    std::string ffprobe = testing_support::findTool("ffprobe");
    if (ffprobe.empty())
        SKIP_FOR_MISSING_TOOL() << "ffprobe missing";
    std::string out;
    int status = testing_support::runCommand(ffprobe +
                                                 " -v error -rtsp_transport udp -show_entries "
                                                 "stream=codec_name,sample_rate,channels,width,height "
                                                 "-of compact=p=0 '" +
                                                 base() + "?enc=raw&url=test-rt%3Alive'",
                                             &out);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("codec_name=h264|width=160|height=120"), std::string::npos) << out;
    EXPECT_NE(out.find("codec_name=aac|sample_rate=44100|channels=2"), std::string::npos) << out;
    // ffprobe tears its session down as it leaves.
    EXPECT_EQ(sessionCount(), 0u);
    int detached = 0;
    // -1 stands for a channel that was never made, so the check below fails with a clear value
    // instead of following a null pointer.
    server_->onServiceThread([&] { detached = channel_ ? channel_->detached : -1; });
    EXPECT_EQ(detached, 1);
}

TEST_F(RTSPServerTest, SessionsAnswerAnyLoopbackConnectionThatNamesThem) {
    RtspClient first(server_->port());
    RtspReply options = first.request("OPTIONS " + base() + " RTSP/1.0\r\nCSeq: 7\r\n\r\n");
    EXPECT_EQ(options.head.substr(0, 15), "RTSP/1.0 200 OK");
    EXPECT_EQ(options.header("CSeq"), "7");
    EXPECT_EQ(options.header("Public"), "OPTIONS,DESCRIBE,SETUP,PLAY,TEARDOWN");
    // CSeq is mandatory, since each answer has to repeat it.
    EXPECT_EQ(first.request("OPTIONS " + base() + " RTSP/1.0\r\n\r\n").status, 400);
    // Texts an answer repeats in its head may not carry a line break of their own.
    for (const std::string& request :
         {"OPTIONS " + base() + " RTSP/1.0\r\nCSeq: 8\rX-Injected: 1\r\n\r\n",
          "OPTIONS " + base() + " RTSP/1.0\r\nCSeq: 8\r\nSession: 1\rX-Injected: 1\r\n\r\n",
          "OPTIONS " + base() + "/a\rX-Injected:1 RTSP/1.0\r\nCSeq: 8\r\n\r\n"}) {
        RtspReply refused = first.request(request);
        EXPECT_EQ(refused.status, 400) << request;
        // The refusal must not echo the text either.
        EXPECT_EQ(refused.head.find("X-Injected"), std::string::npos) << refused.head;
    }

    RtspReply describe =
        first.request("DESCRIBE " + base() + "?enc=raw&url=test-rt%3Alive RTSP/1.0\r\nCSeq: 2\r\n\r\n");
    ASSERT_EQ(describe.status, 200);
    EXPECT_EQ(describe.header("Content-Base"), base() + "/");
    EXPECT_NE(describe.body.find("a=control:rt1_0"), std::string::npos);

    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    std::string transport =
        "RTP/AVP;unicast;client_port=" + std::to_string(ports.first) + "-" + std::to_string(ports.first + 1);
    RtspReply setup = first.request("SETUP " + base() +
                                    "/rt1_0 RTSP/1.0\r\nCSeq: 3\r\nTransport: " + transport + "\r\n\r\n");
    ASSERT_EQ(setup.status, 200);
    std::string session = setup.header("Session");
    EXPECT_EQ(session.size(), 32u);
    // 13 is the length of ";server_port=", so the comparison stops just before the port number,
    // which differs from run to run.
    EXPECT_EQ(setup.header("Transport").substr(0, transport.size() + 13), transport + ";server_port=");

    // A second client that names no session of the server gets nothing done.
    RtspClient second(server_->port());
    std::string other = session;
    // Gives an id of the same shape that surely differs from the real one: a leading A becomes B,
    // and anything else becomes A.
    other[0] = other[0] == 'A' ? 'B' : 'A';
    for (const char* method : {"TEARDOWN", "PLAY"}) {
        RtspReply foreign = second.request(std::string(method) + " " + base() +
                                           "/ RTSP/1.0\r\nCSeq: 1\r\nSession: " + other + "\r\n\r\n");
        // 454 is RTSP's Session Not Found. The count after the loop shows that the real session
        // was left alone.
        EXPECT_EQ(foreign.status, 454) << method;
    }
    EXPECT_EQ(sessionCount(), 1u);
    // GET_PARAMETER is not in the Public list above; its answer carries the supported methods in
    // an Allow header.
    EXPECT_EQ(
        first.request("GET_PARAMETER " + base() + "/ RTSP/1.0\r\nCSeq: 4\r\nSession: " + session + "\r\n\r\n")
            .header("Allow"),
        "SETUP,PLAY,TEARDOWN");

    // The id itself is the key: a player may play on over a connection of its own.
    RtspReply play =
        second.request("PLAY " + base() + "/ RTSP/1.0\r\nCSeq: 5\r\nSession: " + session + "\r\n\r\n");
    ASSERT_EQ(play.status, 200);
    // The prefix is "url=" with 4 characters, the base, and "/rt1_0;" with 7. What follows it
    // varies, so it is not compared.
    EXPECT_EQ(play.header("RTP-Info").substr(0, 4 + base().size() + 7), "url=" + base() + "/rt1_0;");
    uint8_t packet[2048];
    ssize_t received = ::recv(ports.rtp, packet, sizeof(packet), 0);
    // A plain RTP header takes 12 bytes, so a longer packet carries payload.
    ASSERT_GT(received, 12);
    // 0x80 is RTP version 2 with no padding, no extension and no contributing sources, so the
    // payload starts right at byte 12.
    EXPECT_EQ(packet[0], 0x80);
    // The mask drops the marker bit and leaves the payload type.
    EXPECT_EQ(packet[1] & 0x7F, 96);
    // One whole NAL unit or an FU-A fragment of one.
    const int nalType = packet[12] & 0x1F;
    // The type is the low five bits of the first payload byte: 0x7C gives 28, the FU-A fragment.
    EXPECT_TRUE((nalType >= 1 && nalType <= 23) || nalType == 28) << nalType;

    RtspReply teardown =
        second.request("TEARDOWN " + base() + "/ RTSP/1.0\r\nCSeq: 6\r\nSession: " + session + "\r\n\r\n");
    EXPECT_EQ(teardown.status, 200);
    EXPECT_EQ(sessionCount(), 0u);
}

TEST_F(RTSPServerTest, SessionOfASilentPlayerIsDetached) {
    RtspClient client(server_->port());
    ASSERT_EQ(client.request(describeLive()).status, 200);
    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    RtspReply setup = client.request(
        "SETUP " + base() + "/rt1_0 RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP;unicast;client_port=" +
        std::to_string(ports.first) + "-" + std::to_string(ports.first + 1) + "\r\n\r\n");
    ASSERT_EQ(setup.status, 200);
    ASSERT_EQ(client
                  .request("PLAY " + base() + "/ RTSP/1.0\r\nCSeq: 3\r\nSession: " + setup.header("Session") +
                           "\r\n\r\n")
                  .status,
              200);
    // No receiver report ever comes back, so a sweep of the local server takes the session away.
    int detached = 0;
    onServiceUntil([&] { return (detached = channel_->detached) != 0; });
    // Exactly one: ending a session must not detach its output twice.
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(sessionCount(), 0u);
}

TEST_F(RTSPServerTest, SetupRefusesBadPathsAndTransports) {
    RtspClient client(server_->port());
    ASSERT_EQ(client.request(describeLive()).status, 200);
    struct Case {
        std::string path;
        std::string transport;
        int status;
    };
    // The first four cases spoil the path: no stream number, an empty one, no name at all, and a
    // channel id that does not exist. The others spoil the transport: missing unicast and TCP are
    // answered with 461, Unsupported Transport, while reversed, zero or single ports are malformed
    // and get 400.
    const Case cases[] = {
        {"/rt1", "RTP/AVP;unicast;client_port=5000-5001", 400},
        {"/rt1_", "RTP/AVP;unicast;client_port=5000-5001", 400},
        {"/", "RTP/AVP;unicast;client_port=5000-5001", 400},
        {"/other_0", "RTP/AVP;unicast;client_port=5000-5001", 400},
        {"/rt1_0", "RTP/AVP;client_port=5000-5001", 461},
        {"/rt1_0", "RTP/AVP/TCP;interleaved=0-1", 461},
        {"/rt1_0", "RTP/AVP;unicast;client_port=5001-5000", 400},
        {"/rt1_0", "RTP/AVP;unicast;client_port=0-1", 400},
        {"/rt1_0", "RTP/AVP;unicast;client_port=5000", 400},
    };
    for (const auto& c : cases) {
        RtspReply reply = client.request("SETUP " + base() + c.path +
                                         " RTSP/1.0\r\nCSeq: 2\r\nTransport: " + c.transport + "\r\n\r\n");
        EXPECT_EQ(reply.status, c.status) << c.path << " " << c.transport;
    }
    // An unknown session id is refused even with a good path and transport; it does not start a
    // new session.
    EXPECT_EQ(client
                  .request("SETUP " + base() +
                           "/rt1_0 RTSP/1.0\r\nCSeq: 3\r\nSession: 1001ASSAA\r\nTransport: "
                           "RTP/AVP;unicast;client_port=5000-5001\r\n\r\n")
                  .status,
              454);
    // None of the refused requests may leave a session behind.
    EXPECT_EQ(sessionCount(), 0u);
}

TEST_F(RTSPServerTest, DescribeWaitsForTheChannelAndFollowsItsRedirect) {
    answerAtOnce_ = false;
    RtspClient client(server_->port());
    auto pending = describeLater(client, 9);
    // The channel may answer only once the request is waiting; otherwise the DESCRIBE could be
    // answered directly and the waiting would go untested.
    ASSERT_EQ(parkedRequests(), 1u);
    server_->onServiceThread([&] {
        channel_->answered = true;
        channel_->answerCode = 302;
        channel_->answerReason = "Found";
        channel_->answerBody = "rtsp://127.0.0.1:1/elsewhere";
        // The event makes the server answer the waiting request from the channel's fields, so they
        // are all set before it. For a 302 the body text becomes the Location header.
        channel_->listener->onChannelEvent(channel_, -1, 0);
    });
    RtspReply reply = pending.get();
    EXPECT_EQ(reply.head.substr(0, 18), "RTSP/1.0 302 Found");
    EXPECT_EQ(reply.header("Location"), "rtsp://127.0.0.1:1/elsewhere");
    size_t left = 1;
    server_->onServiceThread([&] { left = server_->server().notifierCount(); });
    EXPECT_EQ(left, 0u);
}

TEST_F(RTSPServerTest, ProgressiveStreamsPickTheirOutputByPath) {
    std::string ffprobe = testing_support::findTool("ffprobe");
    if (ffprobe.empty())
        SKIP_FOR_MISSING_TOOL() << "ffprobe missing";
    const std::string query = "?enc=raw&url=test-rt%3Alive";
    EXPECT_EQ(entrance_testing::get(server_->port(), "/stream/live.mp4" + query).status, 404);
    const std::string local = "http://127.0.0.1:" + std::to_string(server_->port());
    // Only the last suffix counts: live.flv.ts has to come as MPEG-TS and live.ts.flv as FLV.
    for (const char* path : {"/stream/live.flv.ts", "/stream/live.ts.flv"}) {
        std::string out;
        int status = testing_support::runCommand(
            ffprobe + " -v error -show_entries format=format_name:stream=codec_name -of compact=p=0 '" +
                local + path + query + "'",
            &out);
        EXPECT_EQ(status, 0) << path;
        EXPECT_NE(out.find("codec_name=h264"), std::string::npos) << path << ": " << out;
        EXPECT_NE(out.find("codec_name=aac"), std::string::npos) << path << ": " << out;
        const std::string format =
            std::string(path).substr(std::string(path).rfind('.') + 1) == "ts" ? "mpegts" : "flv";
        EXPECT_NE(out.find("format_name=" + format), std::string::npos) << path << ": " << out;
    }
    // Each output leaves the channel at its first write after ffprobe went away.
    int attached = 0;
    int detached = 0;
    onServiceUntil([&] {
        attached = channel_->attached;
        detached = channel_->detached;
        return detached >= 2;
    });
    // One output for each of the two ffprobe runs.
    EXPECT_EQ(attached, 2);
    EXPECT_EQ(detached, 2);
}

// An HTTP/1.0 player knows no chunks: the progressive stream reaches it bare, from the FLV signature on,
// on a connection that is not kept.
TEST_F(RTSPServerTest, AnHttp10PlayerGetsTheProgressiveStreamWithoutChunks) {
    const int client = testing_support::connectLoopback(static_cast<uint16_t>(server_->port()));
    ASSERT_GE(client, 0);
    const std::string request =
        "GET /stream/live.ts.flv?enc=raw&url=test-rt%3Alive HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string reply;
    size_t head = std::string::npos;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A live stream has no end to read up to, so the loop stops once it has the blank line (4
    // bytes) and the first 3 bytes of the body. The deadline covers a server that sends nothing.
    while (std::chrono::steady_clock::now() < deadline) {
        head = reply.find("\r\n\r\n");
        if (head != std::string::npos && reply.size() >= head + 4 + 3)
            break;
        pollfd waiting{client, POLLIN, 0};
        // The short poll brings the loop back to its deadline check even when no data comes.
        if (::poll(&waiting, 1, 200) != 1)
            continue;
        char buffer[4096];
        // A count of 0 means that the server has closed the connection. EAGAIN and EINTR are
        // passing conditions, so they only lead to another round.
        const ssize_t count = ::recv(client, buffer, sizeof(buffer), 0);
        if (count > 0)
            reply.append(buffer, static_cast<size_t>(count));
        else if (count == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    ::close(client);
    // Checked only after the socket is closed, so a failed assertion does not leave it open.
    ASSERT_NE(head, std::string::npos) << reply;
    ASSERT_GE(reply.size(), head + 4 + 3) << reply;
    const std::string fields = reply.substr(0, head);
    // Searching backwards from position 0 can match only at the very start. The status line says
    // HTTP/1.1 even though the request was HTTP/1.0.
    EXPECT_EQ(fields.rfind("HTTP/1.1 200 OK", 0), 0u) << fields;
    EXPECT_EQ(fields.find("Transfer-Encoding"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Connection: close"), std::string::npos) << fields;
    EXPECT_EQ(reply.substr(head + 4, 3), "FLV");
    // The output leaves the channel at its first write after the player went away.
    EXPECT_TRUE(onServiceUntil([&] { return channel_->detached >= 1; }));
}

TEST_F(RTSPServerTest, ParkedDescribeOutlivesTheHousekeeping) {
    answerAtOnce_ = false;
    RtspClient client(server_->port());
    auto pending = describeLater(client, 4);
    size_t parked = parkedRequests();
    ASSERT_EQ(parked, 1u);
    // Two rounds of the local server's 5-second housekeeping pass over the waiting request.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(11);
    // Stops early if the request is dropped, so a failure shows without the full wait.
    while (std::chrono::steady_clock::now() < until && parked == 1) {
        server_->onServiceThread([&] { parked = server_->server().notifierCount(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(parked, 1u);
    server_->onServiceThread([&] {
        channel_->answered = true;
        channel_->answerCode = 200;
        channel_->listener->onChannelEvent(channel_, -1, 0);
    });
    RtspReply reply = pending.get();
    EXPECT_EQ(reply.status, 200);
    // The number of the DESCRIBE has to survive the wait, as the client matches the answer by it.
    EXPECT_EQ(reply.header("CSeq"), "4");
    EXPECT_NE(reply.body.find("a=control:rt1_1"), std::string::npos);
}

TEST_F(RTSPServerTest, ProgressiveStreamRunsPastTheHousekeeping) {
    std::string ffprobe = testing_support::findTool("ffprobe");
    if (ffprobe.empty())
        SKIP_FOR_MISSING_TOOL() << "ffprobe missing";
    std::string out;
    // Reads the first 12 seconds of the stream. The check below asks for a span of 10, which
    // leaves 2 seconds to spare.
    const auto video = testing_support::probePacketTimes(
        ffprobe, "-read_intervals %+12 -select_streams v",
        "http://127.0.0.1:" + std::to_string(server_->port()) + "/stream/live.ts?enc=raw&url=test-rt%3Alive",
        &out);
    // One entry, since only the video stream was selected.
    ASSERT_EQ(video.size(), 1u) << out;
    const std::vector<double>& times = video.begin()->second;
    ASSERT_GE(times.size(), 2u) << out;
    // Ten seconds of stream is more than one housekeeping round of the local server.
    EXPECT_GE(times.back() - times.front(), 10.0) << out;
    // The output leaves the channel at its first write after ffprobe went away.
    int detached = 0;
    onServiceUntil([&] { return (detached = channel_->detached) != 0; });
    EXPECT_EQ(detached, 1);
}

TEST_F(RTSPServerTest, AReportingSessionOutlivesItsConnectionsAndEndsWhenItsPlayerFallsSilent) {
    auto setupConnection = std::make_unique<RtspClient>(server_->port());
    ASSERT_EQ(setupConnection->request(describeLive()).status, 200);
    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    const RtspReply setup = setupSession(*setupConnection, ports);
    ASSERT_EQ(setup.status, 200);
    const std::string session = setup.header("Session");
    // The player hangs up the connection it set the session up on and goes on over a new one.
    setupConnection.reset();
    // Waits until the server has noticed the hang-up, so that the session is known to have been
    // without a connection before the next one opens.
    ASSERT_TRUE(onServiceUntil([&] { return server_->server().connectionCount() == 0; }));
    auto player = std::make_unique<RtspClient>(server_->port());
    // A session set up meanwhile on the new connection makes room as needed; the first one stays.
    ClientPorts otherPorts;
    ASSERT_EQ(setupSession(*player, otherPorts).status, 200);
    RtspReply play =
        player->request("PLAY " + base() + "/ RTSP/1.0\r\nCSeq: 9\r\nSession: " + session + "\r\n\r\n");
    ASSERT_EQ(play.status, 200);
    // Held by pointer so that the reports can be stopped in the middle of the test.
    auto reports = std::make_unique<ReceiverReports>(ports.rtcp);
    // The front entry is the port of the first session; the one set up later on the new connection
    // gets no reports.
    reports->add(static_cast<uint16_t>(serverPorts_.front() + 1));

    // Its reports keep it through two sweeps of the local server, with no connection of its own left.
    player.reset();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(11);
    size_t packets = 0;
    while (std::chrono::steady_clock::now() < until) {
        uint8_t packet[2048];
        // A failed read ends the test, so the stream has to keep flowing for the whole time and
        // not only at its end.
        ASSERT_GT(::recv(ports.rtp, packet, sizeof(packet), 0), 12) << "after " << packets << " packet(s)";
        ++packets;
    }
    // Only the reporting session is left: the other one was neither played nor reported on, and
    // has been taken away meanwhile.
    EXPECT_EQ(sessionCount(), 1u);

    // Once the reports stop, the sweep ends it and lets go of everything it held.
    reports.reset();
    EXPECT_TRUE(everythingFreed());
    int detached = 0;
    server_->onServiceThread([&] { detached = channel_->detached; });
    // One detach for each of the two sessions set up above.
    EXPECT_EQ(detached, 2);
}

TEST_F(RTSPServerTest, SessionsAreBoundedInAllAndATeardownGivesWay) {
    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    // All sessions stream to the same client ports, and this one reporter serves them all. It
    // keeps them from expiring, so room cannot appear by itself while the test counts.
    ReceiverReports reports(ports.rtcp);
    std::vector<std::unique_ptr<RtspClient>> clients;
    std::vector<std::string> sessions;
    // 16 / 4 = 4 connections, so the loops fill the server exactly to its bound.
    const size_t connections = kSessionsInAll / kSessionsPerConnection;
    for (size_t c = 0; c < connections; ++c) {
        clients.push_back(std::make_unique<RtspClient>(server_->port()));
        ASSERT_EQ(clients.back()->request(describeLive()).status, 200);
        for (size_t i = 0; i < kSessionsPerConnection; ++i) {
            const RtspReply setup = playNewSession(*clients.back(), ports, &reports);
            ASSERT_EQ(setup.status, 200) << c << "/" << i;
            sessions.push_back(setup.header("Session"));
        }
        // One connection sets up no more than its share.
        if (c == 0) {
            RtspReply refused = playNewSession(*clients.back(), ports, &reports);
            EXPECT_EQ(refused.head.substr(0, refused.head.find("\r\n")), "RTSP/1.0 453 Not Enough Bandwidth");
            // The refused SETUP was the last request to raise cseq_, as no PLAY follows a refusal.
            EXPECT_EQ(refused.header("CSeq"), std::to_string(cseq_));
        }
    }
    RtspClient late(server_->port());
    // This connection has no session of its own, so the refusal comes from the bound on all
    // sessions and not from its own share.
    EXPECT_EQ(playNewSession(late, ports, &reports).status, 453);
    EXPECT_EQ(sessionCount(), kSessionsInAll);
    // A connection that has gone leaves its sessions playing: they still hold their room.
    clients.front().reset();
    // Four clients and the late one make 5 connections; with the first one gone, 4 are left.
    ASSERT_TRUE(onServiceUntil([&] { return server_->server().connectionCount() == connections; }));
    EXPECT_EQ(playNewSession(late, ports, &reports).status, 453);
    EXPECT_EQ(sessionCount(), kSessionsInAll);
    // The room of a session torn down is taken at once.
    EXPECT_EQ(late.request("TEARDOWN " + base() + "/ RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) +
                           "\r\nSession: " + sessions.front() + "\r\n\r\n")
                  .status,
              200);
    EXPECT_EQ(playNewSession(late, ports, &reports).status, 200);
    EXPECT_EQ(sessionCount(), kSessionsInAll);
}

// Sessions held and never played, however often they are set up again, give way to a player's new one,
// the one made first going first; a playing session never does.
TEST_F(RTSPServerTest, SessionsNeverPlayedGiveWayToANewOneTheFirstMadeFirst) {
    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    ReceiverReports reports(ports.rtcp);
    std::vector<std::unique_ptr<RtspClient>> clients;
    std::vector<std::string> played;
    // The first connection's 4 sessions play and the other 12 do not. They are kept in the order
    // they were made, so unplayed[0] to unplayed[3] belong to clients[1].
    std::vector<std::string> unplayed;
    for (size_t c = 0; c < kSessionsInAll / kSessionsPerConnection; ++c) {
        clients.push_back(std::make_unique<RtspClient>(server_->port()));
        ASSERT_EQ(clients.back()->request(describeLive()).status, 200);
        for (size_t i = 0; i < kSessionsPerConnection; ++i) {
            const RtspReply setup = c == 0 ? playNewSession(*clients.back(), ports, &reports)
                                           : setupSession(*clients.back(), ports);
            ASSERT_EQ(setup.status, 200) << c << "/" << i;
            (c == 0 ? played : unplayed).push_back(setup.header("Session"));
        }
    }
    auto request = [&](RtspClient& client, const std::string& method, const std::string& path,
                       const std::string& session) {
        // A Session header is always sent, so a SETUP made here touches an existing session and
        // does not make a new one.
        std::string text = method + " " + base() + path + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) +
                           "\r\nSession: " + session + "\r\n";
        if (method == "SETUP")
            text += "Transport: RTP/AVP;unicast;client_port=" + std::to_string(ports.first) + "-" +
                    std::to_string(ports.first + 1) + "\r\n";
        return client.request(text + "\r\n").status;
    };
    // Its client keeps the first one fresh.
    ASSERT_EQ(request(*clients[1], "SETUP", "/rt1_0", unplayed[0]), 200);

    RtspClient player(server_->port());
    EXPECT_EQ(playNewSession(player, ports, &reports).status, 200);
    EXPECT_EQ(sessionCount(), kSessionsInAll);
    // The 454 shows that the first one made was given up, although its repeated SETUP was more
    // recent than those of the others.
    EXPECT_EQ(request(*clients[1], "PLAY", "/", unplayed[0]), 454);
    // Played now, the second one stays; the third one goes next.
    EXPECT_EQ(request(*clients[1], "PLAY", "/", unplayed[1]), 200);
    // serverPorts_ holds the 4 played sessions first, so unplayed[1] is at index 4 + 1 = 5.
    // Without reports it could expire, and its room would then be free for another reason than the
    // one tested.
    reports.add(static_cast<uint16_t>(serverPorts_[kSessionsPerConnection + 1] + 1));
    RtspClient another(server_->port());
    EXPECT_EQ(setupSession(another, ports).status, 200);
    EXPECT_EQ(request(*clients[1], "SETUP", "/rt1_0", unplayed[2]), 454);
    EXPECT_EQ(request(*clients[1], "PLAY", "/", unplayed[1]), 200);
    // A PLAY of a session already playing is answered with 200 as long as the session exists,
    // which makes it a simple test of presence.
    for (const auto& session : played)
        EXPECT_EQ(request(*clients[0], "PLAY", "/", session), 200);
    EXPECT_EQ(sessionCount(), kSessionsInAll);
}

// A session whose player fell silent is ended by the SETUP that needs its room, not only by the sweep.
TEST_F(RTSPServerTest, SessionsOfSilentPlayersAreEndedWhenANewOneNeedsTheirRoom) {
    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    // The sweep may end them first, between the look and the SETUP; then the room is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Made anew for each attempt; the connections of the last one close at the end of its
        // pass.
        std::vector<std::unique_ptr<RtspClient>> clients;
        for (size_t c = 0; c < kSessionsInAll / kSessionsPerConnection; ++c) {
            clients.push_back(std::make_unique<RtspClient>(server_->port()));
            ASSERT_EQ(clients.back()
                          ->request("DESCRIBE " + base() +
                                    "?enc=raw&url=test-rt%3Alive RTSP/1.0\r\nCSeq: 1\r\n\r\n")
                          .status,
                      200);
            // No reporter is passed, so all of these sessions go silent and expire.
            for (size_t i = 0; i < kSessionsPerConnection; ++i)
                ASSERT_EQ(playNewSession(*clients.back(), ports, nullptr).status, 200) << c << "/" << i;
        }
        bool allExpired = false;
        // The wait ends in one of two ways: all 16 outputs have expired while their sessions are
        // still counted, or the sweep has already taken some. allExpired tells which it was.
        ASSERT_TRUE(onServiceUntil([&] {
            size_t expired = 0;
            // The list grows over the attempts, but the outputs of earlier ones are gone: their
            // lock gives null and counts as 0.
            for (const auto& weak : channel_->rtpOutputs) {
                auto output = weak.lock();
                expired += output && output->isExpired() ? 1 : 0;
            }
            allExpired =
                expired == kSessionsInAll && server_->server().rtsp().sessionCount() == kSessionsInAll;
            return allExpired || server_->server().rtsp().sessionCount() < kSessionsInAll;
        }));
        if (!allExpired) {
            // Starting the next attempt with sessions left over would run into the bound before
            // its own 16 are made.
            ASSERT_TRUE(onServiceUntil([&] { return server_->server().rtsp().sessionCount() == 0; }));
            continue;
        }
        RtspClient late(server_->port());
        // At the last look every place was taken by an expired session, so a new one gets in only
        // if one of those is ended.
        EXPECT_EQ(playNewSession(late, ports, nullptr).status, 200);
        return;
    }
    ADD_FAILURE() << "the sweep ended the silent sessions before every SETUP";
}

// Whoever else knows a playing session's id cannot send its streams anywhere else: only the connection
// that set it up may; before it plays, another connection may set up more of its streams.
TEST_F(RTSPServerTest, APlayingStreamGoesOnlyWhereTheConnectionThatSetItUpSays) {
    RtspClient owner(server_->port());
    ASSERT_EQ(owner.request(describeLive()).status, 200);
    ClientPorts ports;
    // Video goes to the first pair and sound to this one. The third pair must stay empty, and the
    // last takes the video when the owner moves it.
    ClientPorts audio;
    ClientPorts stolen;
    ClientPorts moved;
    ASSERT_GT(ports.first, 0);
    ASSERT_GT(audio.first, 0);
    ASSERT_GT(stolen.first, 0);
    ASSERT_GT(moved.first, 0);
    const RtspReply setup = setupSession(owner, ports);
    ASSERT_EQ(setup.status, 200);
    const std::string session = setup.header("Session");
    auto setupOn = [&](RtspClient& client, const std::string& track, const ClientPorts& to) {
        return client
            .request("SETUP " + base() + "/" + track + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) +
                     "\r\nSession: " + session + "\r\nTransport: RTP/AVP;unicast;client_port=" +
                     std::to_string(to.first) + "-" + std::to_string(to.first + 1) + "\r\n\r\n")
            .status;
    };
    RtspClient second(server_->port());
    EXPECT_EQ(setupOn(second, "rt1_1", audio), 200);
    ASSERT_EQ(
        second.request("PLAY " + base() + "/ RTSP/1.0\r\nCSeq: 9\r\nSession: " + session + "\r\n\r\n").status,
        200);
    ReceiverReports reports(ports.rtcp);
    reports.add(static_cast<uint16_t>(serverPorts_.front() + 1));

    RtspClient intruder(server_->port());
    for (const char* track : {"rt1_0", "rt1_1"}) {
        // 455 is RTSP's Method Not Valid in This State.
        EXPECT_EQ(setupOn(intruder, track, stolen), 455) << track;
        // Even the connection that set up the sound and sent the PLAY is refused, for its own
        // track too: the session was made on the owner's connection.
        EXPECT_EQ(setupOn(second, track, stolen), 455) << track;
    }
    // Thirty packets still reach the first pair after the refused requests, which gives a diverted
    // stream time to show up at the wrong port.
    for (int i = 0; i < 30; ++i) {
        uint8_t packet[2048];
        ASSERT_GT(::recv(ports.rtp, packet, sizeof(packet), 0), 12) << "after " << i << " packet(s)";
    }
    uint8_t packet[2048];
    // With MSG_DONTWAIT a negative result means that nothing is queued.
    EXPECT_LT(::recv(stolen.rtp, packet, sizeof(packet), MSG_DONTWAIT), 0);

    // The owner may move the video while it plays, and the next read shows that packets follow to
    // the new ports.
    EXPECT_EQ(setupOn(owner, "rt1_0", moved), 200);
    EXPECT_GT(::recv(moved.rtp, packet, sizeof(packet), 0), 12);
    EXPECT_LT(::recv(stolen.rtp, packet, sizeof(packet), MSG_DONTWAIT), 0);
}

TEST_F(RTSPServerTest, APlayingSessionsConnectionIsNotTakenForIdleAtTheConnectionLimit) {
    server_->onServiceThread([&] {
        // The player and two other clients fill this limit, so from the third of the six below on,
        // each needs another connection to give way.
        server_->server().maxConnections = 3;
        server_->server().idleGiveWay = 100000;
    });
    RtspClient player(server_->port());
    ASSERT_EQ(player.request(describeLive()).status, 200);
    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    ReceiverReports reports(ports.rtcp);
    ASSERT_EQ(playNewSession(player, ports, &reports).status, 200);
    // Clients come one after another past the limit; each that was answered and went quiet gives way.
    std::vector<std::unique_ptr<RtspClient>> others;
    for (int i = 0; i < 6; ++i) {
        // Kept open in the vector, so room comes only from the server closing a connection and not
        // from a client leaving.
        others.push_back(std::make_unique<RtspClient>(server_->port()));
        EXPECT_EQ(others.back()->request("OPTIONS " + base() + " RTSP/1.0\r\nCSeq: 1\r\n\r\n").status, 200)
            << i;
    }
    // The player's connection, the one idle longest, is still there to control its session.
    EXPECT_EQ(player.request("OPTIONS " + base() + " RTSP/1.0\r\nCSeq: 20\r\n\r\n").status, 200);
    EXPECT_EQ(sessionCount(), 1u);
}

TEST_F(RTSPServerTest, SessionOfAClosedChannelIsFreed) {
    RtspClient client(server_->port());
    ASSERT_EQ(client.request(describeLive()).status, 200);
    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    ASSERT_EQ(playNewSession(client, ports, nullptr).status, 200);
    // The fixture's own reference keeps the channel object alive after the server lets it go, so
    // the check below can still read its list of outputs.
    server_->onServiceThread([&] { EXPECT_TRUE(server_->server().channels().closeChannel(channel_->url)); });
    // The silent session expires with no channel left to detach it from; it must still let go of all.
    EXPECT_TRUE(everythingFreed());
}

TEST(RTSPStreamPathTest, ReadsChannelAndStreamFromTheLastElement) {
    struct Case {
        std::string path;
        int stream;
        std::string channel;
    };
    // -1 stands for no stream number. A missing, empty or non-numeric suffix still gives the
    // channel name, so /a/b_x yields b, while a path without a slash yields no channel at all.
    const Case cases[] = {
        {"rtsp://h/stream/abc_1", 1, "abc"},
        {"/stream/abc", -1, "abc"},
        {"/stream/abc_", -1, "abc"},
        {"/stream/", -1, ""},
        {"abc_1", -1, ""},
        {"/a/b_x", -1, "b"},
    };
    for (const auto& c : cases) {
        auto [stream, channel] = RTSPServerFilter::parseStreamPath(c.path);
        EXPECT_EQ(stream, c.stream) << c.path;
        EXPECT_EQ(channel, c.channel) << c.path;
    }
}

}  // namespace
