/*
 * Runs the client side of a WebSocket over plain TCP and reports to a listener. connect resolves
 * the host, onResolve opens the socket, and onConnect queues the upgrade request and starts
 * reading. Input then loops through doRead, onRead and processInput, output through queue,
 * writeNext and onWrite. close raises a generation number that each network completion compares
 * with the one it captured, so leftovers of an earlier connection are dropped. No lock guards the
 * state, so calls and completions must not run at the same time.
 */
#include "engine/transport/websocket/WebSocketClient.h"
#include "engine/transport/websocket/WebSocketClient+Network.h"

#include <openssl/rand.h>
#include <cerrno>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstring>
#include <random>
#include <vector>

#include "engine/front/common/Base64.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/LoopbackGuard.h"
#include "engine/front/common/Sha1.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/FastWriter.h"
#include "engine/transport/TarnelVersion.h"
#include "engine/transport/http/HttpHead.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/websocket/WebSocketFrame.h"

// The format must be a string literal, since it is joined to the prefix, and the macro works only
// where a member called name is in scope.
#define WS_LOG(level, format, ...)                                                                     \
    core::common::Log::level("core::tarnel::WebSocketClient(%d)::[%s]" format, __LINE__, name.c_str(), \
                             ##__VA_ARGS__)

namespace core::tarnel {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The constant RFC 6455 appends to the key before hashing; another value would make every server's
// accept header fail the check in readUpgradeResponse.
constexpr const char* kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Masking keys and upgrade nonces must not be predictable to the network (RFC 6455 10.3).
void randomBytes(uint8_t* out, size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) == 1)
        return;
    // Reached when OpenSSL's generator reports failure; the whole buffer is then filled again from
    // the system's random source.
    std::random_device device;
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(device());
}

// A raw CR or LF in a header would end its line early and let the rest pass as another header.
// They are written as visible backslash sequences, so the text stays on one line.
std::string escapeLineBreaks(std::string text) {
    core::common::replaceAll(text, "\r", "\\r");
    core::common::replaceAll(text, "\n", "\\n");
    return text;
}

}  // namespace

// The listener may be null, and callbacks test for that. The client must be owned by a shared_ptr
// before connect is called, because connect uses shared_from_this.
WebSocketClient::WebSocketClient(asio::io_context& io, WebSocketClientListener* owner)
    : ioService(io), listener(owner), network_(std::make_unique<Network>(io)) {}

WebSocketClient::~WebSocketClient() {
    close();
}

bool WebSocketClient::isOpen() const {
    return network_->socket.is_open();
}

// Ends the connection without telling the listener; callers that want a report call onClientClosed
// afterwards. Repeated calls are fine, since socket errors are ignored.
void WebSocketClient::close() {
    closed = true;
    // Cleared here because the cancelled read's completion stops at its generation check and never
    // reaches onRead. Left set, it would keep doRead from starting on the next connection.
    reading = false;
    // Cancelling does not recall completions already queued; the new number makes them return
    // without touching the state.
    network_->generation += 1;
    network_->resolver.cancel();
    boost::system::error_code ignored;
    network_->socket.shutdown(tcp::socket::shutdown_both, ignored);
    network_->socket.cancel(ignored);
    network_->socket.close(ignored);
}

