#pragma once
// The server side of one accepted WebSocket connection: the upgrade answer, the Flash policy-file
// answer and the "/crossdomain.xml" reply, unmasked one-frame messages out and whole messages in.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/front/common/UrlCodec.h"
#include "engine/transport/websocket/WebSocketWriteQueue.h"

namespace boost::asio {
class io_context;
}

namespace json {
class Value;
}

namespace core::tarnel {

class WebSocketServer;

class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
  public:
    static constexpr size_t kBufferSize = 10240;
    static constexpr size_t kMaxHeaderSize = 102400;
    // A policy-file request is a couple of dozen bytes; anything this long that never ends is refused.
    static constexpr size_t kMaxPolicyRequestSize = 1024;

    WebSocketConnection(WebSocketServer* server, boost::asio::io_context& ioService);
    virtual ~WebSocketConnection();
    WebSocketConnection(const WebSocketConnection&) = delete;
    WebSocketConnection& operator=(const WebSocketConnection&) = delete;

    void start();
    void close();
    bool isOpen() const;
    bool send(bool binary, const std::string& payload);
    bool sendJson(const json::Value& value);

    WebSocketServer* server;
    boost::asio::io_context& ioService;
    int64_t acceptTime = 0;
    int64_t upgradeTime = 0;
    int64_t lastActiveTime = 0;  // uptime microseconds: measures idleness only
    bool closed = false;
    bool handshakeDone = false;
    bool closeAfterSend = false;
    bool reading = false;
    size_t readCount = 0;
    std::array<char, kBufferSize> readBuffer{};
    std::string partial;
    WebSocketWriteQueue writeQueue;
    std::string fragments;
    int32_t protocolVersion = 0;
    std::string method;
    std::string path;
    std::string target;
    std::string httpVersion;
    std::string remoteEndpoint;
    std::string clientKey;
    core::common::QueryMap query;
    std::map<std::string, std::string> headers;
    std::map<std::string, std::string> responseHeaders;

  private:
    friend class WebSocketServer;
    struct Network;

    bool queue(const std::string& bytes);
    void writeNext();
    void onWrite(int error, const std::string& message, size_t written);
    void doRead();
    void onRead(int error, const std::string& message, size_t count);
    bool processInput();
    int64_t readRequest(const char* data, size_t length);
    bool parseRequest(const std::string& block);
    int64_t readFrame(char* data, size_t length);
    void fail();

    std::string serverName_;
    std::unique_ptr<Network> network_;
};

}  // namespace core::tarnel
