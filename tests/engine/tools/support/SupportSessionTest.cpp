#include "engine/tools/support/SupportSession.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Reader.h"
#include "engine/transport/Compression.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpConnectionListener.h"
#include "engine/transport/http/HttpServer.h"
#include "engine/transport/websocket/WebSocketConnection.h"
#include "engine/transport/websocket/WebSocketConnectionListener.h"
#include "engine/transport/websocket/WebSocketServer.h"
#include "tests/support/IoLoop.h"

using tools::collector::SupportSession;

namespace {

// The support console on 127.0.0.1: answers createSessionRequest with `reply` and records the reports.
class Console : public core::tarnel::WebSocketConnectionListener {
  public:
    explicit Console(boost::asio::io_context& io) : server("console", io, this) {
        EXPECT_TRUE(server.open("127.0.0.1", port, false, true));
    }
    bool onConnectionOpened(core::tarnel::WebSocketConnection*) override {
        ++connections;
        return true;
    }
    bool onConnectionClosed(core::tarnel::WebSocketConnection*) override { return true; }
    bool onConnectionMessage(core::tarnel::WebSocketConnection* connection, const char* data,
                             size_t size) override {
        json::Value header;
        std::string payload;
        EXPECT_TRUE(SupportSession::unpackMessage(data, size, header, payload));
        const std::string action = header["action"].asString();
        if (action == "createSessionRequest") {
            requests.push_back(nlohmann::json::parse(json::FastWriter().write(header)));
            connection->send(true, SupportSession::packMessage(reply, ""));
        } else if (action == "reportLogRequest") {
            EXPECT_EQ(header["contentEncoding"].asString(), "gzip");
            std::string text;
            EXPECT_EQ(core::tarnel::inflateData(payload.data(), payload.size(), text, true), 0);
            reports.push_back(text);
            json::Value answer(json::objectValue);
            answer["action"] = json::Value("reportLogResponse");
            connection->send(true, SupportSession::packMessage(answer, ""));
        }
        return true;
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }

    uint16_t port = 0;
    core::tarnel::WebSocketServer server;
    json::Value reply{json::objectValue};
    int connections = 0;
    std::vector<nlohmann::json> requests;
    std::vector<std::string> reports;
};

class Filler : public tools::collector::SupportCallback {
  public:
    void fillReport(const json::Value& options, json::Value& report, int64_t& lastLogTime) override {
        ++calls;
        lastOptions = json::FastWriter().write(options);
        report["engine"] = json::Value("vrn");
        report["channel"]["url"] = json::Value("http://cdn.example/a.ts?token=abc123&uid=viewer7&seq=4");
        report["channel"]["token"] = json::Value("abc123");
        report["logs"][0] = json::Value("line one");
        lastLogTime += 10;
    }
    int calls = 0;
    std::string lastOptions;
};

// The engine's local API server: "/support/open" hands the request to the session.
class Api : public core::tarnel::HttpConnectionListener {
  public:
    Api(boost::asio::io_context& io, std::shared_ptr<SupportSession>& session)
        : server("api", io, this), session_(session) {
        EXPECT_TRUE(server.open("127.0.0.1", port, false, true));
    }
    ~Api() { server.close(); }
    bool onRequest(const std::shared_ptr<core::tarnel::HttpConnection>& connection) override {
        json::Value params(json::objectValue);
        for (const auto& [key, value] : connection->params) {
            params[key] = json::Value(value);
        }
        session_->open(connection, params);
        return true;
    }
    // Sends "/support/open" from another thread; the future holds the answer's body.
    std::future<std::string> openAsync(const std::string& query) {
        const int target = static_cast<int>(port);
        return std::async(std::launch::async, [target, query] {
            httplib::Client client("127.0.0.1", target);
            client.set_read_timeout(60, 0);
            auto response = client.Get("/support/open?" + query);
            return response ? response->body : std::string("no answer");
        });
    }
    uint32_t port = 0;
    core::tarnel::HttpServer server;

  private:
    std::shared_ptr<SupportSession>& session_;
};

class SupportSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.rootDomain = "loopback";
        settings.domainHostTables["loopback"][core::tarnel::Enviroment::kLogHost] = console.address();
        settings.externalAppId = "app-9";
        session = std::make_shared<SupportSession>(io, settings, &filler);
    }
    void TearDown() override { session->close(true); }

    std::string answer(std::future<std::string>& pending) {
        testing_support::runIoUntil(
            io, [&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return pending.get();
    }

    boost::asio::io_context io;
    core::tarnel::Enviroment settings;
    Console console{io};
    Filler filler;
    std::shared_ptr<SupportSession> session;
    Api api{io, session};
};

}  // namespace

