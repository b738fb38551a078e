/*
 * Accepts loopback connections and takes each through handshake, one request, one reply and an
 * ending chosen by closeNotify. Each TlsSession step starts the next from its completion handler,
 * and the sessions share one request counter with the server.
 */
#include "tests/engine/transport/http/RawTlsServer.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

namespace transport_testing {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

struct TlsSession : std::enable_shared_from_this<TlsSession> {
    TlsSession(tcp::socket socket, ssl::context& context, std::string r, bool notify,
               std::shared_ptr<int> count)
        : stream(std::move(socket), context),
          reply(std::move(r)),
          closeNotify(notify),
          requests(std::move(count)) {}

    void run() {
        // The session is owned only by its pending handlers, so a failed handshake, read or write
        // frees it without a reply or a further step.
        auto self = shared_from_this();
        stream.async_handshake(ssl::stream_base::server, [self](const boost::system::error_code& error) {
            if (!error)
                self->read();
        });
    }

    void read() {
        auto self = shared_from_this();
        asio::async_read_until(
            stream, buffer, "\r\n\r\n", [self](const boost::system::error_code& error, size_t) {
                if (error)
                    return;
                *self->requests += 1;
                // The request is counted before the reply goes out, so a client that has seen the
                // reply can rely on the count.
                asio::async_write(self->stream, asio::buffer(self->reply),
                                  [self](const boost::system::error_code& writeError, size_t) {
                                      if (!writeError)
                                          self->end();
                                  });
            });
    }

    void end() {
        auto self = shared_from_this();
        if (closeNotify) {
            // The handler ignores the shutdown's result: the TCP connection is dropped whether or
            // not the peer answered the close notification.
            stream.async_shutdown([self](const boost::system::error_code&) { self->drop(); });
        } else {
            // Without the notification the peer's TLS layer sees the stream cut short, which Asio
            // reports as stream_truncated.
            drop();
        }
    }

    void drop() {
        boost::system::error_code ignored;
        stream.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
        stream.lowest_layer().close(ignored);
    }

    ssl::stream<tcp::socket> stream;
    std::string reply;
    bool closeNotify;
    std::shared_ptr<int> requests;
    asio::streambuf buffer;
};

}  // namespace

RawTlsServer::RawTlsServer(asio::io_context& io, const std::string& certificateFile,
                           const std::string& keyFile, std::string reply, bool closeNotify)
    : context_(ssl::context::tls_server),
      acceptor_(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      reply_(std::move(reply)),
      closeNotify_(closeNotify) {
    // Both loads throw on failure, so a bad certificate or key stops construction before the first
    // accept is started.
    context_.use_certificate_chain_file(certificateFile);
    context_.use_private_key_file(keyFile, ssl::context::pem);
    accept();
}

void RawTlsServer::accept() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        if (error)
            return;
        std::make_shared<TlsSession>(std::move(socket), context_, reply_, closeNotify_, requests_)->run();
        accept();
    });
}

}  // namespace transport_testing
