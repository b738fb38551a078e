#include "engine/transport/websocket/WebSocketServer.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <vector>

#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"
#include "engine/transport/websocket/WebSocketConnection+Network.h"
#include "engine/transport/websocket/WebSocketConnection.h"

#define WSS_LOG(level, format, ...)                                                                    \
    core::common::Log::level("core::tarnel::WebSocketServer(%d)::[%s]" format, __LINE__, name.c_str(), \
                             ##__VA_ARGS__)

namespace core::tarnel {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct WebSocketServer::Network {
    explicit Network(asio::io_context& io) : acceptor(io), retryTimer(io), sweepTimer(io) {}
    tcp::acceptor acceptor;
    asio::steady_timer retryTimer;
    asio::steady_timer sweepTimer;
};

WebSocketServer::WebSocketServer(const std::string& serverName, asio::io_context& io,
                                 WebSocketConnectionListener* owner)
    : name(serverName), ioService(io), listener(owner), network_(std::make_unique<Network>(io)) {}

WebSocketServer::~WebSocketServer() {
    WebSocketServer::close();
    *alive_ = false;
}

bool WebSocketServer::open(const std::string& address, uint16_t& port, bool allowRandomPort,
                           bool reuseAddress) {
    boost::system::error_code error;
    asio::ip::address ip = asio::ip::make_address_v6(address, error);
    if (error) {
        error.clear();
        ip = asio::ip::make_address_v4(address, error);
        if (error)
            ip = asio::ip::address_v4::any();
    }
    auto& acceptor = network_->acceptor;
    boost::system::error_code ignored;
    if (acceptor.is_open())
        acceptor.close(ignored);
    tcp::endpoint endpoint(ip, port);
    std::string shown = ip.to_string();
    auto failed = [&](const char* text) {
        core::common::Log::error(text, __LINE__, name.c_str(), shown.c_str(), static_cast<unsigned>(port),
                                 static_cast<unsigned>(error.value()), error.message().c_str());
        acceptor.close(ignored);
        return false;
    };
    acceptor.open(endpoint.protocol(), error);
    if (error)
        return failed("core::tarnel::WebSocketServer(%d)::[%s]Open tcp port at address %s:%u failed (%u:%s)");
    acceptor.set_option(tcp::acceptor::reuse_address(reuseAddress), error);
    if (error)
        return failed("core::tarnel::WebSocketServer(%d)::[%s]Open tcp port at address %s:%u failed (%u:%s)");
    acceptor.bind(endpoint, error);
    if (error) {
        WSS_LOG(error, "Bind tcp port at address %s:%u failed (%u:%s)", shown.c_str(),
                static_cast<unsigned>(port), static_cast<unsigned>(error.value()), error.message().c_str());
        if (port < 1 || !allowRandomPort) {
            acceptor.close(ignored);
            return false;
        }
        port = 0;
        endpoint.port(0);
        error.clear();
        acceptor.bind(endpoint, error);
        if (error) {
            return failed(
                "core::tarnel::WebSocketServer(%d)::[%s]Bind tcp random port at address %s:%u failed "
                "(%u:%s)");
        }
    }
    acceptor.listen(64, error);
    if (error)
        return failed("core::tarnel::WebSocketServer(%d)::[%s]Open tcp port at address %s:%u failed (%u:%s)");
    if (port == 0)
        port = acceptor.local_endpoint(ignored).port();
    WSS_LOG(info, "Listen at address %s:%u successfully", shown.c_str(), static_cast<unsigned>(port));
    closed = false;
    accept();
    scheduleSweep();
    return true;
}

bool WebSocketServer::close() {
    closed = true;
    boost::system::error_code ignored;
    network_->acceptor.close(ignored);
    network_->retryTimer.cancel();
    network_->sweepTimer.cancel();
    pendingConnection.reset();
    auto listed = std::move(connections);
    connections.clear();
    for (auto& connection : listed)
        connection->close();
    return true;
}

void WebSocketServer::connectionClosed(WebSocketConnection* connection) {
    if (!closed && listener != nullptr)
        listener->onConnectionClosed(connection);
    connections.remove_if([connection](const auto& listed) { return listed.get() == connection; });
}

void WebSocketServer::accept() {
    pendingConnection = std::make_shared<WebSocketConnection>(this, ioService);
    auto connection = pendingConnection;
    std::weak_ptr<bool> alive = alive_;
    network_->acceptor.async_accept(
        connection->network_->socket, [this, alive, connection](const boost::system::error_code& error) {
            if (alive.expired() || error == asio::error::operation_aborted || closed)
                return;
            onAccept(connection, error ? error.value() : 0, error ? error.message() : std::string());
        });
}

void WebSocketServer::onAccept(const std::shared_ptr<WebSocketConnection>& connection, int error,
                               const std::string& message) {
    if (error != 0) {
        WSS_LOG(error, "Accepted new connection failed (%u:%s)", static_cast<unsigned>(error),
                message.c_str());
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
            // Accepting again at once would fail again at once: free what can be freed and wait.
            closeExpired();
            if (!closed)
                scheduleAcceptRetry();
            return;
        }
    } else {
        boost::system::error_code ignored;
        // As on the client's side: a message's end, or a short message, goes out at once.
        connection->network_->socket.set_option(tcp::no_delay(true), ignored);
        auto peer = connection->network_->socket.remote_endpoint(ignored);
        WSS_LOG(trace, "Accepted new connection(%s:%u)", peer.address().to_string().c_str(),
                static_cast<unsigned>(peer.port()));
        if (pendingConnection == connection)
            pendingConnection.reset();
        closeExpired();
        if (closed)
            return;
        if (connections.size() >= maxConnections && !evictUnfinished()) {
            WSS_LOG(error, "Refused connection(%s:%u), %d connection(s) open",
                    peer.address().to_string().c_str(), static_cast<unsigned>(peer.port()),
                    static_cast<int>(connections.size()));
            connection->close();
        } else {
            connections.push_back(connection);
            connection->start();
        }
    }
    if (closed)
        return;
    accept();
    closeExpired();
}

void WebSocketServer::scheduleAcceptRetry() {
    network_->retryTimer.expires_after(std::chrono::milliseconds(acceptRetryMilliseconds));
    std::weak_ptr<bool> alive = alive_;
    network_->retryTimer.async_wait([this, alive](const boost::system::error_code& error) {
        if (alive.expired() || error || closed || !network_->acceptor.is_open())
            return;
        accept();
    });
}

void WebSocketServer::scheduleSweep() {
    network_->sweepTimer.expires_after(std::chrono::milliseconds(sweepMilliseconds));
    std::weak_ptr<bool> alive = alive_;
    network_->sweepTimer.async_wait([this, alive](const boost::system::error_code& error) {
        if (alive.expired() || error || closed)
            return;
        closeExpired();
        if (!closed)
            scheduleSweep();
    });
}

bool WebSocketServer::evictUnfinished() {
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        auto connection = *it;
        if (connection->handshakeDone)
            continue;
        WSS_LOG(info, "Close connection(%s) still in its handshake to make room, %d connection(s) open",
                connection->remoteEndpoint.c_str(), static_cast<int>(connections.size()));
        connections.erase(it);
        if (listener != nullptr)
            listener->onConnectionClosed(connection.get());
        connection->close();
        return true;
    }
    return false;
}

void WebSocketServer::closeExpired() {
    int64_t now = core::common::getSystemUptime();
    std::vector<std::shared_ptr<WebSocketConnection>> expired;
    for (const auto& connection : connections) {
        const bool silent = connection->lastActiveTime + expiry < now;
        const bool unfinished =
            !connection->handshakeDone && connection->acceptUptime + handshakeTimeout < now;
        const bool stalled =
            connection->writeStartTime > 0 && connection->writeStartTime + writeTimeout < now;
        if (silent || unfinished || stalled || !connection->isOpen())
            expired.push_back(connection);
    }
    for (const auto& connection : expired) {
        auto listed = std::find(connections.begin(), connections.end(), connection);
        if (listed == connections.end())
            continue;
        WSS_LOG(trace, "Close expired connection(%s), active(%s), %d connections(s) now",
                connection->remoteEndpoint.c_str(), connection->isOpen() ? "yes" : "no",
                static_cast<int>(connections.size()) - 1);
        if (listener != nullptr)
            listener->onConnectionClosed(connection.get());
        connection->close();
        connections.erase(listed);
        if (closed)
            return;
    }
}

}  // namespace core::tarnel
