#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/http/HttpDownloader+Network.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>

#include "engine/front/common/Base64.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/LoopbackGuard.h"
#include "engine/front/common/SocketAddress.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/http/LinkProtection.h"
#include "engine/transport/http/NetworkError.h"

#define HTTP_LOG(level, format, ...)                                                                 \
    core::common::Log::level("core::tarnel::HttpDownloader(%d)::[%s]" format, __LINE__, tag.c_str(), \
                             ##__VA_ARGS__)

namespace core::tarnel {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

int64_t now() {
    return core::common::getCurrentTime();
}

int64_t clampDuration(int64_t value) {
    return value < 0 ? 0 : value;
}

std::string endpointText(const tcp::endpoint& endpoint) {
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

HttpDownloader::HttpDownloader(asio::io_context& io, HttpDownloaderListener* owner)
    : HttpExchange("HttpDownloader"),
      ioService(io),
      listener(owner),
      network_(std::make_unique<Network>(io)) {
    reset(false, false);
}

HttpDownloader::~HttpDownloader() {
    close(true);
}

void HttpDownloader::reset(bool redirect, bool authorization) {
    resetExchange(redirect);
    inProgress = false;
    reusedConnection_ = false;
    errorName.clear();
    errorCode = -1;
    firstDataTime = -1;
    responseKeepAlive = keepAlive;
    if (!authorization)
        authTimes = 0;
}

void HttpDownloader::clearAuthorization() {
    authNumber = 0;
    authChallenge.clear();
    authorizationValue.clear();
}

void HttpDownloader::download(const std::string& target, bool redirect, bool authorization) {
    std::string proxy = globalProxyUrl();
    bool proxyWanted = useProxy && !proxy.empty();
    bool proxyChanged = (useProxy && usedProxyUrl != proxy) || (!useProxy && !usedProxyUrl.empty());
    if (!succeeded || proxyChanged || !keepAlive) {
        if (inProgress)
            logResult("cancel");
        close(false);
        clearAuthorization();
    }
    std::string previousRemote = remoteAddress;
    reset(redirect, authorization);
    setTarget(target);
    int64_t previousActive = lastActiveTime;
    startTime = connectStartTime = requestSentTime = lastActiveTime = now();
    usedProxyUrl.clear();
    // This client speaks plain HTTP only: a TLS URL is refused rather than sent in clear.
    if (scheme == "https" || scheme == "wss") {
        refuse("tls url refused by plain client");
        return;
    }

    std::string& resolveHost = resolveHost_;
    std::string& resolveService = resolveService_;
    route(proxyWanted ? proxy : std::string(), redirect, resolveHost, resolveService);
    if (proxyInUse)
        usedProxyUrl = proxy;

    bool reused = false;
    if (network_->socket.is_open()) {
        if (aliveKey == hostHeader && previousActive + 600000000 >= now()) {
            reused = true;
        } else {
            if (inProgress)
                logResult("cancel");
            close(false);
            clearAuthorization();
        }
    }
    closed = false;
    inProgress = true;
    aliveKey = hostHeader;
    auto range = requestHeaders.find("Range");
    HTTP_LOG(info,
             "Start%s%s download method(%s), range(%s), server(%s:%s), channel(%s), proxy(%s), %d addtional "
             "header(s) ...",
             redirect ? " redirect" : (authorization ? " auth" : ""), reused ? " alive" : "",
             method.empty() ? "GET" : method.c_str(),
             range == requestHeaders.end() ? "" : range->second.c_str(), resolveHost.c_str(),
             resolveService.c_str(), channel.c_str(), useProxy ? redactUrl(proxy).c_str() : "disabled",
             static_cast<int>(requestHeaders.size()));
    HTTP_LOG(info, "Request url(%s)", redactUrl(url).c_str());

    reusedConnection_ = reused;
    if (reused) {
        resolvedTime = 0;
        remoteAddress = previousRemote;
        onConnect(0, std::string());
        return;
    }
    clearAuthorization();
    openConnection();
}

void HttpDownloader::openConnection() {
    const std::string& resolveHost = resolveHost_;
    const std::string& resolveService = resolveService_;
    if (!core::common::LoopbackGuard::allow(resolveHost, "http download")) {
        auto self = shared_from_this();
        asio::post(ioService, [self]() { self->onResolve(EACCES, "outside loopback", std::string(), 0); });
        return;
    }
    core::common::SocketAddress literal(resolveHost, 0);
    if (!literal.isNone() && !literal.isAny() &&
        resolveHost.find_first_not_of("0123456789.") == std::string::npos) {
        resolvedTime = 0;
        boost::system::error_code ignored;
        network_->endpoint = tcp::endpoint(asio::ip::make_address_v4(resolveHost, ignored),
                                           static_cast<uint16_t>(core::common::toUInt(resolveService, 0)));
        connect(startTime, true);
        return;
    }
    startTimer(0, resolveTimeout);
    auto self = shared_from_this();
    network_->resolver.async_resolve(
        tcp::v4(), resolveHost, resolveService, tcp::resolver::address_configured,
        [self](const boost::system::error_code& error, const tcp::resolver::results_type& results) {
            if (error || results.empty()) {
                int code = error ? portableErrorNumber(error) : EHOSTUNREACH;
                self->onResolve(code, error ? error.message() : std::string("no address"), std::string(), 0);
                return;
            }
            auto first = results.begin()->endpoint();
            self->onResolve(0, std::string(), first.address().to_string(), first.port());
        });
}

void HttpDownloader::refuse(const std::string& reason) {
    closed = false;
    inProgress = true;
    HTTP_LOG(error, "Download refused, url(%s), channel(%s), %s", redactUrl(url).c_str(), channel.c_str(),
             reason.c_str());
    setError(EPROTONOSUPPORT);
    responseKeepAlive = false;
    auto self = shared_from_this();
    asio::post(ioService, [self]() {
        if (self->closed || !self->inProgress)
            return;
        self->finish();
    });
}

void HttpDownloader::startTimer(int phase, int32_t milliseconds) {
    network_->timer.expiresAfter(int64_t{milliseconds < 1 ? 1 : milliseconds} * 1000);
    auto self = shared_from_this();
    network_->timer.asyncWait(
        [self, phase](int error) { self->onTimer(phase, error == Timer::abortedError()); });
}

void HttpDownloader::onTimer(int phase, bool cancelled) {
    if (cancelled || closed || !inProgress)
        return;
    if (phase == 0 && resolvedTime == -1)
        resolveTimedOut = true;
    if (phase == 1 && connectedTime == -1)
        connectTimedOut = true;
    responseKeepAlive = false;
    finish();
}

void HttpDownloader::onResolve(int error, const std::string& message, const std::string& address,
                               uint16_t resolvedPort) {
    if (closed || !inProgress) {
        if (verbose)
            HTTP_LOG(info, "Resolved but task closed, channel(%s), url(%s)", channel.c_str(),
                     redactUrl(url).c_str());
        close(false);
        return;
    }
    network_->timer.cancel();
    resolvedTime = clampDuration(now() - startTime);
    if (error != 0) {
        HTTP_LOG(error, "Resolve domain failed, host(%s), channel(%s), url(%s) (%u:%s)", host.c_str(),
                 channel.c_str(), redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
        setError(error);
        finish();
        return;
    }
    boost::system::error_code ignored;
    network_->endpoint = tcp::endpoint(asio::ip::make_address(address, ignored), resolvedPort);
    connect(now(), false);
}

void HttpDownloader::connect(int64_t start, bool direct) {
    boost::system::error_code ignored;
    if (network_->socket.is_open())
        network_->socket.close(ignored);
    connectStartTime = start;
    remoteAddress = endpointText(network_->endpoint);
    connectGeneration += 1;
    boost::system::error_code error;
    network_->socket.open(network_->endpoint.protocol(), error);
    if (error) {
        HTTP_LOG(error, "Open socket failed, host(%s), url(%s), channel(%s) (%u:%s)", host.c_str(),
                 redactUrl(url).c_str(), channel.c_str(), static_cast<unsigned>(error.value()),
                 error.message().c_str());
        setError(portableErrorNumber(error));
        finish();
        return;
    }
    if (verbose) {
        HTTP_LOG(info, "Resolved %s to address(%s) %s, url(%s), channel(%s), start connect ...",
                 hostHeader.c_str(), remoteAddress.c_str(), direct ? "direct" : "remote",
                 redactUrl(url).c_str(), channel.c_str());
    }
    startTimer(1, connectTimeout);
    auto self = shared_from_this();
    int generation = connectGeneration;
    network_->socket.async_connect(
        network_->endpoint, [self, generation](const boost::system::error_code& error) {
            if (generation != self->connectGeneration)
                return;
            self->onConnect(portableErrorNumber(error), error ? error.message() : std::string());
        });
}

void HttpDownloader::onConnect(int error, const std::string& message) {
    if (closed || !inProgress) {
        close(false);
        return;
    }
    network_->timer.cancel();
    connectedTime = clampDuration(now() - connectStartTime);
    if (error != 0) {
        HTTP_LOG(error, "Connect to server failed, host(%s), channel(%s), url(%s) (%u:%s)", host.c_str(),
                 channel.c_str(), redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
        setError(error);
        finish();
        return;
    }
    requestSentTime = now();
    composeRequest(keepAlive ? "keep-alive" : "close", authorizationValue);
    doWrite();
    doRead();
}

void HttpDownloader::doWrite() {
    if (closed || !network_->socket.is_open() || requestText.empty())
        return;
    size_t length = std::min(requestText.size(), kBufferSize);
    std::copy_n(requestText.data(), length, writeBuffer.data());
    auto self = shared_from_this();
    int generation = connectGeneration;
    network_->socket.async_write_some(
        asio::buffer(writeBuffer.data(), length),
        [self, generation](const boost::system::error_code& error, size_t written) {
            // A write on a connection that has since been replaced reports nothing.
            if (generation != self->connectGeneration)
                return;
            self->onWrite(portableErrorNumber(error), error ? error.message() : std::string(), written);
        });
}

void HttpDownloader::onWrite(int error, const std::string& message, size_t written) {
    if (closed || !inProgress) {
        close(false);
        return;
    }
    lastActiveTime = now();
    if (error != 0) {
        core::common::Log::error(
            "core::tarnel::HttpDownloader(%d)::Write failed to(%s), channel(%s), url(%s) (%u:%s)", __LINE__,
            remoteAddress.c_str(), channel.c_str(), redactUrl(url).c_str(), static_cast<unsigned>(error),
            message.c_str());
        responseKeepAlive = false;
        setError(error);
        finish();
        return;
    }
    requestText.erase(0, written);
    if (!requestText.empty())
        doWrite();
}

void HttpDownloader::doRead() {
    if (closed || !network_->socket.is_open() || readPending)
        return;
    readPending = true;
    auto self = shared_from_this();
    int generation = connectGeneration;
    network_->socket.async_read_some(
        asio::buffer(readBuffer.data(), readBuffer.size()),
        [self, generation](const boost::system::error_code& error, size_t count) {
            // A read of a connection that has since been closed or replaced has nothing to report.
            if (generation != self->connectGeneration)
                return;
            self->onRead(portableErrorNumber(error), error == asio::error::eof,
                         error ? error.message() : std::string(), count);
        });
}

void HttpDownloader::onRead(int error, bool endOfStream, const std::string& message, size_t count) {
    readPending = false;
    if (closed || !inProgress) {
        close(false);
        return;
    }
    int generation = connectGeneration;
    if (receive(error, endOfStream, message, count) && generation == connectGeneration && !deferRead())
        doRead();
}

void HttpDownloader::notifyData() {
    if (listener != nullptr)
        listener->onHttpDownloadData(this);
}

void HttpDownloader::onReadFailed(int error) {
    setError(error);
}

void HttpDownloader::dropKeepAlive() {
    responseKeepAlive = false;
}

void HttpDownloader::onBodyActivity() {
    if (firstDataTime == -1)
        firstDataTime = clampDuration(lastActiveTime - startTime);
}

void HttpDownloader::onResponseHeader(const std::string& name, const std::string& value) {
    if ((name == "connection" || name == "proxy-connection") && responseKeepAlive)
        responseKeepAlive = core::common::compareString(value, "keep-alive", true) == 0;
}

void HttpDownloader::setError(int portableError) {
    errorCode = portableError;
    errorName = portableErrorName(portableError);
}

bool HttpDownloader::retryOnNewConnection() {
    // A kept connection may have been closed by the server while it sat idle (an HTTP/1.0 server closes
    // after every reply); a request that fails on it before any reply byte is sent again, once, on a
    // new connection.
    if (!reusedConnection_ || succeeded || totalBytes > 0 || errorCode == -1 || closed)
        return false;
    reusedConnection_ = false;
    HTTP_LOG(info, "Kept connection to(%s) failed before any reply (%s), retry on a new connection, url(%s)",
             remoteAddress.c_str(), errorName.c_str(), redactUrl(url).c_str());
    boost::system::error_code ignored;
    network_->socket.shutdown(tcp::socket::shutdown_both, ignored);
    network_->socket.close(ignored);
    connectGeneration += 1;
    readPending = false;
    // An authorization answered a challenge of the closed connection; the new one is challenged anew.
    clearAuthorization();
    errorCode = -1;
    errorName.clear();
    pending.clear();
    readLength = 0;
    responseKeepAlive = keepAlive;
    respondedTime = -1;
    startTime = connectStartTime = requestSentTime = lastActiveTime = now();
    openConnection();
    return true;
}

void HttpDownloader::finish() {
    if (retryOnNewConnection())
        return;
    inProgress = false;
    aliveTimes += 1;
    totalUsedTime = clampDuration(now() - startTime);
    if (succeeded)
        decompress();
    if (resolveTimedOut) {
        logResult("resolve timeout");
    } else if (connectTimedOut) {
        logResult("connect timeout");
    } else {
        logResult("");
    }
    if (aliveTimes > 99 || !responseKeepAlive)
        close(false);

    if (succeeded && autoRedirect && (responseCode == 302 || responseCode == 303)) {
        auto location = responseHeaders.find("location");
        if (location == responseHeaders.end() || location->second.empty()) {
            HTTP_LOG(error, "Download with code %d, no location found, ignore redirect for channel(%s)",
                     responseCode, channel.c_str());
        } else if (redirectTimes >= 20) {
            HTTP_LOG(error, "Download with code %d, too many times, ignore redirect for channel(%s)",
                     responseCode, channel.c_str());
        } else {
            redirectTimes += 1;
            std::string next = core::common::resolveUrl(location->second, url);
            HTTP_LOG(info, "Download auto redirect to(%s), channel(%s), redirect %d times",
                     redactUrl(next).c_str(), channel.c_str(), redirectTimes);
            if (!keepAuthorizationFor(next, false))
                clearAuthorization();
            download(next, true, false);
            return;
        }
    }
    if (succeeded && autoAuthorization && responseCode == 401) {
        if (authTimes >= 3) {
            HTTP_LOG(error, "Download with code %d, too many times, ignore auth for channel(%s)",
                     responseCode, channel.c_str());
        } else {
            std::map<std::string, std::string> parts;
            auto header = responseHeaders.find("www-authenticate");
            core::common::parseQueryString(header == responseHeaders.end() ? std::string() : header->second,
                                           parts, ';', '=', true, true, true);
            auto challenge = parts.find("basic realm");
            if (challenge == parts.end() || challenge->second.empty()) {
                HTTP_LOG(error, "Download with code %d, no challenge found, ignore auth for channel(%s)",
                         responseCode, channel.c_str());
            } else {
                authChallenge = challenge->second;
                auto answer = LinkProtection::answerChallenge(authChallenge, authNumber);
                if (!answer) {
                    HTTP_LOG(error, "Download with code %d, calc digest failed, ignore auth for channel(%s)",
                             responseCode, channel.c_str());
                } else {
                    authorizationValue =
                        "Basic " + core::common::base64Encode(*answer + ":" + authChallenge + "-" +
                                                              std::to_string(authNumber));
                    authTimes += 1;
                    HTTP_LOG(info,
                             "Download auto auth with code 401, challenge(%s), channel(%s), response(%d "
                             "bytes), auth %d "
                             "times",
                             authChallenge.c_str(), channel.c_str(),
                             static_cast<int>(authorizationValue.size()), authTimes);
                    download(url, false, true);
                    return;
                }
            }
        }
    }
    if (listener != nullptr)
        listener->onHttpDownloadCompleted(this);
}

std::string HttpDownloader::resultExtras() {
    auto authHeader = responseHeaders.find("orvu-auth");
    return core::common::format(", orvu auth(%s), %d alive times",
                                authHeader == responseHeaders.end() ? "" : authHeader->second.c_str(),
                                aliveTimes);
}

void HttpDownloader::close(bool final) {
    settleTransfer();
    network_->timer.cancel();
    closed = true;
    inProgress = false;
    readPending = false;
    aliveTimes = 0;
    if (network_->socket.is_open()) {
        int descriptor = static_cast<int>(network_->socket.native_handle());
        if (keepAlive) {
            HTTP_LOG(info, "Close alive socket(%d) and resolver, remote(%s), channel(%s)", descriptor,
                     remoteAddress.c_str(), channel.c_str());
        } else {
            HTTP_LOG(trace, "Close local socket(%d) and resolver, remote(%s), channel(%s)", descriptor,
                     remoteAddress.c_str(), channel.c_str());
        }
    }
    network_->resolver.cancel();
    boost::system::error_code ignored;
    network_->socket.shutdown(tcp::socket::shutdown_both, ignored);
    network_->socket.close(ignored);
    connectGeneration += 1;
    if (final)
        listener = nullptr;
}

}  // namespace core::tarnel
