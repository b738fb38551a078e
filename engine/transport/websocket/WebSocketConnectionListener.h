#pragma once
// Decides on upgrade requests and receives the messages and the end of a WebSocketServer's connections.

#include <cstddef>

namespace core::tarnel {

class WebSocketConnection;

class WebSocketConnectionListener {
  public:
    // A valid upgrade request arrived; true accepts it. The listener may fill responseHeaders.
    virtual bool onConnectionOpened(WebSocketConnection* connection) = 0;
    // The connection failed, broke, was refused or expired.
    virtual bool onConnectionClosed(WebSocketConnection* connection) = 0;
    virtual bool onConnectionMessage(WebSocketConnection* connection, const char* data, size_t size) = 0;

  protected:
    ~WebSocketConnectionListener() = default;
};

}  // namespace core::tarnel
