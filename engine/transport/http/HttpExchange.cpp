#include "engine/transport/http/HttpExchange.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/front/common/Log.h"
#include "engine/front/common/Singleton.h"
#include "engine/front/common/SocketAddress.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/Compression.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/TarnelVersion.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpHead.h"
#include "engine/transport/http/HttpRedaction.h"

#define EXCHANGE_LOG(level, format, ...)                                                             \
    core::common::Log::level("core::tarnel::%s(%d)::[%s]" format, className_, __LINE__, tag.c_str(), \
                             ##__VA_ARGS__)

namespace core::tarnel {

namespace {

int64_t clampDuration(int64_t value) {
    return value < 0 ? 0 : value;
}

long inMilliseconds(int64_t value) {
    return value == -1 ? -1 : static_cast<long>(value / 1000);
}

}  // namespace

HttpExchange::HttpExchange(const char* className) : className_(className) {}

HttpExchange::~HttpExchange() = default;

void HttpExchange::resetExchange(bool redirect) {
    succeeded = headerReceived = bodyComplete = chunked = proxyInUse = false;
    decodeFailed = false;
    bodyReceived = 0;
    resolveTimedOut = connectTimedOut = false;
    contentEncoding.clear();
    remoteAddress.clear();
    responseVersion.clear();
    responseDetails.clear();
    serverName.clear();
    responseHeaders.clear();
    responseBody.clear();
    pending.clear();
    requestText.clear();
    readLength = 0;
    totalBytes = 0;
    responseCode = contentLength = -1;
    resolvedTime = connectedTime = respondedTime = totalUsedTime = transferTime = speed = -1;
    if (!redirect)
        redirectTimes = 0;
}

void HttpExchange::setTarget(const std::string& target) {
    url = target;
    std::string directory;
    uint16_t explicitPort = 0;
    core::common::parseUrl(url, scheme, host, explicitPort, directory, requestTarget, true);
    if (explicitPort != 0) {
        port = explicitPort;
        hostHeader = host + ":" + std::to_string(port);
    } else {
        port = scheme == "https" ? 443 : 80;
        hostHeader = host;
    }
}

void HttpExchange::route(const std::string& proxy, bool redirect, std::string& resolveHost,
                         std::string& resolveService) {
    resolveHost = host;
    resolveService = std::to_string(port);
    if (!proxy.empty()) {
        std::string proxyScheme, proxyHost, proxyDirectory, proxyPath;
        uint16_t proxyPort = 0;
        core::common::parseUrl(proxy, proxyScheme, proxyHost, proxyPort, proxyDirectory, proxyPath, true);
        resolveHost = proxyHost;
        resolveService = std::to_string(proxyPort == 0 ? 80 : proxyPort);
        requestTarget = url;
        if (!redirect && !serverAddress.empty()) {
            bool hadPort = hostHeader.find(':') != std::string::npos;
            hostHeader = hadPort ? serverAddress + ":" + std::to_string(port) : serverAddress;
            Url rewritten;
            rewritten.parse(url);
            core::common::SocketAddress address(hostHeader);
            rewritten.host = address.getIp();
            rewritten.port = address.getPort();
            requestTarget = rewritten.toString();
        }
        proxyInUse = true;
    } else if (!redirect && !serverAddress.empty()) {
        resolveHost = serverAddress;
        hostHeader = port == 80 ? serverAddress : serverAddress + ":" + std::to_string(port);
    }
    // Line breaks in the target would let a URL add headers of its own to the request.
    core::common::replaceAll(requestTarget, " ", "%20");
    core::common::replaceAll(requestTarget, "\r", "%0D");
    core::common::replaceAll(requestTarget, "\n", "%0A");
}

void HttpExchange::composeRequest(const char* connection, const std::string& authorization) {
    requestText = core::common::format(
        "%s %s %s\r\nHost: %s\r\nAccept: */*\r\nUser-Agent: Tarnel Downloader/%d.%d.%d\r\nAccept-Encoding: "
        "%s\r\n%s: %s\r\n",
        method.empty() ? "GET" : method.c_str(), requestTarget.empty() ? "/" : requestTarget.c_str(),
        requestVersion.empty() ? "HTTP/1.1" : requestVersion.c_str(), hostHeader.c_str(), kVersionMajor,
        kVersionMinor, kVersionPatch, acceptEncoding ? "gzip,deflate" : "none",
        proxyInUse ? "Proxy-Connection" : "Connection", connection);
    for (const auto& [name, value] : requestHeaders) {
        if (!authorization.empty() && core::common::compareString(name, "Authorization", true) == 0)
            continue;
        requestText += name + ": " + value + "\r\n";
    }
    if (!authorization.empty())
        requestText += "Authorization: " + authorization + "\r\n";
    if (!requestBody.empty()) {
        requestText += "Content-Length: " + std::to_string(requestBody.size()) + "\r\n\r\n" + requestBody;
    } else {
        requestText += "\r\n";
    }
    if (verbose) {
        EXCHANGE_LOG(info, "Connected to ip(%s), channel(%s), url(%s)", remoteAddress.c_str(),
                     channel.c_str(), redactUrl(url).c_str());
        EXCHANGE_LOG(info, "Channel(%s) send request: %s", channel.c_str(),
                     redactRequestText(requestText).c_str());
    }
}

bool HttpExchange::receive(int error, bool endOfStream, const std::string& message, size_t count) {
    lastActiveTime = core::common::getCurrentTime();
    if (respondedTime == -1) {
        respondedTime = clampDuration(lastActiveTime - requestSentTime);
        if (verbose) {
            EXCHANGE_LOG(info, "Received first bytes response(%d bytes) from server, channel(%s), url(%s)",
                         static_cast<int>(count), channel.c_str(), redactUrl(url).c_str());
        }
    }
    if (error != 0) {
        if (endOfStream && headerReceived && contentLength == -1 && !chunked) {
            bodyComplete = true;
            succeeded = true;
        } else {
            EXCHANGE_LOG(
                error, "Read failed from(%s), content length(%ld), chunked(%s), channel(%s), url(%s) (%u:%s)",
                remoteAddress.c_str(), static_cast<long>(contentLength), chunked ? "yes" : "no",
                channel.c_str(), redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
            onReadFailed(error);
        }
        dropKeepAlive();
        finish();
        return false;
    }
    transferTime = clampDuration(lastActiveTime - startTime);
    totalBytes += static_cast<int64_t>(count);
    if (transferTime > 0)
        speed = totalBytes * 1000000 / transferTime;
    readLength = count;
    while (readLength > 0 || !pending.empty()) {
        int32_t result = processInput();
        if (result < 0) {
            dropKeepAlive();
            finish();
            break;
        }
        if (result == 0)
            break;
        if (bodyComplete) {
            succeeded = true;
            finish();
            break;
        }
    }
    return true;
}

int32_t HttpExchange::processInput() {
    const char* data;
    size_t length;
    bool fromPending = !pending.empty();
    if (fromPending) {
        pending.append(readBuffer.data(), readLength);
        readLength = 0;
        data = pending.data();
        length = pending.size();
    } else {
        data = readBuffer.data();
        length = readLength;
    }
    if (length > kMaxInputSize) {
        EXCHANGE_LOG(error, "Read invalid data length(%d/%d) from(%s) channel(%s)", static_cast<int>(length),
                     static_cast<int>(kMaxInputSize), remoteAddress.c_str(), channel.c_str());
        return -1;
    }
    int32_t result;
    if (!headerReceived) {
        result = length < 2 ? 0 : readHeader(data, length);
    } else {
        result = readBody(data, length);
        if (result >= 1 && contentEncoding.empty())
            notifyData();
    }
    if (result < 0)
        return -1;
    if (result == 0) {
        if (!fromPending) {
            pending.assign(readBuffer.data(), readLength);
            readLength = 0;
        }
        return 0;
    }
    if (fromPending) {
        pending.erase(0, static_cast<size_t>(result));
    } else {
        std::memmove(readBuffer.data(), readBuffer.data() + result, readLength - static_cast<size_t>(result));
        readLength -= static_cast<size_t>(result);
    }
    return result;
}

int32_t HttpExchange::readHeader(const char* data, size_t length) {
    if (length < 4)
        return 0;
    size_t blank = std::string_view(data, length).find("\r\n\r\n");
    if (length > kMaxHeaderSize) {
        EXCHANGE_LOG(error, "Read invalid shakehand header length(%d/%d) from(%s) channel(%s)",
                     static_cast<int>(length), static_cast<int>(kMaxHeaderSize), redactUrl(url).c_str(),
                     channel.c_str());
        return -1;
    }
    if (blank == std::string_view::npos)
        return 0;
    headerReceived = true;
    if (!parseHeader(std::string(data, blank)))
        return -1;
    if (bodiless_ || (!chunked && contentLength == 0))
        bodyComplete = true;
    return static_cast<int32_t>(blank + 4);
}

bool HttpExchange::parseHeader(const std::string& text) {
    std::vector<std::string> lines;
    core::common::splitChar(text, lines, '\n', -1, false, -1);
    if (lines.empty()) {
        EXCHANGE_LOG(info, "Invalid query size(%d) from(%s) channel(%s)", static_cast<int>(text.size()),
                     remoteAddress.c_str(), channel.c_str());
        return false;
    }
    std::vector<std::string> status;
    core::common::splitChar(lines[0], status, ' ', 3, false, -1);
    if (status.size() < 2) {
        EXCHANGE_LOG(info, "Invalid query size(%d) from(%s), first line error for channel(%s)",
                     static_cast<int>(text.size()), remoteAddress.c_str(), channel.c_str());
        return false;
    }
    responseVersion = core::common::trim(status[0]);
    responseCode = core::common::toInt(core::common::trim(status[1]), 0);
    responseDetails = status.size() > 2 ? core::common::trim(status[2]) : std::string();
    contentLength = -1;
    chunked = false;
    bool lengthInvalid = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string name;
        std::string value;
        splitHeaderLine(lines[i], name, value);
        responseHeaders[name] = value;
        if (name == "content-length") {
            // A length that is negative or unreadable cannot be honoured; the body limit is checked
            // once the content encoding is known.
            contentLength = readContentLength(value, INT64_MAX);
            if (contentLength < 0) {
                lengthInvalid = true;
                contentLength = 0;
            }
        } else if (name == "transfer-encoding") {
            chunked = core::common::compareString(value, "chunked", true) == 0;
        } else if (name == "content-encoding") {
            std::string lowered = value;
            core::common::makeLower(lowered);
            contentEncoding = (lowered == "gzip" || lowered == "deflate") ? lowered : std::string();
        } else if (name == "server") {
            serverName = value;
        }
        onResponseHeader(name, value);
    }
    // A reply to HEAD, and a 204 or 304 reply, ends with its head whatever length it announces; a chunked
    // reply is delimited by its chunks, so a Content-Length beside Transfer-Encoding is ignored.
    bodiless_ = method == "HEAD" || responseCode == 204 || responseCode == 304;
    if (bodiless_) {
        contentLength = 0;
    } else if (chunked) {
        contentLength = -1;
    }
    // Only a body that would be held whole is bound by what memory may hold.
    if (contentLength > static_cast<int64_t>(kMaxBodySize) && !(streamsBody && contentEncoding.empty()))
        lengthInvalid = true;
    if (verbose) {
        EXCHANGE_LOG(info, "Server(%s) channel(%s) response headers: %s", remoteAddress.c_str(),
                     channel.c_str(), text.c_str());
    }
    if (lengthInvalid && !bodiless_ && !chunked) {
        EXCHANGE_LOG(error, "Invalid content length(%s) from(%s) channel(%s)",
                     responseHeaders["content-length"].c_str(), remoteAddress.c_str(), channel.c_str());
        return false;
    }
    return true;
}

int32_t HttpExchange::readBody(const char* data, size_t length) {
    lastActiveTime = core::common::getCurrentTime();
    onBodyActivity();
    if (chunked) {
        const char* end = static_cast<const char*>(std::memchr(data, '\r', length));
        if (end == nullptr)
            return 0;
        size_t lineLength = static_cast<size_t>(end - data);
        uint64_t size = 0;
        for (size_t i = 0; i < lineLength; ++i) {
            // Any other character counts as the digit 0.
            size = size * 16 + static_cast<uint64_t>(std::max(core::common::hexDigitValue(data[i]), 0));
            // Stop growing once past the limit so that the check below cannot wrap.
            if (size > kMaxBodySize)
                size = kMaxBodySize + 1;
        }
        if (size == 0) {
            bodyComplete = true;
            return static_cast<int32_t>(std::min(length, lineLength + 2));
        }
        if (responseBody.size() + size > kMaxBodySize) {
            EXCHANGE_LOG(error, "Too large chunked content data length(%d/%d) from(%s) channel(%s)",
                         static_cast<int>(std::min<uint64_t>(responseBody.size() + size, INT32_MAX)),
                         static_cast<int>(kMaxBodySize), redactUrl(url).c_str(), channel.c_str());
            return -1;
        }
        size_t whole = lineLength + 2 + static_cast<size_t>(size) + 2;
        if (length < whole)
            return 0;
        responseBody.append(data + lineLength + 2, static_cast<size_t>(size));
        bodyReceived += size;
        return static_cast<int32_t>(whole);
    }
    if (contentLength == -1) {
        if (responseBody.size() + length > kMaxBodySize) {
            EXCHANGE_LOG(error, "Too large eof content data length(%d/%d) from(%s) channel(%s)",
                         static_cast<int>(responseBody.size() + length), static_cast<int>(kMaxBodySize),
                         redactUrl(url).c_str(), channel.c_str());
            return -1;
        }
        responseBody.append(data, length);
        bodyReceived += length;
        return static_cast<int32_t>(length);
    }
    // Counted apart from the held body: an owner that drains the body as it arrives still has its
    // reply end at the announced length.
    size_t remaining = static_cast<uint64_t>(contentLength) > bodyReceived
                           ? static_cast<size_t>(static_cast<uint64_t>(contentLength) - bodyReceived)
                           : 0;
    size_t take = std::min(length, remaining);
    if (take > 0 && responseBody.size() + take > kMaxBodySize) {
        EXCHANGE_LOG(error, "Too large content data length(%d/%d) from(%s) channel(%s)",
                     static_cast<int>(responseBody.size() + take), static_cast<int>(kMaxBodySize),
                     redactUrl(url).c_str(), channel.c_str());
        return -1;
    }
    responseBody.append(data, take);
    bodyReceived += take;
    if (bodyReceived >= static_cast<uint64_t>(contentLength))
        bodyComplete = true;
    return static_cast<int32_t>(take);
}

void HttpExchange::decompress() {
    if ((contentEncoding != "gzip" && contentEncoding != "deflate") || responseBody.empty())
        return;
    std::string decoded;
    int result = inflateData(responseBody.data(), responseBody.size(), decoded, contentEncoding == "gzip");
    if (result == 0) {
        responseBody.swap(decoded);
        return;
    }
    decodeFailed = true;
    EXCHANGE_LOG(
        error, "Decompress response data failed, channel(%s), result(%d), method(%s), data size(%lu)",
        channel.c_str(), result, contentEncoding.c_str(), static_cast<unsigned long>(responseBody.size()));
}

void HttpExchange::settleTransfer() {
    if (totalUsedTime != -1)
        return;
    transferTime = clampDuration(lastActiveTime - startTime);
    if (transferTime > 0)
        speed = totalBytes * 1000000 / transferTime;
}

void HttpExchange::holdReading(bool hold) {
    readsHeld_ = hold;
    if (!hold && readDeferred_) {
        readDeferred_ = false;
        resumeRead();
    }
}

bool HttpExchange::deferRead() {
    if (readsHeld_)
        readDeferred_ = true;
    return readsHeld_;
}

void HttpExchange::logResult(const std::string& reason) {
    settleTransfer();
    std::string status = !reason.empty() ? reason : (succeeded ? "OK" : "FAILED");
    std::string shownUrl = redactUrl(url);
    std::string details = core::common::format(
        "server(%s), name(%s), response code(%d), version(%s), details(%s), data(%d/%ld Bytes), "
        "transfer(%s), "
        "encoding(%s), resolved time(%ld ms), connected time(%ld ms), responsed time(%ld ms), total used "
        "time(%ld ms), transfered time(%ld ms), speed(%ld Byte/s), bytes(%ld)",
        remoteAddress.c_str(), serverName.c_str(), responseCode, responseVersion.c_str(),
        responseDetails.c_str(), static_cast<int>(responseBody.size()), static_cast<long>(contentLength),
        chunked ? "chunked" : "normal", contentEncoding.c_str(), inMilliseconds(resolvedTime),
        inMilliseconds(connectedTime), inMilliseconds(respondedTime), inMilliseconds(totalUsedTime),
        inMilliseconds(transferTime), static_cast<long>(speed), static_cast<long>(totalBytes));
    details += resultExtras();
    if (url.size() <= 600) {
        EXCHANGE_LOG(info, "Download %s, channel(%s), url(%s), %s", status.c_str(), channel.c_str(),
                     shownUrl.c_str(), details.c_str());
    } else {
        EXCHANGE_LOG(info, "Download %s, channel(%s), url(%s)", status.c_str(), channel.c_str(),
                     shownUrl.c_str());
        EXCHANGE_LOG(info, "Response channel(%s), %s", channel.c_str(), details.c_str());
    }
}

bool HttpExchange::keepAuthorizationFor(const std::string& newUrl, bool withScheme) {
    std::string newScheme, newHost, directory, path;
    uint16_t newPort = 0;
    core::common::parseUrl(newUrl, newScheme, newHost, newPort, directory, path, true);
    uint16_t effectivePort = newPort != 0 ? newPort : (newScheme == "https" ? 443 : 80);
    if (core::common::compareString(newHost, host, true) == 0 && effectivePort == port &&
        (!withScheme || newScheme == scheme)) {
        return true;
    }
    // Credentials were given for the original server: a redirect elsewhere must not carry them.
    for (auto it = requestHeaders.begin(); it != requestHeaders.end();) {
        if (core::common::compareString(it->first, "Authorization", true) == 0) {
            it = requestHeaders.erase(it);
        } else {
            ++it;
        }
    }
    return false;
}

namespace {

std::atomic<const Enviroment*> engineSettings{nullptr};

}  // namespace

void HttpExchange::useSettings(const Enviroment* settings) {
    engineSettings.store(settings, std::memory_order_release);
}

std::string HttpExchange::globalProxyUrl() {
    const Enviroment* settings = engineSettings.load(std::memory_order_acquire);
    if (settings == nullptr)
        settings = core::common::Singleton<Enviroment>::getInstance();
    return settings == nullptr ? std::string() : settings->globalProxyUrl;
}

void HttpExchange::onReadFailed(int) {}

void HttpExchange::dropKeepAlive() {}

void HttpExchange::onBodyActivity() {}

void HttpExchange::onResponseHeader(const std::string&, const std::string&) {}

std::string HttpExchange::resultExtras() {
    return std::string();
}

}  // namespace core::tarnel
