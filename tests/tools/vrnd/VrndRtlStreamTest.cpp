// A real-time stream through the engine daemon: nginx with its RTMP module fed by ffmpeg, an "rtmp"
// play address opened on vrnd, and ffprobe reading what the daemon serves of it: MPEG-TS and FLV over
// HTTP, and RTP for an RTSP session, which lives on its player's reports.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/FixtureFile.h"
#include "devserver/LoopbackHttpServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxRtmp.h"
#include "tests/support/RtspPlayer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeService.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

class VrndRtlStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ffprobe = testing_support::findTool("ffprobe");
        if (!testing_support::NginxRtmp::available() || ffprobe.empty())
            SKIP_FOR_MISSING_TOOL() << "needs nginx with its RTMP module, ffmpeg and ffprobe";
        ASSERT_TRUE(rtmp.start()) << rtmp.errorLog();
        rtmp.publish("cam1", 120);
        daemon = std::make_unique<testing_support::VrndEngine>(
            std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", home.path(),
            "&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&enable_rtl_stream=1");
        ASSERT_GT(daemon->port, 0);
        query = "?enc=raw&url=" + testing_support::percentEncoded(rtmp.url("cam1") + "?debuglink=1");
    }

    // Plays the stream; one not published yet times its channel out, which is stopped and opened again.
    testing_support::VrndReply playOnceReady() const { return playOnceReady(*daemon, query); }
    static testing_support::VrndReply playOnceReady(const testing_support::VrndEngine& engine,
                                                    const std::string& playQuery) {
        testing_support::VrndReply play;
        testing_support::pollUntil([&] {
            play = engine.get("/play" + playQuery);
            if (play.status != 200)
                engine.get("/play/stop" + playQuery);
            return play.status == 200;
        });
        return play;
    }

    std::string local() const { return "127.0.0.1:" + std::to_string(daemon->port); }

    testing_support::TempHome home{false};
    testing_support::NginxRtmp rtmp;
    std::unique_ptr<testing_support::VrndEngine> daemon;
    std::string ffprobe;
    std::string query;
};

TEST_F(VrndRtlStreamTest, RtmpAddressPlaysAsSdpTransportStreamFlvAndRtsp) {
    const testing_support::VrndReply play = playOnceReady();
    ASSERT_EQ(play.status, 200) << play.body << rtmp.publisherLog();
    EXPECT_NE(play.body.find("m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"), std::string::npos)
        << play.body;
    EXPECT_NE(play.body.find("sprop-parameter-sets="), std::string::npos) << play.body;
    EXPECT_NE(play.body.find("m=audio 0 RTP/AVP 97\r\na=rtpmap:97 mpeg4-generic/44100/2\r\n"),
              std::string::npos)
        << play.body;

    for (const char* format : {"ts", "flv"}) {
        SCOPED_TRACE(format);
        std::string out;
        const std::string url = "http://" + local() + "/stream/live." + format + query;
        // The FLV answer's metadata is stamped 0 and its media with the stream's own time, seconds
        // later: the probe must look that far to see the media streams.
        const std::string options = format == std::string("flv") ? "-analyzeduration 30000000" : "";
        testing_support::runCommand(
            ffprobe + " -v error " + options +
                " -show_entries stream=codec_name:format=format_name -of compact=p=0 '" + url + "'",
            &out);
        EXPECT_NE(out.find("codec_name=h264"), std::string::npos) << out;
        EXPECT_NE(out.find("codec_name=aac"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("format_name=") + (format == std::string("ts") ? "mpegts" : "flv")),
                  std::string::npos)
            << out;
        // The audio and video packets' decoding times rise and stay within the few seconds read (FLV
        // also has its metadata as a data packet of its own).
        const auto times =
            testing_support::probePacketTimes(ffprobe, options + " -read_intervals %+#100", url, &out);
        size_t media = 0;
        for (const auto& [stream, list] : times) {
            if (list.size() < 2)
                continue;
            media += 1;
            for (size_t i = 1; i < list.size(); ++i)
                EXPECT_LE(list[i - 1], list[i]) << stream << " at " << i;
            EXPECT_LT(list.back() - list.front(), 10.0) << stream;
        }
        EXPECT_EQ(media, 2u) << out;
    }

    std::string out;
    EXPECT_EQ(
        testing_support::runCommand(ffprobe +
                                        " -v error -rtsp_transport udp -show_entries "
                                        "stream=codec_name,width,height,sample_rate,channels -of compact=p=0 "
                                        "'rtsp://" +
                                        local() + "/stream/live" + query + "'",
                                    &out),
        0);
    EXPECT_NE(out.find("codec_name=h264|width=320|height=240"), std::string::npos) << out;
    // The publisher's tone is mono, which its AAC configuration says whatever the metadata claims.
    EXPECT_NE(out.find("codec_name=aac|sample_rate=44100|channels=1"), std::string::npos) << out;
}

