// A small server for the load comparison with nginx: the engine's HttpServer on 127.0.0.1 answering
// every request with the same body of a given size, kept alive like nginx's defaults.
//
// engine_server_bench <body bytes> <port file>: listens on an ephemeral port, writes the port to the
// file once listening, and serves until it is killed.

#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpConnectionListener.h"
#include "engine/transport/http/HttpServer.h"

namespace {

class FixedBody : public core::tarnel::HttpConnectionListener {
  public:
    explicit FixedBody(size_t size) : body_(std::make_shared<const std::string>(size, 'b')) {}

    bool onRequest(const std::shared_ptr<core::tarnel::HttpConnection>& connection) override {
        return connection->sendResponseWithHeaders(200, "OK", "application/octet-stream", body_, {});
    }

  private:
    std::shared_ptr<const std::string> body_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <body bytes> <port file>\n", argv[0]);
        return 2;
    }
    FixedBody listener(static_cast<size_t>(std::strtoull(argv[1], nullptr, 10)));
    boost::asio::io_context io;
    core::tarnel::HttpServer server("bench", io, &listener);
    server.keepAlive = true;
    // nginx's default number of requests per kept-alive connection.
    server.maxRequests = 1000;
    uint32_t port = 0;
    if (!server.open("127.0.0.1", port, false, true)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    {
        std::ofstream out(std::string(argv[2]) + ".tmp");
        out << port << "\n";
    }
    std::rename((std::string(argv[2]) + ".tmp").c_str(), argv[2]);
    io.run();
    return 0;
}
