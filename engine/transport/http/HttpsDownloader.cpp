/*
 * Runs an HTTPS request as a chain of asynchronous steps: start() resolves the host, connect()
 * opens the TCP connection, onConnect() begins the TLS handshake, and onHandshake() sends the
 * request and starts the read loop. One timer guards the first three steps in turn. Time-outs and
 * failed steps lead to finish(), which either starts the redirect target or closes the connection
 * and tells the listener. Network handlers carry the generation number they were issued under and
 * do nothing once close() or start() has moved it on. They also hold a shared pointer to the
 * client, which keeps its buffers alive.
 */
#include "engine/transport/http/HttpsDownloader.h"
#include "engine/transport/http/HttpsDownloader+Network.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/write.hpp>

#include "engine/front/common/Log.h"
#include "engine/front/common/LoopbackGuard.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/http/HttpRedaction.h"

// `format` must be a string literal because it is joined to the prefix, and `tag` must be in
// scope, so the macro works in member functions but not in the free helpers below.
#define HTTPS_LOG(level, format, ...)                                                                 \
    core::common::Log::level("core::tarnel::HttpsDownloader(%d)::[%s]" format, __LINE__, tag.c_str(), \
                             ##__VA_ARGS__)

namespace core::tarnel {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

using TlsStream = ssl::stream<tcp::socket>;

// How long a closing session may wait for the server's own close notification.
constexpr auto kCloseNotifyWait = std::chrono::seconds(1);

int64_t now() {
    return core::common::getCurrentTime();
}

// Keeps a measured duration from going negative if the clock steps back: a start of 5000 and an
// end of 4999 give 0, not the -1 that marks a phase as not yet finished.
int64_t clampDuration(int64_t value) {
    return value < 0 ? 0 : value;
}

// Accepts IPv4 and IPv6 literals. The answer decides both whether a server name is sent in the
// handshake and how the resolver is asked.
bool isAddressLiteral(const std::string& text) {
    boost::system::error_code error;
    asio::ip::make_address(text, error);
    return !error;
}

// Errors are dropped on purpose: the peer may have disconnected already, and endSession() can
// reach this twice for one stream.
void closeSocket(TlsStream& stream) {
    boost::system::error_code ignored;
    stream.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    stream.lowest_layer().close(ignored);
}

// Sends the close notification and closes the socket once the server has answered it, or after a
// short wait, so that closing never holds the service thread.
void endSession(asio::io_context& io, const std::shared_ptr<TlsStream>& stream) {
    boost::system::error_code ignored;
    // Ends the outstanding reads and writes first, so that the shutdown exchange does not compete
    // with them for the socket.
    stream->lowest_layer().cancel(ignored);
    auto guard = std::make_shared<asio::steady_timer>(io, kCloseNotifyWait);
    // The handlers own the stream and the timer, not the client, so the ending can outlast the
    // client and a new request can start meanwhile. Whichever handler comes first closes the
    // socket.
    stream->async_shutdown([stream, guard](const boost::system::error_code&) {
        closeSocket(*stream);
        guard->cancel();
    });
    // A cancelled wait arrives with an error and means the shutdown finished in time. Without an
    // error the wait ran out, and closing the socket makes the pending shutdown complete.
    guard->async_wait([stream](const boost::system::error_code& error) {
        if (!error)
            closeSocket(*stream);
    });
}

}  // namespace

HttpsDownloader::HttpsDownloader(asio::io_context& io, ssl::context& tls, HttpsDownloaderListener* owner)
    : HttpExchange("HttpsDownloader"),
      ioService(io),
      listener(owner),
      network_(std::make_unique<Network>(io, tls)) {
    reset(false);
}

// Outstanding operations hold a shared pointer, so this runs only when none is left; close() then
// deals with a socket that is still open.
HttpsDownloader::~HttpsDownloader() {
    close();
}

void HttpsDownloader::reset(bool redirect) {
    resetExchange(redirect);
    readPending = handshakeTimedOut = false;
    tcpConnectTime = -1;
}

// Usable again after completion, and called by finish() for redirects. The client must already be
// owned by a shared pointer, since shared_from_this() is used below.
void HttpsDownloader::start(const std::string& target, bool redirect) {
    // Every request has a connection and TLS session of its own.
    if (network_->stream->lowest_layer().is_open() || !closed)
        close();
    // Replaced only after close(), which still needs the old stream. Handlers of the old
    // connection keep their own reference to it.
    network_->stream = std::make_shared<Network::Stream>(ioService, network_->tls);
    network_->sessionEstablished = false;
    network_->generation += 1;
    reset(redirect);
    closed = false;
    setTarget(target);
    startTime = tcpConnectedTime = requestSentTime = lastActiveTime = now();

    std::string proxy = useProxy ? globalProxyUrl() : std::string();
    std::string resolveHost;
    std::string resolveService;
    route(proxy, redirect, resolveHost, resolveService);

    auto range = requestHeaders.find("Range");
    HTTPS_LOG(info,
              "Start%s download url(%s), range(%s), method(%s), server(%s:%s), channel(%s), proxy(%s), %d "
              "addtional header(s) ...",
              redirect ? " redirect" : "", redactUrl(url).c_str(),
              range == requestHeaders.end() ? "" : range->second.c_str(),
              method.empty() ? "GET" : method.c_str(), resolveHost.c_str(), resolveService.c_str(),
              channel.c_str(), useProxy ? redactUrl(proxy).c_str() : "disabled",
              static_cast<int>(requestHeaders.size()));

    // The chain is checked against the context's roots and the certificate must name the URL's host,
    // whichever address the connection goes to.
    auto& stream = *network_->stream;
    stream.set_verify_mode(ssl::verify_peer);
    stream.set_verify_callback(ssl::host_name_verification(host));
    // The TLS server name extension carries DNS names only, so literals are left out. It has to be
    // set before the handshake, as it travels in the client's first message.
    if (!host.empty() && !isAddressLiteral(host))
        SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());

    startTimer(0, resolveTimeout);
    auto self = shared_from_this();
    uint64_t generation = network_->generation;
    if (!core::common::LoopbackGuard::allow(resolveHost, "https download")) {
        // Posted rather than called directly, so that the listener's completion call never runs
        // inside start(). The generation test drops the refusal if the request was closed or
        // replaced first.
        asio::post(network_->resolver.get_executor(), [self, generation]() {
            if (generation == self->network_->generation)
                self->onResolve(EACCES, "outside loopback");
        });
        return;
    }
    // A literal address is taken as it is: "address configured" would refuse 127.0.0.1 on a host
    // whose only address is loopback.
    const auto flags =
        isAddressLiteral(resolveHost) ? tcp::resolver::numeric_host : tcp::resolver::address_configured;
    // Only IPv4 addresses are asked for.
    network_->resolver.async_resolve(tcp::v4(), resolveHost, resolveService, flags,
                                     [self, generation](const boost::system::error_code& error,
                                                        const tcp::resolver::results_type& results) {
                                         if (generation != self->network_->generation)
                                             return;
                                         // An empty result counts as a failure even without an
                                         // error, because onResolve() dereferences the first
                                         // entry.
                                         if (error || results.empty()) {
                                             self->onResolve(
                                                 error ? error.value() : EHOSTUNREACH,
                                                 error ? error.message() : std::string("no address"));
                                             return;
                                         }
                                         // Stored before onResolve() runs, which reads the first
                                         // endpoint from it and passes the whole list on to
                                         // connect().
                                         self->network_->resolved = results;
                                         self->onResolve(0, std::string());
                                     });
}

