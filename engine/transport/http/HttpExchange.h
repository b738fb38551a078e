#pragma once
// One HTTP/1.1 request and its response as the plain and the TLS downloader share them: the request
// options, the response state and data, and the reading of a response from the bytes a connection
// delivers (header, chunked, length-delimited and end-of-stream bodies, gzip/deflate decoding).

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace core::tarnel {

class Enviroment;

class HttpExchange {
  public:
    static constexpr size_t kBufferSize = 10240;
    static constexpr size_t kMaxHeaderSize = 102400;
    static constexpr size_t kMaxInputSize = 67211264;
    // The most of a body held in memory; a streamed body (see streamsBody) is not held and not bound.
    static constexpr size_t kMaxBodySize = 67108864;

    virtual ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    void logResult(const std::string& reason);
    // While held, no more of the response is read, so that its sender waits: the owner cannot take
    // more for now (a download whose disk is behind).
    void holdReading(bool hold);

    // The engine's settings, whose global proxy every request follows; null: the process-wide
    // Enviroment instance, when there is one. The engine sets it for its whole run.
    static void useSettings(const Enviroment* settings);

    int64_t connectStartTime = 0;
    int64_t requestSentTime = 0;
    int64_t lastActiveTime = 0;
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
    bool succeeded = false;
    // The owner takes every uncompressed body piece away at notifyData (a file download), so such a
    // body is never held whole and may be of any length; a compressed one is still held and bound.
    bool streamsBody = false;
    // The body came with a content encoding that would not inflate, so it is not the content.
    bool decodeFailed = false;
    // Body bytes of the current response, whether or not the owner has drained them.
    uint64_t bodyReceived = 0;
    int32_t responseCode = -1;
    int64_t contentLength = -1;
    int32_t redirectTimes = 0;
    std::string responseVersion;
    std::string responseDetails;
    std::string serverName;
    std::map<std::string, std::string> requestHeaders;
    std::map<std::string, std::string> responseHeaders;
    std::string requestBody;
    std::string responseBody;
    std::string channel;
    bool resolveTimedOut = false;
    bool connectTimedOut = false;
    int64_t startTime = 0;
    int64_t resolvedTime = -1;
    int64_t connectedTime = -1;
    int64_t respondedTime = -1;
    int64_t totalUsedTime = -1;
    int64_t transferTime = -1;
    int64_t speed = -1;
    int64_t totalBytes = 0;

  protected:
    // `className` names the owner in every log line written here.
    explicit HttpExchange(const char* className);

    // Forgets the previous response; a redirect keeps counting its redirects.
    void resetExchange(bool redirect);
    // Takes `target` apart into url, scheme, host, port, hostHeader and requestTarget.
    void setTarget(const std::string& target);
    // Decides where the connection goes: through `proxy` when it is not empty (the request target
    // becomes the absolute URL), else to serverAddress when one is set and this is not a redirect;
    // blanks and line breaks of the request target are escaped.
    void route(const std::string& proxy, bool redirect, std::string& resolveHost,
               std::string& resolveService);
    // The request line and headers ending with the connection header `connection`, the caller's
    // headers and the body. A non-empty `authorization` replaces any Authorization header given.
    void composeRequest(const char* connection, const std::string& authorization);
    // Handles a completed read of `count` bytes or a read error. Returns false when the read ended
    // the response with an error or end of stream, so that no further read is wanted.
    bool receive(int error, bool endOfStream, const std::string& message, size_t count);
    void decompress();
    // Brings transferTime and speed up to date while the request has not ended.
    void settleTransfer();
    // Whether `newUrl` names the same server (host and effective port, and the scheme too when
    // `withScheme`); when it does not, every Authorization entry of requestHeaders is removed.
    bool keepAuthorizationFor(const std::string& newUrl, bool withScheme);

    static std::string globalProxyUrl();

    // Whether the next read is to wait for holdReading(false), which then starts it.
    bool deferRead();
    // Starts the read a hold deferred.
    virtual void resumeRead() {}
    // The response has ended, successfully or not.
    virtual void finish() = 0;
    // Body bytes of an uncompressed response were appended to responseBody.
    virtual void notifyData() = 0;
    // A read failed with `error` (a portable error number).
    virtual void onReadFailed(int error);
    // The connection can carry no further response.
    virtual void dropKeepAlive();
    // Body bytes have arrived (lastActiveTime is already current).
    virtual void onBodyActivity();
    // One response header line, its name lower-cased and both parts trimmed.
    virtual void onResponseHeader(const std::string& name, const std::string& value);
    // What the result log adds after the common figures.
    virtual std::string resultExtras();

  private:
    int32_t processInput();
    int32_t readHeader(const char* data, size_t length);
    bool parseHeader(const std::string& text);
    int32_t readBody(const char* data, size_t length);

    const char* className_;
    bool readsHeld_ = false;
    bool readDeferred_ = false;
    // The response carries no body whatever its head says (a reply to HEAD, 204 or 304).
    bool bodiless_ = false;
};

}  // namespace core::tarnel
