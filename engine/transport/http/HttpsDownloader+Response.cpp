// The receiving half of HttpsDownloader: header search and parsing, chunked, length-delimited and
// end-of-stream bodies within fixed limits, and decoding of compressed bodies.

#include <boost/asio/error.hpp>
#include <cstring>

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/transport/Compression.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/http/HttpsDownloader+Network.h"
#include "engine/transport/http/HttpsDownloader.h"

// Takes one response from the socket to responseBody. doRead arms a read, and onRead loops over
// processInput, which feeds the bytes to readHeader until the header is in and to readBody from
// then on. Both return the number of bytes they used up, 0 when they need more input and -1 when
// the response must fail. Bytes not used up wait in pending and are joined with the next read. The
// loop ends with success once bodyComplete is set, while a body without a length or chunks
// succeeds when the server closes the session.
#define HTTPS_LOG(level, format, ...)                                                                 \
    core::common::Log::level("core::tarnel::HttpsDownloader(%d)::[%s]" format, __LINE__, tag.c_str(), \
                             ##__VA_ARGS__)

namespace core::tarnel {

namespace asio = boost::asio;

namespace {

// Value of one digit of a chunk size, 0 to 15, in either case: 'b' and 'B' both give 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

}  // namespace

void HttpsDownloader::doRead() {
    // One read at a time, because each read fills the same readBuffer from its start; a second one
    // would overwrite bytes still being taken.
    if (closed || readPending || !network_->stream->lowest_layer().is_open())
        return;
    readPending = true;
    // The completion holds the downloader and the stream it was started on, so both outlive the
    // read even if network_ has moved on to another stream.
    auto self = shared_from_this();
    auto stream = network_->stream;
    uint64_t generation = network_->generation;
    stream->async_read_some(asio::buffer(readBuffer.data(), readBuffer.size()),
                            [self, stream, generation](const boost::system::error_code& error, size_t count) {
                                // A completion of an earlier request returns before it touches
                                // readPending or readBuffer, which by now belong to the current
                                // request.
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
    lastActiveTime = core::common::getCurrentTime();
    // -1 marks that nothing has come back yet, so only the first completion, failed or not, sets
    // the response time.
    if (respondedTime == -1) {
        respondedTime = std::max<int64_t>(0, lastActiveTime - requestSentTime);
        if (verbose) {
            HTTPS_LOG(info, "Received first bytes response(%d bytes) from server, channel(%s), url(%s)",
                      static_cast<int>(count), channel.c_str(), redactUrl(url).c_str());
        }
    }
    if (error != 0) {
        // Only a body with neither a length nor chunks is ended by the close itself. With either
        // of those the same close means that bytes are missing, and a close without notification
        // fails in every case, as it cannot be told from a truncated body.
        if (closeNotified && headerReceived && contentLength == -1 && !chunked) {
            bodyComplete = true;
            succeeded = true;
        } else {
            HTTPS_LOG(error,
                      "Read failed from(%s), content length(%d), chunked(%s), channel(%s), url(%s) (%u:%s)",
                      remoteAddress.c_str(), contentLength, chunked ? "yes" : "no", channel.c_str(),
                      redactUrl(url).c_str(), static_cast<unsigned>(error), message.c_str());
        }
        finish();
        return;
    }
    // Remembered before the input is processed, since processInput calls the listener, and
    // compared again before the next read is armed.
    uint64_t generation = network_->generation;
    transferTime = std::max<int64_t>(0, lastActiveTime - startTime);
    totalBytes += static_cast<int64_t>(count);
    // Microseconds in, bytes per second out: 50000 bytes in 250000 microseconds give 200000. The
    // test keeps a zero time from dividing.
    if (transferTime > 0)
        speed = totalBytes * 1000000 / transferTime;
    readLength = count;
    // One read may hold the header and several chunks, so input is processed until it is used up,
    // falls short or completes the body.
    while (readLength > 0 || !pending.empty()) {
        int32_t result = processInput();
        if (result < 0) {
            finish();
            return;
        }
        if (result == 0)
            break;
        if (bodyComplete) {
            succeeded = true;
            finish();
            return;
        }
    }
    if (generation == network_->generation)
        doRead();
}

int32_t HttpsDownloader::processInput() {
    const char* data;
    size_t length;
    // Noted before anything is consumed, as it decides below which of the two buffers the used
    // bytes are removed from. While pending holds bytes, new ones must go behind them to keep the
    // stream in order.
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
        HTTPS_LOG(error, "Read invalid data length(%d/%d) from(%s) channel(%s)", static_cast<int>(length),
                  static_cast<int>(kMaxInputSize), remoteAddress.c_str(), channel.c_str());
        return -1;
    }
    int32_t result;
    if (!headerReceived) {
        result = length < 2 ? 0 : readHeader(data, length);
    } else {
        result = readBody(data, length);
        // Compressed bytes are not announced to the listener while they arrive, as they mean
        // nothing to it before decompress has run. The new bytes are already in responseBody when
        // it is called.
        if (result >= 1 && contentEncoding.empty() && listener != nullptr)
            listener->onHttpsDownloadData(this);
    }
    if (result < 0)
        return -1;
    if (result == 0) {
        // Input that came from pending is still there in full; only bytes still in readBuffer must
        // be saved, because the next read overwrites them.
        if (!fromPending) {
            pending.assign(readBuffer.data(), readLength);
            readLength = 0;
        }
        return 0;
    }
    if (fromPending) {
        pending.erase(0, static_cast<size_t>(result));
    } else {
        // The rest moves to the front, where the next pass starts reading: after a 300 byte header
        // in a 1000 byte read, 700 bytes move. The ranges may overlap, hence memmove.
        std::memmove(readBuffer.data(), readBuffer.data() + result, readLength - static_cast<size_t>(result));
        readLength -= static_cast<size_t>(result);
    }
    return result;
}

int32_t HttpsDownloader::readHeader(const char* data, size_t length) {
    if (length < 4)
        return 0;
    std::string_view view(data, length);
    size_t blank = view.find("\r\n\r\n");
    if (length > kMaxHeaderSize) {
        HTTPS_LOG(error, "Read invalid shakehand header length(%d/%d) from(%s) channel(%s)",
                  static_cast<int>(length), static_cast<int>(kMaxHeaderSize), redactUrl(url).c_str(),
                  channel.c_str());
        return -1;
    }
    // The blank line has not come yet; the search starts over on the longer input after the next
    // read.
    if (blank == std::string_view::npos)
        return 0;
    headerReceived = true;
    if (!parseHeader(std::string(data, blank)))
        return -1;
    // With an announced length of zero no body byte will follow, so waiting for another read would
    // leave the request hanging.
    if (!chunked && contentLength == 0)
        bodyComplete = true;
    // The four bytes of the blank line count as header, so the body starts right behind them.
    return static_cast<int32_t>(blank + 4);
}

bool HttpsDownloader::parseHeader(const std::string& text) {
    std::vector<std::string> lines;
    core::common::splitChar(text, lines, '\n', -1, false, -1);
    if (lines.empty()) {
        HTTPS_LOG(info, "Invalid query size(%d) from(%s) channel(%s)", static_cast<int>(text.size()),
                  remoteAddress.c_str(), channel.c_str());
        return false;
    }
    std::vector<std::string> status;
    core::common::splitChar(lines[0], status, ' ', 3, false, -1);
    if (status.size() < 2) {
        HTTPS_LOG(info, "Invalid query size(%d) from(%s), first line error for channel(%s)",
                  static_cast<int>(text.size()), remoteAddress.c_str(), channel.c_str());
        return false;
    }
    responseVersion = core::common::trim(status[0]);
    responseCode = core::common::toInt(core::common::trim(status[1]), 0);
    responseDetails = status.size() > 2 ? core::common::trim(status[2]) : std::string();
    // -1 stands for no announced length and makes readBody take everything up to the end of the
    // session.
    contentLength = -1;
    // Only noted in the loop and judged after it, because a transfer-encoding line that makes the
    // length irrelevant may come later.
    bool lengthInvalid = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string name = lines[i];
        std::string value;
        size_t colon = lines[i].find(':');
        // A line without a colon is kept under its whole text with an empty value.
        if (colon != std::string::npos) {
            name = lines[i].substr(0, colon);
            value = lines[i].substr(colon + 1);
        }
        core::common::makeLower(core::common::trim(name));
        core::common::trim(value);
        // Names are stored in lower case, so lookups must use lower case too. When a name repeats,
        // the last value wins.
        responseHeaders[name] = value;
        if (name == "content-length") {
            // A length that is negative, unreadable or beyond the body limit cannot be honoured.
            int64_t parsed = core::common::toInt64(value, -1);
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || parsed < 0 ||
                parsed > static_cast<int64_t>(kMaxBodySize)) {
                lengthInvalid = true;
            }
            // Clamped to 0..kMaxBodySize even when invalid, so the narrowing cast cannot change
            // the value.
            contentLength =
                static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(parsed, 0), kMaxBodySize));
        } else if (name == "transfer-encoding") {
            chunked = core::common::compareString(value, "chunked", true) == 0;
        } else if (name == "content-encoding") {
            std::string lowered = value;
            core::common::makeLower(lowered);
            // Any other encoding is left as empty, so the body is announced and kept just as it
            // was received.
            contentEncoding = (lowered == "gzip" || lowered == "deflate") ? lowered : std::string();
        } else if (name == "server") {
            serverName = value;
        }
    }
    // An answer to HEAD may announce the length of a body that is never sent; zero keeps readBody
    // from waiting for it.
    if (method == "HEAD")
        contentLength = 0;
    if (verbose) {
        HTTPS_LOG(info, "Server(%s) channel(%s) response headers: %s", remoteAddress.c_str(), channel.c_str(),
                  text.c_str());
    }
    if (lengthInvalid && method != "HEAD" && !chunked) {
        HTTPS_LOG(error, "Invalid content length(%s) from(%s) channel(%s)",
                  responseHeaders["content-length"].c_str(), remoteAddress.c_str(), channel.c_str());
        return false;
    }
    return true;
}

