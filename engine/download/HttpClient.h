#pragma once
// The download tasks' HTTP/1.1 client: one request at a time over the engine's plain client, or its
// TLS client for an https address (never plain TCP), with keep-alive, redirects and gzip/deflate
// inflation. Owned by a shared pointer; outstanding operations hold the transport client alive.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/download/HttpClientListener.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class HttpExchange;
}

namespace logic::download {

class HttpClient : public std::enable_shared_from_this<HttpClient> {
  public:
    HttpClient(boost::asio::io_context& ioService, HttpClientListener* listener);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void download(const std::string& url);
    // Ends the request without a callback; `detach` also forgets the listener.
    void close(bool detach);
    void logResult(const std::string& reason);
    void refreshSpeed();
    // While held, the rest of the body waits at the sender (see HttpExchange::holdReading).
    void holdReading(bool hold);

    // Options, set before download().
    std::string name = "download::data";
    bool verbose = false;
    bool keepAlive = false;
    bool answer401 = false;
    std::map<std::string, std::string> requestHeaders;

    // Results, read in the listener's calls.
    bool success() const;
    int statusCode() const;
    // The status line's reason text.
    std::string reason() const;
    int64_t contentLength() const;
    // The final address after redirects.
    std::string url() const;
    int64_t speed() const;
    // Lower-case names.
    const std::map<std::string, std::string>& responseHeaders() const;
    std::string& body();
    // The reply came with a content encoding that could not be inflated: its body is not the data.
    bool bodyUndecodable() const;

  private:
    struct Transport;
    HttpClientListener* listener_;
    std::shared_ptr<Transport> transport_;
    boost::asio::io_context& ioService_;
    bool tls_ = false;
};

}  // namespace logic::download
