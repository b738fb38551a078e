// The engine tools as the local API drives them: the support console session, the node speed test and
// the TS to MP4 conversion of the segment-data call, each against loopback servers.

#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "EntranceTestSupport.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/entrance/LogPipe.h"
#include "engine/front/entrance/MainService.h"
#include "engine/front/entrance/VrnEngine.h"
#include "engine/transport/Compression.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/websocket/WebSocketConnection.h"
#include "engine/transport/websocket/WebSocketConnectionListener.h"
#include "engine/transport/websocket/WebSocketServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using entrance_testing::get;
using tools::collector::SupportSession;

// The support console on 127.0.0.1: opens a session with the id "42" and keeps the reports it gets.
class LoopbackConsole : public core::tarnel::WebSocketConnectionListener {
  public:
    explicit LoopbackConsole(boost::asio::io_context& io) : server("console", io, this) {
        if (!server.open("127.0.0.1", port, false, true))
            throw std::runtime_error("console listen failed");
    }
    bool onConnectionOpened(core::tarnel::WebSocketConnection*) override { return true; }
    bool onConnectionClosed(core::tarnel::WebSocketConnection*) override { return true; }
    bool onConnectionMessage(core::tarnel::WebSocketConnection* connection, const char* data,
                             size_t size) override {
        json::Value header;
        std::string payload;
        if (!SupportSession::unpackMessage(data, size, header, payload))
            return true;
        std::string action = header["action"].asString();
        json::Value answer(json::objectValue);
        if (action == "createSessionRequest") {
            answer["action"] = json::Value("createSessionResponse");
            answer["errorCode"] = json::Value(0);
            answer["sessionId"] = json::Value("42");
            answer["serverTime"] = json::Value(1000);
            answer["expireTime"] = json::Value(900000);
            answer["reportInterval"] = json::Value(1);
        } else if (action == "reportLogRequest") {
            std::string text;
            if (core::tarnel::inflateData(payload.data(), payload.size(), text, true) == 0) {
                std::lock_guard<std::mutex> lock(mutex);
                reports.push_back(text);
            }
            answer["action"] = json::Value("reportLogResponse");
        }
        connection->send(true, SupportSession::packMessage(answer, ""));
        return true;
    }
    size_t reportCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports.size();
    }
    std::string firstReport() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports.empty() ? std::string() : reports.front();
    }

    uint16_t port = 0;
    core::tarnel::WebSocketServer server;
    std::mutex mutex;
    std::vector<std::string> reports;
};

// GSLB node list and content nodes on 127.0.0.1.
class LoopbackNodes {
  public:
    LoopbackNodes() {
        server_.Get("/recommend", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                sizes_ += request.get_param_value("size") + ";";
            }
            std::string list = "<root><host>nodes.test</host><nodelist>";
            for (int i = 0; i < 8; ++i)
                list += "<node gone=\"g" + std::to_string(i) + "\" name=\"n" + std::to_string(i) + "\">" +
                        base() + "/node/4096</node>";
            response.set_content(list + "</nodelist></root>", "text/xml");
        });
        server_.Get(R"(/node/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(std::stoul(request.matches[1]), 'x'),
                                 "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackNodes() {
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string base() const { return "http://" + address(); }
    std::string sizes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sizes_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string sizes_;
};

// A local server whose settings send the support console and the GSLB node list to loopback servers.
class ToolsEngine {
  public:
    explicit ToolsEngine(const std::string& gslb) : console_(io_) {
        enviroment_.rootDomain = "loopback";
        auto& hosts = enviroment_.domainHostTables["loopback"];
        hosts[core::tarnel::Enviroment::kLogHost] = "127.0.0.1:" + std::to_string(console_.port);
        hosts[core::tarnel::Enviroment::kSecondGslbHost] = gslb;
        logPipe_->append(2, "test", "marker line for the console");
        server_ = std::make_shared<core::entrance::HlsServer>(io_, 0, enviroment_, logPipe_);
        port_ = entrance_testing::serveOnLoopback(*server_, io_, thread_);
    }
    ~ToolsEngine() {
        io_.stop();
        thread_.join();
        server_->shutdown();
    }
    uint16_t port() const { return port_; }
    LoopbackConsole& console() { return console_; }

