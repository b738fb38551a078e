// The engine's WebSocket client and server against an independent implementation: Node's "ws"
// package, installed into the build folder on first use.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "engine/transport/websocket/WebSocketClient.h"
#include "engine/transport/websocket/WebSocketConnection.h"
#include "engine/transport/websocket/WebSocketServer.h"
#include "tests/engine/transport/TransportTestSupport.h"
#include "tests/support/TestSupport.h"

namespace core::tarnel {
namespace {

namespace fs = std::filesystem;
using transport_testing::LogCapture;
using transport_testing::runUntil;

// Node's ws module as Debian installs it (package node-ws, brought by scripts/deps).
const char* kNodeWs = "/usr/share/nodejs/ws";

const char* kNodeClient = R"(
const WebSocket = require(process.argv[2]);
const ws = new WebSocket(process.argv[3], { headers: { 'X-Test': 'node' } });
const result = { opened: false, echoes: [], pongs: [] };
ws.on('pong', (data) => { result.pongs.push(data.toString()); });
ws.on('open', () => {
  result.opened = true;
  ws.send('hello');
  ws.send(Buffer.from([0, 1, 2, 255]));
  ws.send('part-1,', { fin: false });
  ws.ping('between');
  ws.send('part-2', { fin: true });
  ws.send('x'.repeat(70000));
});
ws.on('message', (data, isBinary) => {
  result.echoes.push({ binary: isBinary, length: data.length, head: data.subarray(0, 16).toString('hex') });
  if (result.echoes.length === 4) ws.close(1000, 'bye');
});
ws.on('close', (code) => { result.closeCode = code; console.log(JSON.stringify(result)); process.exit(0); });
ws.on('error', (error) => { console.log(JSON.stringify({ error: String(error) })); process.exit(1); });
setTimeout(() => { console.log(JSON.stringify({ error: 'timeout', result })); process.exit(2); }, 15000);
)";

const char* kNodeServer = R"(
const fs = require('fs');
const WebSocket = require(process.argv[2]);
const server = new WebSocket.Server({ host: '127.0.0.1', port: 0 });
const result = { messages: [], pongs: [] };
server.on('listening', () => {
  fs.writeFileSync(process.argv[3] + '.tmp', String(server.address().port));
  fs.renameSync(process.argv[3] + '.tmp', process.argv[3]);
});
server.on('connection', (ws, request) => {
  result.url = request.url;
  result.userAgent = request.headers['user-agent'];
  result.protocol = ws.protocol;
  ws.on('pong', (data) => { result.pongs.push(data.toString()); });
  ws.ping('server-ping');
  ws.on('message', (data, isBinary) => {
    result.messages.push({ binary: isBinary, length: data.length, text: isBinary ? '' : data.toString() });
    if (!isBinary && data.toString() === 'finish') {
      ws.send('frag-a,', { fin: false });
      ws.ping();
      ws.send('frag-b', { fin: true });
      ws.send(Buffer.alloc(70000, 0x7a));
      ws.close(1000, 'bye');
    }
  });
  ws.on('close', (code) => { result.closeCode = code; console.log(JSON.stringify(result)); process.exit(0); });
});
setTimeout(() => { console.log(JSON.stringify({ error: 'timeout', result })); process.exit(2); }, 15000);
)";

// Runs a node script on its own thread while the test's I/O service keeps running.
class NodeProcess {
  public:
    NodeProcess(const std::string& script, const std::string& arguments) {
        thread_ = std::thread([this, script, arguments] {
            status_ = testing_support::runCommand("node '" + script + "' " + arguments + " 2>&1", &output_);
            done_ = true;
        });
    }
    ~NodeProcess() { thread_.join(); }
    bool finished(boost::asio::io_context& io) {
        return runUntil(
            io, [this] { return done_.load(); }, std::chrono::seconds(30));
    }
    json::Value result() const {
        json::Value root;
        json::Reader reader;
        EXPECT_TRUE(reader.parse(output_, root, false)) << output_;
        return root;
    }
    int status() const { return status_; }
    const std::string& output() const { return output_; }

  private:
    std::thread thread_;
    std::atomic<bool> done_{false};
    int status_ = -1;
    std::string output_;
};

struct EchoServer : WebSocketConnectionListener {
    bool onConnectionOpened(WebSocketConnection* connection) override {
        headers = connection->headers;
        query = connection->query;
        return true;
    }
    bool onConnectionClosed(WebSocketConnection*) override {
        ++closed;
        return false;
    }
    bool onConnectionMessage(WebSocketConnection* connection, const char* data, size_t size) override {
        messages.emplace_back(data, size);
        connection->send(true, std::string(data, size));
        return false;
    }
    std::map<std::string, std::string> headers;
    core::common::QueryMap query;
    std::vector<std::string> messages;
    int closed = 0;
};

