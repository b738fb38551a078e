#include "engine/front/wrapper/VrnService.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/front/entrance/EngineEnviroment.h"
#include "engine/front/entrance/VrnEngine.h"
#include "engine/front/wrapper/VrnDownloads.h"
#include "engine/front/wrapper/VrnHttp.h"
#include "engine/front/wrapper/VrnNetBroadcastReceiver.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the main loop until `done` holds; the loop wakes only for posted work, so it is run in slices.
bool waitUntil(const std::function<bool()>& done) {
    for (int slice = 0; slice < 6000; ++slice) {
        if (done())
            return true;
        RunLoop::main().runFor(0.01);
    }
    return done();
}

// A listening socket on a free port of 127.0.0.1 that never accepts.
class SilentListener {
  public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 4) != 0)
            return;
        socklen_t length = sizeof(address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

class VrnServiceTest : public ::testing::Test {
  protected:
    VrnServiceTest() { RunLoop::main().bindToCurrentThread(); }
    ~VrnServiceTest() override {
        vrn_stop_service();
        Reachability::setNetworkStatus(ReachableViaWiFi);
        RunLoop::main().runUntilIdle();
    }

    std::string startText() const {
        return "port=0&app_id=7&auto_active=0&data_dir=" + home_.path().string() + "&log_type=0";
    }

    // The engine's log lines that contain `filter` (read through its log pipe).
    static std::string engineLog(int port, const std::string& filter) {
        return vrnGet("http://127.0.0.1:" + std::to_string(port) + "/log/pipe?limit=50&filter=" + filter, 30)
            .body.value_or("");
    }

    testing_support::TempHome home_;
};

TEST_F(VrnServiceTest, LocalAddressesAreEscapedAndPassThroughLinkProtection) {
    auto service = VrnService::initWithParams(startText());
    ASSERT_TRUE(service->ready());
    std::string port = std::to_string(service->port());
    std::string source = "http://cdn/v.m3u8?a=1&b=2";
    EXPECT_EQ(service->tesmarUrl(source), source);
    EXPECT_EQ(service->tesmarUrl2(source + "&qlbv=1", true), source);
    EXPECT_EQ(service->playUrl(source),
              "http://127.0.0.1:" + port + "/play?enc=raw&url=http%3A%2F%2Fcdn%2Fv.m3u8%3Fa%3D1%26b%3D2");
    EXPECT_EQ(service->statePlayUrl("u"),
              "http://127.0.0.1:" + port + "/state/play?enc=raw&url=u&vrn=1&simple=1&maxDuration=1000");
    EXPECT_EQ(service->supportUrl("me&x=1#f"),
              "http://127.0.0.1:" + port + "/support/open?contact=me%26x%3D1%23f");
    EXPECT_FALSE(service->localPlayUrlWithFile(std::nullopt));
    EXPECT_EQ(*service->localPlayUrlWithFile("/d/a b&c.m3u8"),
              "http://127.0.0.1:" + port + "/play/locals/index.m3u8?file=%2Fd%2Fa%20b%26c.m3u8");

    std::string cached = service->cacheUrlWithData("#EXTM3U\n", std::nullopt, std::nullopt, "");
    size_t name = cached.find("/play/caches/");
    ASSERT_NE(name, std::string::npos);
    std::string key = cached.substr(name + 13, cached.find('.', name) - name - 13);
    EXPECT_EQ(cached, "http://127.0.0.1:" + port + "/play/caches/" + key + ".m3u8?key=" + key + "&");
    EXPECT_EQ(vrnGet(cached, 30).body.value_or(""), "#EXTM3U\n");
    std::string withOld = service->cacheUrlWithData("x", "ts", "http://h/p?key=1&stream_id=2&x=3", "o=1");
    EXPECT_NE(withOld.find(".ts?key="), std::string::npos);
    EXPECT_NE(withOld.find("&oldkey=1&oldstream_id=2&x=3&o=1"), std::string::npos) << withOld;
}

TEST_F(VrnServiceTest, ControlCallsReachTheEngine) {
    auto service = VrnService::initWithParams(startText());
    ASSERT_TRUE(service->ready());
    int port = service->port();
    EXPECT_EQ(service->versionString(), "1.0.22");
    EXPECT_EQ(service->versionNumber(), 1022);

    // No channel plays this address, so the engine refuses each call, and says so in its log.
    std::string source = "http://cdn/none.m3u8";
    EXPECT_FALSE(service->pausePlay(service->playUrl(source)));
    EXPECT_FALSE(service->resumePlay(source));
    EXPECT_FALSE(service->stopPlay(source));
    EXPECT_NE(engineLog(port, "Request%20pause%20channel").find("404 - Channel Pause Failed"),
              std::string::npos);
    EXPECT_NE(engineLog(port, "Request%20resume%20channel").find("404 - Channel Resume Failed"),
              std::string::npos);
    EXPECT_NE(engineLog(port, "Request%20stop%20channel").find("404 - Channel Close Failed"),
              std::string::npos);
    EXPECT_TRUE(service->syncHttpRequest("http://127.0.0.1:" + std::to_string(port) + "/state/ok"));

    EXPECT_FALSE(service->stateUrlExists(source));
    EXPECT_EQ(service->stateTotalDuration(source), -1);
    EXPECT_EQ(service->stateDownloadedPercent(source), -1.0);

    // An address no channel speaks is refused: a non-200 answer with a body.
    std::string refused = "ftp://127.0.0.1/none.m3u8";
    auto result = nlohmann::json::parse(service->playUrlSync(refused));
    EXPECT_EQ(result["errCode"], "-3");
    EXPECT_EQ(result["playUrl"], service->playUrl(refused));
    EXPECT_NE(engineLog(port, "playUrlSync2%20return%20json").find("errCode"), std::string::npos);

    EXPECT_EQ(service->writeLogWarining("from the wrapper"), 0);
    EXPECT_NE(engineLog(port, "from%20the%20wrapper").find("\"level\":4"), std::string::npos);
}

TEST_F(VrnServiceTest, StoppedEngineGivesPortZeroNeverMinusOne) {
    auto service = VrnService::initWithParams(startText());
    ASSERT_TRUE(service->ready());
    service->stop();
    EXPECT_EQ(vrn_service_port(), -1);
    EXPECT_EQ(service->port(), 0);
    EXPECT_FALSE(service->ready());
    EXPECT_EQ(service->playUrl("u"), "http://127.0.0.1:0/play?enc=raw&url=u");
    EXPECT_EQ(service->supportUrl("c"), "http://127.0.0.1:0/support/open?contact=c");
    EXPECT_FALSE(service->stopPlay("u"));
    auto result = nlohmann::json::parse(service->playUrlSync("u"));
    EXPECT_EQ(result["errCode"], "-5");
}

TEST_F(VrnServiceTest, EngineRunsUntilItsLastWrapperGoes) {
    auto first = VrnService::initWithParams(startText());
    ASSERT_TRUE(first->ready());
    int port = first->port();
    auto second = VrnService::initWithParams(startText());
    EXPECT_EQ(second->port(), port);
    first.reset();
    ASSERT_TRUE(second->ready());
    EXPECT_EQ(vrnGet("http://127.0.0.1:" + std::to_string(port) + "/state/ok", 30).body.value_or(""), "OK");
    second->stop();
    second->stop();
    EXPECT_EQ(vrn_service_port(), -1);
    EXPECT_EQ(vrnGet("http://127.0.0.1:" + std::to_string(port) + "/state/ok", 30).status, 0);
}

TEST_F(VrnServiceTest, RequestOnTheMainRunLoopGivesUpAfterAMoment) {
    SilentListener listener;
    ASSERT_GT(listener.port(), 0);
    // The connection is queued but never answered.
    std::string silent = "http://127.0.0.1:" + std::to_string(listener.port()) + "/play/stop";
    ASSERT_TRUE(RunLoop::main().isCurrentThread());
    EXPECT_EQ(vrnRequestWait(60), kVrnMainLoopTimeout);
    EXPECT_EQ(vrnRequestWait(15), kVrnMainLoopTimeout);
    double elsewhere = 0;
    std::thread([&] { elsewhere = vrnRequestWait(60); }).join();
    EXPECT_EQ(elsewhere, 60);
    VrnReply reply = vrnGet(silent, 60);
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code(), URLErrorTimedOut);
    auto service = VrnService::initWithParams("port=0&data_dir=" + home_.path().string() + "&log_type=0");
    EXPECT_FALSE(service->syncHttpRequest(silent));
}