  private:
    boost::asio::io_context io_;
    core::tarnel::Enviroment enviroment_;
    LoopbackConsole console_;
    std::shared_ptr<core::entrance::LogPipe> logPipe_ = std::make_shared<core::entrance::LogPipe>();
    std::shared_ptr<core::entrance::HlsServer> server_;
    std::thread thread_;
    uint16_t port_ = 0;
};

nlohmann::json parsed(const entrance_testing::Reply& reply) {
    return nlohmann::json::parse(reply.body, nullptr, false);
}

}  // namespace

TEST(ToolsApiTest, SupportSessionOpensAtTheConsoleAndReportsTheEngineState) {
    ToolsEngine engine("127.0.0.1:1");
    entrance_testing::Reply opened = get(engine.port(), "/support/open?contact=ann&remarks=slow");
    ASSERT_EQ(opened.status, 200) << opened.head;
    EXPECT_EQ(opened.header("Content-Type"), "application/json; charset=utf-8");
    auto state = parsed(opened);
    EXPECT_EQ(state["errorCode"], 0) << opened.body;
    EXPECT_EQ(state["serviceNumber"], "0000000042") << opened.body;

    ASSERT_TRUE(testing_support::pollUntil([&] { return engine.console().reportCount() >= 1; }));
    auto report = nlohmann::json::parse(engine.console().firstReport(), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_TRUE(report["module"].contains("version"));
    EXPECT_TRUE(report["system"].contains("cpu"));
    EXPECT_TRUE(report["system"].contains("networks")) << "the session asks for the network list";
    EXPECT_EQ(report["support"]["serviceNumber"], "0000000042");
    ASSERT_TRUE(report["logs"].is_array());
    bool marker = false;
    for (const auto& line : report["logs"])
        marker = marker || line["content"] == "marker line for the console";
    EXPECT_TRUE(marker) << report["logs"].dump();

    // The log time the report reached is kept, so the next report sends only newer lines.
    auto current = parsed(get(engine.port(), "/support/state"));
    EXPECT_EQ(current["errorCode"], 0);
    EXPECT_GT(current["lastPipeLogTime"].get<int64_t>(), 0);
    EXPECT_GE(current["totalSubmitTimes"].get<int64_t>(), 1);

    EXPECT_EQ(parsed(get(engine.port(), "/support/stop")), nlohmann::json::parse(R"({"errorCode":0})"));
    EXPECT_EQ(parsed(get(engine.port(), "/support/state"))["errorCode"], SupportSession::kNoSession);
}

TEST(ToolsApiTest, SpeedTestMeasuresAtMostSixNodesFromTheNodeList) {
    LoopbackNodes nodes;
    ToolsEngine engine(nodes.address());
    entrance_testing::Reply started = get(engine.port(), "/speed/start?size=3&timeout=30&node=9");
    EXPECT_EQ(started.header("Content-Type"), "application/json");
    EXPECT_EQ(parsed(started)["result"], "success");

    nlohmann::json result;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        result = parsed(get(engine.port(), "/speed/result?format=json"));
        return result.is_object() && result["allfinish"] == 1;
    })) << result.dump();
    EXPECT_EQ(nodes.sizes(), "3;");
    EXPECT_EQ(result["host"], "nodes.test");
    ASSERT_EQ(result["items"].size(), 6u) << "a node count above 6 is capped";
    for (const auto& item : result["items"])
        EXPECT_EQ(item["result"], "OK") << item.dump();

    entrance_testing::Reply xml = get(engine.port(), "/speed/result");
    EXPECT_EQ(xml.header("Content-Type"), "text/xml");
    EXPECT_EQ(xml.body.rfind("<?xml", 0), 0u) << xml.body;
    EXPECT_NE(xml.body.find("n5"), std::string::npos) << xml.body;
    EXPECT_EQ(parsed(get(engine.port(), "/speed/stop"))["result"], "success");
}

