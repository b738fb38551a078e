#pragma once
// One accepted connection of the engine's HTTP server: parses requests, hands each complete one to
// the server's listener and writes full, redirect, piece and chunked responses (HTTP or RTSP).

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <string_view>
#include "engine/transport/BufferedInput.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {

class FileBody;
class HttpServer;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
  public:
    static constexpr size_t kReadBufferSize = 4096;
    static constexpr size_t kMaxHeaderSize = 102400;
    static constexpr size_t kMaxInputSize = 67211264;
    // While more than this waits to be written, no further request is read: a client that sends
    // requests without reading the answers cannot make the connection's memory grow.
    static constexpr size_t kMaxQueuedOutput = 4194304;

    HttpConnection(HttpServer* server, boost::asio::io_context* ioService);
    virtual ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    void start();
    void close();
    bool isOpen() const;
    void setKeepAlive(bool enable, int32_t count);

    bool sendResponseWithHeaders(int code, const std::string& details, const std::string& contentType,
                                 const std::string& body,
                                 const std::map<std::string, std::string>& extraHeaders);
    // The same with a body the caller shares: it is written from the caller's buffer, not copied.
    bool sendResponseWithHeaders(int code, const std::string& details, const std::string& contentType,
                                 std::shared_ptr<const std::string> body,
                                 const std::map<std::string, std::string>& extraHeaders);
    // A full response whose body is `length` bytes of an open file from `offset`, handed from the
    // page cache to the socket (sendfile) without passing through the engine's memory. The file must
    // hold those bytes until they are written: when it ends early, the connection is closed.
    bool sendFileResponse(int code, const std::string& details, const std::string& contentType,
                          std::shared_ptr<const FileBody> file, uint64_t offset, uint64_t length,
                          const std::map<std::string, std::string>& extraHeaders);
    bool sendResponse(int code, const std::string& details, const std::string& contentType,
                      const std::string& body);
    bool sendRedirect(int code, const std::string& details, const std::string& contentType,
                      const std::string& location);
    bool sendPieceResponse(int code, const std::string& details, const std::string& contentType,
                           const std::string& firstPiece, uint64_t totalLength,
                           const std::map<std::string, std::string>& extraHeaders);
    bool sendPieceData(const std::string& data);
    bool sendChunkResponse(int code, const std::string& details, const std::string& contentType,
                           const std::string& firstChunk,
                           const std::map<std::string, std::string>& extraHeaders);
    bool sendChunkData(const std::string& data);

    HttpServer* server;
    boost::asio::io_context* ioService;
    int64_t lastActiveTime = 0;  // uptime microseconds: measures idleness only
    bool closed = false;
    bool headerDone = false;
    bool keepAlive = false;
    bool allowCompression = false;
    bool quiet = false;
    // Controls a stream that is playing (an RTSP session's control connection): however long it stays
    // between requests, it is not idle and does not give way to clients waiting at the limit.
    bool controlsStream = false;
    bool reading = false;
    // Set by a handler that answers its request later, once the engine has what it asked for: gives
    // that answer at once, as things stand, when the request must give way to clients waiting at the
    // limit (without one, the request is answered 503). Dropped once an answer begins.
    std::function<void()> answerNow;
    int32_t pendingRequests = 0;
    int32_t answeredRequests = 0;
    int32_t maxRequests = 10;
    BufferedInput<kReadBufferSize> input_;
    std::string method;
    std::string path;
    std::string url;
    std::string protocol;
    std::string client;
    std::map<std::string, std::string> params;
    std::map<std::string, std::string> headers;
    int64_t contentLength = 0;
    std::string body;

    // Bytes queued and not yet written, file bodies included.
    size_t queuedOutput() const { return outputBytes_; }
    // Neither answering nor owing an answer: idle, or waiting for the rest of a request.
    bool isWaiting() const { return pendingRequests <= 0 && output_.empty(); }
    // When the current request began to arrive; 0 while no byte of one has come.
    int64_t requestStartTime() const { return requestStartTime_; }
    // While the head of the connection's first request has not come whole: when the connection opened
    // (its client connected); 0 once that head is in.
    int64_t firstHeadWaitSince() const {
        return headerDone || pendingRequests > 0 || answeredRequests > 0 ? 0 : openedTime_;
    }
    // Since when its queued answer has waited on the client without a byte taken; 0 when nothing waits.
    int64_t writeStalledSince() const { return output_.empty() ? 0 : writeProgressTime_; }
    // Since when a request taken whole has waited for its answer with nothing of it queued yet (its
    // handler answers once the engine has what it asked for); 0 otherwise.
    int64_t answerWaitSince() const { return pendingRequests > 0 && output_.empty() ? answerWaitSince_ : 0; }

  private:
    friend class HttpServer;
    struct Network;
    // A run of bytes to write: the connection's own, a buffer shared with the caller, or a range of an
    // open file (`file` holds its descriptor, closed when the last holder lets go).
    struct Segment {
        std::string owned;
        std::shared_ptr<const std::string> shared;
        size_t offset = 0;
        std::shared_ptr<const FileBody> file;
        uint64_t fileLeft = 0;
        bool isFile() const { return file != nullptr; }
        const char* data() const { return (shared ? shared->data() : owned.data()) + offset; }
        size_t size() const {
            return isFile() ? static_cast<size_t>(fileLeft)
                            : (shared ? shared->size() : owned.size()) - offset;
        }
    };

    void sendWithoutDelay();
    // The connection's descriptor, whether or not the event loop watches it yet.
    int descriptor() const;
    // Hands the descriptor to the event loop before the first wait on it; false when that failed and
    // the connection closed.
    bool attachToLoop();
    // Reads what has come at once, without a wait when something is there.
    void readNow();
    void doRead();
    void onRead(int error, bool endOfStream, const std::string& message, size_t count);
    // Handles the buffered requests while the queued answers stay within bounds; false when the
    // connection closed.
    bool processBuffered();
    int32_t processInput();
    int32_t readHeader(const char* data, size_t length);
    bool parseHeader(std::string_view text);
    bool originAllowed() const;
    // Writes what is queued while the socket takes it, then waits for it to become writable again.
    void doWrite();
    void onWritable(int error, const std::string& message);
    // Drops `written` bytes from the front of the queue.
    void consume(size_t written);
    // What follows once the queue is empty or waits on the socket: further buffered requests, reading
    // on, or closing after the last answer.
    void afterOutput();
    // Whether the connection closes once what is queued is written: the last answer owed on a connection
    // that is not kept, nothing more received to handle.
    bool endsAfterOutput() const;
    // Behind a request still owed its answer, what comes next is only kept: once a head's worth waits,
    // a client pipelining without end stops being read rather than filling memory.
    bool holdingEnough() const;
    // Adds bytes behind those waiting and writes them.
    void queue(std::string bytes);
    // Add bytes without starting a write, so that the parts of one answer go out in one write.
    void append(std::string bytes);
    void append(std::shared_ptr<const std::string> bytes);
    void push(Segment segment);
    std::string fullResponseHead(int code, const std::string& details, const std::string& contentType,
                                 uint64_t length, const std::string& encoding,
                                 const std::map<std::string, std::string>& extraHeaders);
    void beginResponse();
    void completeRequest();
    std::string responseHead(int code, const std::string& details, bool withLastModified) const;
    void closeAndNotify();
    // Answers the request waiting for its answer now (answerNow, else 503) and closes the connection
    // once that is written: a request the server took is never closed unanswered to make room.
    void answerToGiveWay();

    bool isHeadRequest() const;
    // The status line's protocol: ours, in the family (HTTP or RTSP) the request used.
    const char* answerProtocol() const;
    // Answers a request refused whole (400 for framing that cannot be trusted, 413 for a body above the
    // limit) and ends the connection after it: nothing sent behind it is read.
    void refuseRequest(int code, const char* reason);
    // True when this would be a 206 answer to a Range that the representation's complete length
    // (from the answer's Content-Range) cannot satisfy; `completeLength` then holds that length.
    bool rangeNotSatisfiable(int code, const std::map<std::string, std::string>& extraHeaders,
                             uint64_t& completeLength) const;
    std::string notSatisfiableHead(uint64_t completeLength);
    // Sends 416 in place of such a whole answer; true when it did.
    bool answeredNotSatisfiable(int code, const std::map<std::string, std::string>& extraHeaders);

    std::unique_ptr<Network> network_;
    bool refused_ = false;
    std::deque<Segment> output_;
    size_t outputBytes_ = 0;
    // A wait for the socket to take more bytes is outstanding.
    bool writing_ = false;
    // TCP_NODELAY is set on the socket.
    bool noDelay_ = false;
    // Requests are being handed to the listener: answers written meanwhile leave what comes next to
    // the reading side, so that a handler never re-enters request processing.
    bool handling_ = false;
    // The client has ended its sending side: once every owed answer is written, the connection closes.
    bool peerClosed_ = false;
    // Nothing more is read or handled: the connection closes once its output is written.
    bool finishing_ = false;
    // An answer has said the connection closes: nothing received behind its request is handled, only
    // read and dropped, so that the close that follows the last answer does not reset the connection.
    bool closeAnnounced_ = false;
    // The request head left open where its body ends or which host it is for (see RequestFraming).
    bool badFraming_ = false;
    // The request head announced a body above the server's limit.
    bool bodyTooLarge_ = false;
    // A piece answer turned into 416: its pieces are dropped until it ends.
    bool droppingPieces_ = false;
    // The chunked answer goes to an HTTP/1.0 client, which knows no chunks: its data goes out bare and
    // the close ends it.
    bool bareChunks_ = false;
    int64_t requestStartTime_ = 0;
    int64_t openedTime_ = 0;
    int64_t answerWaitSince_ = 0;
    int64_t writeProgressTime_ = 0;
    // Bytes received after the request being handled.
    size_t followingBytes_ = 0;
    // The end of the last answer was written held back (MSG_MORE) for the close.
    bool holdingEnd_ = false;
};

}  // namespace core::tarnel
