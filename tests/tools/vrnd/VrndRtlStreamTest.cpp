// A real-time stream through the engine daemon: nginx with its RTMP module fed by ffmpeg, an "rtmp"
// play address opened on vrnd, and ffprobe reading what the daemon serves of it: MPEG-TS and FLV over
// HTTP, and RTP for an RTSP session, which lives on its player's reports.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// The player's side of an RTSP session on the daemon: its video track set up to its own ports on one
// connection, played on a second one, with its receiver reports going back all along.
struct RtspPlayer {
    RtspPlayer(int port, const std::string& base, const std::string& query) {
        control = std::make_unique<testing_support::RtspClient>(port);
        const auto describe = control->request("DESCRIBE " + base + query + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
        const size_t at = describe.body.find("a=control:");
        if (describe.status != 200 || at == std::string::npos || ports.first == 0)
            return;
        track = describe.header("Content-Base") +
                describe.body.substr(at + 10, describe.body.find_first_of("\r\n", at) - at - 10);
        setup = control->request(
            "SETUP " + track + " RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP;unicast;client_port=" +
            std::to_string(ports.first) + "-" + std::to_string(ports.first + 1) + "\r\n\r\n");
        const std::string transport = setup.header("Transport");
        const size_t server = transport.find("server_port=");
        if (setup.status != 200 || server == std::string::npos)
            return;
        session = setup.header("Session");
        control = std::make_unique<testing_support::RtspClient>(port);
        play = control->request("PLAY " + base + "/ RTSP/1.0\r\nCSeq: 3\r\nSession: " + session + "\r\n\r\n");
        reports.add(static_cast<uint16_t>(std::atoi(transport.c_str() + server + 12) + 1));
    }

    // Whether RTP packets keep coming for `span`.
    bool receivesFor(std::chrono::seconds span, size_t& packets) const {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            uint8_t packet[2048];
            if (::recv(ports.rtp, packet, sizeof(packet), 0) <= 12)
                return false;
            ++packets;
        }
        return true;
    }

    testing_support::ClientPorts ports;
    testing_support::ReceiverReports reports{ports.rtcp};
    std::unique_ptr<testing_support::RtspClient> control;
    std::string track;
    testing_support::RtspReply setup;
    testing_support::RtspReply play;
    std::string session;
};

// Every RTP packet that has reached the socket so far, without waiting for more.
size_t packetsWaiting(int fd) {
    size_t count = 0;
    uint8_t packet[2048];
    while (::recv(fd, packet, sizeof(packet), MSG_DONTWAIT) > 0)
        ++count;
    return count;
}

// What another local client can make of the engine's log as a session id: every value the log shows for a
// Session header and every word of 8 or more hexadecimal digits.
std::set<std::string> sessionIdsIn(const std::string& log) {
    std::set<std::string> found;
    static const std::regex header("[Ss]ession[^A-Za-z0-9#]{1,3}([#A-Za-z0-9]+)");
    static const std::regex hex("[0-9A-Fa-f]{8,}");
    for (const std::regex* pattern : {&header, &hex}) {
        for (std::sregex_iterator it(log.begin(), log.end(), *pattern), end; it != end; ++it)
            found.insert((*it)[pattern == &header ? 1 : 0].str());
    }
    return found;
}