TEST_F(VrnServiceTest, ReceiverTellsTheEngineNetworkChangesUntilStopped) {
    auto service = VrnService::initWithParams(startText());
    ASSERT_TRUE(service->ready());
    auto* enviroment = core::entrance::EngineEnviroment::getInstance();
    ASSERT_NE(enviroment, nullptr);
    EXPECT_EQ(vrnSharedService(), service);
    Reachability::setNetworkStatus(ReachableViaWWAN);
    EXPECT_TRUE(waitUntil([&] { return enviroment->networkType == 2; }));
    Reachability::setNetworkStatus(ReachableViaWiFi);
    EXPECT_TRUE(waitUntil([&] { return enviroment->networkType == 3; }));
    service->stop();
    EXPECT_EQ(vrnSharedService(), nullptr);
}

TEST_F(VrnServiceTest, DownloadListFillsFromTheEngineReply) {
    auto service = VrnService::initWithParams(startText());
    ASSERT_TRUE(service->ready());
    VrnDownloads downloads(service, "tag&1", "");
    // A closed loopback port: the engine really starts the task, and it must not leave this machine.
    EXPECT_TRUE(downloads.add("http://127.0.0.1:9/a b.mp4?x=1", "movies/a&b #1.mp4", "desc&name", ""));
    downloads.readXml();
    auto items = downloads.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].url_, "http://127.0.0.1:9/a b.mp4?x=1");
    EXPECT_EQ(items[0].filepath_, (home_.path() / "movies/a&b #1.mp4").string());
    EXPECT_FALSE(items[0].taskid_.empty());
    // Queued or already started, by how soon the engine's scheduler ran.
    EXPECT_TRUE(items[0].stateName_ == "pending" || items[0].stateName_ == "started") << items[0].stateName_;

    EXPECT_TRUE(downloads.remove(items[0]));
    downloads.startListener();
    EXPECT_TRUE(waitUntil([&] { return downloads.items().empty(); }));
    downloads.stopListener();
}

