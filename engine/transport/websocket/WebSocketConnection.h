#pragma once
// The server side of one accepted WebSocket connection: the upgrade answer, the Flash policy-file
// answer and the "/crossdomain.xml" reply, unmasked one-frame messages out and whole messages in.
// Client frames must be masked; a message may come in a bounded number of fragments, and a ping is
// answered only once the previous pong has gone out.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/transport/BufferedInput.h"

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
    // Frames one message may be split into; a peer sending endless empty fragments is cut off.
    static constexpr size_t kMaxFragments = 1024;
    // Close codes sent before ending the connection.
    static constexpr uint16_t kCloseProtocolError = 1002;
    static constexpr uint16_t kCloseTooBig = 1009;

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
    int64_t acceptUptime = 0;  // uptime microseconds: bounds the handshake
    int64_t upgradeTime = 0;
    int64_t lastActiveTime = 0;  // uptime microseconds: measures idleness only
    // Uptime microseconds at which the write under way began; 0 when none is.
    int64_t writeStartTime = 0;
    bool closed = false;
    bool handshakeDone = false;
    bool closeAfterSend = false;
    bool reading = false;
    BufferedInput<kBufferSize> input_;
    WebSocketWriteQueue writeQueue;
    std::string fragments;
    size_t fragmentCount = 0;
    // The queue's total once the last pong was queued: it has gone out when that many bytes are written.
    uint64_t pongQueuedEnd = 0;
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
    // Queues a close frame with `code` and ends the connection once it is written.
    void closeWith(uint16_t code);
    void fail();

    std::string serverName_;
    std::unique_ptr<Network> network_;
};

}  // namespace core::tarnel