// A stream address that is no debug link is signed with its platform's stream key, asked of the GSLB
// service it names, and played from the location that service answers with.
TEST_F(VrndRtlStreamTest, AStreamAddressIsSignedAndPlayedFromTheLocationItsGslbServiceNames) {
    DevServer gslb;
    ASSERT_TRUE(gslb.start(0));
    DevServer::Override answer;
    answer.contentType = "application/json";
    answer.body = "{\"ercode\":0,\"location\":\"" + rtmp.url("cam1") +
                  "\",\"nodelist\":[{\"name\":\"origin\","
                  "\"location\":\"" +
                  rtmp.url("cam1") + "\"}]}";
    gslb.setOverride("/live/cam1", answer);
    testing_support::TempHome signingHome{false};
    testing_support::VrndEngine signing(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                        signingHome.path(),
                                        "&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&enable_rtl_stream=1"
                                        "&stream_keys=web:stream-secret");
    ASSERT_GT(signing.port, 0);
    const std::string address = gslb.baseURL() + "/live/cam1?stream_id=cam1&scheme=rtmp&splatid=web";
    const std::string playQuery = "?enc=raw&url=" + testing_support::percentEncoded(address);

    const testing_support::VrndReply play = playOnceReady(signing, playQuery);
    ASSERT_EQ(play.status, 200) << play.body << rtmp.publisherLog();
    EXPECT_NE(play.body.find("m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"), std::string::npos)
        << play.body;
    const auto requests = gslb.requestsFor("/live/cam1");
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) {
        const std::string tm = testing_support::queryValue(request.query, "tm");
        EXPECT_FALSE(tm.empty()) << request.query;
        EXPECT_EQ(testing_support::queryValue(request.query, "key"), md5Hex("cam1," + tm + ",stream-secret"))
            << request.query;
        EXPECT_EQ(testing_support::queryValue(request.query, "vrn"), "1022") << request.query;
        EXPECT_EQ(testing_support::queryValue(request.query, "format"), "1") << request.query;
    }
    // The stream key itself goes nowhere.
    EXPECT_EQ(testing_support::readFile(signingHome.path() / "vrn.log").find("stream-secret"),
              std::string::npos);
}

TEST_F(VrndRtlStreamTest, StoppingTheChannelEndsItsProgressiveAnswers) {
    ASSERT_EQ(playOnceReady().status, 200);
    // The answer is read to the end of the connection, which only the channel's end brings.
    auto stream = std::async(std::launch::async, [&] { return daemon->get("/stream/live.flv" + query); });
    ASSERT_TRUE(testing_support::pollUntil([&] {
        const std::string log = testing_support::readFile(home.path() / "vrn.log");
        return log.find("HttpPDOut") != std::string::npos && log.find("Start response") != std::string::npos;
    }));
    EXPECT_EQ(daemon->get("/play/stop" + query).status, 200);
    const bool ended = stream.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    // Otherwise only the daemon's end lets the read finish.
    if (!ended)
        daemon->stop();
    ASSERT_TRUE(ended);
    const auto answer = stream.get();
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("FLV"), std::string::npos);
}

