#include "engine/front/entrance/RTSPServerFilter.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <future>

#include "EntranceTestSupport.h"
#include "engine/front/entrance/RTPSession.h"
#include "engine/front/entrance/RealTimeChannel.h"
#include "engine/transport/http/HttpConnection.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using core::entrance::RTSPServerFilter;
using core::entrance::rtl::RTPSession;
using entrance_testing::Reply;

// A real-time test source: an MPEG-TS file sent round and round as RTP (payload type 33) to every
// playing stream of its attached outputs, seven TS packets a datagram.
class TsRealTimeChannel : public logic::base::Channel, public core::entrance::RealTimeChannel {
  public:
    TsRealTimeChannel(const std::string& url, std::string ts, boost::asio::io_context& io)
        : Channel(url), ts_(std::move(ts)), timer_(io) {
        id = "rt1";
        kind = RealTime;
        answered = true;
        answerCode = 200;
        answerReason = "OK";
        answerContentType = "application/sdp";
        answerBody =
            "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=test\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
            "m=video 0 RTP/AVP 33\r\na=rtpmap:33 MP2T/90000\r\na=control:rt1_0\r\n";
    }

    std::shared_ptr<RTPSession> createRtpOutput(boost::asio::io_context& io) override {
        return std::make_shared<RTPSession>(io);
    }
    void attachOutput(const std::shared_ptr<RTPSession>& output, bool detach) override {
        if (detach) {
            ++detached;
            outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), output), outputs_.end());
            return;
        }
        output->innerInit(1);
        output->streams()[0].payloadType = 33;
        outputs_.push_back(output);
        if (outputs_.size() == 1)
            tick();
    }
    // Answers with the head of the file, enough for a client to see which body it got.
    bool attachHttpOutput(bool transportStream,
                          const std::shared_ptr<core::tarnel::HttpConnection>& connection) override {
        httpOutputs.push_back(transportStream);
        connection->sendResponse(200, "OK", transportStream ? "video/mp2t" : "video/x-flv",
                                 ts_.substr(0, 188));
        return true;
    }

    bool readSegmentData(int64_t, int64_t, int32_t&, bool&, int64_t&, std::string&) override { return false; }
    bool findSegmentByTime(int64_t, SegmentTime&) const override { return false; }
    bool segmentPieces(int64_t, std::vector<Piece>&) const override { return false; }
    int64_t firstSegmentId() const override { return -1; }

    int detached = 0;
    std::vector<bool> httpOutputs;
    logic::base::EventListener* listener = nullptr;

  private:
    void tick() {
        if (outputs_.empty())
            return;
        auto started = start_ == std::chrono::steady_clock::time_point{}
                           ? (start_ = std::chrono::steady_clock::now())
                           : start_;
        auto elapsed = std::chrono::steady_clock::now() - started;
        auto timestamp = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 90);
        for (int burst = 0; burst < 8; ++burst) {
            std::string payload;
            for (int i = 0; i < 7; ++i) {
                payload.append(ts_, offset_, 188);
                offset_ = (offset_ + 188) % ts_.size();
            }
            for (const auto& output : outputs_) {
                for (auto& stream : output->streams()) {
                    if (!stream.playing)
                        continue;
                    std::vector<uint8_t> packet(RTPSession::rtpHeaderSize + payload.size());
                    output->writeRtpHeader(stream, timestamp, packet.data());
                    std::memcpy(packet.data() + RTPSession::rtpHeaderSize, payload.data(), payload.size());
                    boost::system::error_code ignored;
                    output->rtpSocket().send_to(boost::asio::buffer(packet), stream.rtpDestination, 0,
                                                ignored);
                    output->countSent(stream, payload.size());
                }
            }
        }
        timer_.expires_after(std::chrono::milliseconds(10));
        timer_.async_wait([this](const boost::system::error_code& error) {
            if (!error)
                tick();
        });
    }

    std::string ts_;
    size_t offset_ = 0;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::time_point start_;
    std::vector<std::shared_ptr<RTPSession>> outputs_;
};

