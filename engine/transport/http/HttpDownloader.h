#pragma once
// The engine's HTTP/1.1 client: one request at a time over a connection it may keep alive, with
// redirects, 401 answers through the link-protection module, the engine-wide proxy and gzip/deflate
// bodies. Owned by a shared pointer; every outstanding operation holds one.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/transport/http/HttpDownloaderListener.h"
#include "engine/transport/http/HttpExchange.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {

class HttpDownloader : public HttpExchange, public std::enable_shared_from_this<HttpDownloader> {
  public:
    HttpDownloader(boost::asio::io_context& ioService, HttpDownloaderListener* listener);
    ~HttpDownloader() override;

    void download(const std::string& url, bool redirect, bool authorization);
    void close(bool final);

    boost::asio::io_context& ioService;
    HttpDownloaderListener* listener;
    bool closed = true;
    bool responseKeepAlive = false;
    bool inProgress = false;
    int32_t authNumber = 0;
    int32_t connectGeneration = 0;
    std::string aliveKey;
    std::string usedProxyUrl;
    std::string authChallenge;
    std::string authorizationValue;
    std::array<char, kBufferSize> writeBuffer{};
    bool autoAuthorization = false;
    bool useProxy = true;
    bool keepAlive = false;
    int32_t authTimes = 0;
    int32_t aliveTimes = 0;
    int32_t resolveTimeout = 2000;
    int32_t connectTimeout = 2000;
    int64_t firstDataTime = -1;
    int32_t errorCode = -1;
    std::string errorName;

  private:
    struct Network;

    void reset(bool redirect, bool authorization);
    // Resolves (unless the host is an IPv4 literal) and connects to resolveHost_:resolveService_.
    void openConnection();
    bool retryOnNewConnection();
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
    void resumeRead() override { doRead(); }
    void onRead(int error, bool endOfStream, const std::string& message, size_t count);
    void finish() override;
    void notifyData() override;
    void onReadFailed(int error) override;
    void dropKeepAlive() override;
    void onBodyActivity() override;
    void onResponseHeader(const std::string& name, const std::string& value) override;
    std::string resultExtras() override;
    void setError(int portableError);

    std::unique_ptr<Network> network_;
    std::string resolveHost_;
    std::string resolveService_;
    // The request under way went out over a connection kept from an earlier one.
    bool reusedConnection_ = false;
};

}  // namespace core::tarnel
