#pragma once
// One outgoing WebSocket connection over plain TCP: the upgrade handshake, masked one-frame messages
// out and whole (possibly fragmented) messages in, reported to a listener. Owned by a shared pointer;
// every outstanding operation holds one.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/transport/BufferedInput.h"

#include "engine/transport/websocket/WebSocketClientListener.h"
#include "engine/transport/websocket/WebSocketWriteQueue.h"

namespace boost::asio {
class io_context;
}

namespace json {
class Value;
}

namespace core::tarnel {

class WebSocketClient : public std::enable_shared_from_this<WebSocketClient> {
  public:
    static constexpr size_t kBufferSize = 10240;
    static constexpr size_t kMaxHeaderSize = 102400;
    static constexpr int kUpgradeRejected = 12;

    WebSocketClient(boost::asio::io_context& ioService, WebSocketClientListener* listener);
    virtual ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    void connect(const std::string& url);
    void close();
    bool isOpen() const;
    bool send(bool binary, const std::string& payload);
    bool sendJson(const json::Value& value);

    boost::asio::io_context& ioService;
    WebSocketClientListener* listener;
    bool closed = false;
    bool handshakeDone = false;
    bool reading = false;
    uint16_t port = 0;
    std::string scheme;
    std::string host;
    std::string hostHeader;
    std::string requestTarget;
    BufferedInput<kBufferSize> input_;
    WebSocketWriteQueue writeQueue;
    std::string fragments;
    int32_t protocolVersion = 0;
    std::string name;
    std::string method;
    std::string url;
    std::string httpVersion;
    std::string remoteEndpoint;
    std::string key;
    std::string origin;
    std::string accept;
    std::map<std::string, std::string> requestHeaders;
    std::map<std::string, std::string> responseHeaders;

  private:
    struct Network;

    void onResolve(int error, const std::string& message);
    void onConnect(int error, const std::string& message);
    void queueUpgradeRequest();
    bool queue(const std::string& bytes);
    void writeNext();
    void onWrite(int error, const std::string& message, size_t written);
    void doRead();
    void onRead(int error, const std::string& message, size_t count);
    bool processInput();
    int64_t readUpgradeResponse(const char* data, size_t length);
    int64_t readFrame(char* data, size_t length);
    void fail();
    void sendControl(uint8_t opcode, const std::string& payload);

    std::unique_ptr<Network> network_;
    // A close from the server has been answered; the client ends once the answer is written.
    bool closing_ = false;
};

}  // namespace core::tarnel