// A second local client reads every log answer while a player sets up and plays, then names each id it
// could find there to end the player's session and to send its stream to the client's own ports: the
// player's stream goes on, to the player alone, and the id is nowhere in the log.
TEST_F(VrndRtlStreamTest, AClientReadingTheLogCanNeitherStopNorRedirectAPlayersRtspStream) {
    ASSERT_EQ(playOnceReady().status, 200);
    const std::string base = "rtsp://" + local() + "/stream/live";
    std::atomic<bool> reading{true};
    std::mutex mutex;
    std::string read;
    std::thread reader([&] {
        do {
            const std::string text =
                daemon->get("/log/text?limit=100000").body + daemon->get("/log/pipe?limit=100000").body;
            std::lock_guard<std::mutex> lock(mutex);
            read += text;
        } while (reading);
    });
    RtspPlayer player(daemon->port, base, query);
    reading = false;
    reader.join();
    ASSERT_EQ(player.setup.status, 200) << player.setup.head;
    ASSERT_EQ(player.play.status, 200) << player.play.head;
    ASSERT_EQ(player.session.size(), 32u);
    read += daemon->get("/log/text?limit=100000").body + daemon->get("/log/pipe?limit=100000").body;
    EXPECT_NE(read.find("SETUP has add session"), std::string::npos);
    EXPECT_EQ(read.find(player.session), std::string::npos);

    testing_support::ClientPorts stolen;
    ASSERT_GT(stolen.first, 0);
    const std::set<std::string> ids = sessionIdsIn(read);
    ASSERT_FALSE(ids.empty());
    testing_support::RtspClient intruder(daemon->port);
    int cseq = 1;
    for (const std::string& id : ids) {
        for (const std::string& request :
             {"SETUP " + player.track + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq) + "\r\nSession: " +
                  id + "\r\nTransport: RTP/AVP;unicast;client_port=" + std::to_string(stolen.first) + "-" +
                  std::to_string(stolen.first + 1) + "\r\n\r\n",
              "PLAY " + base + "/ RTSP/1.0\r\nCSeq: " + std::to_string(++cseq) + "\r\nSession: " + id +
                  "\r\n\r\n",
              "TEARDOWN " + base + "/ RTSP/1.0\r\nCSeq: " + std::to_string(++cseq) + "\r\nSession: " + id +
                  "\r\n\r\n"}) {
            const auto reply = intruder.request(request);
            ASSERT_NE(reply.status, 0) << request;
            EXPECT_NE(reply.status, 200) << request;
        }
    }

    // Past one of the daemon's 5-second sweeps.
    size_t packets = 0;
    EXPECT_TRUE(player.receivesFor(std::chrono::seconds(7), packets)) << "after " << packets << " packet(s)";
    EXPECT_EQ(packetsWaiting(stolen.rtp), 0u);
    EXPECT_EQ(testing_support::readFile(home.path() / "vrn.log").find(player.session), std::string::npos);
}

// One client holds every session the daemon allows, on four connections, and sets each up again every
// 2 s without ever playing one: a player, and ffprobe after it, still get theirs.
TEST_F(VrndRtlStreamTest, SessionsHeldUnplayedKeepNoRtspPlayerOut) {
    ASSERT_EQ(playOnceReady().status, 200);
    const std::string base = "rtsp://" + local() + "/stream/live";
    testing_support::ClientPorts held;
    ASSERT_GT(held.first, 0);
    std::vector<std::unique_ptr<testing_support::RtspClient>> connections;
    std::vector<std::vector<std::string>> sessions;
    std::string track;
    const std::string transport = "Transport: RTP/AVP;unicast;client_port=" + std::to_string(held.first) +
                                  "-" + std::to_string(held.first + 1) + "\r\n";
    for (int c = 0; c < 4; ++c) {
        connections.push_back(std::make_unique<testing_support::RtspClient>(daemon->port));
        const auto describe =
            connections.back()->request("DESCRIBE " + base + query + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
        const size_t at = describe.body.find("a=control:");
        ASSERT_NE(at, std::string::npos) << describe.head;
        track = describe.header("Content-Base") +
                describe.body.substr(at + 10, describe.body.find_first_of("\r\n", at) - at - 10);
        sessions.emplace_back();
        for (int i = 0; i < 4; ++i) {
            const auto setup = connections.back()->request("SETUP " + track + " RTSP/1.0\r\nCSeq: 2\r\n" +
                                                           transport + "\r\n");
            ASSERT_EQ(setup.status, 200) << c << "/" << i;
            sessions.back().push_back(setup.header("Session"));
        }
    }
    std::atomic<bool> holding{true};
    std::thread refresher([&] {
        while (holding) {
            for (size_t c = 0; c < connections.size(); ++c) {
                for (const auto& id : sessions[c])
                    connections[c]->request("SETUP " + track + " RTSP/1.0\r\nCSeq: 3\r\nSession: " + id +
                                            "\r\n" + transport + "\r\n");
            }
            const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (holding && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    RtspPlayer player(daemon->port, base, query);
    EXPECT_EQ(player.setup.status, 200) << player.setup.head;
    EXPECT_EQ(player.play.status, 200) << player.play.head;
    size_t packets = 0;
    // Past one of the daemon's 5-second sweeps.
    EXPECT_TRUE(player.setup.status == 200 && player.receivesFor(std::chrono::seconds(7), packets))
        << "after " << packets << " packet(s)";
    std::string out;
    EXPECT_EQ(testing_support::runCommand(ffprobe +
                                              " -v error -rtsp_transport udp -show_entries stream=codec_name "
                                              "-of compact=p=0 '" +
                                              base + query + "'",
                                          &out),
              0)
        << out;
    EXPECT_NE(out.find("codec_name=h264"), std::string::npos) << out;
    holding = false;
    refresher.join();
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