// One RTSP client connection: requests go out one at a time on it, each reply read whole.
class RtspClient {
  public:
    explicit RtspClient(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RtspClient() { ::close(fd_); }

    Reply request(const std::string& text) {
        Reply reply;
        if (!connected_ ||
            ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
            return reply;
        while (true) {
            size_t end = input_.find("\r\n\r\n");
            if (end != std::string::npos) {
                reply.head = input_.substr(0, end);
                std::string length = reply.header("Content-Length");
                size_t total = end + 4 + (length.empty() ? 0 : std::stoul(length));
                if (input_.size() >= total) {
                    reply.body = input_.substr(end + 4, total - end - 4);
                    input_.erase(0, total);
                    reply.status = std::atoi(reply.head.c_str() + reply.head.find(' ') + 1);
                    return reply;
                }
            }
            char buffer[4096];
            ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return reply;
            input_.append(buffer, static_cast<size_t>(n));
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::string input_;
};

// A UDP socket on a free even port of 127.0.0.1 and the port after it, as an RTSP player holds them.
struct ClientPorts {
    ClientPorts() {
        for (uint16_t port = 41000; port < 49000 && rtp < 0; port += 2) {
            int a = bindUdp(port);
            int b = a < 0 ? -1 : bindUdp(static_cast<uint16_t>(port + 1));
            if (a >= 0 && b >= 0) {
                rtp = a;
                rtcp = b;
                first = port;
            } else if (a >= 0) {
                ::close(a);
            }
        }
    }
    ~ClientPorts() {
        ::close(rtp);
        ::close(rtcp);
    }
    static int bindUdp(uint16_t port) {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return -1;
        }
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        return fd;
    }
    int rtp = -1;
    int rtcp = -1;
    uint16_t first = 0;
};

class RTSPServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string ffmpeg = testing_support::findTool("ffmpeg");
        if (ffmpeg.empty())
            GTEST_SKIP() << "ffmpeg missing";
        fs::path ts = home_.path() / "source.ts";
        ASSERT_EQ(testing_support::runCommand(ffmpeg +
                                              " -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 4 "
                                              "-c:v mpeg2video -g 10 -f mpegts '" +
                                              ts.string() + "'"),
                  0);
        std::string data = testing_support::readFile(ts);
        server_ = std::make_unique<entrance_testing::ServerFixture>(home_.path());
        auto* io = &server_->io();
        server_->onServiceThread([&] {
            server_->enviroment().rtlStreamEnabled = true;
            server_->server().channels().setChannelMaker(
                [this, data, io](
                    const std::string& url, const json::Value&, const std::map<std::string, std::string>&,
                    logic::base::EventListener* listener) -> std::shared_ptr<logic::base::Channel> {
                    channel_ = std::make_shared<TsRealTimeChannel>(url, data, *io);
                    channel_->listener = listener;
                    channel_->answered = answerAtOnce_;
                    return channel_;
                },
                {"test-rt"});
        });
    }
    void TearDown() override {
        if (server_)
            server_->onServiceThread([&] { channel_.reset(); });
    }

    size_t sessionCount() {
        size_t count = 0;
        server_->onServiceThread([&] { count = server_->server().rtsp().sessionCount(); });
        return count;
    }

    std::string base() const {
        return "rtsp://127.0.0.1:" + std::to_string(server_->port()) + "/stream/live";
    }

    bool answerAtOnce_ = true;
    testing_support::TempHome home_{false};
    std::unique_ptr<entrance_testing::ServerFixture> server_;
    std::shared_ptr<TsRealTimeChannel> channel_;
};

TEST_F(RTSPServerTest, FfprobeNegotiatesAndReadsTheRtpStream) {
    std::string ffprobe = testing_support::findTool("ffprobe");
    if (ffprobe.empty())
        GTEST_SKIP() << "ffprobe missing";
    std::string out;
    int status =
        testing_support::runCommand(ffprobe +
                                        " -v error -rtsp_transport udp -show_entries stream=codec_name "
                                        "-of csv=p=0 '" +
                                        base() + "?enc=raw&url=test-rt%3Alive'",
                                    &out);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("mpeg2video"), std::string::npos) << out;
    // ffprobe tears its session down as it leaves.
    EXPECT_EQ(sessionCount(), 0u);
    int detached = 0;
    server_->onServiceThread([&] { detached = channel_ ? channel_->detached : -1; });
    EXPECT_EQ(detached, 1);
}

