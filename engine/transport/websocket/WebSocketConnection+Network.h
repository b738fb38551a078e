#pragma once
// The socket behind a WebSocketConnection, shared with the server that accepts into it.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "engine/transport/websocket/WebSocketConnection.h"

namespace core::tarnel {

struct WebSocketConnection::Network {
    explicit Network(boost::asio::io_context& io) : socket(io) {}
    boost::asio::ip::tcp::socket socket;
};

}  // namespace core::tarnel