TEST_F(VrnServiceTest, AHomeFolderOfAnyNameReachesTheEngineAsItIs) {
    // The start text's values are percent-decoded by the engine: a home named with "+", "%", "&" or "="
    // must still be the folder the engine's downloads go to.
    std::filesystem::path home = home_.path() / "a+b %41&c=d";
    std::filesystem::create_directories(home);
    ::setenv("PALVUE_HOME", home.c_str(), 1);
    auto service = VrnService::initWithParams(
        "port=0&app_id=7&auto_active=0&data_dir=" + (home_.path() / "data").string() + "&log_type=0");
    ::setenv("PALVUE_HOME", home_.path().c_str(), 1);
    ASSERT_TRUE(service->ready());
    VrnDownloads downloads(service, "t", "");
    EXPECT_TRUE(downloads.add("http://127.0.0.1:9/x.mp4", "x.mp4", "x", ""));
    downloads.readXml();
    auto items = downloads.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].filepath_, (home / "x.mp4").string());
    EXPECT_TRUE(downloads.remove(items[0]));
}

TEST(VrnDownloadsTest, ReplyFieldsFillTheItems) {
    VrnDownloads downloads(nullptr, "t", "");
    EXPECT_FALSE(downloads.applyReply("not json"));
    EXPECT_FALSE(downloads.applyReply(R"({"state":{"type":"downloads"}})"));
    EXPECT_TRUE(downloads.applyReply(
        R"({"state":{"resources":[{"taskid":"a","state_":"3","progress":0.5,"size":10,"type":"x"},)"
        R"({"taskid":"b","state":2}]}})"));
    auto items = downloads.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].taskid_, "a");
    EXPECT_EQ(items[0].state_, 3);
    EXPECT_FLOAT_EQ(items[0].progress_, 0.5f);
    EXPECT_EQ(items[0].size_, 10);
    EXPECT_EQ(items[1].taskid_, "b");
    EXPECT_EQ(items[1].state_, 2);
}

TEST(VrnDownloadsTest, UnreachableEngineLeavesTheListAndFailsCommands) {
    VrnDownloads downloads(nullptr, "t", "");
    downloads.setItems({VrnDownloadItem{}});
    downloads.readXml();
    EXPECT_EQ(downloads.items().size(), 1u);
    EXPECT_FALSE(downloads.pause(VrnDownloadItem{}));
}

TEST_F(VrnServiceTest, TheDetectedProxyIsLoggedWithoutItsCredentials) {
    auto service = VrnService::initWithParams(startText());
    ::setenv("http_proxy", "http://viewer:pw-s3cret@127.0.0.1:3128/", 1);
    ::testing::internal::CaptureStderr();
    service->setSystemProxySettings();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ::unsetenv("http_proxy");
    EXPECT_NE(logged.find("Detect system proxy url=http://127.0.0.1:3128/proxy"), std::string::npos)
        << logged;
    // Neither in clear nor as the base64 text the engine is handed ("viewer", "pw-s3cret").
    for (const char* secret : {"pw-s3cret", "dmlld2Vy", "cHctczNjcmV0"})
        EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
}

TEST(VrnServiceProxyTest, OnlyAnHttpProxyReachesTheEngine) {
    EXPECT_EQ(vrnProxyText(std::nullopt), "");
    VrnSystemProxy socks{"kCFProxyTypeSOCKS", "h", 1080, "", ""};
    EXPECT_EQ(vrnProxyText(socks), "");
    ::setenv("http_proxy", "http://us:pw@127.0.0.1:3128/", 1);
    auto proxy = vrnSystemProxy();
    ::unsetenv("http_proxy");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(vrnProxyText(proxy), "http://127.0.0.1:3128/proxy?enc=base64&username=dXM=&password=cHc=");
}

}  // namespace
