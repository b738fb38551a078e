#include "engine/transport/websocket/WebSocketConnection.h"
#include "engine/transport/websocket/WebSocketConnection+Network.h"

#include <boost/asio/write.hpp>
#include <cstring>
#include <vector>

#include "engine/front/common/Base64.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Sha1.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/FastWriter.h"
#include "engine/transport/TarnelVersion.h"
#include "engine/transport/http/HttpHead.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/websocket/WebSocketFrame.h"
#include "engine/transport/websocket/WebSocketServer.h"

#define WSC_LOG(level, format, ...)                                                          \
    core::common::Log::level("core::tarnel::WebSocketConnection(%d)::[%s]" format, __LINE__, \
                             serverName_.c_str(), ##__VA_ARGS__)

namespace core::tarnel {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

constexpr const char* kPolicy =
    "<cross-domain-policy>\r\n<site-control "
    "permitted-cross-domain-policies=\"master-only\"/><allow-access-from "
    "domain=\"*\" to-ports=\"*\"/></cross-domain-policy>";

constexpr const char* kCrossDomain =
    "<?xml version=\"1.0\"?>\r\n<cross-domain-policy><allow-access-from domain=\"*\" "
    "/></cross-domain-policy>";

std::string escapeLineBreaks(std::string text) {
    core::common::replaceAll(text, "\r", "\\r");
    core::common::replaceAll(text, "\n", "\\n");
    return text;
}

}  // namespace

WebSocketConnection::WebSocketConnection(WebSocketServer* owner, asio::io_context& io)
    : server(owner), ioService(io), serverName_(owner->name), network_(std::make_unique<Network>(io)) {}

WebSocketConnection::~WebSocketConnection() {
    close();
}

bool WebSocketConnection::isOpen() const {
    return network_->socket.is_open();
}

void WebSocketConnection::close() {
    closed = true;
    reading = false;
    boost::system::error_code ignored;
    network_->socket.shutdown(tcp::socket::shutdown_both, ignored);
    network_->socket.cancel(ignored);
    network_->socket.close(ignored);
}

void WebSocketConnection::start() {
    closed = handshakeDone = closeAfterSend = reading = false;
    input_.clear();
    writeQueue.clear();
    fragments.clear();
    fragmentCount = 0;
    pongQueuedEnd = 0;
    writeStartTime = 0;
    acceptTime = core::common::getCurrentTime();
    lastActiveTime = acceptUptime = core::common::getSystemUptime();
    boost::system::error_code error;
    auto peer = network_->socket.remote_endpoint(error);
    remoteEndpoint =
        core::common::format("%s:%u", peer.address().to_string().c_str(), static_cast<unsigned>(peer.port()));
    network_->socket.set_option(asio::socket_base::keep_alive(true), error);
    doRead();
    writeNext();
}

bool WebSocketConnection::send(bool binary, const std::string& payload) {
    if (!handshakeDone)
        return false;
    return queue(WebSocketFrame::encode(binary, payload.data(), payload.size(), false, nullptr));
}

bool WebSocketConnection::sendJson(const json::Value& value) {
    if (!handshakeDone)
        return false;
    json::FastWriter writer;
    return send(false, writer.write(value));
}

bool WebSocketConnection::queue(const std::string& bytes) {
    if (!writeQueue.push(bytes)) {
        WSC_LOG(error,
                "Session endpoint(%s) write bytes failed, too much pending data(now:%d/max:%d), discard",
                remoteEndpoint.c_str(), static_cast<int>(writeQueue.pendingSize()),
                static_cast<int>(WebSocketWriteQueue::kMaxPendingSize));
        return false;
    }
    writeNext();
    return true;
}

void WebSocketConnection::writeNext() {
    if (closed || !network_->socket.is_open())
        return;
    auto [data, size] = writeQueue.next();
    if (size == 0)
        return;
    auto self = shared_from_this();
    writeStartTime = core::common::getSystemUptime();
    asio::async_write(network_->socket, asio::buffer(data, size),
                      [self](const boost::system::error_code& error, size_t written) {
                          self->onWrite(error ? error.value() : 0, error ? error.message() : std::string(),
                                        written);
                      });
}

void WebSocketConnection::onWrite(int error, const std::string& message, size_t written) {
    if (closed)
        return;
    lastActiveTime = core::common::getSystemUptime();
    writeStartTime = 0;
    if (error != 0) {
        WSC_LOG(trace, "Write failed to(%s) (%u:%s)", remoteEndpoint.c_str(), static_cast<unsigned>(error),
                message.c_str());
        fail();
        return;
    }
    writeQueue.wrote(written);
    if (closeAfterSend && writeQueue.isEmpty()) {
        fail();
        return;
    }
    writeNext();
}

void WebSocketConnection::doRead() {
    if (closed || reading || !network_->socket.is_open())
        return;
    reading = true;
    auto self = shared_from_this();
    network_->socket.async_read_some(asio::buffer(input_.room(), input_.roomSize()),
                                     [self](const boost::system::error_code& error, size_t count) {
                                         self->onRead(error ? error.value() : 0,
                                                      error ? error.message() : std::string(), count);
                                     });
}

void WebSocketConnection::onRead(int error, const std::string& message, size_t count) {
    if (closed)
        return;
    reading = false;
    lastActiveTime = core::common::getSystemUptime();
    if (error != 0) {
        WSC_LOG(trace, "Read failed from(%s), %d bytes inprogress (%u:%s)", remoteEndpoint.c_str(),
                static_cast<int>(input_.size()), static_cast<unsigned>(error), message.c_str());
        fail();
        return;
    }
    input_.received(count);
    if (processInput())
        doRead();
}

bool WebSocketConnection::processInput() {
    while (true) {
        if (closeAfterSend) {
            // The reply is on its way and the connection ends with it: nothing more is examined.
            input_.clear();
            return true;
        }
        std::span<char> pending = input_.pending();
        if (pending.empty())
            return true;
        int64_t result = handshakeDone ? readFrame(pending.data(), pending.size())
                                       : readRequest(pending.data(), pending.size());
        // The listener may have closed the connection from inside a callback.
        if (closed)
            return false;
        if (result < 0) {
            fail();
            return false;
        }
        if (result == 0) {
            input_.hold();
            return true;
        }
        input_.consume(static_cast<size_t>(result));
    }
}

int64_t WebSocketConnection::readRequest(const char* data, size_t length) {
    if (length < 4)
        return 0;
    if (std::memcmp(data, "<pol", 4) == 0) {
        const void* zero = std::memchr(data + 1, 0, length - 1);
        if (zero == nullptr) {
            if (length > kMaxPolicyRequestSize) {
                WSC_LOG(info, "Read invalid policy request length(%d/%d) from(%s)", static_cast<int>(length),
                        static_cast<int>(kMaxPolicyRequestSize), remoteEndpoint.c_str());
                return -1;
            }
            return 0;
        }
        queue(std::string(kPolicy, std::strlen(kPolicy) + 1));
        return static_cast<const char*>(zero) - data + 1;
    }
    std::string_view view(data, length);
    size_t blank = view.find("\r\n\r\n");
    if (length > kMaxHeaderSize) {
        WSC_LOG(info, "Read invalid shakehand header length(%d/%d) from(%s)", static_cast<int>(length),
                static_cast<int>(kMaxHeaderSize), remoteEndpoint.c_str());
        return -1;
    }
    if (blank == std::string_view::npos)
        return 0;
    if (!parseRequest(std::string(data, blank)))
        return -1;
    return static_cast<int64_t>(blank + 4);
}

bool WebSocketConnection::parseRequest(const std::string& block) {
    std::vector<std::string> lines;
    core::common::splitChar(block, lines, '\n', -1, false, -1);
    if (lines.empty()) {
        WSC_LOG(info, "Invalid query size(%d) from(%s)", static_cast<int>(block.size()),
                remoteEndpoint.c_str());
        return false;
    }
    std::vector<std::string> first;
    core::common::splitChar(lines[0], first, ' ', 3, false, -1);
    if (first.size() != 3) {
        WSC_LOG(info, "Invalid query size(%d) from(%s), first line error", static_cast<int>(block.size()),
                remoteEndpoint.c_str());
        return false;
    }
    method = core::common::trim(first[0]);
    target = core::common::trim(first[1]);
    httpVersion = core::common::trim(first[2]);
    splitRequestTarget(target, path, query);
    headers.clear();
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string headerName;
        std::string value;
        splitHeaderLine(lines[i], headerName, value);
        headers[headerName] = value;
    }
    if (path == "/crossdomain.xml") {
        queue(
            core::common::format("HTTP/1.1 200 OK\r\nConnection: close\r\nServer: Tarnel WebSocket "
                                 "Server/%d.%d.%d\r\nContent-Length: "
                                 "%d\r\nContent-Type: text/xml\r\nAccess-Control-Allow-Origin: "
                                 "*\r\nAccess-Control-Allow-Credentials: "
                                 "true\r\n\r\n%s",
                                 kVersionMajor, kVersionMinor, kVersionPatch,
                                 static_cast<int>(std::strlen(kCrossDomain)), kCrossDomain));
        handshakeDone = closeAfterSend = true;
        upgradeTime = core::common::getCurrentTime();
        return true;
    }
    auto header = [this](const char* headerName) {
        auto found = headers.find(headerName);
        return found == headers.end() ? std::string() : found->second;
    };
    int32_t version = core::common::toInt(header("sec-websocket-version"), 0);
    clientKey = header("sec-websocket-key");
    if (version < 13 || clientKey.empty()) {
        WSC_LOG(info, "Invalid version(%d) client key(%s) from(%s), url(%s)", version, clientKey.c_str(),
                remoteEndpoint.c_str(), redactUrl(target).c_str());
        return false;
    }
    WSC_LOG(trace, "Version(%d) client key(%s) from(%s) shakehand OK", version, clientKey.c_str(),
            remoteEndpoint.c_str());
    core::common::Sha1 digest(clientKey + kGuid);
    std::string acceptValue = core::common::base64Encode(digest.digest().data(), digest.digest().size());
    if (server->listener == nullptr || !server->listener->onConnectionOpened(this) || closed)
        return false;
    std::string response = core::common::format(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nServer: Tarnel "
        "WebSocket "
        "Server/%d.%d.%d\r\nSec-WebSocket-Accept: %s\r\nAccess-Control-Allow-Origin: "
        "*\r\nAccess-Control-Allow-Credentials: true\r\n",
        kVersionMajor, kVersionMinor, kVersionPatch, acceptValue.c_str());
    for (const auto& [headerName, value] : responseHeaders)
        response += escapeLineBreaks(headerName) + ": " + escapeLineBreaks(value) + "\r\n";
    response += "\r\n";
    handshakeDone = true;
    protocolVersion = version;
    upgradeTime = core::common::getCurrentTime();
    queue(response);
    return true;
}