TEST_F(RTSPServerTest, SessionsAnswerOnlyToTheirOwnConnection) {
    RtspClient first(server_->port());
    Reply options = first.request("OPTIONS " + base() + " RTSP/1.0\r\nCSeq: 7\r\n\r\n");
    EXPECT_EQ(options.head.substr(0, 15), "RTSP/1.0 200 OK");
    EXPECT_EQ(options.header("CSeq"), "7");
    EXPECT_EQ(options.header("Public"), "OPTIONS,DESCRIBE,SETUP,PLAY,TEARDOWN");
    EXPECT_EQ(first.request("OPTIONS " + base() + " RTSP/1.0\r\n\r\n").status, 400);

    Reply describe =
        first.request("DESCRIBE " + base() + "?enc=raw&url=test-rt%3Alive RTSP/1.0\r\nCSeq: 2\r\n\r\n");
    ASSERT_EQ(describe.status, 200);
    EXPECT_EQ(describe.header("Content-Base"), base() + "/");
    EXPECT_NE(describe.body.find("a=control:rt1_0"), std::string::npos);

    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    std::string transport =
        "RTP/AVP;unicast;client_port=" + std::to_string(ports.first) + "-" + std::to_string(ports.first + 1);
    Reply setup = first.request("SETUP " + base() + "/rt1_0 RTSP/1.0\r\nCSeq: 3\r\nTransport: " + transport +
                                "\r\n\r\n");
    ASSERT_EQ(setup.status, 200);
    std::string session = setup.header("Session");
    EXPECT_EQ(session.size(), 32u);
    EXPECT_EQ(setup.header("Transport").substr(0, transport.size() + 13), transport + ";server_port=");

    // A second client that names the first one's session gets nothing done.
    RtspClient second(server_->port());
    for (const char* method : {"TEARDOWN", "PLAY"}) {
        Reply foreign = second.request(std::string(method) + " " + base() +
                                       "/ RTSP/1.0\r\nCSeq: 1\r\nSession: " + session + "\r\n\r\n");
        EXPECT_EQ(foreign.status, 454) << method;
    }
    EXPECT_EQ(sessionCount(), 1u);
    EXPECT_EQ(
        first.request("GET_PARAMETER " + base() + "/ RTSP/1.0\r\nCSeq: 4\r\nSession: " + session + "\r\n\r\n")
            .header("Allow"),
        "SETUP,PLAY,TEARDOWN");

    Reply play =
        first.request("PLAY " + base() + "/ RTSP/1.0\r\nCSeq: 5\r\nSession: " + session + "\r\n\r\n");
    ASSERT_EQ(play.status, 200);
    EXPECT_EQ(play.header("RTP-Info").substr(0, 4 + base().size() + 7), "url=" + base() + "/rt1_0;");
    uint8_t packet[2048];
    ssize_t received = ::recv(ports.rtp, packet, sizeof(packet), 0);
    ASSERT_GT(received, 12);
    EXPECT_EQ(packet[0], 0x80);
    EXPECT_EQ(packet[1] & 0x7F, 33);
    EXPECT_EQ(packet[12], 0x47);

    Reply teardown =
        first.request("TEARDOWN " + base() + "/ RTSP/1.0\r\nCSeq: 6\r\nSession: " + session + "\r\n\r\n");
    EXPECT_EQ(teardown.status, 200);
    EXPECT_EQ(sessionCount(), 0u);
}

