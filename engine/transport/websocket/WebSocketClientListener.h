#pragma once
// Receives the upgrade result, the messages and the end of a WebSocketClient's connection.

#include <cstddef>

namespace core::tarnel {

class WebSocketClient;

class WebSocketClientListener {
  public:
    // The upgrade ended: 0 on success, WebSocketClient::kUpgradeRejected when the response was refused.
    virtual bool onClientOpened(WebSocketClient* client, int errorCode) = 0;
    virtual bool onClientMessage(WebSocketClient* client, const char* data, size_t size) = 0;
    // The connection failed or broke; never called after the user's own close.
    virtual bool onClientClosed(WebSocketClient* client) = 0;

  protected:
    ~WebSocketClientListener() = default;
};

}  // namespace core::tarnel
