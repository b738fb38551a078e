#include "engine/transport/websocket/WebSocketServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "engine/transport/websocket/WebSocketConnection.h"
#include "engine/transport/websocket/WebSocketFrame.h"
#include "tests/engine/transport/TransportTestSupport.h"
#include "tests/engine/transport/websocket/RawClient.h"

namespace core::tarnel {
namespace {

using transport_testing::LogCapture;
using transport_testing::maskedFrame;
using transport_testing::RawClient;
using transport_testing::runUntil;
using tcp = boost::asio::ip::tcp;

constexpr const char* kServerRfcKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr const char* kServerRfcAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
constexpr const char* kPolicy =
    "<cross-domain-policy>\r\n<site-control "
    "permitted-cross-domain-policies=\"master-only\"/><allow-access-from "
    "domain=\"*\" to-ports=\"*\"/></cross-domain-policy>";

std::string upgradeRequest(const std::string& target = "/chat", const std::string& version = "13",
                           const std::string& key = kServerRfcKey) {
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n";
    if (!key.empty())
        request += "Sec-WebSocket-Key: " + key + "\r\n";
    return request + "Sec-WebSocket-Version: " + version + "\r\n\r\n";
}

struct WsRecorder : WebSocketConnectionListener {
    bool onConnectionOpened(WebSocketConnection* connection) override {
        opened.push_back(connection);
        target = connection->target;
        path = connection->path;
        query = connection->query;
        for (const auto& [name, value] : extraHeaders)
            connection->responseHeaders[name] = value;
        return acceptUpgrade;
    }
    bool onConnectionClosed(WebSocketConnection* connection) override {
        closed.push_back(connection);
        return false;
    }
    bool onConnectionMessage(WebSocketConnection* connection, const char* data, size_t size) override {
        messages.emplace_back(data, size);
        if (echo)
            connection->send(true, std::string(data, size));
        return false;
    }
    bool acceptUpgrade = true;
    bool echo = false;
    std::map<std::string, std::string> extraHeaders;
    std::vector<WebSocketConnection*> opened;
    std::vector<WebSocketConnection*> closed;
    std::vector<std::string> messages;
    std::string target, path;
    core::common::QueryMap query;
};

class WebSocketServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.open("127.0.0.1", port, false, true)); }

    bool upgraded(RawClient& client) {
        return runUntil(io, [&] { return client.received().find("\r\n\r\n") != std::string::npos; });
    }

    LogCapture logs;
    boost::asio::io_context io;
    WsRecorder recorder;
    WebSocketServer server{"share", io, &recorder};
    uint16_t port = 0;
};

TEST_F(WebSocketServerTest, UpgradesAndExchangesMessages) {
    recorder.echo = true;
    recorder.extraHeaders["X-Peer"] = "p1\r\nInjected: yes";
    RawClient client(io, port);
    client.send(upgradeRequest("//a/./b?x=%41&y"));
    ASSERT_TRUE(upgraded(client));
    EXPECT_EQ(recorder.target, "/a/b?x=%41&y");
    EXPECT_EQ(recorder.path, "/a/b");
    EXPECT_EQ(recorder.query, (core::common::QueryMap{{"x", "A"}, {"y", ""}}));
    const std::string& response = client.received();
    EXPECT_EQ(response.rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u) << response;
    EXPECT_NE(response.find(std::string("Sec-WebSocket-Accept: ") + kServerRfcAccept + "\r\n"),
              std::string::npos);
    EXPECT_NE(response.find("Server: Tarnel WebSocket Server/1.0.22\r\n"), std::string::npos);
    EXPECT_NE(
        response.find("Access-Control-Allow-Credentials: true\r\nX-Peer: p1\\r\\nInjected: yes\r\n\r\n"),
        std::string::npos);
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0]->protocolVersion, 13);
    size_t headerEnd = response.size();

    // A fragmented message with a ping between its parts, then a whole one.
    client.send(maskedFrame(0x01, "frag-") + maskedFrame(0x89, "ping") + maskedFrame(0x00, "ment-") +
                maskedFrame(0x80, "ed") + maskedFrame(0x82, std::string(70000, 'w')));
    ASSERT_TRUE(runUntil(io, [&] { return recorder.messages.size() == 2; }));
    EXPECT_EQ(recorder.messages[0], "frag-ment-ed");
    EXPECT_EQ(recorder.messages[1], std::string(70000, 'w'));
    // The ping is answered at once with a pong carrying its payload, unmasked like every server frame.
    std::string expected = WebSocketFrame::encodeFrame(WebSocketFrame::kPong, "ping", 4, false, nullptr) +
                           WebSocketFrame::encode(true, "frag-ment-ed", 12, false, nullptr) +
                           WebSocketFrame::encode(true, recorder.messages[1].data(), 70000, false, nullptr);
    ASSERT_TRUE(runUntil(io, [&] { return client.received().size() >= headerEnd + expected.size(); }));
    EXPECT_EQ(client.received().substr(headerEnd), expected);

    // A close frame is answered with a close echoing its status code (1000), then the connection ends.
    client.send(maskedFrame(0x88, std::string("\x03\xe8"
                                              "bye",
                                              5)));
    ASSERT_TRUE(runUntil(io, [&] { return client.ended(); }));
    expected += WebSocketFrame::encodeFrame(WebSocketFrame::kClose, "\x03\xe8", 2, false, nullptr);
    EXPECT_EQ(client.received().substr(headerEnd), expected);
    ASSERT_EQ(recorder.closed.size(), 1u);
    EXPECT_EQ(recorder.closed[0], recorder.opened[0]);
    EXPECT_TRUE(server.connections.empty());
}

