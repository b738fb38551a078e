#include "engine/transport/websocket/WebSocketClient.h"

#include <gtest/gtest.h>

#include "engine/front/common/Base64.h"
#include "engine/front/json/Value.h"
#include "engine/transport/websocket/WebSocketConnection.h"
#include "engine/transport/websocket/WebSocketFrame.h"
#include "engine/transport/websocket/WebSocketServer.h"
#include "tests/engine/transport/TransportTestSupport.h"
#include "tests/engine/transport/http/RawServer.h"

namespace core::tarnel {
namespace {

using transport_testing::LogCapture;
using transport_testing::RawServer;
using transport_testing::runUntil;

constexpr const char* kRfcKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr const char* kRfcAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

struct ClientRecorder : WebSocketClientListener {
    bool onClientOpened(WebSocketClient* client, int errorCode) override {
        openedCodes.push_back(errorCode);
        if (errorCode == 0 && !greeting.empty())
            client->send(false, greeting);
        return false;
    }
    bool onClientMessage(WebSocketClient*, const char* data, size_t size) override {
        messages.emplace_back(data, size);
        return false;
    }
    bool onClientClosed(WebSocketClient*) override {
        ++closed;
        return false;
    }
    std::string greeting;
    std::vector<int> openedCodes;
    std::vector<std::string> messages;
    int closed = 0;
};

struct ServerRecorder : WebSocketConnectionListener {
    bool onConnectionOpened(WebSocketConnection* connection) override {
        headers = connection->headers;
        target = connection->target;
        connection->responseHeaders["X-Node"] = "n7";
        return true;
    }
    bool onConnectionClosed(WebSocketConnection*) override {
        ++closed;
        return false;
    }
    bool onConnectionMessage(WebSocketConnection* connection, const char* data, size_t size) override {
        messages.emplace_back(data, size);
        connection->send(false, "echo:" + std::string(data, size));
        return false;
    }
    std::map<std::string, std::string> headers;
    std::string target;
    std::vector<std::string> messages;
    int closed = 0;
};

std::string upgradeResponse(const std::string& accept) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: " + accept +
           "\r\n\r\n";
}

class WebSocketClientTest : public ::testing::Test {
  protected:
    std::shared_ptr<WebSocketClient> makeClient() {
        auto client = std::make_shared<WebSocketClient>(io, &recorder);
        client->name = "session";
        return client;
    }

    LogCapture logs;
    boost::asio::io_context io;
    ClientRecorder recorder;
};

TEST_F(WebSocketClientTest, TalksToTheEngineServer) {
    ServerRecorder serverRecorder;
    WebSocketServer server("share", io, &serverRecorder);
    uint16_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, false, true));
    auto client = makeClient();
    recorder.greeting = "hello";
    client->requestHeaders["X-Peer-Id"] = "peer\r\n1";
    EXPECT_FALSE(client->send(false, "too early"));
    client->connect("ws://127.0.0.1:" + std::to_string(port) + "/x/./y?a=b");
    ASSERT_TRUE(runUntil(io, [&] { return !recorder.openedCodes.empty(); }));
    EXPECT_EQ(recorder.openedCodes[0], 0);
    EXPECT_EQ(client->responseHeaders["x-node"], "n7");
    EXPECT_EQ(serverRecorder.target, "/x/y?a=b");
    EXPECT_EQ(serverRecorder.headers["x-peer-id"], "peer\\r\\n1");
    EXPECT_EQ(serverRecorder.headers["host"], "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(serverRecorder.headers["user-agent"], "Tarnel WebSocket Client/1.0.22");
    // The upgrade nonce is 16 random bytes, as servers that check it require.
    EXPECT_EQ(client->key.size(), 24u);

    json::Value value(json::objectValue);
    value["cmd"] = "share";
    std::string big(70000, 'b');
    EXPECT_TRUE(client->sendJson(value));
    EXPECT_TRUE(client->send(true, big));
    ASSERT_TRUE(runUntil(io, [&] { return recorder.messages.size() == 3; }));
    EXPECT_EQ(serverRecorder.messages, (std::vector<std::string>{"hello", "{\"cmd\":\"share\"}", big}));
    EXPECT_EQ(recorder.messages[0], "echo:hello");
    EXPECT_EQ(recorder.messages[2], "echo:" + big);

    // The user's own close is never reported back to it; the server hears the connection end.
    client->close();
    ASSERT_TRUE(runUntil(io, [&] { return serverRecorder.closed == 1; }));
    EXPECT_EQ(recorder.closed, 0);
}

