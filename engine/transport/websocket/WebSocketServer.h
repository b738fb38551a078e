#pragma once
// Listens on a TCP port and keeps the accepted WebSocket connections. Connections that never finish
// their handshake, fall silent or stop reading what is written to them are swept every second and
// when the next connection is accepted; when the server is full, a connection still in its handshake
// makes room for a new one.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "engine/transport/websocket/WebSocketConnectionListener.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {

class WebSocketConnection;

class WebSocketServer {
  public:
    WebSocketServer(const std::string& name, boost::asio::io_context& ioService,
                    WebSocketConnectionListener* listener);
    virtual ~WebSocketServer();
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    // On success `port` holds the port bound when 0 was asked for or a random one replaced it.
    virtual bool open(const std::string& address, uint16_t& port, bool allowRandomPort, bool reuseAddress);
    virtual bool close();
    // Called by a connection that failed.
    virtual void connectionClosed(WebSocketConnection* connection);

    std::string name;
    // Microseconds of silence after which a connection is swept.
    int64_t expiry = 300000000;
    // Microseconds a connection may take from its accept to the end of its upgrade request.
    int64_t handshakeTimeout = 10000000;
    // Microseconds one write may stay unfinished before the peer counts as not reading.
    int64_t writeTimeout = 60000000;
    // Milliseconds between two sweeps.
    int32_t sweepMilliseconds = 1000;
    boost::asio::io_context& ioService;
    std::list<std::shared_ptr<WebSocketConnection>> connections;
    std::shared_ptr<WebSocketConnection> pendingConnection;
    WebSocketConnectionListener* listener;
    bool closed = false;
    // Connections beyond this count are refused at accept, so a flood cannot exhaust descriptors that
    // the process's other servers need too.
    size_t maxConnections = 256;
    // Wait before accepting again after the process ran out of descriptors.
    int32_t acceptRetryMilliseconds = 1000;

  private:
    struct Network;

    void accept();
    void onAccept(const std::shared_ptr<WebSocketConnection>& connection, int error,
                  const std::string& message);
    void scheduleAcceptRetry();
    void scheduleSweep();
    void closeExpired();
    // Closes the oldest connection that has not finished its handshake; false when there is none.
    bool evictUnfinished();

    std::unique_ptr<Network> network_;
    // Lets accept completions that outlive the server see that it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace core::tarnel
