#pragma once
// The engine's HTTP/1.1 client over TLS: one request per connection, the server's certificate chain
// and host name verified on every session, redirects and gzip/deflate bodies, with its own resolve,
// connect and handshake time-outs. Owned by a shared pointer; every outstanding operation holds one.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/transport/http/HttpExchange.h"
#include "engine/transport/http/HttpsDownloaderListener.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace core::tarnel {

class HttpsDownloader : public HttpExchange, public std::enable_shared_from_this<HttpsDownloader> {
  public:
    // The TLS context belongs to the caller, is shared by its requests and must outlive the client.
    HttpsDownloader(boost::asio::io_context& ioService, boost::asio::ssl::context& tls,
                    HttpsDownloaderListener* listener);
    ~HttpsDownloader() override;

    void start(const std::string& url, bool redirect);
    void close();

    boost::asio::io_context& ioService;
    HttpsDownloaderListener* listener;
    int64_t tcpConnectedTime = 0;
    bool closed = false;
    bool useProxy = false;
    int32_t resolveTimeout = 15000;
    // Guards the TLS handshake; its expiry is reported as "connect timeout".
    int32_t connectTimeout = 15000;
    // Guards the TCP connect; its expiry is reported as "handshake timeout".
    int32_t handshakeTimeout = 15000;
    bool handshakeTimedOut = false;
    int64_t tcpConnectTime = -1;

  private:
    struct Network;

    void reset(bool redirect);
    void startTimer(int phase, int32_t milliseconds);
    void onTimer(int phase);
    void onResolve(int error, const std::string& message);
    void connect();
    void onConnect(int error, const std::string& message);
    void onHandshake(int error, const std::string& message);
    void doWrite();
    void onWrite(int error, const std::string& message, size_t written);
    void doRead();
    void resumeRead() override { doRead(); }
    void onRead(int error, bool closeNotified, const std::string& message, size_t count);
    void finish() override;
    void notifyData() override;

    std::unique_ptr<Network> network_;
};

}  // namespace core::tarnel
