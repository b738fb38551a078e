/*
 * Accepts connections on an ephemeral loopback port and runs one Session per connection, which
 * alternates between reading a request head and writing the canned reply. The request log and the
 * connection count are held by shared pointers, and sessions append to the same log that the
 * server's accessor reads.
 */
#include "tests/engine/transport/http/RawServer.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

namespace transport_testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

struct Session : std::enable_shared_from_this<Session> {
    Session(tcp::socket s, std::string r, bool c, std::shared_ptr<std::vector<std::string>> log)
        : socket(std::move(s)), reply(std::move(r)), closeAfter(c), requests(std::move(log)) {}

    void read() {
        // Each pending handler holds this reference, which is all that keeps the session alive.
        // Returning without starting another operation ends it.
        auto self = shared_from_this();
        asio::async_read_until(
            socket, buffer, "\r\n\r\n", [self](const boost::system::error_code& error, size_t n) {
                if (error)
                    return;
                std::string request(asio::buffers_begin(self->buffer.data()),
                                    asio::buffers_begin(self->buffer.data()) + n);
                // n ends just after the blank line. Bytes that arrived beyond it stay buffered for
                // the next read.
                self->buffer.consume(n);
                self->requests->push_back(request);
                // The write only refers to the bytes, so reply has to be a member that outlives
                // it.
                asio::async_write(self->socket, asio::buffer(self->reply),
                                  [self](const boost::system::error_code& writeError, size_t) {
                                      if (writeError)
                                          return;
                                      if (self->closeAfter) {
                                          boost::system::error_code ignored;
                                          self->socket.shutdown(tcp::socket::shutdown_both, ignored);
                                          self->socket.close(ignored);
                                      } else {
                                          self->read();
                                      }
                                  });
            });
    }

    tcp::socket socket;
    std::string reply;
    bool closeAfter;
    std::shared_ptr<std::vector<std::string>> requests;
    asio::streambuf buffer;
};

}  // namespace

RawServer::RawServer(asio::io_context& io, std::string reply, bool closeAfterReply)
    : acceptor_(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      reply_(std::move(reply)),
      closeAfterReply_(closeAfterReply) {
    accept();
}

void RawServer::accept() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        // Destroying the acceptor cancels the pending accept, and its handler then gets an error,
        // so this test precedes the use of members.
        if (error)
            return;
        *connections_ += 1;
        std::make_shared<Session>(std::move(socket), reply_, closeAfterReply_, requests_)->read();
        accept();
    });
}

}  // namespace transport_testing
