#pragma once
// The asio objects behind a WebSocketClient, kept out of its public header. The generation tells
// the completions of an earlier connect apart from the current one.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "engine/transport/websocket/WebSocketClient.h"

namespace core::tarnel {

struct WebSocketClient::Network {
    explicit Network(boost::asio::io_context& io) : socket(io), resolver(io) {}
    boost::asio::ip::tcp::socket socket;
    boost::asio::ip::tcp::resolver resolver;
    boost::asio::ip::tcp::endpoint endpoint;
    uint64_t generation = 0;
};

}  // namespace core::tarnel