class SegmentConversionTest : public ::testing::Test {
  protected:
    SegmentConversionTest() : home_(false) {}
    ~SegmentConversionTest() override { vrn_stop_service(); }

    testing_support::TempHome home_;
};

TEST_F(SegmentConversionTest, SegmentDataConvertsToAnMp4WithBothTracks) {
    if (testing_support::findTool("ffmpeg").empty() || testing_support::findTool("ffprobe").empty())
        SKIP_FOR_MISSING_TOOL() << "ffmpeg and ffprobe are not installed";
    fs::path both = home_.path() / "both";
    ASSERT_TRUE(entrance_testing::makeHls(both, 3));
    // The same kind of segment without its audio track.
    fs::path videoOnly = home_.path() / "video";
    fs::create_directories(videoOnly);
    testing_support::writeFile(videoOnly / "index.m3u8", "#EXTM3U\n#EXTINF:1.0,\nv.ts\n#EXT-X-ENDLIST\n");
    ASSERT_EQ(testing_support::runCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 1 "
                                          "-c:v libx264 -g 10 -f mpegts '" +
                                          (videoOnly / "v.ts").string() + "'"),
              0);

    core::entrance::MainService* service = core::entrance::MainService::createInstance();
    service->setChannelMaker(entrance_testing::folderChannelMaker(), {"test-hls"});
    ASSERT_TRUE(service->initialize("port=0&data_dir=" + home_.path().string() + "&log_type=0"));
    auto port = static_cast<uint16_t>(vrn_service_port());
    std::string url = "test-hls:" + both.string();
    ASSERT_EQ(get(port, "/play?enc=raw&url=" + core::common::urlEncode(url)).status, 200);
    fs::path out = home_.path() / "segment.mp4";
    int32_t width = 0;
    int32_t height = 0;
    int32_t code = -7;
    double offset = -1;
    double duration = -1;
    int32_t size = -1;
    EXPECT_EQ(vrn_get_channel_segment_data(url.c_str(), out.c_str(), 1, 1.5, &width, &height, &code, &offset,
                                           &duration, &size),
              0);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(width, 480) << "a segment without a picture size converts at the default";
    EXPECT_EQ(height, 272);
    EXPECT_EQ(static_cast<uintmax_t>(size), fs::file_size(out));

    std::string errors;
    EXPECT_EQ(
        testing_support::runCommand("ffmpeg -v error -i '" + out.string() + "' -f null - 2>&1", &errors), 0);
    EXPECT_EQ(errors, "");
    std::string probe;
    ASSERT_EQ(
        testing_support::runCommand("ffprobe -v error -show_streams -of json '" + out.string() + "'", &probe),
        0);
    auto streams = nlohmann::json::parse(probe)["streams"];
    ASSERT_EQ(streams.size(), 2u) << probe;
    std::set<std::string> tags;
    for (const auto& stream : streams) {
        tags.insert(stream["codec_tag_string"].get<std::string>());
        EXPECT_NEAR(std::stod(stream["duration"].get<std::string>()), duration, 0.1) << stream.dump();
    }
    EXPECT_EQ(tags, (std::set<std::string>{"avc1", "mp4a"}));

    fs::path refused = home_.path() / "refused.mp4";
    std::string videoUrl = "test-hls:" + videoOnly.string();
    ASSERT_EQ(get(port, "/play?enc=raw&url=" + core::common::urlEncode(videoUrl)).status, 200);
    vrn_get_channel_segment_data(videoUrl.c_str(), refused.c_str(), 1, 0.5, &width, &height, &code, nullptr,
                                 nullptr, &size);
    EXPECT_EQ(code, 2) << "a segment with one track cannot be written";
    EXPECT_EQ(static_cast<uintmax_t>(size), fs::file_size(videoOnly / "v.ts"));
    EXPECT_FALSE(fs::exists(refused));
}