int32_t HttpsDownloader::readBody(const char* data, size_t length) {
    lastActiveTime = core::common::getCurrentTime();
    if (chunked) {
        // A chunk is its size in hex, CR LF, the data and another CR LF. Until the CR is here the
        // size may lack digits and must not be used.
        const char* end = static_cast<const char*>(std::memchr(data, '\r', length));
        if (end == nullptr)
            return 0;
        size_t lineLength = static_cast<size_t>(end - data);
        uint64_t size = 0;
        for (size_t i = 0; i < lineLength; ++i) {
            // "1a" gives 1, then 1 * 16 + 10 = 26.
            size = size * 16 + static_cast<uint64_t>(hexDigit(data[i]));
            // Stop growing once past the limit so that the check below cannot wrap.
            if (size > kMaxBodySize)
                size = kMaxBodySize + 1;
        }
        if (size == 0) {
            bodyComplete = true;
            // The last chunk ends the body at once and nothing behind its line is waited for. Its
            // LF may not have arrived, hence the min.
            return static_cast<int32_t>(std::min(length, lineLength + 2));
        }
        if (responseBody.size() + size > kMaxBodySize) {
            HTTPS_LOG(error, "Too large chunked content data length(%d/%d) from(%s) channel(%s)",
                      static_cast<int>(std::min<uint64_t>(responseBody.size() + size, INT32_MAX)),
                      static_cast<int>(kMaxBodySize), redactUrl(url).c_str(), channel.c_str());
            return -1;
        }
        // A chunk is taken only when complete with both line ends: for size line "1a" that is 2 +
        // 2 + 26 + 2 = 32 bytes. Until then it gathers in pending, so a chunk that exceeds
        // kMaxInputSize with its framing fails in processInput.
        size_t whole = lineLength + 2 + static_cast<size_t>(size) + 2;
        if (length < whole)
            return 0;
        responseBody.append(data + lineLength + 2, static_cast<size_t>(size));
        return static_cast<int32_t>(whole);
    }
    if (contentLength == -1) {
        if (responseBody.size() + length > kMaxBodySize) {
            HTTPS_LOG(error, "Too large eof content data length(%d/%d) from(%s) channel(%s)",
                      static_cast<int>(responseBody.size() + length), static_cast<int>(kMaxBodySize),
                      redactUrl(url).c_str(), channel.c_str());
            return -1;
        }
        // bodyComplete stays false here, since only the end of the session, seen in onRead, can
        // tell that the body is whole.
        responseBody.append(data, length);
        return static_cast<int32_t>(length);
    }
    size_t remaining = static_cast<size_t>(contentLength) > responseBody.size()
                           ? static_cast<size_t>(contentLength) - responseBody.size()
                           : 0;
    // Never takes more than was announced: with a length of 100, 90 bytes stored and 20 arriving,
    // 10 are taken and the body is complete.
    size_t take = std::min(length, remaining);
    responseBody.append(data, take);
    if (responseBody.size() >= static_cast<size_t>(contentLength))
        bodyComplete = true;
    return static_cast<int32_t>(take);
}

void HttpsDownloader::decompress() {
    if (contentEncoding.empty() || responseBody.empty())
        return;
    std::string decoded;
    // Decoded into a string of its own, so that after a failure responseBody still holds the
    // compressed bytes as received and the error is only logged.
    int result = inflateData(responseBody.data(), responseBody.size(), decoded, contentEncoding == "gzip");
    if (result == 0) {
        responseBody.swap(decoded);
        return;
    }
    HTTPS_LOG(error, "Decompress response data failed, channel(%s), result(%d), method(%s), data size(%lu)",
              channel.c_str(), result, contentEncoding.c_str(),
              static_cast<unsigned long>(responseBody.size()));
}

}  // namespace core::tarnel