TEST_F(SupportSessionTest, SessionAnswersWaitingRequestsAndReportsWithoutCredentials) {
    console.reply["action"] = json::Value("createSessionResponse");
    console.reply["errorCode"] = json::Value(0);
    console.reply["sessionId"] = json::Value("123");
    console.reply["serverTime"] = json::Value(1000);
    console.reply["expireTime"] = json::Value(900000);
    console.reply["reportInterval"] = json::Value(1);

    auto first = api.openAsync("contact=ann&remarks=slow");
    const auto state = nlohmann::json::parse(answer(first));
    EXPECT_EQ(state["errorCode"], 0);
    EXPECT_EQ(state["serviceNumber"], "0000000123");
    EXPECT_EQ(state["reportInterval"], 1);
    ASSERT_EQ(console.requests.size(), 1u);
    EXPECT_EQ(console.requests[0]["contact"], "ann");
    EXPECT_EQ(console.requests[0]["remarks"], "slow");
    EXPECT_EQ(console.requests[0]["appId"], "app-9");

    // The same contact and remarks join the running session and are answered at once.
    auto second = api.openAsync("contact=ann&remarks=slow");
    EXPECT_EQ(nlohmann::json::parse(answer(second))["serviceNumber"], "0000000123");
    EXPECT_EQ(console.connections, 1);

    ASSERT_TRUE(testing_support::runIoUntil(io, [&] { return console.reports.size() >= 2; }));
    const auto report = nlohmann::json::parse(console.reports[0]);
    EXPECT_EQ(report["engine"], "vrn");
    EXPECT_EQ(report["logs"][0], "line one");
    EXPECT_EQ(report["channel"]["token"], "***");
    EXPECT_EQ(report["channel"]["url"], "http://cdn.example/a.ts?token=***&uid=***&seq=4");
    for (const auto& text : console.reports) {
        EXPECT_EQ(text.find("abc123"), std::string::npos);
        EXPECT_EQ(text.find("viewer7"), std::string::npos);
    }
    EXPECT_NE(filler.lastOptions.find("\"logPipeTime\":10"), std::string::npos) << filler.lastOptions;
}

TEST_F(SupportSessionTest, RedirectsStayWithinTheConsoleAndAreBounded) {
    struct Case {
        const char* name;
        std::string redirectTo;
        int expectedConnections;
        const char* remarks;
    };
    const Case cases[] = {
        {"another host", "ws://127.0.0.2:" + std::to_string(console.port), 1, "r1"},
        {"not a websocket", "http://" + console.address(), 1, "r2"},
        {"same console, every time", "ws://" + console.address(), 7, "r3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.connections = 0;
        console.reply = json::Value(json::objectValue);
        console.reply["action"] = json::Value("createSessionResponse");
        console.reply["errorCode"] = json::Value(0);
        console.reply["redirectTo"] = json::Value(c.redirectTo);
        auto pending = api.openAsync(std::string("contact=bob&remarks=") + c.remarks);
        const auto state = nlohmann::json::parse(answer(pending));
        EXPECT_EQ(state["errorCode"], SupportSession::kTooManyRedirects);
        EXPECT_EQ(console.connections, c.expectedConnections);
    }
}

// A wait that has already expired and is queued to run cannot be recalled by cancelling it: a session
// opened in the same turn of the loop in which the last one's close falls due must not be closed with it.
TEST_F(SupportSessionTest, ASessionOpenedAsTheLastOneClosesIsNotClosedWithIt) {
    console.reply["action"] = json::Value("createSessionResponse");
    console.reply["errorCode"] = json::Value(0);
    console.reply["redirectTo"] = json::Value("ws://127.0.0.2:" + std::to_string(console.port));
    auto errorCode = [&] {
        json::Value state(json::objectValue);
        session->getState(state);
        return state["errorCode"].asInt();
    };
    json::Value first(json::objectValue);
    first["contact"] = json::Value("dan");
    first["remarks"] = json::Value("first");
    session->open(nullptr, first);
    // One handler at a time, up to the one that takes the refused redirect and puts the close off a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (errorCode() != SupportSession::kTooManyRedirects && std::chrono::steady_clock::now() < deadline) {
        io.restart();
        io.run_one_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(errorCode(), SupportSession::kTooManyRedirects);

    // The next turn of the loop finds both this timer and the close due, this one first.
    json::Value second(json::objectValue);
    second["contact"] = json::Value("dan");
    second["remarks"] = json::Value("second");
    boost::asio::steady_timer opener(io);
    opener.expires_at(std::chrono::steady_clock::now() - std::chrono::hours(1));
    opener.async_wait([&](const boost::system::error_code&) { session->open(nullptr, second); });
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));

    ASSERT_TRUE(testing_support::runIoUntil(io, [&] { return console.requests.size() == 2; }));
    EXPECT_EQ(console.requests[1]["remarks"], "second");
}

