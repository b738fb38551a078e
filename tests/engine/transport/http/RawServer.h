#pragma once
// A one-shot TCP server on 127.0.0.1 for tests: accepts connections on the test's I/O service, reads
// each request up to its blank line and answers with canned bytes, optionally closing afterwards.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>
#include <vector>

namespace transport_testing {

class RawServer {
  public:
    RawServer(boost::asio::io_context& io, std::string reply, bool closeAfterReply);
    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    const std::vector<std::string>& requests() const { return *requests_; }
    int connections() const { return *connections_; }

  private:
    void accept();

    boost::asio::ip::tcp::acceptor acceptor_;
    std::string reply_;
    bool closeAfterReply_;
    std::shared_ptr<std::vector<std::string>> requests_ = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<int> connections_ = std::make_shared<int>(0);
};

}  // namespace transport_testing
