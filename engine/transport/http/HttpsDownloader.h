#pragma once
// The engine's HTTP/1.1 client over TLS: one request per connection, the server's certificate chain
// and host name verified on every session, redirects and gzip/deflate bodies, with its own resolve,
// connect and handshake time-outs. Owned by a shared pointer; every outstanding operation holds one.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/transport/http/HttpsDownloaderListener.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace core::tarnel {

class HttpsDownloader : public std::enable_shared_from_this<HttpsDownloader> {
  public:
    static constexpr size_t kBufferSize = 10240;
    static constexpr size_t kMaxHeaderSize = 102400;
    static constexpr size_t kMaxInputSize = 67211264;
    static constexpr size_t kMaxBodySize = 67108864;

    // The TLS context belongs to the caller, is shared by its requests and must outlive the client.
    HttpsDownloader(boost::asio::io_context& ioService, boost::asio::ssl::context& tls,
                    HttpsDownloaderListener* listener);
    virtual ~HttpsDownloader();
    HttpsDownloader(const HttpsDownloader&) = delete;
    HttpsDownloader& operator=(const HttpsDownloader&) = delete;

    void start(const std::string& url, bool redirect);
    void close();
    void logResult(const std::string& reason);

    boost::asio::io_context& ioService;
    HttpsDownloaderListener* listener;
    int64_t startTime = 0;
    int64_t tcpConnectedTime = 0;
    int64_t connectStartTime = 0;
    int64_t requestSentTime = 0;
    int64_t lastActiveTime = 0;
    bool closed = false;
    bool headerReceived = false;
    bool bodyComplete = false;
    bool chunked = false;
    bool proxyInUse = false;
    bool readPending = false;
    uint16_t port = 0;
    std::string scheme;
    std::string host;
    std::string hostHeader;
    std::string requestTarget;
    std::string contentEncoding;
    uint64_t readLength = 0;
    std::array<char, kBufferSize> readBuffer{};
    std::string pending;
    std::string requestText;
    std::string tag;
    std::string method;
    std::string url;
    std::string requestVersion;
    std::string remoteAddress;
    std::string serverAddress;
    bool verbose = false;
    bool autoRedirect = true;
    bool acceptEncoding = true;
    bool useProxy = false;
    bool succeeded = false;
    int32_t responseCode = -1;
    int32_t contentLength = -1;
    int32_t redirectTimes = 0;
    std::string responseVersion;
    std::string responseDetails;
    std::string serverName;
    std::map<std::string, std::string> requestHeaders;
    std::map<std::string, std::string> responseHeaders;
    std::string requestBody;
    std::string responseBody;
    std::string channel;
    int32_t resolveTimeout = 15000;
    // Guards the TLS handshake; its expiry is reported as "connect timeout".
    int32_t connectTimeout = 15000;
    // Guards the TCP connect; its expiry is reported as "handshake timeout".
    int32_t handshakeTimeout = 15000;
    bool resolveTimedOut = false;
    bool handshakeTimedOut = false;
    bool connectTimedOut = false;
    int64_t resolvedTime = -1;
    int64_t tcpConnectTime = -1;
    int64_t connectedTime = -1;
    int64_t respondedTime = -1;
    int64_t totalUsedTime = -1;
    int64_t transferTime = -1;
    int64_t speed = -1;
    int64_t totalBytes = 0;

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
    void onRead(int error, bool closeNotified, const std::string& message, size_t count);
    int32_t processInput();
    int32_t readHeader(const char* data, size_t length);
    bool parseHeader(const std::string& text);
    int32_t readBody(const char* data, size_t length);
    void finish();
    void decompress();
    void dropCrossHostAuthorization(const std::string& newUrl);

    std::unique_ptr<Network> network_;
};

}  // namespace core::tarnel
