#include "engine/tools/speed-test/SpeedTest.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/transport/Clock.h"
#include "engine/transport/Enviroment.h"

using tools::speedtest::SpeedTest;

namespace {

// GSLB node list and content nodes on 127.0.0.1. "/node/slow" sends 1500 bytes and then holds the
// connection until the server is stopped.
class NodeServer {
  public:
    NodeServer() {
        server_.Get("/recommend", [this](const httplib::Request& request, httplib::Response& response) {
            listQueries_ += request.get_param_value("size") + ";";
            response.set_content(nodeList, "text/xml");
        });
        server_.Get(R"(/node/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(std::stoul(request.matches[1]), 'x'),
                                 "application/octet-stream");
        });
        server_.Get("/node/slow", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(100000, "application/octet-stream",
                                          [this](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0) {
                                                  sink.write(std::string(1500, 'y').data(), 1500);
                                                  return true;
                                              }
                                              std::unique_lock<std::mutex> lock(mutex_);
                                              released_.wait(lock, [this] { return release_; });
                                              return false;
                                          });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~NodeServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    std::string nodeList;
    std::string listQueries_;

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

class SpeedTestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.rootDomain = "loopback";
        settings.domainHostTables["loopback"][core::tarnel::Enviroment::kSecondGslbHost] =
            "127.0.0.1:" + std::to_string(server.port());
        test = std::make_shared<SpeedTest>(io, settings);
    }

    void runUntilIdle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (test->isRunning() && std::chrono::steady_clock::now() < deadline) {
            io.restart();
            io.run_for(std::chrono::milliseconds(20));
        }
    }

    NodeServer server;
    boost::asio::io_context io;
    core::tarnel::Enviroment settings;
    std::shared_ptr<SpeedTest> test;
};

}  // namespace

TEST_F(SpeedTestTest, MeasuresEveryListedNodeAndTimesOutASlowOne) {
    server.nodeList =
        "<root><host>h1</host><geo>CN.1</geo><ipstart>1</ipstart><ipend>2</ipend><desc>d</desc>"
        "<nodelist><node gone=\"g1\" name=\"n1\">" +
        server.base() + "/node/300000</node><item a=\"g2\">" + server.base() +
        "/node/2048</item><node gone=\"g3\" name=\"slow\">" + server.base() +
        "/node/slow</node><node/></nodelist></root>";
    ASSERT_TRUE(test->start(3, 1, 3));
    runUntilIdle();
    ASSERT_FALSE(test->isRunning());
    EXPECT_EQ(server.listQueries_, "3;");
    EXPECT_EQ(test->getStatus(), 1);

    const auto& cases = test->getCases();
    ASSERT_EQ(cases.size(), 4u);
    EXPECT_EQ(cases[0].result, "OK");
    // The received byte count includes the response head.
    auto expectBody = [](int64_t bytes, int64_t body) {
        EXPECT_GE(bytes, body);
        EXPECT_LT(bytes, body + 400);
    };
    expectBody(cases[0].bytes, 300000);
    EXPECT_FALSE(cases[0].failed);
    EXPECT_EQ(cases[1].gone, "g2");
    EXPECT_EQ(cases[1].name, "");
    expectBody(cases[1].bytes, 2048);
    EXPECT_EQ(cases[2].result, "Timeout");
    EXPECT_EQ(cases[2].phase, 3);
    expectBody(cases[2].bytes, 1500);
    EXPECT_FALSE(cases[2].failed) << "bytes arrived, so the speed is above 2 bytes per second";
    EXPECT_EQ(cases[3].phase, 0) << "beyond the node limit";
    EXPECT_EQ(cases[3].url, "");

    const auto json = nlohmann::json::parse(test->result("json"));
    EXPECT_EQ(json["host"], "h1");
    EXPECT_EQ(json["allfinish"], 1);
    ASSERT_EQ(json["items"].size(), 3u);
    EXPECT_EQ(json["items"][0]["result"], "OK");
    EXPECT_EQ(json["items"][0]["name"], "n1");
    EXPECT_EQ(json["items"][2]["result"], "Timeout");
    const uint64_t speed = json["items"][0]["speed"];
    EXPECT_GT(speed, 0u);

    const std::string xml = test->result("xml");
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("    <type>testspeed</type>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("speed=\"" + std::to_string(speed / 1024) + "\""), std::string::npos) << xml;
}

