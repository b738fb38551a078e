#pragma once
// A TLS server on 127.0.0.1 for tests, on the test's I/O service: completes the handshake with the
// given certificate, reads one request up to its blank line and answers with canned bytes, then ends
// the session with a close notification or by dropping the TCP connection.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

namespace transport_testing {

class RawTlsServer {
  public:
    RawTlsServer(boost::asio::io_context& io, const std::string& certificateFile, const std::string& keyFile,
                 std::string reply, bool closeNotify);
    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    int requests() const { return *requests_; }

  private:
    void accept();

    boost::asio::ssl::context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::string reply_;
    bool closeNotify_;
    std::shared_ptr<int> requests_ = std::make_shared<int>(0);
};

}  // namespace transport_testing