TEST(SupportMessages, FramesAndServiceNumbers) {
    json::Value header(json::objectValue);
    header["action"] = json::Value("x");
    const std::string packed = SupportSession::packMessage(header, "body");
    const std::string headerOnly = packed.substr(0, packed.size() - 8);
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::string action;
        std::string payload;
    };
    const Case cases[] = {
        {"whole frame", packed, true, "x", "body"},
        {"header only", headerOnly, true, "x", ""},
        {"empty", "", true, "", ""},
        {"short", std::string("\0\0", 2), false, "", ""},
        {"json length past the end", std::string("\0\0\0\x40{}", 6), false, "", ""},
        {"payload length past the end", headerOnly + std::string("\0\0\0\x09", 4) + "ab", false, "", ""},
    };
    for (const auto& c : cases) {
        json::Value parsed;
        std::string payload;
        EXPECT_EQ(SupportSession::unpackMessage(c.bytes.data(), c.bytes.size(), parsed, payload), c.ok)
            << c.name;
        if (c.ok) {
            EXPECT_EQ(parsed["action"].asString(), c.action) << c.name;
            EXPECT_EQ(payload, c.payload) << c.name;
        }
    }
    EXPECT_EQ(SupportSession::makeServiceNumber("123"), "0000000123");
    EXPECT_EQ(SupportSession::makeServiceNumber("12345678901"), "12345678901");
    EXPECT_EQ(SupportSession::makeServiceNumber(""), "");

    const std::string console = "ws://log.tovik.example/vrn-console-connection";
    EXPECT_TRUE(SupportSession::isConsoleHost(console, "ws://log2.tovik.example:81/vrn-console-connection"));
    EXPECT_TRUE(SupportSession::isConsoleHost(console, "ws://LOG.tovik.example/x"));
    EXPECT_FALSE(SupportSession::isConsoleHost(console, "ws://tovik.example.evil.net/x"));
    EXPECT_FALSE(SupportSession::isConsoleHost(console, "ws://eviltovik.example/x"));
    EXPECT_FALSE(SupportSession::isConsoleHost(console, "wss://log.tovik.example/x"));
    EXPECT_FALSE(SupportSession::isConsoleHost("ws://10.0.0.1:80/p", "ws://10.0.0.2:80/p"));
}

TEST_F(SupportSessionTest, ALongReportIntervalFromTheConsoleIsKeptWithoutOverflow) {
    console.reply["action"] = json::Value("createSessionResponse");
    console.reply["errorCode"] = json::Value(0);
    console.reply["sessionId"] = json::Value("7");
    console.reply["reportInterval"] = json::Value(2147483647);

    auto pending = api.openAsync("contact=cy&remarks=long");
    const auto state = nlohmann::json::parse(answer(pending));
    EXPECT_EQ(state["errorCode"], 0);
    EXPECT_EQ(state["reportInterval"], 2147483647);
    // Once the first report is out, the next one is scheduled the interval later.
    ASSERT_TRUE(testing_support::runIoUntil(io, [&] { return !console.reports.empty(); }));
    EXPECT_EQ(session->getTotalSubmitTimes(), 1);
}

TEST_F(SupportSessionTest, AnExpiredSessionClosesRightAfterItsFirstReport) {
    console.reply["action"] = json::Value("createSessionResponse");
    console.reply["errorCode"] = json::Value(0);
    console.reply["sessionId"] = json::Value("8");
    console.reply["reportInterval"] = json::Value(0);
    console.reply["serverTime"] = json::Value(2000);
    console.reply["expireTime"] = json::Value(1000);

    auto pending = api.openAsync("contact=di&remarks=late");
    const auto state = nlohmann::json::parse(answer(pending));
    EXPECT_EQ(state["errorCode"], 0);
    EXPECT_EQ(state["reportInterval"], 5) << "an interval of 0 keeps the default";
    EXPECT_EQ(state["sessionExpireTime"], 1000);
    ASSERT_TRUE(testing_support::runIoUntil(
        io, [&] { return session->getErrorCode() == SupportSession::kNoSession; }));
    EXPECT_EQ(session->getTotalSubmitTimes(), 1) << "the report sent with the answer, and no other";
}
