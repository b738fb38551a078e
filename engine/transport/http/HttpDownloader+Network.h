#pragma once
// The asio objects behind an HttpDownloader, kept out of its public header.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>

#include "engine/transport/http/HttpDownloader.h"

namespace core::tarnel {

struct HttpDownloader::Network {
    explicit Network(boost::asio::io_context& io) : socket(io), resolver(io), timer(io) {}
    boost::asio::ip::tcp::socket socket;
    boost::asio::ip::tcp::resolver resolver;
    boost::asio::ip::tcp::endpoint endpoint;
    boost::asio::steady_timer timer;
    // Moved on by every arm and cancel of `timer`: a wait that had already fallen due when its timer was
    // cancelled or armed again completes without an error, and is stale all the same.
    uint64_t timerGeneration = 0;
};

}  // namespace core::tarnel