TEST_F(VrndRtlStreamTest, AnRtspSessionPlaysPastItsConnectionsUntilItsPlayerStopsReporting) {
    ASSERT_EQ(playOnceReady().status, 200);
    const std::string base = "rtsp://" + local() + "/stream/live";
    auto control = std::make_unique<testing_support::RtspClient>(daemon->port);
    const auto describe = control->request("DESCRIBE " + base + query + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
    ASSERT_EQ(describe.status, 200) << describe.head;
    const size_t at = describe.body.find("a=control:");
    ASSERT_NE(at, std::string::npos) << describe.body;
    const std::string track =
        describe.body.substr(at + 10, describe.body.find_first_of("\r\n", at) - at - 10);
    testing_support::ClientPorts ports;
    ASSERT_GT(ports.first, 0);
    const auto setup = control->request(
        "SETUP " + describe.header("Content-Base") + track +
        " RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP;unicast;client_port=" + std::to_string(ports.first) +
        "-" + std::to_string(ports.first + 1) + "\r\n\r\n");
    ASSERT_EQ(setup.status, 200) << setup.head;
    const std::string transport = setup.header("Transport");
    ASSERT_NE(transport.find("server_port="), std::string::npos) << transport;
    const int serverPort = std::atoi(transport.c_str() + transport.find("server_port=") + 12);

    // The player hangs up, plays over a connection of its own and hangs that up too, reporting all along.
    control = std::make_unique<testing_support::RtspClient>(daemon->port);
    const auto play = control->request(
        "PLAY " + base + "/ RTSP/1.0\r\nCSeq: 3\r\nSession: " + setup.header("Session") + "\r\n\r\n");
    ASSERT_EQ(play.status, 200) << play.head;
    control.reset();
    auto reports = std::make_unique<testing_support::ReceiverReports>(ports.rtcp);
    reports->add(static_cast<uint16_t>(serverPort + 1));
    // More than two of the daemon's 5-second sweeps.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    size_t packets = 0;
    while (std::chrono::steady_clock::now() < until) {
        uint8_t packet[2048];
        ASSERT_GT(::recv(ports.rtp, packet, sizeof(packet), 0), 12)
            << "after " << packets << " packet(s), server port " << serverPort << ", player port "
            << ports.first;
        ++packets;
    }

    // Without reports the session ends within two sweeps and the stream stops.
    reports.reset();
    timeval wait{2, 0};
    ::setsockopt(ports.rtp, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    bool stopped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stopped && std::chrono::steady_clock::now() < deadline) {
        uint8_t packet[2048];
        stopped = ::recv(ports.rtp, packet, sizeof(packet), 0) < 0;
    }
    EXPECT_TRUE(stopped);
}

// A GSLB service that checks the signature's time: a "tm" that has passed by its clock (the time service's)
// is refused with 428, which makes the engine ask the time again; a current one gets the stream's location.
class CheckingGslb {
  public:
    CheckingGslb(const testing_support::TimeService& clock, std::string location)
        : clock_(clock), location_(std::move(location)) {
        server_.routes().Get("/live/cam1", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string tm = req.get_param_value("tm");
            const long long value = std::atoll(tm.c_str());
            const bool current = !tm.empty() && value >= clock_.now();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                times_.push_back(value);
                keys_.push_back(req.get_param_value("key"));
            }
            res.set_content(current ? "{\"ercode\":0,\"location\":\"" + location_ +
                                          "\",\"nodelist\":[{\"name\":\"origin\",\"location\":\"" +
                                          location_ + "\"}]}"
                                    : std::string("{\"ercode\":428,\"errinfo\":\"signature expired\"}"),
                            "application/json");
        });
        port_ = server_.start(0);
    }
    ~CheckingGslb() { server_.stop(); }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/live/cam1"; }
    int port() const { return port_; }
    // The "tm" and "key" of every request so far, in arrival order.
    std::vector<std::pair<long long, std::string>> signatures() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::pair<long long, std::string>> out;
        for (size_t i = 0; i < times_.size(); ++i)
            out.emplace_back(times_[i], keys_[i]);
        return out;
    }

  private:
    const testing_support::TimeService& clock_;
    std::string location_;
    LoopbackHttpServer server_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::vector<long long> times_;
    std::vector<std::string> keys_;
};

// The signature expires 300 s after it is made: when the stream's source is lost long after the open, the
// GSLB service is asked again with a signature made at that time, not the open's (after the service's
// refusal has made the engine ask the time again).
TEST_F(VrndRtlStreamTest, ARefreshLongAfterTheOpenIsSignedWithTheServerTimeOfTheRefresh) {
    auto source = std::make_unique<testing_support::NginxRtmp>();
    ASSERT_TRUE(source->start()) << source->errorLog();
    source->publish("cam1", 120);
    testing_support::TimeService clock;
    ASSERT_GT(clock.port(), 0);
    CheckingGslb gslb(clock, source->url("cam1"));
    ASSERT_GT(gslb.port(), 0);
    testing_support::TempHome signingHome{false};
    testing_support::VrndEngine signing(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                        signingHome.path(),
                                        "&gslb_host=127.0.0.1:9&selector_host=127.0.0.1:9&enable_rtl_stream=1"
                                        "&stream_keys=web:stream-secret&time_host=" +
                                            clock.host());
    ASSERT_GT(signing.port, 0);
    const std::string playQuery =
        "?enc=raw&url=" +
        testing_support::percentEncoded(gslb.url() + "?stream_id=cam1&scheme=rtmp&splatid=web");
    ASSERT_EQ(playOnceReady(signing, playQuery).status, 200) << source->publisherLog();
    const size_t atOpen = gslb.signatures().size();
    ASSERT_GT(atOpen, 0u);

    // An hour on, the source goes away: the channel asks for CDN nodes again.
    clock.setAhead(3600);
    source.reset();
    EXPECT_TRUE(testing_support::pollUntil(
        [&] {
            const auto signatures = gslb.signatures();
            return signatures.size() > atOpen && signatures.back().first >= clock.now() + 250;
        },
        std::chrono::seconds(90)))
        << "last tm " << gslb.signatures().back().first << ", service time " << clock.now();
    for (const auto& [tm, key] : gslb.signatures())
        EXPECT_EQ(key, md5Hex("cam1," + std::to_string(tm) + ",stream-secret")) << tm;
}

}  // namespace

#endif
