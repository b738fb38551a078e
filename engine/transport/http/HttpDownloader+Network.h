#pragma once
// The asio objects behind an HttpDownloader, kept out of its public header.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>

#include "engine/transport/Clock.h"
#include "engine/transport/http/HttpDownloader.h"

namespace core::tarnel {

struct HttpDownloader::Network {
    explicit Network(boost::asio::io_context& io) : socket(io), resolver(io), timer(io) {}
    boost::asio::ip::tcp::socket socket;
    boost::asio::ip::tcp::resolver resolver;
    boost::asio::ip::tcp::endpoint endpoint;
    Timer timer;
};

}  // namespace core::tarnel