struct InteropClientRecorder : WebSocketClientListener {
    bool onClientOpened(WebSocketClient*, int errorCode) override {
        openedCodes.push_back(errorCode);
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
    std::vector<int> openedCodes;
    std::vector<std::string> messages;
    int closed = 0;
};

class WebSocketInteropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(testing_support::findTool("node").empty()) << "node is missing: run scripts/deps";
        ASSERT_TRUE(fs::exists(fs::path(kNodeWs) / "package.json")) << "node-ws is missing: run scripts/deps";
        wsFolder = kNodeWs;
    }
    std::string writeScript(const char* name, const char* text) {
        auto path = folder.path() / name;
        testing_support::writeFile(path, text);
        return path.string();
    }

    LogCapture logs;
    boost::asio::io_context io;
    testing_support::TempHome folder{false};
    std::string wsFolder;
};

TEST_F(WebSocketInteropTest, NodeClientTalksToTheEngineServer) {
    EchoServer listener;
    WebSocketServer server("share", io, &listener);
    uint16_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, false, true));
    std::string script = writeScript("client.js", kNodeClient);
    NodeProcess node(script, "'" + wsFolder + "' 'ws://127.0.0.1:" + std::to_string(port) + "/peer?id=7'");
    ASSERT_TRUE(node.finished(io));
    ASSERT_EQ(node.status(), 0) << node.output();
    json::Value result = node.result();
    EXPECT_TRUE(result["opened"].asBool());
    EXPECT_EQ(listener.headers["x-test"], "node");
    EXPECT_EQ(listener.query["id"], "7");
    // Node's frames are masked; a fragmented message with a ping inside arrives whole.
    EXPECT_EQ(listener.messages, (std::vector<std::string>{"hello", std::string("\0\1\2\xff", 4),
                                                           "part-1,part-2", std::string(70000, 'x')}));
    // Node refuses masked frames from a server, so these echoes prove the server leaves them unmasked.
    const json::Value& echoes = result["echoes"];
    ASSERT_EQ(echoes.size(), 4u);
    EXPECT_EQ(echoes[0u]["head"].asString(), "68656c6c6f");
    EXPECT_EQ(echoes[1u]["head"].asString(), "000102ff");
    EXPECT_EQ(echoes[2u]["length"].asInt(), 13);
    EXPECT_EQ(echoes[3u]["length"].asInt(), 70000);
    EXPECT_TRUE(echoes[3u]["binary"].asBool());
    // The ping was answered with its payload, and the close with a close carrying Node's status code.
    ASSERT_EQ(result["pongs"].size(), 1u);
    EXPECT_EQ(result["pongs"][0u].asString(), "between");
    EXPECT_EQ(result["closeCode"].asInt(), 1000);
    ASSERT_TRUE(runUntil(io, [&] { return listener.closed == 1; }));
}

TEST_F(WebSocketInteropTest, EngineClientTalksToANodeServer) {
    std::string portFile = (folder.path() / "port").string();
    std::string script = writeScript("server.js", kNodeServer);
    NodeProcess node(script, "'" + wsFolder + "' '" + portFile + "'");
    ASSERT_TRUE(runUntil(
        io, [&] { return fs::exists(portFile); }, std::chrono::seconds(30)))
        << node.output();
    std::string port = testing_support::readFile(portFile);

    InteropClientRecorder recorder;
    auto client = std::make_shared<WebSocketClient>(io, &recorder);
    client->name = "session";
    client->connect("ws://127.0.0.1:" + port + "/peer?id=3");
    ASSERT_TRUE(runUntil(io, [&] { return !recorder.openedCodes.empty(); }));
    ASSERT_EQ(recorder.openedCodes[0], 0);
    EXPECT_EQ(client->responseHeaders["sec-websocket-protocol"], "chat");
    EXPECT_TRUE(client->send(false, "hello"));
    EXPECT_TRUE(client->send(true, std::string(70000, 'q')));
    EXPECT_TRUE(client->send(false, "finish"));
    ASSERT_TRUE(runUntil(io, [&] { return recorder.closed == 1; }));
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"frag-a,frag-b", std::string(70000, 'z')}));
    ASSERT_TRUE(node.finished(io));
    ASSERT_EQ(node.status(), 0) << node.output();

    // Node refuses unmasked client frames, so every message arriving proves the masking.
    json::Value result = node.result();
    EXPECT_EQ(result["url"].asString(), "/peer?id=3");
    EXPECT_EQ(result["userAgent"].asString(), "Tarnel WebSocket Client/1.0.22");
    const json::Value& messages = result["messages"];
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0u]["text"].asString(), "hello");
    EXPECT_TRUE(messages[1u]["binary"].asBool());
    EXPECT_EQ(messages[1u]["length"].asInt(), 70000);
    EXPECT_EQ(messages[2u]["text"].asString(), "finish");
    // Both pings, the one on connection and the empty one between fragments, were answered.
    ASSERT_EQ(result["pongs"].size(), 2u);
    EXPECT_EQ(result["pongs"][0u].asString(), "server-ping");
    EXPECT_EQ(result["pongs"][1u].asString(), "");
    EXPECT_EQ(result["closeCode"].asInt(), 1000);
}

}  // namespace
}  // namespace core::tarnel