int64_t WebSocketConnection::readFrame(char* data, size_t length) {
    WebSocketFrame frame;
    switch (frame.read(data, length, fragments.size())) {
        case WebSocketFrame::Status::NeedMore:
            return 0;
        case WebSocketFrame::Status::PayloadTooLong:
            WSC_LOG(info, "Read invalid payload length(%lu) from(%s)",
                    static_cast<unsigned long>(frame.reportedSize), remoteEndpoint.c_str());
            return -1;
        case WebSocketFrame::Status::MessageTooLong:
            WSC_LOG(info, "Too large payload total length(%lu) from(%s)",
                    static_cast<unsigned long>(frame.reportedSize), remoteEndpoint.c_str());
            return -1;
        case WebSocketFrame::Status::Complete:
            break;
    }
    if (!frame.masked) {
        // Every client frame is masked (RFC 6455 5.1); one that is not comes from no browser or peer.
        WSC_LOG(info, "Unmasked frame(%d) from(%s)", static_cast<int>(frame.opcode), remoteEndpoint.c_str());
        closeWith(kCloseProtocolError);
        return static_cast<int64_t>(frame.frameSize());
    }
    if (frame.opcode >= WebSocketFrame::kClose && (!frame.fin || frame.payloadSize > 125)) {
        WSC_LOG(info, "Invalid control frame(%d), length(%lu) from(%s)", static_cast<int>(frame.opcode),
                static_cast<unsigned long>(frame.payloadSize), remoteEndpoint.c_str());
        return -1;
    }
    if (frame.opcode == WebSocketFrame::kClose) {
        // The closing handshake: a close is answered with a close, and the connection ends once the
        // answer has been written.
        std::string reply = WebSocketFrame::closeReply(frame.payload, static_cast<size_t>(frame.payloadSize));
        queue(
            WebSocketFrame::encodeFrame(WebSocketFrame::kClose, reply.data(), reply.size(), false, nullptr));
        closeAfterSend = true;
        return static_cast<int64_t>(frame.frameSize());
    }
    if (frame.opcode == WebSocketFrame::kPing) {
        // While a pong is still unsent further pings get none (RFC 6455 5.5.3 allows answering only
        // some), so a peer that pings without reading cannot pile pongs up.
        if (writeQueue.writtenTotal() >= pongQueuedEnd) {
            queue(WebSocketFrame::encodeFrame(WebSocketFrame::kPong, frame.payload,
                                              static_cast<size_t>(frame.payloadSize), false, nullptr));
            pongQueuedEnd = writeQueue.queuedTotal();
        }
        return static_cast<int64_t>(frame.frameSize());
    }
    if (frame.opcode <= WebSocketFrame::kBinary) {
        fragmentCount = frame.fin ? 0 : fragmentCount + 1;
        if (fragmentCount > kMaxFragments) {
            WSC_LOG(info, "Too many fragments(%lu) from(%s)", static_cast<unsigned long>(fragmentCount),
                    remoteEndpoint.c_str());
            closeWith(kCloseTooBig);
            return static_cast<int64_t>(frame.frameSize());
        }
        auto* listener = server->listener;
        frame.gather(fragments, [this, listener](const char* message, size_t size) {
            if (listener != nullptr)
                listener->onConnectionMessage(this, message, size);
        });
    }
    return static_cast<int64_t>(frame.frameSize());
}

void WebSocketConnection::closeWith(uint16_t code) {
    const char status[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    queue(WebSocketFrame::encodeFrame(WebSocketFrame::kClose, status, sizeof(status), false, nullptr));
    closeAfterSend = true;
    fragments.clear();
}

void WebSocketConnection::fail() {
    close();
    server->connectionClosed(this);
}

}  // namespace core::tarnel