TEST_F(WebSocketServerTest, AnswersPolicyRequestsAndCrossDomainQueries) {
    RawClient policy(io, port);
    policy.send(std::string("<policy-file-request/>\0", 23));
    ASSERT_TRUE(runUntil(io, [&] { return policy.received().size() >= 151; }));
    EXPECT_EQ(policy.received(), std::string(kPolicy, 150) + std::string(1, '\0'));
    EXPECT_FALSE(policy.ended());
    policy.send(upgradeRequest());
    ASSERT_TRUE(runUntil(io, [&] { return policy.received().find("\r\n\r\n", 151) != std::string::npos; }));
    EXPECT_EQ(policy.received().substr(151, 12), "HTTP/1.1 101");

    RawClient crossDomain(io, port);
    crossDomain.send("GET /crossdomain.xml HTTP/1.1\r\nHost: x\r\n\r\nGET /more HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return crossDomain.ended(); }));
    std::string body =
        "<?xml version=\"1.0\"?>\r\n<cross-domain-policy><allow-access-from domain=\"*\" "
        "/></cross-domain-policy>";
    EXPECT_EQ(
        crossDomain.received(),
        "HTTP/1.1 200 OK\r\nConnection: close\r\nServer: Tarnel WebSocket Server/1.0.22\r\nContent-Length: "
        "98\r\nContent-Type: text/xml\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Credentials: "
        "true\r\n\r\n" +
            body);
    EXPECT_EQ(body.size(), 98u);
    EXPECT_EQ(recorder.opened.size(), 1u);
}

TEST_F(WebSocketServerTest, MalformedInputClosesTheConnectionWithoutAReply) {
    struct Case {
        const char* name;
        std::string bytes;
        bool upgradeFirst;
        const char* logged;
    };
    std::string bigLength = {
        static_cast<char>(0x82), static_cast<char>(0xFF), 0, 0, 0, 0, 4, 0, 0, 1, 9, 9, 9, 9};
    const std::vector<Case> cases = {
        {"old version", upgradeRequest("/?token=t0k", "12"), false, "url(/?token=***)"},
        {"no key", upgradeRequest("/", "13", ""), false, "Invalid version(13) client key()"},
        {"two-part request line", "GET /\r\nSec-WebSocket-Version: 13\r\n\r\n", false, "first line error"},
        {"header beyond 102400 bytes", "GET / HTTP/1.1\r\nX: " + std::string(103000, 'h'), false,
         "Read invalid shakehand header length("},
        {"policy request without its zero byte", "<policy-file-request/>" + std::string(2000, ' '), false,
         "Read invalid policy request length("},
        {"frame beyond 64 MiB", bigLength, true, "Read invalid payload length(67108865)"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        size_t closedBefore = recorder.closed.size();
        RawClient client(io, port);
        size_t replied = 0;
        if (item.upgradeFirst) {
            client.send(upgradeRequest());
            ASSERT_TRUE(upgraded(client));
            replied = client.received().size();
        }
        client.send(item.bytes);
        ASSERT_TRUE(runUntil(io, [&] { return client.ended(); }));
        EXPECT_EQ(client.received().size(), replied);
        EXPECT_TRUE(logs.contains(item.logged));
        EXPECT_EQ(recorder.closed.size(), closedBefore + 1);
    }
    EXPECT_TRUE(server.connections.empty());
}

TEST_F(WebSocketServerTest, RefusedUpgradeGetsNoReplyAndIsReportedClosed) {
    recorder.acceptUpgrade = false;
    RawClient client(io, port);
    client.send(upgradeRequest());
    ASSERT_TRUE(runUntil(io, [&] { return client.ended(); }));
    EXPECT_TRUE(client.received().empty());
    ASSERT_EQ(recorder.opened.size(), 1u);
    ASSERT_EQ(recorder.closed.size(), 1u);
    EXPECT_EQ(recorder.closed[0], recorder.opened[0]);
}

TEST_F(WebSocketServerTest, IdleConnectionIsSweptWhenAnotherIsAccepted) {
    server.expiry = 100000;
    RawClient idle(io, port);
    idle.send(upgradeRequest());
    ASSERT_TRUE(upgraded(idle));
    runUntil(
        io, [] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(recorder.closed.empty());
    EXPECT_EQ(server.connections.size(), 1u);

    RawClient next(io, port);
    ASSERT_TRUE(runUntil(io, [&] { return idle.ended(); }));
    ASSERT_EQ(recorder.closed.size(), 1u);
    EXPECT_EQ(recorder.closed[0], recorder.opened[0]);
    EXPECT_EQ(server.connections.size(), 1u);
    EXPECT_TRUE(logs.contains("Close expired connection("));
}

TEST_F(WebSocketServerTest, FallsBackToARandomPortOnlyWhenAllowed) {
    uint16_t busy = port;
    WebSocketServer second("other", io, &recorder);
    EXPECT_FALSE(second.open("127.0.0.1", busy, false, false));
    EXPECT_EQ(busy, port);
    EXPECT_TRUE(logs.contains("Bind tcp port at address 127.0.0.1:" + std::to_string(port)));
    ASSERT_TRUE(second.open("127.0.0.1", busy, true, false));
    EXPECT_NE(busy, port);
    EXPECT_NE(busy, 0);
    RawClient client(io, busy);
    client.send(upgradeRequest());
    ASSERT_TRUE(upgraded(client));
}

TEST_F(WebSocketServerTest, SendBeforeUpgradeFailsAndServerCloseIsSilent) {
    RawClient client(io, port);
    ASSERT_TRUE(runUntil(io, [&] { return server.connections.size() == 1; }));
    auto connection = server.connections.front();
    EXPECT_FALSE(connection->send(false, "early"));
    client.send(upgradeRequest());
    ASSERT_TRUE(upgraded(client));
    EXPECT_TRUE(connection->send(false, "now"));
    server.close();
    ASSERT_TRUE(runUntil(io, [&] { return client.ended(); }));
    EXPECT_TRUE(recorder.closed.empty());
    EXPECT_FALSE(connection->isOpen());
}

}  // namespace
}  // namespace core::tarnel

namespace core::tarnel {
namespace {

TEST_F(WebSocketServerTest, ControlFramesThatAreTooLongOrFragmentedEndTheConnection) {
    for (const auto& frame : {maskedFrame(0x89, std::string(126, 'p')), maskedFrame(0x09, "ping")}) {
        RawClient client(io, port);
        client.send(upgradeRequest());
        ASSERT_TRUE(upgraded(client));
        size_t headerEnd = client.received().size();
        client.send(frame);
        ASSERT_TRUE(runUntil(io, [&] { return client.ended(); }));
        EXPECT_EQ(client.received().size(), headerEnd);
    }
    EXPECT_TRUE(logs.contains("Invalid control frame(9)"));
}

TEST_F(WebSocketServerTest, ConnectionsBeyondTheCapAreRefused) {
    server.maxConnections = 2;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 2; ++i) {
        clients.push_back(std::make_unique<RawClient>(io, port));
        clients.back()->send(upgradeRequest());
        ASSERT_TRUE(upgraded(*clients.back()));
    }
    RawClient refused(io, port);
    refused.send(upgradeRequest());
    ASSERT_TRUE(runUntil(io, [&] { return refused.ended(); }));
    EXPECT_EQ(refused.received(), "");
    EXPECT_TRUE(logs.contains("Refused connection"));
    EXPECT_EQ(server.connections.size(), 2u);
    // Room made by a closed connection is given to the next one.
    clients.front().reset();
    ASSERT_TRUE(runUntil(io, [&] { return recorder.closed.size() == 1; }));
    RawClient next(io, port);
    next.send(upgradeRequest());
    EXPECT_TRUE(upgraded(next));
}

TEST_F(WebSocketServerTest, RunningOutOfDescriptorsPausesAcceptingInsteadOfSpinning) {
    server.acceptRetryMilliseconds = 1000;
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    // The client's socket exists before the descriptors run out; the server's accept then has none left.
    tcp::socket client(io);
    client.open(tcp::v4());
    rlimit lowered = original;
    lowered.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> fillers;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
        fillers.push_back(fd);
    client.async_connect({boost::asio::ip::make_address("127.0.0.1"), port}, [](const auto&) {});
    bool failed = runUntil(
        io, [&] { return logs.contains("Accepted new connection failed"); }, std::chrono::seconds(10));
    // A probe that expires before the retry: until the retry, no further accept runs, so the failure
    // is logged once instead of in a tight loop.
    boost::asio::steady_timer probe(io, std::chrono::milliseconds(100));
    bool probed = false;
    probe.async_wait([&](const boost::system::error_code&) { probed = true; });
    runUntil(io, [&] { return probed; });
    size_t failures = 0;
    for (const auto& record : logs.records())
        failures += record.find("Accepted new connection failed") != std::string::npos ? 1 : 0;
    for (int fd : fillers)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &original);
    EXPECT_TRUE(failed);
    EXPECT_EQ(failures, 1u);
    ASSERT_TRUE(runUntil(io, [&] { return server.connections.size() == 1; }));
}

}  // namespace
}  // namespace core::tarnel