TEST_F(RTSPServerTest, SessionOfASilentPlayerIsDetached) {
    RtspClient client(server_->port());
    ASSERT_EQ(client.request("DESCRIBE " + base() + "?enc=raw&url=test-rt%3Alive RTSP/1.0\r\nCSeq: 1\r\n\r\n")
                  .status,
              200);
    ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    Reply setup = client.request(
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
    for (int round = 0; round < 600 && detached == 0; ++round) {
        server_->onServiceThread([&] { detached = channel_->detached; });
        if (detached == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(sessionCount(), 0u);
}

TEST_F(RTSPServerTest, SetupRefusesBadPathsAndTransports) {
    RtspClient client(server_->port());
    ASSERT_EQ(client.request("DESCRIBE " + base() + "?enc=raw&url=test-rt%3Alive RTSP/1.0\r\nCSeq: 1\r\n\r\n")
                  .status,
              200);
    struct Case {
        std::string path;
        std::string transport;
        int status;
    };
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
        Reply reply = client.request("SETUP " + base() + c.path +
                                     " RTSP/1.0\r\nCSeq: 2\r\nTransport: " + c.transport + "\r\n\r\n");
        EXPECT_EQ(reply.status, c.status) << c.path << " " << c.transport;
    }
    EXPECT_EQ(client
                  .request("SETUP " + base() +
                           "/rt1_0 RTSP/1.0\r\nCSeq: 3\r\nSession: 1001ASSAA\r\nTransport: "
                           "RTP/AVP;unicast;client_port=5000-5001\r\n\r\n")
                  .status,
              454);
    EXPECT_EQ(sessionCount(), 0u);
}

TEST_F(RTSPServerTest, DescribeWaitsForTheChannelAndFollowsItsRedirect) {
    answerAtOnce_ = false;
    RtspClient client(server_->port());
    auto pending = std::async(std::launch::async, [&] {
        return client.request("DESCRIBE " + base() +
                              "?enc=raw&url=test-rt%3Alive RTSP/1.0\r\nCSeq: 9\r\n\r\n");
    });
    size_t parked = 0;
    for (int round = 0; round < 600 && parked == 0; ++round) {
        server_->onServiceThread([&] { parked = server_->server().notifierCount(); });
        if (parked == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(parked, 1u);
    server_->onServiceThread([&] {
        channel_->answered = true;
        channel_->answerCode = 302;
        channel_->answerReason = "Found";
        channel_->answerBody = "rtsp://127.0.0.1:1/elsewhere";
        channel_->listener->onChannelEvent(channel_, -1, 0);
    });
    Reply reply = pending.get();
    EXPECT_EQ(reply.head.substr(0, 18), "RTSP/1.0 302 Found");
    EXPECT_EQ(reply.header("Location"), "rtsp://127.0.0.1:1/elsewhere");
    size_t left = 1;
    server_->onServiceThread([&] { left = server_->server().notifierCount(); });
    EXPECT_EQ(left, 0u);
}

TEST_F(RTSPServerTest, ProgressiveStreamsPickTheirOutputByPath) {
    const std::string query = "?enc=raw&url=test-rt%3Alive";
    EXPECT_EQ(entrance_testing::get(server_->port(), "/stream/live.mp4" + query).status, 404);
    Reply ts = entrance_testing::get(server_->port(), "/stream/live.ts.flv" + query);
    EXPECT_EQ(ts.status, 200);
    EXPECT_EQ(ts.header("Content-Type"), "video/mp2t");
    Reply flv = entrance_testing::get(server_->port(), "/stream/live.flv" + query);
    EXPECT_EQ(flv.header("Content-Type"), "video/x-flv");
    std::vector<bool> outputs;
    server_->onServiceThread([&] { outputs = channel_->httpOutputs; });
    EXPECT_EQ(outputs, (std::vector<bool>{true, false}));
}

TEST(RTSPStreamPathTest, ReadsChannelAndStreamFromTheLastElement) {
    struct Case {
        std::string path;
        int stream;
        std::string channel;
    };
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
