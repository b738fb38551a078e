#pragma once
// A small one-shot HTTP/1.0 client for the exchanges with a UPnP gateway: one GET of the device
// description or one SOAP POST, the whole response read into memory, 302/303 followed, and one
// notification when the request has ended, whatever its outcome. Each exchange is bounded in time and
// in body size, so a gateway that stalls or floods cannot hold the run.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace tools::upnp {

class HttpClient;

class HttpClientListener {
  public:
    virtual int onHttpResponse(HttpClient* client) = 0;
    virtual ~HttpClientListener() = default;
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
  public:
    static constexpr int kMaxRedirects = 20;
    static constexpr size_t kMaxHeaderBytes = 102400;

    HttpClient(boost::asio::io_context& ioService, std::shared_ptr<HttpClientListener> listener);
    virtual ~HttpClient();

    void download(const std::string& url, bool keepRedirectCount);

    std::string taskName;
    int requestType = 0;
    std::string method;
    std::string httpVersion;
    std::map<std::string, std::string> requestHeaders;
    std::string requestBody;
    int32_t timeoutMs = 10000;
    size_t maxBodyBytes = 1048576;

    std::string url;
    std::string localAddress;  // dotted text of the connection's local end
    int responseCode = -1;
    std::string responseVersion;
    std::string responseDetails;
    std::map<std::string, std::string> responseHeaders;
    std::string responseBody;
    bool succeeded = false;

  private:
    struct Network;

    void onResolved(int error, const std::string& message, const std::string& address, uint16_t port);
    void onConnected(int error, const std::string& message);
    void readMore();
    void onRead(int error, bool endOfFile, const std::string& message, size_t count);
    // -1 failure, 0 more data needed, 1 progress.
    int parseStep();
    bool parseHeader(const std::string& block);
    void finish();
    void close();

    std::unique_ptr<Network> net_;
    std::shared_ptr<HttpClientListener> listener_;
    std::string host_;
    uint16_t port_ = 0;
    std::string hostValue_;
    std::string requestUri_;
    std::string remote_;
    std::string pending_;
    int64_t contentLength_ = -1;
    bool chunked_ = false;
    bool headerComplete_ = false;
    bool bodyComplete_ = false;
    bool closed_ = true;
    bool finished_ = false;
    int redirects_ = 0;
};

}  // namespace tools::upnp