namespace core::tarnel {
namespace {

// The frames a server wrote after its upgrade reply, as (first byte, payload) pairs.
std::vector<std::pair<uint8_t, std::string>> serverFrames(const std::string& bytes) {
    std::vector<std::pair<uint8_t, std::string>> frames;
    size_t at = 0;
    while (bytes.size() - at >= 2) {
        uint64_t length = static_cast<uint8_t>(bytes[at + 1]) & 0x7F;
        size_t head = 2;
        if (length == 126 && bytes.size() - at >= 4) {
            length = (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
            head = 4;
        } else if (length >= 126) {
            break;
        }
        if (bytes.size() - at - head < length)
            break;
        frames.emplace_back(static_cast<uint8_t>(bytes[at]), bytes.substr(at + head, length));
        at += head + length;
    }
    return frames;
}

TEST_F(WebSocketServerTest, FramesThatBreakTheRulesAreAnsweredWithACloseAndEndTheConnection) {
    std::string fragmentFlood = maskedFrame(0x01, "start");
    for (size_t i = 0; i < WebSocketConnection::kMaxFragments + 1; ++i)
        fragmentFlood += maskedFrame(0x00, "");
    fragmentFlood += maskedFrame(0x80, "end");
    struct Case {
        const char* name;
        std::string bytes;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"unmasked binary frame", WebSocketFrame::encode(true, "abc", 3, false, nullptr), "\x03\xea"},
        {"unmasked ping", WebSocketFrame::encodeFrame(WebSocketFrame::kPing, "p", 1, false, nullptr),
         "\x03\xea"},
        {"endless fragments", fragmentFlood, "\x03\xf1"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        RawClient client(io, port);
        client.send(upgradeRequest());
        ASSERT_TRUE(upgraded(client));
        const size_t headerEnd = client.received().size();
        client.send(item.bytes);
        ASSERT_TRUE(runUntil(io, [&] { return client.ended(); }));
        const auto frames = serverFrames(client.received().substr(headerEnd));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].first, 0x88);
        EXPECT_EQ(frames[0].second, item.status);
    }
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(server.connections.empty());
}

TEST_F(WebSocketServerTest, APingFloodGetsFewerPongsThanPings) {
    recorder.echo = true;
    RawClient client(io, port);
    client.send(upgradeRequest());
    ASSERT_TRUE(upgraded(client));
    const size_t headerEnd = client.received().size();
    constexpr size_t kPings = 5000;
    std::string flood;
    for (size_t i = 0; i < kPings; ++i)
        flood += maskedFrame(0x89, "p");
    client.send(flood + maskedFrame(0x82, "done"));
    // The echo is queued after every pong the flood got, so once it is here they all are.
    ASSERT_TRUE(runUntil(io, [&] {
        const auto frames = serverFrames(client.received().substr(headerEnd));
        return !frames.empty() && frames.back() == std::make_pair(uint8_t{0x82}, std::string("done"));
    }));
    size_t pongs = 0;
    for (const auto& [first, payload] : serverFrames(client.received().substr(headerEnd))) {
        if (first == 0x8A) {
            EXPECT_EQ(payload, "p");
            ++pongs;
        }
    }
    EXPECT_GE(pongs, 1u);
    EXPECT_LE(pongs, kPings / 2);
    EXPECT_FALSE(client.ended());
}

TEST_F(WebSocketServerTest, IdleConnectionsMakeRoomForAPeerWhenTheServerIsFull) {
    ASSERT_EQ(server.maxConnections, 256u);
    // Room is made at once, not by the handshake time-out.
    server.handshakeTimeout = 600000000;
    std::vector<std::unique_ptr<RawClient>> idle;
    for (size_t i = 0; i < server.maxConnections; ++i) {
        idle.push_back(std::make_unique<RawClient>(io, port));
        ASSERT_TRUE(runUntil(io, [&] { return server.connections.size() == i + 1; }));
    }
    RawClient peer(io, port);
    peer.send(upgradeRequest());
    ASSERT_TRUE(upgraded(peer));
    EXPECT_EQ(peer.received().rfind("HTTP/1.1 101", 0), 0u);
    EXPECT_EQ(server.connections.size(), server.maxConnections);
    // Exactly one idle connection gave way.
    auto ended = [&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& client) { return client->ended(); });
    };
    ASSERT_TRUE(runUntil(io, [&] { return ended() == 1; }));
}

