#pragma once
// The asio objects behind an HttpsDownloader, kept out of its public header. Every request gets a
// fresh TLS stream; completions of an earlier stream hold their own reference to it and are told
// apart by the request generation.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <memory>

#include "engine/transport/Clock.h"
#include "engine/transport/http/HttpsDownloader.h"

namespace core::tarnel {

struct HttpsDownloader::Network {
    using Stream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

    Network(boost::asio::io_context& io, boost::asio::ssl::context& context)
        : tls(context), stream(std::make_shared<Stream>(io, context)), resolver(io), timer(io) {}

    boost::asio::ssl::context& tls;
    std::shared_ptr<Stream> stream;
    boost::asio::ip::tcp::resolver resolver;
    boost::asio::ip::tcp::resolver::results_type resolved;
    boost::asio::ip::tcp::endpoint endpoint;
    Timer timer;
    uint64_t generation = 0;
    bool sessionEstablished = false;
};

}  // namespace core::tarnel