TEST_F(SpeedTestTest, NodeListOutcomes) {
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<n>";
        for (int i = 0; i < levels; ++i)
            text += "</n>";
        return text;
    };
    struct Case {
        const char* name;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"no node list", "<root><host>h</host></root>", 1},
        {"not xml", "this is not xml <", 0},
        {"no root", "", 0},
        {"nested 40,000 levels", nested(40000), 0},
        {"ends inside a UTF-8 sequence", "<root><host>h</host>\xF0", 0},
    };
    for (const auto& c : cases) {
        server.nodeList = c.body;
        test->start(2, 5, 6);
        runUntilIdle();
        EXPECT_FALSE(test->isRunning()) << c.name;
        EXPECT_EQ(test->getStatus(), c.status) << c.name;
        EXPECT_TRUE(test->getCases().empty()) << c.name;
        EXPECT_EQ(nlohmann::json::parse(test->result("json"))["allfinish"], 0) << c.name;
    }
}

TEST_F(SpeedTestTest, SecondStartWithSameParametersKeepsTheRun) {
    server.nodeList = "<root><nodelist><n>" + server.base() + "/node/10</n><n>" + server.base() +
                      "/node/20</n></nodelist></root>";
    test->start(2, 5, 6);
    test->start(2, 5, 6);
    runUntilIdle();
    EXPECT_EQ(server.listQueries_, "2;");
    test->start(2, 5, 6);
    test->start(4, 5, 6);
    runUntilIdle();
    EXPECT_EQ(server.listQueries_, "2;4;") << "other parameters stop the run before its request went out";
    EXPECT_EQ(test->getCases().size(), 2u);
    EXPECT_EQ(test->getCases()[1].result, "OK");
}

namespace {

// Moves the clock to a time-out as the answer it bounds comes in, so that the answer and the time-out
// fall due in the same turn of the I/O service, the answer handled first.
class NodeAnsweredAtTheTimeOut : public SpeedTest {
  public:
    NodeAnsweredAtTheTimeOut(boost::asio::io_context& io, const core::tarnel::Enviroment& settings,
                             core::tarnel::ManualClock& clock, int answer, int64_t timeOut)
        : SpeedTest(io, settings, clock), clock_(clock), answer_(answer), timeOut_(timeOut) {}
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override {
        if (answered++ == answer_)
            clock_.advance(timeOut_ - clock_.now());
        return SpeedTest::onHttpDownloadCompleted(client);
    }
    int answered = 0;

  private:
    core::tarnel::ManualClock& clock_;
    const int answer_;
    const int64_t timeOut_;
};

}  // namespace

// A time-out that fell due with the answer it bounds does nothing: the next node is measured in full
// and the run ends as it should.
TEST_F(SpeedTestTest, AnAnswerDueWithItsTimeOutLeavesTheNextDownloadAlone) {
    server.nodeList = "<root><host>h1</host><nodelist><node name=\"a\">" + server.base() +
                      "/node/2048</node><node name=\"b\">" + server.base() +
                      "/node/4096</node></nodelist></root>";
    const struct {
        const char* name;
        int answer;
        int64_t timeOut;
    } cases[] = {{"the node list", 0, 10'000'000}, {"the first node", 1, 5'000'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::tarnel::ManualClock clock;
        auto timed = std::make_shared<NodeAnsweredAtTheTimeOut>(io, settings, clock, c.answer, c.timeOut);
        ASSERT_TRUE(timed->start(3, 5, 2));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (timed->isRunning() && std::chrono::steady_clock::now() < deadline) {
            io.restart();
            io.run_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(timed->isRunning());
        EXPECT_EQ(clock.now(), c.timeOut) << "the time-out fell due with its answer";
        EXPECT_EQ(timed->getStatus(), 1);
        const auto& results = timed->getCases();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].result, "OK");
        EXPECT_EQ(results[1].result, "OK");
        EXPECT_EQ(timed->answered, 3);
        timed->stop();
        io.restart();
        io.poll();
    }
}