TEST_F(WebSocketClientTest, SendsTheUpgradeRequestAndReadsFramesThatFollowIt) {
    std::string frames = WebSocketFrame::encode(false, "whole", 5, false, nullptr);
    std::string part1 = WebSocketFrame::encode(false, "ab", 2, false, nullptr);
    part1[0] = 0x01;
    std::string ping = WebSocketFrame::encode(false, "p", 1, false, nullptr);
    ping[0] = static_cast<char>(0x89);
    std::string part2 = WebSocketFrame::encode(false, "cd", 2, false, nullptr);
    part2[0] = 0x00;
    std::string part3 = WebSocketFrame::encode(false, "ef", 2, false, nullptr);
    part3[0] = static_cast<char>(0x80);
    RawServer server(io, upgradeResponse(kRfcAccept) + frames + part1 + ping + part2 + part3, false);
    auto client = makeClient();
    client->key = kRfcKey;
    client->requestHeaders["Cookie"] = "c=1";
    client->connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/x?a=b");
    ASSERT_TRUE(runUntil(io, [&] { return recorder.messages.size() == 2; }));
    EXPECT_EQ(recorder.openedCodes, std::vector<int>{0});
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"whole", "abcdef"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0],
              "GET /x?a=b HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nUser-Agent: Tarnel WebSocket "
                  "Client/1.0.22\r\nSec-WebSocket-Key: " +
                  kRfcKey +
                  "\r\nOrigin: *\r\nSec-WebSocket-Protocol: chat, superchat\r\nSec-WebSocket-Version: "
                  "13\r\nCookie: "
                  "c=1\r\n\r\n");
    client->close();
}

TEST_F(WebSocketClientTest, RejectedResponsesAndBadFramesEndTheConnection) {
    struct Case {
        const char* name;
        std::string reply;
        std::vector<int> openedCodes;
        const char* logged;
    };
    std::string close = WebSocketFrame::encode(false, "", 0, false, nullptr);
    close[0] = static_cast<char>(0x88);
    std::string tooLong = {static_cast<char>(0x82), 127, 0, 0, 0, 0, 4, 0, 0, 1};
    const std::vector<Case> cases = {
        {"two-part status line",
         "HTTP/1.1 101\r\nSec-WebSocket-Accept: " + std::string(kRfcAccept) + "\r\n\r\n",
         {WebSocketClient::kUpgradeRejected},
         "first line error"},
        {"missing accept", "HTTP/1.1 101 Switching Protocols\r\n\r\n", {12}, "Invalid server accept() from("},
        {"wrong accept", upgradeResponse("AAAA"), {12}, "Invalid server accept(AAAA)"},
        {"header beyond 102400 bytes",
         "HTTP/1.1 101 OK\r\nX: " + std::string(103000, 'h'),
         {12},
         "Read invalid shakehand header length("},
        {"frame beyond 64 MiB",
         upgradeResponse(kRfcAccept) + tooLong,
         {0},
         "Read invalid payload length(67108865)"},
        {"close frame", upgradeResponse(kRfcAccept) + close, {0}, nullptr},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        recorder = ClientRecorder();
        RawServer server(io, item.reply, false);
        auto client = makeClient();
        client->key = kRfcKey;
        client->connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
        ASSERT_TRUE(runUntil(io, [&] { return recorder.closed == 1; }));
        EXPECT_EQ(recorder.openedCodes, item.openedCodes);
        if (item.logged != nullptr) {
            EXPECT_TRUE(logs.contains(item.logged));
        }
        EXPECT_FALSE(client->isOpen());
    }
}

TEST_F(WebSocketClientTest, RefusesSecureUrlsInsteadOfSendingThemInClear) {
    RawServer server(io, upgradeResponse(kRfcAccept), false);
    auto client = makeClient();
    client->connect("wss://127.0.0.1:" + std::to_string(server.port()) + "/?token=abc");
    ASSERT_TRUE(runUntil(io, [&] { return recorder.closed == 1; }));
    EXPECT_TRUE(recorder.openedCodes.empty());
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(logs.contains("secure WebSocket is not supported"));
    EXPECT_FALSE(logs.contains("token=abc"));

    client->key = kRfcKey;
    client->connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(runUntil(io, [&] { return recorder.openedCodes.size() == 1; }));
    EXPECT_EQ(recorder.openedCodes[0], 0);
    EXPECT_EQ(server.connections(), 1);
    client->close();
}

TEST_F(WebSocketClientTest, ReportsAFailedConnect) {
    uint16_t unused;
    {
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        unused = probe.local_endpoint().port();
    }
    auto client = makeClient();
    client->connect("ws://127.0.0.1:" + std::to_string(unused) + "/");
    ASSERT_TRUE(runUntil(io, [&] { return recorder.closed == 1; }));
    EXPECT_TRUE(recorder.openedCodes.empty());
    EXPECT_TRUE(logs.contains("Connect to server failed, host(127.0.0.1)"));
}

}  // namespace
}  // namespace core::tarnel
