// A small server for the load comparison with nginx: the engine's HttpServer on 127.0.0.1 answering
// every request with the same body of a given size, kept alive like nginx's defaults. The body is a
// file in memory (memfd) sent with sendfile, as nginx sends the file it serves.
//
// engine_server_bench <body bytes> <port file>: listens on an ephemeral port, writes the port to the
// file once listening, and serves until it is killed.

#include <sys/mman.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/transport/http/FileBody.h"
#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpConnectionListener.h"
#include "engine/transport/http/HttpServer.h"

namespace {

class FixedBody : public core::tarnel::HttpConnectionListener {
  public:
    FixedBody(std::shared_ptr<const core::tarnel::FileBody> body, size_t size)
        : body_(std::move(body)), size_(size) {}

    bool onRequest(const std::shared_ptr<core::tarnel::HttpConnection>& connection) override {
        return connection->sendFileResponse(200, "OK", "application/octet-stream", body_, 0, size_, {});
    }

  private:
    std::shared_ptr<const core::tarnel::FileBody> body_;
    size_t size_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <body bytes> <port file>\n", argv[0]);
        return 2;
    }
    size_t size = static_cast<size_t>(std::strtoull(argv[1], nullptr, 10));
    int file = ::memfd_create("body", MFD_CLOEXEC);
    std::string bytes(size, 'b');
    if (file < 0 || ::write(file, bytes.data(), size) != static_cast<ssize_t>(size)) {
        std::fprintf(stderr, "cannot make the body\n");
        return 1;
    }
    FixedBody listener(std::make_shared<const core::tarnel::FileBody>(file), size);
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
