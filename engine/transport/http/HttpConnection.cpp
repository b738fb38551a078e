#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpConnection+Network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/Compression.h"
#include "engine/transport/TarnelVersion.h"
#include "engine/transport/http/FileBody.h"
#include "engine/transport/http/HttpConnectionListener.h"
#include "engine/transport/http/HttpHead.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/http/HttpServer.h"

#define CONNECTION_LOG(level, format, ...)                                              \
    core::common::Log::level("core::tarnel::HttpConnection(%d)::[%s]" format, __LINE__, \
                             server->name.c_str(), ##__VA_ARGS__)

namespace core::tarnel {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// "Name: value" lines of a response's extra headers.
std::string headerLines(const std::map<std::string, std::string>& headers) {
    std::string lines;
    for (const auto& [name, value] : headers)
        lines.append(name).append(": ").append(value).append("\r\n");
    return lines;
}

// Activity times only measure idleness, so a step of the calendar clock must not expire or keep connections.
int64_t now() {
    return core::common::getSystemUptime();
}

// The Date header changes once a second; formatting it for every answer costs more than the rest of
// the head.
const std::string& httpDate() {
    thread_local int64_t second = -1;
    thread_local std::string text;
    int64_t current = core::common::getCurrentTime() / 1000000;
    if (current != second) {
        second = current;
        text = core::common::formatHttpDate(current, true);
    }
    return text;
}

// "\r\nServer: ..." after a status line, the same for every answer of a server.
const std::string& serverField(const std::string& name) {
    thread_local std::string madeFor;
    thread_local std::string field;
    if (field.empty() || madeFor != name) {
        madeFor = name;
        field = "\r\nServer: Tarnel " + name + "/" + std::to_string(kVersionMajor) + "." +
                std::to_string(kVersionMinor) + "." + std::to_string(kVersionPatch) + "\r\n";
    }
    return field;
}

// sendfile(2) has no MSG_NOSIGNAL: writing to a connection the client has reset raises SIGPIPE, even
// when the call still reports bytes written, and would end the process. The signal is blocked in this
// thread for the call and one it raised is taken back before unblocking; the broken connection still
// shows as the error of this call or the next.
ssize_t sendFileWithoutSignal(int socket, int file, uint64_t offset, uint64_t length) {
    sigset_t pipe;
    sigset_t previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    off_t position = static_cast<off_t>(offset);
    ssize_t written = ::sendfile(socket, file, &position, static_cast<size_t>(length));
    int error = errno;
    sigset_t pending;
    if (!sigismember(&previous, SIGPIPE) && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        const timespec immediately{};
        while (sigtimedwait(&pipe, nullptr, &immediately) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

bool isQuietPath(const std::string& path) {
    return path.find("/state/") != std::string::npos || path.find("/report/") != std::string::npos ||
           path.find("/speed/") != std::string::npos;
}

// The host part of a Host header value or an origin, without port and brackets.
std::string hostPart(std::string_view value) {
    size_t scheme = value.find("://");
    if (scheme != std::string_view::npos)
        value.remove_prefix(scheme + 3);
    value = value.substr(0, value.find('/'));
    if (!value.empty() && value[0] == '[') {
        size_t close = value.find(']');
        return std::string(
            value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    if (std::count(value.begin(), value.end(), ':') == 1)
        value = value.substr(0, value.find(':'));
    std::string host(value);
    return core::common::makeLower(host);
}

bool isLoopbackName(const std::string& host) {
    if (host == "localhost" || host == "::1")
        return true;
    // The usual host is an IPv4 address: read as one before anything more general is tried.
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    boost::system::error_code error;
    auto address = asio::ip::make_address(host, error);
    return !error && address.is_loopback();
}

void appendDecimal(std::string& text, uint64_t value) {
    char digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text.push_back(digits[--count]);
}

// "address:port" of a client, put together by hand for IPv4: it is made for every connection, and the
// general formatting costs more than the rest of starting one.
std::string endpointText(const tcp::endpoint& endpoint) {
    std::string text;
    if (endpoint.address().is_v4()) {
        auto bytes = endpoint.address().to_v4().to_bytes();
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                text.push_back('.');
            appendDecimal(text, bytes[i]);
        }
    } else {
        text = endpoint.address().to_string();
    }
    text.push_back(':');
    appendDecimal(text, endpoint.port());
    return text;
}

}  // namespace

HttpConnection::HttpConnection(HttpServer* owner, asio::io_context* io)
    : server(owner), ioService(io), network_(std::make_unique<Network>(*io)) {
    lastActiveTime = now();
    keepAlive = server->keepAlive;
    maxRequests = server->maxRequests;
}

HttpConnection::~HttpConnection() {
    if (network_->pending >= 0)
        ::close(network_->pending);
    boost::system::error_code ignored;
    if (network_->socket)
        network_->socket->close(ignored);
}

void HttpConnection::start() {
    closed = headerDone = quiet = reading = holdingEnd_ = false;
    followingBytes_ = 0;
    peerClosed_ = finishing_ = closeAnnounced_ = badFraming_ = bodyTooLarge_ = droppingPieces_ = false;
    bareChunks_ = false;
    keepAlive = server->keepAlive;
    maxRequests = server->maxRequests;
    pendingRequests = answeredRequests = 0;
    input_.received(0);
    contentLength = 0;
    requestStartTime_ = 0;
    lastActiveTime = now();
    openedTime_ = lastActiveTime;
    boost::system::error_code error;
    tcp::endpoint remote =
        network_->peer.port() != 0 ? network_->peer : network_->watched().remote_endpoint(error);
    client = endpointText(remote);
    if (keepAlive)
        sendWithoutDelay();
    // Answers are written straight from the send operations while the socket takes them.
    if (network_->pending < 0)
        network_->watched().native_non_blocking(true, error);
    // A request that came with the connection is read and answered at once.
    readNow();
    doWrite();
}

int HttpConnection::descriptor() const {
    if (network_->pending >= 0)
        return network_->pending;
    return network_->socket ? static_cast<int>(network_->socket->native_handle()) : -1;
}

bool HttpConnection::attachToLoop() {
    if (network_->pending < 0)
        return true;
    const int handle = network_->pending;
    network_->pending = -1;
    boost::system::error_code error;
    network_->watched().assign(network_->peer.protocol(), handle, error);
    if (error) {
        ::close(handle);
        CONNECTION_LOG(error, "Watch connection(%s) failed (%u:%s)", client.c_str(),
                       static_cast<unsigned>(error.value()), error.message().c_str());
        closeAndNotify();
        return false;
    }
    return true;
}

void HttpConnection::readNow() {
    if (closed || network_->pending < 0) {
        doRead();
        return;
    }
    ssize_t count;
    do {
        count = ::recv(network_->pending, input_.room(), input_.roomSize(), 0);
    } while (count < 0 && errno == EINTR);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        doRead();
        return;
    }
    boost::system::error_code error;
    if (count == 0)
        error = asio::error::eof;
    else if (count < 0)
        error.assign(errno, boost::system::system_category());
    onRead(error ? error.default_error_condition().value() : 0, error == asio::error::eof,
           error ? error.message() : std::string(), count > 0 ? static_cast<size_t>(count) : 0);
}

void HttpConnection::close() {
    closed = true;
    reading = false;
    answerNow = nullptr;
    // Closing alone ends the connection: no other descriptor shares the socket.
    if (network_->pending >= 0) {
        ::close(network_->pending);
        network_->pending = -1;
    }
    boost::system::error_code ignored;
    if (network_->socket)
        network_->socket->close(ignored);
}

bool HttpConnection::isOpen() const {
    return network_->pending >= 0 || (network_->socket && network_->socket->is_open());
}

void HttpConnection::setKeepAlive(bool enable, int32_t count) {
    keepAlive = enable;
    if (enable && count > 0)
        maxRequests = count;
    if (enable)
        sendWithoutDelay();
}

void HttpConnection::sendWithoutDelay() {
    // Answers are written whole or piece by piece as their data comes, so nothing is gained by holding
    // back the end of one while the client waits for it on a kept connection or for the next piece.
    // A single answer followed by the close needs no such option: the close sends what is left at once.
    if (noDelay_)
        return;
    noDelay_ = true;
    const int enable = 1;
    ::setsockopt(descriptor(), IPPROTO_TCP, TCP_NODELAY, &enable, sizeof(enable));
}

void HttpConnection::closeAndNotify() {
    // The held end of the answer and the connection's end leave together now, before the close: a
    // close with unread bytes from the client would drop what is still held and reset the connection.
    if (holdingEnd_ && output_.empty())
        ::shutdown(descriptor(), SHUT_WR);
    close();
    server->onConnectionClosed(shared_from_this());
}

void HttpConnection::doRead() {
    if (closed || peerClosed_ || finishing_ || !isOpen() || reading || !attachToLoop())
        return;
    reading = true;
    auto self = shared_from_this();
    network_->socket->async_read_some(asio::buffer(input_.room(), input_.roomSize()),
                                      [self](const boost::system::error_code& error, size_t count) {
                                          self->onRead(error ? error.default_error_condition().value() : 0,
                                                       error == asio::error::eof,
                                                       error ? error.message() : std::string(), count);
                                      });
}

void HttpConnection::onRead(int error, bool endOfStream, const std::string& message, size_t count) {
    reading = false;
    if (closed)
        return;
    if (error != 0) {
        CONNECTION_LOG(error, "Read failed from(%s), %d bytes inprogress, requset pending(%d) (%u:%s)",
                       client.c_str(), static_cast<int>(input_.size()), pendingRequests,
                       static_cast<unsigned>(error), message.c_str());
        if (endOfStream) {
            // A client that has sent all it will send still gets every answer it is owed; the close
            // then comes from the write that drains them. No read may wait for the end once more:
            // a socket already at its end signals nothing new.
            peerClosed_ = true;
            if (input_.holds() && !processBuffered())
                return;
            if (pendingRequests > 0 || !output_.empty())
                return;
        }
        closeAndNotify();
        return;
    }
    lastActiveTime = now();
    input_.received(count);
    if (!processBuffered())
        return;
    afterOutput();
}

bool HttpConnection::processBuffered() {
    bool wasHandling = handling_;
    handling_ = true;
    while (!input_.empty()) {
        if (finishing_ || closeAnnounced_) {
            // After a request whose framing was invalid, nothing that follows can be trusted; after an
            // answer that said the connection closes, nothing that follows is taken.
            input_.clear();
            break;
        }
        if (outputBytes_ > kMaxQueuedOutput || pendingRequests > 0) {
            // Further requests wait, unread, until the answers already queued have been written and
            // the request before them has its whole answer queued: answers
            // leave in the order of the requests, and each request is read into the connection's fields
            // only once the one before no longer needs them.
            input_.hold();
            break;
        }
        int32_t result = processInput();
        if (result < 0) {
            handling_ = wasHandling;
            closeAndNotify();
            return false;
        }
        if (result == 0 || closed)
            break;
    }
    handling_ = wasHandling;
    return !closed;
}

int32_t HttpConnection::processInput() {
    std::span<char> pending = input_.pending();
    const char* data = pending.data();
    size_t length = pending.size();
    if (length > kMaxInputSize) {
        CONNECTION_LOG(info, "Read invalid data length(%d/%d) from(%s)", static_cast<int>(length),
                       static_cast<int>(kMaxInputSize), client.c_str());
        return -1;
    }
    int32_t consumed = 0;
    if (length >= 1) {
        if (headerDone) {
            size_t wanted = static_cast<size_t>(contentLength) - body.size();
            size_t take = std::min(length, wanted);
            body.append(data, take);
            consumed = static_cast<int32_t>(take);
        } else {
            if (requestStartTime_ == 0)
                requestStartTime_ = now();
            consumed = readHeader(data, length);
            if (consumed < 0)
                return -1;
        }
    }
    if (consumed > 0 && headerDone && static_cast<int64_t>(body.size()) >= contentLength) {
        requestStartTime_ = 0;
        followingBytes_ = length - static_cast<size_t>(consumed);
        pendingRequests += 1;
        answerWaitSince_ = now();
        if (badFraming_) {
            refuseRequest(400, "Bad Request");
        } else if (bodyTooLarge_) {
            refuseRequest(413, "Content Too Large");
        } else if (refused_) {
            // Nothing sent behind a request for another host is taken either.
            keepAlive = false;
            finishing_ = true;
            sendResponseWithHeaders(403, "Forbidden", "", "403 - Forbidden", {});
        } else if (server->listener == nullptr || !server->listener->onRequest(shared_from_this())) {
            sendResponseWithHeaders(404, "Not Found", "", "404 - Page Not Found", {});
        }
        headerDone = false;
        contentLength = 0;
        body.clear();
    }
    if (consumed > 0) {
        input_.consume(static_cast<size_t>(consumed));
        return consumed;
    }
    input_.hold();
    return 0;
}

int32_t HttpConnection::readHeader(const char* data, size_t length) {
    if (length < 4)
        return 0;
    size_t blank = std::string_view(data, length).find("\r\n\r\n");
    if (length > kMaxHeaderSize) {
        CONNECTION_LOG(error, "Read invalid shakehand header length(%d/%d) from(%s)",
                       static_cast<int>(length), static_cast<int>(kMaxHeaderSize), client.c_str());
        return -1;
    }
    if (blank == std::string_view::npos)
        return 0;
    headerDone = true;
    if (!parseHeader(std::string_view(data, blank)))
        return -1;
    return static_cast<int32_t>(blank + 4);
}

bool HttpConnection::parseHeader(std::string_view text) {
    // Read in place: the head's lines and fields are views into the received bytes, copied only
    // into the request's own fields.
    std::string_view rest = text;
    std::string_view line;
    std::string_view methodText;
    std::string_view targetText;
    std::string_view protocolText;
    if (!takeLine(rest, line)) {
        CONNECTION_LOG(info, "Invalid query size(%d) from(%s)", static_cast<int>(text.size()),
                       client.c_str());
        return false;
    }
    if (!splitRequestLine(line, methodText, targetText, protocolText)) {
        CONNECTION_LOG(info, "Invalid query size(%d) from(%s), first line error",
                       static_cast<int>(text.size()), client.c_str());
        return false;
    }
    method.assign(methodText);
    url.assign(targetText);
    protocol.assign(protocolText);
    // Each request on a kept-alive connection carries only its own parameters and headers.
    splitRequestTarget(url, path, params);
    headers.clear();
    refused_ = badFraming_ = bodyTooLarge_ = false;
    contentLength = 0;
    RequestFraming framing(server->maxBodySize);
    std::string name;
    while (takeLine(rest, line)) {
        std::string_view nameText;
        std::string_view value;
        framing.takeLine(line);
        splitHeaderLine(line, nameText, value);
        name.assign(nameText);
        core::common::makeLower(name);
        headers[name] = value;
        framing.take(name, value);
        if (name == "connection") {
            if (keepAlive)
                keepAlive = sameIgnoringCase(value, "keep-alive");
        }
    }
    framing.endHead(protocol);
    contentLength = framing.contentLength();
    quiet = isQuietPath(path);
    if (!quiet && core::common::Log::enabled(core::common::Log::LevelInfo)) {
        CONNECTION_LOG(
            info,
            "Client(%s), query full url(%s), method(%s), %d params, %d header(s), content-length %d bytes",
            client.c_str(), redactUrl(url).c_str(), method.c_str(), static_cast<int>(params.size()),
            static_cast<int>(headers.size()), static_cast<int>(contentLength));
    }
    if (framing.fault() != nullptr) {
        // Where the body ends, or whom the request is for, is left open: a proxy in front may have read
        // it otherwise, so nothing of it or after it is taken.
        CONNECTION_LOG(error, "Refused ambiguous request from(%s): %s", client.c_str(), framing.fault());
        badFraming_ = true;
        return true;
    }
    if (framing.bodyTooLarge()) {
        // Refused before any of it is read: a body no path takes is never held, whatever its length.
        CONNECTION_LOG(error, "Refused request from(%s), body of %lld bytes above %lld", client.c_str(),
                       static_cast<long long>(framing.announcedLength()),
                       static_cast<long long>(server->maxBodySize));
        bodyTooLarge_ = true;
        return true;
    }
    refused_ = !originAllowed();
    if (refused_) {
        CONNECTION_LOG(error, "Refused request from(%s), host(%s), origin(%s)", client.c_str(),
                       headers["host"].c_str(), headers["origin"].c_str());
    }
    return true;
}

bool HttpConnection::originAllowed() const {
    auto allowed = [this](const std::string& value) {
        std::string host = hostPart(value);
        if (isLoopbackName(host))
            return true;
        // An address the server was explicitly told to listen on names itself.
        return !server->address.empty() && host == hostPart(server->address) && host != "0.0.0.0" &&
               host != "::";
    };
    auto host = headers.find("host");
    if (host != headers.end() && !host->second.empty() && !allowed(host->second))
        return false;
    // "null" is what a sandboxed frame or a file: page sends: a page of no known site, so a foreign one.
    auto origin = headers.find("origin");
    if (origin != headers.end() && !origin->second.empty() && !allowed(origin->second))
        return false;
    return true;
}

void HttpConnection::doWrite() {
    if (closed || writing_ || !isOpen())
        return;
    if (output_.empty())
        return;
    const int socket = descriptor();
    // A client reading as fast as the server writes could otherwise hold the thread for the whole of a
    // large answer: after this much, the rest waits its turn behind the other connections' work.
    constexpr size_t kWriteTurnBytes = 2097152;
    size_t turn = 0;
    while (!output_.empty()) {
        if (turn >= kWriteTurnBytes) {
            writing_ = true;
            asio::post(*ioService, [self = shared_from_this()] { self->onWritable(0, std::string()); });
            return;
        }
        ssize_t written = 0;
        const Segment& front = output_.front();
        if (front.isFile()) {
            written = sendFileWithoutSignal(socket, front.file->descriptor(), front.offset, front.fileLeft);
            if (written == 0) {
                // The file ended early: the announced length cannot be kept, so the reply is cut off.
                CONNECTION_LOG(error, "Write failed to(%s), file ended %lu bytes before the body",
                               client.c_str(), static_cast<unsigned long>(front.fileLeft));
                closeAndNotify();
                return;
            }
        } else {
            // Heads and bodies go out together in one gathered write, each from where it is kept; a head
            // before a file body is held back (MSG_MORE) to leave in the same packets as the body.
            constexpr size_t kMaxGather = 16;
            std::array<iovec, kMaxGather> parts{};
            size_t count = 0;
            int flags = MSG_NOSIGNAL;
            auto it = output_.begin();
            for (; it != output_.end() && count < kMaxGather; ++it) {
                if (it->isFile()) {
                    flags |= MSG_MORE;
                    break;
                }
                parts[count].iov_base = const_cast<char*>(it->data());
                parts[count].iov_len = it->size();
                ++count;
            }
            // The end of the last answer is held for the close that follows, so that it leaves with the
            // connection's end in one packet instead of two.
            if (it == output_.end() && endsAfterOutput()) {
                flags |= MSG_MORE;
                holdingEnd_ = true;
            }
            msghdr message{};
            message.msg_iov = parts.data();
            message.msg_iovlen = count;
            written = ::sendmsg(socket, &message, flags);
        }
        if (written < 0) {
            int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                if (!attachToLoop())
                    return;
                writing_ = true;
                auto self = shared_from_this();
                network_->socket->async_wait(
                    tcp::socket::wait_write, [self](const boost::system::error_code& failure) {
                        self->onWritable(failure ? failure.value() : 0,
                                         failure ? failure.message() : std::string());
                    });
                return;
            }
            CONNECTION_LOG(error, "Write failed to(%s) (%u:%s)", client.c_str(), static_cast<unsigned>(error),
                           std::strerror(error));
            closeAndNotify();
            return;
        }
        lastActiveTime = now();
        if (written > 0)
            writeProgressTime_ = lastActiveTime;
        consume(static_cast<size_t>(written));
        turn += static_cast<size_t>(written);
    }
    if (!handling_)
        afterOutput();
}

void HttpConnection::onWritable(int error, const std::string& message) {
    writing_ = false;
    if (closed)
        return;
    if (error != 0) {
        CONNECTION_LOG(error, "Write failed to(%s) (%u:%s)", client.c_str(), static_cast<unsigned>(error),
                       message.c_str());
        closeAndNotify();
        return;
    }
    doWrite();
}

void HttpConnection::consume(size_t written) {
    while (written > 0 && !output_.empty()) {
        Segment& front = output_.front();
        size_t take = std::min(written, front.size());
        front.offset += take;
        if (front.isFile())
            front.fileLeft -= take;
        written -= take;
        outputBytes_ -= take;
        if (front.size() == 0)
            output_.pop_front();
    }
}

bool HttpConnection::endsAfterOutput() const {
    const size_t unhandled = handling_ ? followingBytes_ : input_.size();
    return pendingRequests <= 0 && unhandled == 0 &&
           (finishing_ || peerClosed_ || (!keepAlive && answeredRequests > 0));
}

void HttpConnection::afterOutput() {
    if (closed)
        return;
    if (input_.holds() && outputBytes_ <= kMaxQueuedOutput && !processBuffered())
        return;
    if (!output_.empty()) {
        // The socket is full: the wait for it continues the writing, and reading goes on while the
        // answers queued stay within bounds.
        if (outputBytes_ <= kMaxQueuedOutput && !holdingEnough())
            doRead();
    } else if (finishing_) {
        if (pendingRequests <= 0)
            closeAndNotify();
    } else if (peerClosed_) {
        if (pendingRequests <= 0)
            closeAndNotify();
    } else if (pendingRequests > 0 || keepAlive || answeredRequests == 0) {
        if (!holdingEnough())
            doRead();
    } else {
        // The last answer is written and it said the connection closes.
        closeAndNotify();
    }
}

bool HttpConnection::holdingEnough() const {
    return pendingRequests > 0 && input_.size() >= kMaxHeaderSize;
}

void HttpConnection::queue(std::string bytes) {
    append(std::move(bytes));
    doWrite();
}

void HttpConnection::append(std::string bytes) {
    if (bytes.empty())
        return;
    Segment segment;
    segment.owned = std::move(bytes);
    push(std::move(segment));
}

void HttpConnection::append(std::shared_ptr<const std::string> bytes) {
    if (!bytes || bytes->empty())
        return;
    Segment segment;
    segment.shared = std::move(bytes);
    push(std::move(segment));
}

void HttpConnection::push(Segment segment) {
    // A write stall is counted from the moment something waits to be written.
    if (output_.empty())
        writeProgressTime_ = now();
    outputBytes_ += segment.size();
    output_.push_back(std::move(segment));
}

bool HttpConnection::isHeadRequest() const {
    return method == "HEAD";
}

const char* HttpConnection::answerProtocol() const {
    return protocol.rfind("RTSP/", 0) == 0 ? "RTSP/1.0" : "HTTP/1.1";
}

void HttpConnection::answerToGiveWay() {
    keepAlive = false;
    finishing_ = true;
    if (auto answer = std::move(answerNow)) {
        answerNow = nullptr;
        answer();
    }
    if (pendingRequests > 0 && !closed)
        sendResponseWithHeaders(503, "Service Unavailable", "text/plain", "503 - Busy, ask again",
                                {{"Retry-After", "1"}});
}

void HttpConnection::refuseRequest(int code, const char* reason) {
    keepAlive = false;
    finishing_ = true;
    sendResponseWithHeaders(code, reason, "", std::to_string(code) + " - " + reason, {});
}

bool HttpConnection::answeredNotSatisfiable(int code,
                                            const std::map<std::string, std::string>& extraHeaders) {
    uint64_t completeLength = 0;
    if (!rangeNotSatisfiable(code, extraHeaders, completeLength))
        return false;
    append(notSatisfiableHead(completeLength));
    completeRequest();
    doWrite();
    return true;
}

bool HttpConnection::rangeNotSatisfiable(int code, const std::map<std::string, std::string>& extraHeaders,
                                         uint64_t& completeLength) const {
    if (code != 206)
        return false;
    auto range = headers.find("range");
    if (range == headers.end())
        return false;
    for (const auto& [name, value] : extraHeaders) {
        if (core::common::compareString(name, "Content-Range", true) != 0)
            continue;
        size_t slash = value.rfind('/');
        if (slash == std::string::npos)
            return false;
        std::string lengthText = value.substr(slash + 1);
        core::common::trim(lengthText);
        int64_t length = readContentLength(lengthText, std::numeric_limits<int64_t>::max());
        if (length < 0)
            return false;
        completeLength = static_cast<uint64_t>(length);
        return fitByteRange(range->second, completeLength) == RangeFit::Unsatisfiable;
    }
    return false;
}

std::string HttpConnection::notSatisfiableHead(uint64_t completeLength) {
    CONNECTION_LOG(info, "Client(%s), range(%s) not satisfiable for %llu bytes, answered 416", client.c_str(),
                   headers["range"].c_str(), static_cast<unsigned long long>(completeLength));
    std::map<std::string, std::string> range = {
        {"Content-Range", "bytes */" + std::to_string(completeLength)}};
    return fullResponseHead(416, "Range Not Satisfiable", "", 0, std::string(), range);
}

void HttpConnection::beginResponse() {
    answerNow = nullptr;
    keepAlive = keepAlive && (answeredRequests + 1 < maxRequests);
    if (!keepAlive)
        closeAnnounced_ = true;
    lastActiveTime = now();
}

void HttpConnection::completeRequest() {
    pendingRequests -= 1;
    answeredRequests += 1;
}

std::string HttpConnection::responseHead(int code, const std::string& details, bool withLastModified) const {
    const std::string& date = httpDate();
    // Put together piece by piece: formatting the head cost more than the rest of a small answer.
    std::string head;
    head.reserve(320);
    head.append(answerProtocol()).append(" ");
    appendDecimal(head, static_cast<unsigned>(code));
    head.append(" ").append(details).append(serverField(server->name)).append("Date: ").append(date);
    head.append("\r\n");
    if (withLastModified)
        head.append("Last-Modified: ").append(date).append("\r\n");
    head.append(keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
    return head;
}

bool HttpConnection::sendResponseWithHeaders(int code, const std::string& details,
                                             const std::string& contentType, const std::string& content,
                                             const std::map<std::string, std::string>& extraHeaders) {
    if (pendingRequests <= 0 || closed)
        return false;
    return sendResponseWithHeaders(code, details, contentType, std::make_shared<const std::string>(content),
                                   extraHeaders);
}

bool HttpConnection::sendResponseWithHeaders(int code, const std::string& details,
                                             const std::string& contentType,
                                             std::shared_ptr<const std::string> content,
                                             const std::map<std::string, std::string>& extraHeaders) {
    if (pendingRequests <= 0 || closed)
        return false;
    if (!content)
        content = std::make_shared<const std::string>();
    beginResponse();
    if (answeredNotSatisfiable(code, extraHeaders))
        return true;
    if (!quiet) {
        CONNECTION_LOG(
            trace,
            "Client(%s), send response, code(%d), details(%s), type(%s), connection(%s), data(%d bytes)",
            client.c_str(), code, details.c_str(), contentType.c_str(), keepAlive ? "keep-alive" : "close",
            static_cast<int>(content->size()));
    }
    std::string encoding;
    auto accept = headers.find("accept-encoding");
    if (allowCompression && contentType != "application/octet-stream" && accept != headers.end() &&
        content->size() > 100) {
        std::string wanted = core::common::toLower(accept->second);
        if (wanted.find("deflate") != std::string::npos) {
            encoding = "deflate";
        } else if (wanted.find("gzip") != std::string::npos) {
            encoding = "gzip";
        }
        std::string compressed;
        if (!encoding.empty() &&
            deflateData(content->data(), content->size(), compressed, 9, encoding == "gzip") != 0) {
            encoding.clear();
        }
        if (!encoding.empty())
            content = std::make_shared<const std::string>(std::move(compressed));
    }
    std::string head = fullResponseHead(code, details, contentType, content->size(), encoding, extraHeaders);
    completeRequest();
    // A reply to HEAD announces the body it would carry and carries none: the next reply on a kept
    // connection must start right after its head.
    bool withBody = !isHeadRequest();
    append(std::move(head));
    if (withBody)
        append(std::move(content));
    doWrite();
    return true;
}

std::string HttpConnection::fullResponseHead(int code, const std::string& details,
                                             const std::string& contentType, uint64_t length,
                                             const std::string& encoding,
                                             const std::map<std::string, std::string>& extraHeaders) {
    std::string head = responseHead(code, details, false);
    head.append("Content-Length: ");
    appendDecimal(head, length);
    head.append("\r\nContent-Type: ");
    head.append(contentType.empty() ? std::string_view("text/plain") : std::string_view(contentType));
    head.append("\r\n");
    if (!encoding.empty())
        head.append("Content-Encoding: ").append(encoding).append("\r\n");
    for (const auto& [field, value] : extraHeaders)
        head.append(field).append(": ").append(value).append("\r\n");
    head.append("\r\n");
    return head;
}

bool HttpConnection::sendFileResponse(int code, const std::string& details, const std::string& contentType,
                                      std::shared_ptr<const FileBody> file, uint64_t offset, uint64_t length,
                                      const std::map<std::string, std::string>& extraHeaders) {
    if (pendingRequests <= 0 || closed || (!file && length > 0))
        return false;
    beginResponse();
    if (answeredNotSatisfiable(code, extraHeaders))
        return true;
    if (!quiet) {
        CONNECTION_LOG(
            trace,
            "Client(%s), send response, code(%d), details(%s), type(%s), connection(%s), data(%d bytes)",
            client.c_str(), code, details.c_str(), contentType.c_str(), keepAlive ? "keep-alive" : "close",
            static_cast<int>(length));
    }
    std::string head = fullResponseHead(code, details, contentType, length, std::string(), extraHeaders);
    completeRequest();
    append(std::move(head));
    if (!isHeadRequest() && length > 0 && file) {
        Segment segment;
        segment.file = std::move(file);
        segment.offset = static_cast<size_t>(offset);
        segment.fileLeft = length;
        push(std::move(segment));
    }
    doWrite();
    return true;
}

bool HttpConnection::sendResponse(int code, const std::string& details, const std::string& contentType,
                                  const std::string& content) {
    return sendResponseWithHeaders(code, details, contentType, content, {});
}

bool HttpConnection::sendRedirect(int code, const std::string& details, const std::string& contentType,
                                  const std::string& location) {
    if (pendingRequests <= 0 || closed)
        return false;
    beginResponse();
    CONNECTION_LOG(trace,
                   "Client(%s), send redirect response, code(%d), details(%s), type(%s), connection(%s), "
                   "redirect to(%s)",
                   client.c_str(), code, details.c_str(), contentType.c_str(),
                   keepAlive ? "keep-alive" : "close", location.c_str());
    std::string response = responseHead(code, details, true) + "Content-Length: 0\r\nContent-Type: " +
                           (contentType.empty() ? std::string("text/plain") : contentType) +
                           "\r\nLocation: " + location + "\r\n\r\n";
    completeRequest();
    queue(std::move(response));
    return true;
}

bool HttpConnection::sendPieceResponse(int code, const std::string& details, const std::string& contentType,
                                       const std::string& firstPiece, uint64_t totalLength,
                                       const std::map<std::string, std::string>& extraHeaders) {
    if (pendingRequests <= 0 || closed)
        return false;
    beginResponse();
    sendWithoutDelay();
    uint64_t completeLength = 0;
    if (rangeNotSatisfiable(code, extraHeaders, completeLength)) {
        // The caller goes on sending its pieces and ends them as usual; none of them belongs here.
        droppingPieces_ = true;
        queue(notSatisfiableHead(completeLength));
        return true;
    }
    CONNECTION_LOG(
        trace,
        "Client(%s), send piece response, code(%d), details(%s), type(%s), connection(%s), data(%d/%d bytes)",
        client.c_str(), code, details.c_str(), contentType.c_str(), keepAlive ? "keep-alive" : "close",
        static_cast<int>(firstPiece.size()), static_cast<int>(totalLength));
    std::string extra = headerLines(extraHeaders);
    std::string response = responseHead(code, details, true) +
                           core::common::format("Content-Length: %lu\r\nContent-Type: %s\r\n",
                                                static_cast<unsigned long>(totalLength),
                                                contentType.empty() ? "text/plain" : contentType.c_str()) +
                           extra + "\r\n";
    if (!isHeadRequest())
        response += firstPiece;
    queue(std::move(response));
    return true;
}

bool HttpConnection::sendPieceData(const std::string& data) {
    // Handing the connection more to send is no sign of life of the client: only the bytes the socket
    // takes are (the write marks them), so a client that stopped reading still expires.
    if (pendingRequests <= 0 || closed)
        return false;
    if (data.empty()) {
        droppingPieces_ = false;
        completeRequest();
        if (output_.empty() && !writing_ && !handling_)
            afterOutput();
        return true;
    }
    if (!isHeadRequest() && !droppingPieces_)
        queue(data);
    return true;
}

bool HttpConnection::sendChunkResponse(int code, const std::string& details, const std::string& contentType,
                                       const std::string& firstChunk,
                                       const std::map<std::string, std::string>& extraHeaders) {
    if (pendingRequests <= 0 || closed)
        return false;
    // An HTTP/1.0 client would take the chunk framing for part of the body: it gets the bare body, ended
    // by the close.
    bareChunks_ = protocol == "HTTP/1.0";
    if (bareChunks_)
        keepAlive = false;
    beginResponse();
    sendWithoutDelay();
    CONNECTION_LOG(
        trace,
        "Client(%s), send chunk response, code(%d), details(%s), type(%s), connection(%s), data(%d bytes)",
        client.c_str(), code, details.c_str(), contentType.c_str(), keepAlive ? "keep-alive" : "close",
        static_cast<int>(firstChunk.size()));
    std::string extra = headerLines(extraHeaders);
    std::string response = responseHead(code, details, true) +
                           (bareChunks_ ? "Content-Type: " : "Transfer-Encoding: chunked\r\nContent-Type: ") +
                           (contentType.empty() ? std::string("text/plain") : contentType) + "\r\n" + extra +
                           "\r\n";
    queue(std::move(response));
    return sendChunkData(firstChunk);
}

bool HttpConnection::sendChunkData(const std::string& data) {
    // As for pieces, only what the socket takes marks the connection active.
    if (pendingRequests <= 0 || closed)
        return false;
    if (data.empty() && (isHeadRequest() || bareChunks_)) {
        // The head alone answers HEAD, and a bare body ends with the close: no last chunk follows.
        bareChunks_ = false;
        completeRequest();
        if (output_.empty() && !writing_ && !handling_)
            afterOutput();
        return true;
    }
    if (isHeadRequest())
        return true;
    if (data.empty()) {
        completeRequest();
        queue(std::string("0\r\n\r\n"));
        return true;
    }
    if (bareChunks_) {
        queue(data);
        return true;
    }
    queue(core::common::format("%X\r\n", static_cast<unsigned>(data.size())) + data + "\r\n");
    return true;
}

}  // namespace core::tarnel
