#pragma once
// The socket behind an HttpConnection, kept out of its public header; the server accepts into it.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <optional>

#include "engine/transport/http/HttpConnection.h"

namespace core::tarnel {

struct HttpConnection::Network {
    explicit Network(boost::asio::io_context& io) : context(io) {}
    // The event loop's socket, made when the connection first has to wait: most answers are written
    // before that, and making one costs more than the rest of starting a connection.
    boost::asio::ip::tcp::socket& watched() {
        if (!socket)
            socket.emplace(context);
        return *socket;
    }
    boost::asio::io_context& context;
    std::optional<boost::asio::ip::tcp::socket> socket;
    // The client's address as the accept reported it, so that starting need not ask the system again.
    boost::asio::ip::tcp::endpoint peer;
    // An accepted descriptor not yet handed to the socket: a request answered without waiting never
    // registers with the event loop.
    int pending = -1;
};

}  // namespace core::tarnel