void WebSocketClient::connect(const std::string& target) {
    close();
    // Must follow close(), which sets closed. The buffers are emptied as well, so that half a
    // frame or unsent bytes of the last connection cannot mix with this one.
    closed = handshakeDone = closing_ = false;
    input_.clear();
    writeQueue.clear();
    fragments.clear();
    responseHeaders.clear();
    accept.clear();
    remoteEndpoint.clear();
    url = target;
    std::string directory;
    uint16_t explicitPort = 0;
    core::common::parseUrl(url, scheme, host, explicitPort, directory, requestTarget, true);
    if (requestTarget.empty())
        requestTarget = "/";
    core::common::normalizeUrlPath(requestTarget);
    // An explicitPort of 0 means the URL named none. With host h, port 8080 gives the header
    // "h:8080", while no port gives "h" and a connection to port 80 for ws.
    port = explicitPort != 0 ? explicitPort : (scheme == "wss" ? 443 : 80);
    hostHeader = explicitPort != 0 ? host + ":" + std::to_string(port) : host;

    auto self = shared_from_this();
    // Taken after close() has raised the number, so it marks this attempt.
    uint64_t generation = network_->generation;
    if (scheme == "wss") {
        // This client has no TLS layer: a secure URL is refused rather than spoken to in clear.
        WS_LOG(error, "Refused url(%s), secure WebSocket is not supported by this client",
               redactUrl(url).c_str());
        // Posted rather than called, so the listener hears of the refusal after connect has
        // returned and not from inside it. A close or another connect in between cancels the
        // report.
        asio::post(ioService, [self, generation]() {
            if (generation != self->network_->generation || self->closed)
                return;
            self->close();
            if (self->listener != nullptr)
                self->listener->onClientClosed(self.get());
        });
        return;
    }
    WS_LOG(trace, "Start connect url(%s) ...", redactUrl(url).c_str());
    if (!core::common::LoopbackGuard::allow(host, "websocket")) {
        // A refused host takes the same route as a failed lookup, so onResolve does the logging,
        // closing and reporting.
        asio::post(ioService, [self, generation]() {
            if (generation == self->network_->generation)
                self->onResolve(EACCES, "outside loopback");
        });
        return;
    }
    // address_configured limits the results to address families this machine has configured. Only
    // the first result is tried. A lookup that succeeds with no addresses is turned into
    // EHOSTUNREACH, because 0 would send onResolve on without an endpoint.
    network_->resolver.async_resolve(host, std::to_string(port), tcp::resolver::address_configured,
                                     [self, generation](const boost::system::error_code& error,
                                                        const tcp::resolver::results_type& results) {
                                         if (generation != self->network_->generation)
                                             return;
                                         if (!error && !results.empty())
                                             self->network_->endpoint = results.begin()->endpoint();
                                         self->onResolve(
                                             error ? error.value() : (results.empty() ? EHOSTUNREACH : 0),
                                             error ? error.message() : std::string("no address"));
                                     });
}

