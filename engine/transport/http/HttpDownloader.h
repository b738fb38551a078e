#pragma once
// The engine's HTTP/1.1 client: one request at a time over a connection it may keep alive, with
// redirects, 401 answers through the link-protection module, the engine-wide proxy and gzip/deflate
// bodies. Owned by a shared pointer; every outstanding operation holds one.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/transport/http/HttpDownloaderListener.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {

class HttpDownloader : public std::enable_shared_from_this<HttpDownloader> {
  public:
    static constexpr size_t kBufferSize = 10240;
    static constexpr size_t kMaxHeaderSize = 102400;
    static constexpr size_t kMaxInputSize = 67211264;
    static constexpr size_t kMaxBodySize = 67108864;

    HttpDownloader(boost::asio::io_context& ioService, HttpDownloaderListener* listener);
    virtual ~HttpDownloader();
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    void download(const std::string& url, bool redirect, bool authorization);
    void close(bool final);
    void logResult(const std::string& reason);

    boost::asio::io_context& ioService;
    HttpDownloaderListener* listener;
    int64_t connectStartTime = 0;
    int64_t requestSentTime = 0;
    int64_t lastActiveTime = 0;
    bool closed = true;
    bool headerReceived = false;
    bool bodyComplete = false;
    bool chunked = false;
    bool proxyInUse = false;
    bool responseKeepAlive = false;
    bool inProgress = false;
    bool readPending = false;
    uint16_t port = 0;
    int32_t authNumber = 0;
    int32_t connectGeneration = 0;
    std::string scheme;
    std::string hostHeader;
    std::string requestTarget;
    std::string contentEncoding;
    std::string aliveKey;
    std::string usedProxyUrl;
    std::string authChallenge;
    std::string authorizationValue;
    uint64_t readLength = 0;
    std::array<char, kBufferSize> readBuffer{};
    std::array<char, kBufferSize> writeBuffer{};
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
    bool autoAuthorization = false;
    bool acceptEncoding = true;
    bool useProxy = true;
    bool keepAlive = false;
    bool succeeded = false;
    int32_t responseCode = -1;
    int32_t contentLength = -1;
    int32_t redirectTimes = 0;
    int32_t authTimes = 0;
    int32_t aliveTimes = 0;
    std::string responseVersion;
    std::string responseDetails;
    std::string serverName;
    std::map<std::string, std::string> requestHeaders;
    std::map<std::string, std::string> responseHeaders;
    std::string requestBody;
    std::string responseBody;
    std::string channel;
    int32_t resolveTimeout = 2000;
    int32_t connectTimeout = 2000;
    bool resolveTimedOut = false;
    bool connectTimedOut = false;
    int64_t startTime = 0;
    int64_t resolvedTime = -1;
    int64_t connectedTime = -1;
    int64_t respondedTime = -1;
    int64_t firstDataTime = -1;
    int64_t totalUsedTime = -1;
    int64_t transferTime = -1;
    int64_t speed = -1;
    int64_t totalBytes = 0;
    std::string host;
    int32_t errorCode = -1;
    std::string errorName;

  private:
    struct Network;

    void reset(bool redirect, bool authorization);
    void clearAuthorization();
    void refuse(const std::string& reason);
    void startTimer(int phase, int32_t milliseconds);
    void onTimer(int phase, bool cancelled);
    void onResolve(int error, const std::string& message, const std::string& address, uint16_t resolvedPort);
    void connect(int64_t start, bool direct);
    void onConnect(int error, const std::string& message);
    void doWrite();
    void onWrite(int error, const std::string& message, size_t written);
    void doRead();
    void onRead(int error, bool endOfStream, const std::string& message, size_t count);
    int32_t processInput();
    int32_t readHeader(const char* data, size_t length);
    bool parseHeader(const std::string& text);
    int32_t readBody(const char* data, size_t length);
    void finish();
    void decompress();
    void setError(int portableError);
    void dropCrossHostAuthorization(const std::string& newUrl);
    std::string redacted(const std::string& text) const;

    std::unique_ptr<Network> network_;
};

}  // namespace core::tarnel
