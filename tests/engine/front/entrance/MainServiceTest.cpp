#include "engine/front/entrance/MainService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "EntranceTestSupport.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/VrnEngine.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using core::entrance::MainService;
using entrance_testing::get;

std::string startText(const fs::path& data, const std::string& extra = "") {
    return "port=0&data_dir=" + data.string() + "&log_type=0" + extra;
}

// The local address (as /proc/net/tcp writes it) of the listening socket on `port`.
std::string listeningAddress(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    char wanted[16];
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted)
            return local.substr(0, local.size() - 5);
    }
    return std::string();
}

class MainServiceTest : public ::testing::Test {
  protected:
    MainServiceTest() : home_(false) {}
    ~MainServiceTest() override { vrn_stop_service(); }

    fs::path data() const { return home_.path(); }

    testing_support::TempHome home_;
};

TEST_F(MainServiceTest, StartsOnceOnLoopbackAndStopsCleanly) {
    EXPECT_EQ(vrn_stop_service(), -1);
    EXPECT_EQ(vrn_service_port(), -1);
    ASSERT_EQ(vrn_start_service(startText(data()).c_str(), "palvue"), 2);
    int port = vrn_service_port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(listeningAddress(port), "0100007F");
    EXPECT_EQ(get(static_cast<uint16_t>(port), "/state/ok").body, "OK");
    std::string logs =
        get(static_cast<uint16_t>(port), "/log/pipe?limit=5&filter=Initialize%20successfully").body;
    EXPECT_EQ(logs.front(), '[');
    EXPECT_NE(logs.find("Initialize successfully"), std::string::npos) << logs;

    EXPECT_EQ(vrn_activate(), 0);
    vrn_write_log(4, "from the application");
    EXPECT_NE(get(static_cast<uint16_t>(port), "/log/pipe?filter=from%20the%20application")
                  .body.find("\"level\":4"),
              std::string::npos);
    EXPECT_EQ(vrn_set_system_proxy(""), 0);

    EXPECT_EQ(vrn_start_service("port=1&data_dir=/elsewhere", "other"), 2);
    EXPECT_EQ(vrn_service_port(), port);

    EXPECT_EQ(vrn_stop_service(), 0);
    EXPECT_EQ(vrn_service_port(), -1);
    EXPECT_EQ(get(static_cast<uint16_t>(port), "/state/ok").status, 0);

    ASSERT_EQ(vrn_start_service(startText(data()).c_str(), "palvue"), 2);
    EXPECT_EQ(get(static_cast<uint16_t>(vrn_service_port()), "/state/ok").body, "OK");
    EXPECT_EQ(vrn_stop_service(), 0);
}

TEST_F(MainServiceTest, AStartThatCannotListenReportsFailure) {
    // A documentation address is on no interface here, so nothing can be bound to it.
    EXPECT_EQ(vrn_start_service(startText(data(), "&address=192.0.2.1").c_str(), "palvue"), 0);
    EXPECT_EQ(vrn_service_port(), -1);
    EXPECT_EQ(vrn_stop_service(), -1);
    int32_t code = -7;
    EXPECT_EQ(
        vrn_get_channel_segment_data("u", "/tmp/x", 0, 0, nullptr, nullptr, &code, nullptr, nullptr, nullptr),
        -1);
}

TEST_F(MainServiceTest, ExitOnTheServiceThreadIsRefusedWithoutDeadlock) {
    int fromServiceThread = 0;
    MainService* service = MainService::createInstance();
    service->setChannelMaker([&](const std::string&, const json::Value&,
                                 const std::map<std::string, std::string>&,
                                 logic::base::EventListener*) -> std::shared_ptr<logic::base::Channel> {
        fromServiceThread = vrn_stop_service();
        return nullptr;
    });
    ASSERT_TRUE(service->initialize(startText(data())));
    EXPECT_EQ(get(static_cast<uint16_t>(service->getPort()), "/play?enc=raw&url=http://127.0.0.1:1/x").status,
              400);
    EXPECT_EQ(fromServiceThread, -4);
    EXPECT_EQ(vrn_stop_service(), 0);
}

