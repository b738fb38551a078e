#include "devserver/DevServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/TestSupport.h"

namespace {

namespace ts = testing_support;

class DevServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.start(0)); }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", server.port());
        c.set_read_timeout(30, 0);
        return c;
    }

    DevServer server;
};

TEST_F(DevServerTest, ServesFixtureJsonAndLogsTheExactRequest) {
    auto c = client();
    auto res = c.Get("/tovik/getindex?gaid=12&name=%E4%B8%AD%20x&gvid=");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, ts::readFile(DevServer::defaultFixturesDir() / "tovik" / "getindex.json"));
    EXPECT_NE(res->get_header_value("Content-Type").find("application/json"), std::string::npos);

    auto posted = c.Post("/tovik/getindex", "a=1&b=2", "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);

    auto logged = server.requestsFor("/tovik/getindex");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].method, "GET");
    EXPECT_EQ(logged[0].query, "gaid=12&name=%E4%B8%AD%20x&gvid=");
    EXPECT_EQ(logged[1].method, "POST");
    EXPECT_EQ(logged[1].query, "");
    EXPECT_EQ(logged[1].body, "a=1&b=2");
    EXPECT_EQ(logged[1].header("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(DevServerTest, MissingOrUnsafeFixtureNamesGive404) {
    auto c = client();
    for (const char* path :
         {"/tovik/nosuchendpoint", "/tovik/..%2F..%2FCMakeLists", "/tovik/../DevServer.h", "/elsewhere"}) {
        auto res = c.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

TEST_F(DevServerTest, StatusEndpointAndOverridesShapeTheReply) {
    auto c = client();
    auto res = c.Get("/dev/status/503");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);

    DevServer::Override o;
    o.status = 500;
    o.body = "not json";
    o.contentType = "text/plain";
    o.headers = {{"X-Test", "yes"}};
    server.setOverride("/tovik/getindex", o);
    res = c.Get("/tovik/getindex");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, "not json");
    EXPECT_EQ(res->get_header_value("X-Test"), "yes");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain");

    server.clearOverride("/tovik/getindex");
    res = c.Get("/tovik/getindex");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(DevServerTest, ServesByteRanges) {
    auto c = client();
    std::string all = DevServer::patternBytes(5000);
    auto res = c.Get("/dev/bytes/5000", {{"Range", "bytes=1234-"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    EXPECT_EQ(res->body, all.substr(1234));
    EXPECT_EQ(res->get_header_value("Content-Range"), "bytes 1234-4999/5000");

    res = c.Get("/dev/bytes/5000");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, all);
}

TEST_F(DevServerTest, CutOverrideDropsTheConnectionMidBody) {
    DevServer::Override o;
    o.cutAfterBytes = 1000;
    server.setOverride("/dev/bytes/5000", o);
    std::string received;
    auto c = client();
    auto res = c.Get("/dev/bytes/5000", [&](const char* data, size_t n) {
        received.append(data, n);
        return true;
    });
    EXPECT_FALSE(res);
    EXPECT_EQ(received, DevServer::patternBytes(1000));
}

TEST_F(DevServerTest, StopEndsAPendingSlowReply) {
    std::thread caller([port = server.port()] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(600, 0);
        c.Get("/dev/slow?seconds=600");
    });
    while (server.requestsFor("/dev/slow").empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Without an interruptible wait this would block for ten minutes and the test would time out.
    server.stop();
    caller.join();
    EXPECT_FALSE(server.isRunning());
}

TEST(DevServerProgramTest, PrintsItsAddressFirst) {
    ts::TempHome home(false);
    std::string binary = (std::filesystem::path(PALVUE_BIN_DIR) / "devserver").string();
    ASSERT_TRUE(std::filesystem::exists(binary));
    // The program serves until a signal; read its first line, then end it.
    std::string out = (home.path() / "out").string();
    std::string command = binary + " --port 0 > " + out + " 2>&1 & pid=$!; for i in $(seq 1 200); do " +
                          "[ -s " + out + " ] && break; sleep 0.05; done; kill $pid; wait $pid; head -n1 " +
                          out;
    std::string firstLine;
    ASSERT_EQ(ts::runCommand(command, &firstLine), 0);
    EXPECT_TRUE(firstLine.rfind("http://127.0.0.1:", 0) == 0) << firstLine;
    EXPECT_GT(std::stoi(firstLine.substr(17)), 0);
}

TEST(DevServerProgramTest, RefusesBadArguments) {
    std::string binary = (std::filesystem::path(PALVUE_BIN_DIR) / "devserver").string();
    // Each would otherwise start a server that never ends; usage errors exit at once with status 2.
    for (const char* arguments :
         {"--port ''", "--port x", "--port 70000", "--port -1", "--port", "--bogus"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(ts::runCommand("timeout 10 " + binary + " " + arguments + " 2>/dev/null"), 2);
    }
}

}  // namespace