// Phase 0 is the resolve, 1 the TCP connect and 2 the TLS handshake. The phases share one timer,
// so each step cancels it before the next one arms it.
void HttpsDownloader::startTimer(int phase, int32_t milliseconds) {
    // Widened to 64 bits before the multiplication: 15000 becomes 15000000, and the largest int32
    // value still fits. Zero or a negative value gives the shortest wait, 1 ms, not an unlimited
    // one.
    network_->timer.expiresAfter(int64_t{milliseconds < 1 ? 1 : milliseconds} * 1000);
    auto self = shared_from_this();
    network_->timer.asyncWait([self, phase](int error) {
        if (error == Timer::abortedError())
            return;
        self->onTimer(phase);
    });
}

// Records which phase ran out, using -1 as the sign that its duration was not yet measured, and
// then ends the request through finish().
void HttpsDownloader::onTimer(int phase) {
    if (closed)
        return;
    if (phase == 0 && resolvedTime == -1)
        resolveTimedOut = true;
    if (phase == 1 && tcpConnectTime == -1)
        handshakeTimedOut = true;
    if (phase == 2 && connectedTime == -1)
        connectTimedOut = true;
    finish();
}

void HttpsDownloader::onResolve(int error, const std::string& message) {
    if (closed) {
        if (verbose)
            HTTPS_LOG(info, "Resolved but task closed, channel(%s), url(%s)", channel.c_str(),
                      redactUrl(url).c_str());
        return;
    }
    // Stops the resolve timer before the duration is recorded and the next phase begins.
    network_->timer.cancel();
    resolvedTime = clampDuration(now() - startTime);
    if (error != 0) {
        HTTPS_LOG(error, "Resolve domain failed, host(%s), channel(%s), url(%s) (%u:%s)", host.c_str(),
                  channel.c_str(), redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
        finish();
        return;
    }
    network_->endpoint = network_->resolved.begin()->endpoint();
    connect();
}

void HttpsDownloader::connect() {
    connectStartTime = now();
    remoteAddress =
        network_->endpoint.address().to_string() + ":" + std::to_string(network_->endpoint.port());
    if (verbose) {
        HTTPS_LOG(info, "Resolved %s to address(%s) %s, url(%s), channel(%s), start hand shake ...",
                  hostHeader.c_str(), remoteAddress.c_str(), "remote", redactUrl(url).c_str(),
                  channel.c_str());
    }
    startTimer(1, handshakeTimeout);
    auto self = shared_from_this();
    auto stream = network_->stream;
    uint64_t generation = network_->generation;
    // Tries the resolved addresses in order until one accepts. All attempts share the single phase
    // 1 time limit.
    asio::async_connect(
        stream->lowest_layer(), network_->resolved,
        [self, stream, generation](const boost::system::error_code& error, const tcp::endpoint&) {
            if (generation != self->network_->generation)
                return;
            self->onConnect(error ? error.value() : 0, error ? error.message() : std::string());
        });
}

// Follows the TCP connect. The log texts here use the same naming as the time-outs, where
// "handshake" is the TCP connect and "connect" is the TLS handshake.
void HttpsDownloader::onConnect(int error, const std::string& message) {
    if (closed)
        return;
    network_->timer.cancel();
    // tcpConnectedTime is a moment and tcpConnectTime a duration. With the connect begun at 1000,
    // done at 1040 and TLS ready at 1100, tcpConnectTime is 40 and connectedTime, measured in
    // onHandshake(), is 60.
    tcpConnectedTime = now();
    tcpConnectTime = clampDuration(tcpConnectedTime - connectStartTime);
    if (error != 0) {
        HTTPS_LOG(error, "do SSL Handshake failed, host(%s), channel(%s), url(%s) (%u:%s)", host.c_str(),
                  channel.c_str(), redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
        finish();
        return;
    }
    if (verbose)
        HTTPS_LOG(info, "SSL handshake success, url(%s), channel(%s), start connect ...",
                  redactUrl(url).c_str(), channel.c_str());
    startTimer(2, connectTimeout);
    auto self = shared_from_this();
    auto stream = network_->stream;
    uint64_t generation = network_->generation;
    stream->async_handshake(ssl::stream_base::client,
                            [self, stream, generation](const boost::system::error_code& handshakeError) {
                                if (generation != self->network_->generation)
                                    return;
                                self->onHandshake(handshakeError ? handshakeError.value() : 0,
                                                  handshakeError ? handshakeError.message() : std::string());
                            });
}

// A rejected certificate or host name arrives here as an error too. The request is composed only
// after success, so none of its headers go out before the server is verified.
void HttpsDownloader::onHandshake(int error, const std::string& message) {
    if (closed)
        return;
    network_->timer.cancel();
    connectedTime = clampDuration(now() - tcpConnectedTime);
    if (error != 0) {
        HTTPS_LOG(error, "Connect to server failed, host(%s), url(%s) (%u:%s)", host.c_str(),
                  redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
        finish();
        return;
    }
    // From here on close() sends a close notification; before this point there is no session to
    // end and it just closes the socket.
    network_->sessionEstablished = true;
    requestSentTime = now();
    composeRequest("close", std::string());
    doWrite();
    // Reading starts alongside the write, so a response that arrives before the request is fully
    // sent is still received.
    doRead();
}

void HttpsDownloader::doWrite() {
    if (closed || requestText.empty())
        return;
    auto self = shared_from_this();
    auto stream = network_->stream;
    uint64_t generation = network_->generation;
    // The buffer refers to requestText itself without copying it; the captured `self` keeps that
    // string alive until the handler has run.
    asio::async_write(*stream, asio::buffer(requestText),
                      [self, stream, generation](const boost::system::error_code& error, size_t written) {
                          if (generation != self->network_->generation)
                              return;
                          self->onWrite(error ? error.value() : 0, error ? error.message() : std::string(),
                                        written);
                      });
}

void HttpsDownloader::onWrite(int error, const std::string& message, size_t written) {
    if (closed)
        return;
    lastActiveTime = now();
    if (error != 0) {
        core::common::Log::error(
            "core::tarnel::HttpsDownloader(%d)::Write failed to(%s), channel(%s), url(%s) (%u:%s)", __LINE__,
            remoteAddress.c_str(), channel.c_str(), redactUrl(url).c_str(), static_cast<unsigned>(error),
            message.c_str());
        finish();
        return;
    }
    // Drops what was sent and sends the rest, if any. The minimum keeps the erased length within
    // the string.
    requestText.erase(0, std::min(written, requestText.size()));
    if (!requestText.empty())
        doWrite();
}

void HttpsDownloader::doRead() {
    // readPending allows one outstanding read per stream. It matters because doRead() is reached
    // from the handshake, from onRead() and from resumeRead().
    if (closed || readPending || !network_->stream->lowest_layer().is_open())
        return;
    readPending = true;
    auto self = shared_from_this();
    auto stream = network_->stream;
    uint64_t generation = network_->generation;
    stream->async_read_some(asio::buffer(readBuffer.data(), readBuffer.size()),
                            [self, stream, generation](const boost::system::error_code& error, size_t count) {
                                if (generation != self->network_->generation)
                                    return;
                                // asio reports a session ended by the server's close notification as
                                // eof, and a bare TCP close as a truncated stream.
                                self->onRead(error ? error.value() : 0, error == asio::error::eof,
                                             error ? error.message() : std::string(), count);
                            });
}

void HttpsDownloader::onRead(int error, bool closeNotified, const std::string& message, size_t count) {
    readPending = false;
    if (closed)
        return;
    // Remembered because receive() may end this request and start another before it returns.
    // Comparing afterwards keeps this handler from issuing a read on the new request's stream.
    uint64_t generation = network_->generation;
    if (receive(error, closeNotified, message, count) && generation == network_->generation && !deferRead())
        doRead();
}

void HttpsDownloader::notifyData() {
    if (listener != nullptr)
        listener->onHttpsDownloadData(this);
}

// Ends the current request. A followed redirect returns early, so the listener hears of completion
// once for the whole chain, not for each hop.
void HttpsDownloader::finish() {
    totalUsedTime = clampDuration(now() - startTime);
    // A count of 19 still passes and becomes 20; at 20 the redirect response itself is delivered
    // as the result.
    if (succeeded && autoRedirect && (responseCode == 302 || responseCode == 303) && redirectTimes <= 19) {
        auto location = responseHeaders.find("location");
        if (location != responseHeaders.end() && !location->second.empty()) {
            redirectTimes += 1;
            // Location may be relative, so it is resolved against the current URL, which start()
            // is about to replace.
            std::string next = core::common::resolveUrl(location->second, url);
            HTTPS_LOG(info, "Download auto redirect, url(%s) to(%s), redirect %d times",
                      redactUrl(url).c_str(), redactUrl(next).c_str(), redirectTimes);
            keepAuthorizationFor(next, true);
            start(next, true);
            return;
        }
    }
    // Done before logging and the listener call, and only for the final response; a followed
    // redirect's body is never unpacked.
    decompress();
    if (resolveTimedOut) {
        logResult("resolve timeout");
    } else if (connectTimedOut) {
        logResult("connect timeout");
    } else if (handshakeTimedOut) {
        logResult("handshake timeout");
    } else {
        logResult("");
    }
    // The connection is closed before the listener is called, and nothing is touched after the
    // call, so the listener may start a new request from inside it.
    close();
    if (listener != nullptr)
        listener->onHttpsDownloadCompleted(this);
}

void HttpsDownloader::close() {
    settleTransfer();
    network_->timer.cancel();
    // Makes handlers already queued, which cancelling can no longer stop, return without effect.
    network_->generation += 1;
    closed = true;
    readPending = false;
    network_->resolver.cancel();
    auto& stream = network_->stream;
    if (!stream->lowest_layer().is_open())
        return;
    if (network_->sessionEstablished) {
        // Cleared first, so that a further close() while the notification is still under way, for
        // instance from start(), closes the socket at once.
        network_->sessionEstablished = false;
        endSession(ioService, stream);
    } else {
        closeSocket(*stream);
    }
}

}  // namespace core::tarnel