TEST_F(WebSocketServerTest, ConnectionsThatNeverUpgradeOrStopReadingAreClosed) {
    server.handshakeTimeout = 100000;
    server.writeTimeout = 100000;
    RawClient upgradedPeer(io, port);
    upgradedPeer.send(upgradeRequest());
    ASSERT_TRUE(upgraded(upgradedPeer));
    // One connection says nothing, another starts its request and never ends it.
    RawClient silent(io, port);
    RawClient slow(io, port);
    slow.send("GET /mtep-exchange-connection HTTP/1.1\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return silent.ended() && slow.ended(); }));
    EXPECT_FALSE(upgradedPeer.ended());

    // A peer that never reads what it is sent.
    tcp::socket deaf(io);
    deaf.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    boost::asio::write(deaf, boost::asio::buffer(upgradeRequest()));
    ASSERT_TRUE(runUntil(
        io, [&] { return server.connections.size() == 2 && server.connections.back()->handshakeDone; }));
    auto connection = server.connections.back();
    // Bytes keep coming until the socket's buffers are full and a write stays unfinished.
    const std::string chunk(1 << 20, 'x');
    ASSERT_TRUE(runUntil(io, [&] {
        if (connection->isOpen() && connection->writeQueue.pendingSize() < chunk.size())
            connection->send(true, chunk);
        return !connection->isOpen();
    }));
    EXPECT_EQ(server.connections.size(), 1u);
    EXPECT_FALSE(upgradedPeer.ended());
}

}  // namespace
}  // namespace core::tarnel