TEST_F(MainServiceTest, FlatCallsReachTheChannelsOnTheServiceThread) {
    fs::path folder = data() / "hls";
    fs::create_directories(folder);
    testing_support::writeFile(folder / "index.m3u8", "#EXTM3U\n#EXTINF:2.0,\na.ts\n#EXTINF:2.0,\nb.ts\n");
    testing_support::writeFile(folder / "a.ts", std::string(500, 'a'));
    testing_support::writeFile(folder / "b.ts", std::string(700, 'b'));
    std::vector<std::shared_ptr<entrance_testing::FolderChannel>> channels;
    MainService* service = MainService::createInstance();
    service->setChannelMaker(entrance_testing::folderChannelMaker(&channels), {"test-hls"});
    ASSERT_TRUE(service->initialize(startText(data())));
    auto port = static_cast<uint16_t>(vrn_service_port());
    std::string url = "test-hls:" + folder.string();
    ASSERT_EQ(get(port, "/play?enc=raw&url=" + core::common::urlEncode(url)).status, 200);

    int32_t code = -7;
    double offset = -1;
    double duration = -1;
    int32_t size = -1;
    fs::path out = data() / "segment.ts";
    EXPECT_EQ(vrn_get_channel_segment_data(url.c_str(), out.c_str(), 0, 3.0, nullptr, nullptr, &code, &offset,
                                           &duration, &size),
              0);
    EXPECT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(offset, 2.0);
    EXPECT_DOUBLE_EQ(duration, 2.0);
    EXPECT_EQ(size, 700);
    EXPECT_EQ(testing_support::readFile(out), std::string(700, 'b'));

    struct Case {
        std::string url;
        std::string path;
        int convert;
        int expected;
    };
    const Case failures[] = {
        {"test-hls:/never/played", out.string(), 0, 11},
        {url, (data() / "missing" / "x.ts").string(), 0, 1},
        {url, out.string(), 1, 2},
    };
    for (const auto& c : failures) {
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_EQ(vrn_get_channel_segment_data(c.url.c_str(), c.path.c_str(), c.convert, 1.0, &width, &height,
                                               &code, nullptr, nullptr, nullptr),
                  c.expected)
            << c.url << " " << c.path;
        EXPECT_EQ(code, c.expected);
    }

    EXPECT_EQ(vrn_set_channel_seek_position(url.c_str(), 3.5), 0);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0]->lastSeek, 3500);

    EXPECT_EQ(vrn_set_network_type(3), 1);
    // The seek waits for the service thread, which has applied the network type by then.
    vrn_set_channel_seek_position(url.c_str(), 0);
    EXPECT_EQ(vrn_set_network_type(2), 3);

    EXPECT_EQ(vrn_cache_data("key1", "#EXTM3U"), 0);
    vrn_set_channel_seek_position(url.c_str(), 0);
    EXPECT_EQ(get(port, "/play/caches/key1?key=key1").body, "#EXTM3U");
    EXPECT_EQ(vrn_state_total_duration(nullptr, "never"), -1);
    EXPECT_EQ(vrn_stop_service(), 0);
}

TEST_F(MainServiceTest, CredentialsInTheStartTextAreNotLogged) {
    fs::path log = data() / "vrn.log";
    testing::internal::CaptureStdout();
    // The proxy is outside loopback: what the loopback guard of test runs refuses must not show the secret
    // either.
    testing::internal::CaptureStderr();
    ASSERT_EQ(vrn_start_service(("port=0&data_dir=" + data().string() + "&log_type=4&log_file=" +
                                 log.string() + "&proxy=http://user:secret@10.0.0.9:3128")
                                    .c_str(),
                                "palvue"),
              2);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(vrn_stop_service(), 0);
    // The start line goes to standard error, with the rest of the engine's console output.
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("secret"), std::string::npos);
    std::string written = testing_support::readFile(log);
    size_t start = written.find("Startup with params(");
    ASSERT_NE(start, std::string::npos);
    std::string line = written.substr(start, written.find('\n', start) - start);
    EXPECT_NE(line.find("http://***@10.0.0.9:3128"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_NE(errors.find("http://***@10.0.0.9:3128"), std::string::npos);
    EXPECT_EQ(console.find("secret"), std::string::npos);
}

TEST_F(MainServiceTest, TheDataFoldersConfigurationFileOverridesTheStartText) {
    testing_support::writeFile(data() / "vrn.config", "app_id=7\n");
    ASSERT_EQ(vrn_start_service(startText(data(), "&app_id=5").c_str(), "palvue"), 2);
    auto reply = get(static_cast<uint16_t>(vrn_service_port()), "/state/current?vrn=1");
    EXPECT_NE(reply.body.find("\"externalAppId\":\"7\""), std::string::npos) << reply.body.substr(0, 400);
    EXPECT_EQ(vrn_stop_service(), 0);
}

TEST(VrnEngineTest, VersionAndStripping) {
    EXPECT_EQ(vrn_version_number(), 1022);
    EXPECT_STREQ(vrn_version_string(), "1.0.22");
    EXPECT_EQ(vrn_strip_tesmar_params(nullptr), nullptr);
    char* stripped = vrn_strip_tesmar_params("http://h:80/p.m3u8?z=1&qlbv=2&qldg=3&qlst=4&qlsv=5&a=b");
    ASSERT_NE(stripped, nullptr);
    EXPECT_STREQ(stripped, "http://h/p.m3u8?a=b&z=1");
    std::free(stripped);
    EXPECT_EQ(vrn_write_log(2, "x"), -1);
    EXPECT_EQ(vrn_activate(), -3);
}

}  // namespace