void WebSocketClient::onResolve(int error, const std::string& message) {
    if (closed)
        return;
    if (error != 0) {
        WS_LOG(trace, "Resolve domain failed, host(%s), url(%s) (%u:%s)", host.c_str(),
               redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
        // Closing comes before the callback, here and in the other failure paths, because the
        // listener may call connect from inside it; a close afterwards would tear down the new
        // connection.
        close();
        if (listener != nullptr)
            listener->onClientClosed(this);
        return;
    }
    const auto& endpoint = network_->endpoint;
    remoteEndpoint = core::common::format("%s:%u", endpoint.address().to_string().c_str(),
                                          static_cast<unsigned>(endpoint.port()));
    boost::system::error_code openError;
    // The socket is opened for the endpoint's own family, IPv4 or IPv6. A failure goes to
    // onConnect, which reports it like a failed connect.
    network_->socket.open(endpoint.protocol(), openError);
    if (openError) {
        onConnect(openError.value(), openError.message());
        return;
    }
    auto self = shared_from_this();
    uint64_t generation = network_->generation;
    network_->socket.async_connect(endpoint,
                                   [self, generation](const boost::system::error_code& connectError) {
                                       if (generation != self->network_->generation)
                                           return;
                                       self->onConnect(connectError ? connectError.value() : 0,
                                                       connectError ? connectError.message() : std::string());
                                   });
}

void WebSocketClient::onConnect(int error, const std::string& message) {
    if (closed)
        return;
    if (error != 0) {
        WS_LOG(trace, "Connect to server failed, host(%s), url(%s) (%u:%s)", host.c_str(),
               redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
        close();
        if (listener != nullptr)
            listener->onClientClosed(this);
        return;
    }
    // Every message is written whole: holding back the small end of one (or a small message after
    // it) until the peer acknowledges what went before costs a round trip and saves nothing.
    boost::system::error_code ignored;
    network_->socket.set_option(tcp::no_delay(true), ignored);
    // The request is queued first, but reading starts without waiting for the write to finish; the
    // two directions run independently.
    queueUpgradeRequest();
    doRead();
}

// Unset fields fall back to GET, HTTP/1.1, origin "*" and version 13. The 16 random bytes become a
// key of 24 base64 characters, which must stay unchanged until readUpgradeResponse has checked the
// answer against it.
void WebSocketClient::queueUpgradeRequest() {
    if (key.empty()) {
        uint8_t nonce[16];
        randomBytes(nonce, sizeof(nonce));
        key = core::common::base64Encode(nonce, sizeof(nonce));
    }
    std::string request = core::common::format(
        "%s %s %s\r\nHost: %s\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nUser-Agent: Tarnel WebSocket "
        "Client/%d.%d.%d\r\nSec-WebSocket-Key: %s\r\nOrigin: %s\r\nSec-WebSocket-Protocol: chat, "
        "superchat\r\nSec-WebSocket-Version: %d\r\n",
        method.empty() ? "GET" : method.c_str(), requestTarget.c_str(),
        httpVersion.empty() ? "HTTP/1.1" : httpVersion.c_str(), hostHeader.c_str(), kVersionMajor,
        kVersionMinor, kVersionPatch, key.c_str(), origin.empty() ? "*" : origin.c_str(),
        protocolVersion <= 0 ? 13 : protocolVersion);
    for (const auto& [headerName, value] : requestHeaders)
        request += escapeLineBreaks(headerName) + ": " + escapeLineBreaks(value) + "\r\n";
    // The empty line ends the header; without it the server would go on waiting for more.
    request += "\r\n";
    queue(request);
}

// False means the handshake is not done or the queue refused the bytes. True means queued, not
// delivered. A client must mask its frames, and each gets a fresh four-byte mask.
bool WebSocketClient::send(bool binary, const std::string& payload) {
    if (!handshakeDone)
        return false;
    uint8_t mask[4];
    randomBytes(mask, sizeof(mask));
    return queue(WebSocketFrame::encode(binary, payload.data(), payload.size(), true, mask));
}

// Has no handshake test of its own: readFrame is the caller, and it runs only after the upgrade. A
// refused queue is logged there and otherwise ignored.
void WebSocketClient::sendControl(uint8_t opcode, const std::string& payload) {
    uint8_t mask[4];
    randomBytes(mask, sizeof(mask));
    queue(WebSocketFrame::encodeFrame(opcode, payload.data(), payload.size(), true, mask));
}

bool WebSocketClient::sendJson(const json::Value& value) {
    // Tested before send does so again, to spare serialising a value that cannot go out.
    if (!handshakeDone)
        return false;
    json::FastWriter writer;
    return send(false, writer.write(value));
}

// A full queue costs the caller this message but leaves the connection up. After a successful
// push, writeNext starts sending if nothing else is under way.
bool WebSocketClient::queue(const std::string& bytes) {
    if (!writeQueue.push(bytes)) {
        WS_LOG(info, "Session endpoint(%s) write byts failed, too much pending data(now:%d/max:%d), discard",
               remoteEndpoint.c_str(), static_cast<int>(writeQueue.pendingSize()),
               static_cast<int>(WebSocketWriteQueue::kMaxPendingSize));
        return false;
    }
    writeNext();
    return true;
}

void WebSocketClient::writeNext() {
    if (closed || !network_->socket.is_open())
        return;
    // No flag here marks a write in progress. The code relies on next() giving size 0 until
    // wrote() has been called, since two async_write calls on one socket could interleave their
    // bytes. asio does not copy the buffer, so the data must also stay in place until the
    // completion runs.
    auto [data, size] = writeQueue.next();
    if (size == 0)
        return;
    auto self = shared_from_this();
    uint64_t generation = network_->generation;
    asio::async_write(network_->socket, asio::buffer(data, size),
                      [self, generation](const boost::system::error_code& error, size_t written) {
                          if (generation != self->network_->generation)
                              return;
                          self->onWrite(error ? error.value() : 0, error ? error.message() : std::string(),
                                        written);
                      });
}

void WebSocketClient::onWrite(int error, const std::string& message, size_t written) {
    if (closed)
        return;
    if (error != 0) {
        WS_LOG(trace, "Write failed to(%s) (%u:%s)", remoteEndpoint.c_str(), static_cast<unsigned>(error),
               message.c_str());
        close();
        if (listener != nullptr)
            listener->onClientClosed(this);
        return;
    }
    // Must come before the isEmpty test and writeNext, which depend on the finished bytes having
    // left the queue.
    writeQueue.wrote(written);
    // After a close frame the connection ends here, once the reply and whatever was queued before
    // it have been written.
    if (closing_ && writeQueue.isEmpty()) {
        fail();
        return;
    }
    writeNext();
}

// The reading flag allows one read at a time, because a second one would write into the same room
// of input_.
void WebSocketClient::doRead() {
    if (closed || reading || !network_->socket.is_open())
        return;
    reading = true;
    auto self = shared_from_this();
    uint64_t generation = network_->generation;
    network_->socket.async_read_some(
        asio::buffer(input_.room(), input_.roomSize()),
        [self, generation](const boost::system::error_code& error, size_t count) {
            if (generation != self->network_->generation)
                return;
            self->onRead(error ? error.value() : 0, error ? error.message() : std::string(), count);
        });
}

void WebSocketClient::onRead(int error, const std::string& message, size_t count) {
    reading = false;
    if (closed)
        return;
    if (error != 0) {
        WS_LOG(trace, "Read failed from(%s), %d bytes inprogress (%u:%s)", remoteEndpoint.c_str(),
               static_cast<int>(input_.size()), static_cast<unsigned>(error), message.c_str());
        close();
        if (listener != nullptr)
            listener->onClientClosed(this);
        return;
    }
    input_.received(count);
    uint64_t generation = network_->generation;
    // False means the client was closed or reconnected while the input was handled, so this call
    // must not start a read.
    if (!processInput())
        return;
    if (generation == network_->generation)
        doRead();
}

// Handles as many complete units as the buffer holds. The readers return the bytes used, 0 when
// more are needed and -1 on a protocol error. If a 150-byte upgrade response arrives with a
// 10-byte frame, the first pass uses 150 and reports the opening, the second uses 10, and the
// third finds nothing and returns true.
bool WebSocketClient::processInput() {
    uint64_t generation = network_->generation;
    while (true) {
        if (closing_) {
            // The close has been answered: nothing that follows it is examined.
            input_.clear();
            return true;
        }
        std::span<char> pending = input_.pending();
        if (pending.empty())
            return true;
        // Remembered beforehand, since readUpgradeResponse sets handshakeDone on success and the
        // opening must be reported exactly once.
        bool wasUpgrading = !handshakeDone;
        int64_t result = wasUpgrading ? readUpgradeResponse(pending.data(), pending.size())
                                      : readFrame(pending.data(), pending.size());
        // The listener may have closed or reconnected the client from inside a callback.
        if (generation != network_->generation || closed)
            return false;
        if (result < 0) {
            // A rejected upgrade gives the listener two calls, onClientOpened with
            // kUpgradeRejected and then onClientClosed from fail(). If it closes or reconnects in
            // the first, the second is left out.
            if (wasUpgrading && listener != nullptr) {
                listener->onClientOpened(this, kUpgradeRejected);
                if (generation != network_->generation || closed)
                    return false;
            }
            fail();
            return false;
        }
        // The unit is incomplete: nothing is consumed, and it is parsed again from its start when
        // the next read has added bytes.
        if (result == 0) {
            input_.hold();
            return true;
        }
        // Consumed before the callback, because a connect from inside it clears input_ and this
        // count would no longer fit.
        input_.consume(static_cast<size_t>(result));
        if (wasUpgrading && listener != nullptr) {
            listener->onClientOpened(this, 0);
            if (generation != network_->generation || closed)
                return false;
        }
    }
}

int64_t WebSocketClient::readUpgradeResponse(const char* data, size_t length) {
    if (length < 4)
        return 0;
    std::string_view view(data, length);
    size_t blank = view.find("\r\n\r\n");
    // Stops a server that never sends the blank line from making the client buffer without limit.
    if (length > kMaxHeaderSize) {
        WS_LOG(info, "Read invalid shakehand header length(%d/%d) from(%s)", static_cast<int>(length),
               static_cast<int>(kMaxHeaderSize), remoteEndpoint.c_str());
        return -1;
    }
    if (blank == std::string_view::npos)
        return 0;
    std::string block(data, blank);
    std::vector<std::string> lines;
    core::common::splitChar(block, lines, '\n', -1, false, -1);
    if (lines.empty()) {
        WS_LOG(info, "Invalid query size(%d) from(%s)", static_cast<int>(block.size()),
               remoteEndpoint.c_str());
        return -1;
    }
    std::vector<std::string> first;
    core::common::splitChar(lines[0], first, ' ', 3, false, -1);
    if (first.size() != 3) {
        WS_LOG(info, "Invalid query size(%d) from(%s), first line error", static_cast<int>(block.size()),
               remoteEndpoint.c_str());
        return -1;
    }
    responseHeaders.clear();
    // Starts at 1 to pass over the status line. When a header name repeats, the last value stays.
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string headerName;
        std::string value;
        splitHeaderLine(lines[i], headerName, value);
        responseHeaders[headerName] = value;
    }
    auto found = responseHeaders.find("sec-websocket-accept");
    accept = found == responseHeaders.end() ? std::string() : found->second;
    // The server proves it understood this request by returning the base64 of the SHA-1 of key and
    // GUID: 20 digest bytes, 28 characters. A missing header leaves accept empty, which cannot
    // match.
    core::common::Sha1 digest(key + kGuid);
    if (accept != core::common::base64Encode(digest.digest().data(), digest.digest().size())) {
        WS_LOG(info, "Invalid server accept(%s) from(%s)", accept.c_str(), remoteEndpoint.c_str());
        return -1;
    }
    handshakeDone = true;
    // Counts the header and its four-byte end mark: with blank at 120, 124 bytes are used.
    // Anything after them already belongs to the first frame.
    return static_cast<int64_t>(blank + 4);
}

int64_t WebSocketClient::readFrame(char* data, size_t length) {
    WebSocketFrame frame;
    // The size gathered so far is passed in so that the length limit covers a whole fragmented
    // message and not just its latest frame.
    switch (frame.read(data, length, fragments.size())) {
        case WebSocketFrame::Status::NeedMore:
            return 0;
        case WebSocketFrame::Status::PayloadTooLong:
            WS_LOG(error, "Read invalid payload length(%lu) from(%s)",
                   static_cast<unsigned long>(frame.reportedSize), remoteEndpoint.c_str());
            return -1;
        case WebSocketFrame::Status::MessageTooLong:
            WS_LOG(error, "Too large payload total length(%lu) from(%s)",
                   static_cast<unsigned long>(frame.reportedSize), remoteEndpoint.c_str());
            return -1;
        case WebSocketFrame::Status::Complete:
            break;
    }
    // Close, ping and pong must fit in one frame with at most 125 payload bytes, as the protocol
    // demands. This also bounds the payload copied into a pong.
    if (frame.opcode >= WebSocketFrame::kClose && (!frame.fin || frame.payloadSize > 125)) {
        WS_LOG(error, "Invalid control frame(%d), length(%lu) from(%s)", static_cast<int>(frame.opcode),
               static_cast<unsigned long>(frame.payloadSize), remoteEndpoint.c_str());
        return -1;
    }
    if (frame.opcode == WebSocketFrame::kClose) {
        // The closing handshake: a close is answered with a close, and the client ends once the answer
        // has been written.
        std::string reply = WebSocketFrame::closeReply(frame.payload, static_cast<size_t>(frame.payloadSize));
        sendControl(WebSocketFrame::kClose, reply);
        // From now on processInput discards input, and onWrite ends the client when the queue runs
        // empty.
        closing_ = true;
        return static_cast<int64_t>(frame.frameSize());
    }
    if (frame.opcode == WebSocketFrame::kPing) {
        // A pong returns the ping's payload unchanged, so the peer can match the two.
        sendControl(WebSocketFrame::kPong,
                    std::string(frame.payload, static_cast<size_t>(frame.payloadSize)));
        return static_cast<int64_t>(frame.frameSize());
    }
    // Covers continuation, text and binary frames. Others that reach this point, such as a pong,
    // are consumed without any action.
    if (frame.opcode <= WebSocketFrame::kBinary) {
        frame.gather(fragments, [this](const char* message, size_t size) {
            if (listener != nullptr)
                listener->onClientMessage(this, message, size);
        });
    }
    // The listener may have closed or reconnected by now, so processInput checks the generation
    // before it uses this size.
    return static_cast<int64_t>(frame.frameSize());
}

// Ends the connection and reports it, for protocol errors and for a finished closing handshake
// alike.
void WebSocketClient::fail() {
    close();
    if (listener != nullptr)
        listener->onClientClosed(this);
}

}  // namespace core::tarnel
