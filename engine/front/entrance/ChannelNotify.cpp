/*
 * Answers one player request over its connection, whole or piece by piece, cutting the data to the
 * byte range asked for. readRange has to run before the sending methods, since it sets hasRange,
 * rangeFirst and rangeLast, which computeRange then fits to the real size. sendRangeData replies
 * once with complete data, while sendPieceData sends whatever part of a piece overlaps the range,
 * in the order of the calls, so pieces must arrive in ascending order. sentBytes links those
 * calls: while it is zero the next bytes go out with a reply head, afterwards as body only.
 */
#include "engine/front/entrance/ChannelNotify.h"

#include <algorithm>

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/transport/http/HttpConnection.h"

namespace core::entrance {

namespace {

const char* kOctetStream = "application/octet-stream";

}  // namespace

std::string peerOf(const std::shared_ptr<core::tarnel::HttpConnection>& connection) {
    return connection ? connection->client : std::string("none");
}

ChannelNotify::ChannelNotify() : createTime(core::common::getCurrentTime()) {}

void ChannelNotify::readRange(bool mark) {
    if (!connection)
        return;
    auto header = connection->headers.find("range");
    if (header == connection->headers.end())
        return;
    std::string value = header->second;
    core::common::trim(value);
    size_t equals = value.find('=');
    // Takes what follows the "=", so "bytes=100-199" becomes "100-199"; a value with no "=" is
    // parsed as it stands.
    std::string byteRange =
        (equals != std::string::npos && equals + 1 < value.size()) ? value.substr(equals + 1) : value;
    std::string firstText;
    std::string lastText;
    size_t dash = byteRange.find('-');
    if (dash != std::string::npos) {
        firstText = byteRange.substr(0, dash);
        lastText = byteRange.substr(dash + 1);
    }
    core::common::trim(firstText);
    core::common::trim(lastText);
    hasRange = true;
    // A side left empty falls back to -1, which computeRange reads as not given: "100-" becomes
    // 100 and -1, and "-500" becomes -1 and 500.
    rangeFirst = core::common::toInt64(firstText, -1);
    rangeLast = core::common::toInt64(lastText, -1);
    core::common::Log::trace(
        "core::entrance::ChannelNotify(%d)::Detect %s range request, Range: %s, Parsed: bytes=%lld - %lld",
        __LINE__, mark ? "MARK" : "-", value.c_str(), static_cast<long long>(rangeFirst),
        static_cast<long long>(rangeLast));
}

// Turns the parsed numbers into positions that exist in `size` bytes. For 1000 bytes, 100 and 199
// give 100-199 with length 100, 100 and -1 give 100-999, and -1 and 500 give the last 500 bytes,
// 500-999. A size of zero leaves all fields zero, which also keeps size - 1 from wrapping around.
ChannelNotify::Range ChannelNotify::computeRange(uint64_t size) const {
    Range range;
    if (size == 0)
        return range;
    uint64_t last = (rangeLast < 0 || static_cast<uint64_t>(rangeLast) >= size)
                        ? size - 1
                        : static_cast<uint64_t>(rangeLast);
    uint64_t first = 0;
    uint64_t length = 0;
    if (rangeFirst < 0) {
        // A suffix range asks for the last n bytes.
        uint64_t n = rangeLast >= 0 ? static_cast<uint64_t>(rangeLast) : size - 1;
        first = n < size ? size - n : 0;
        last = size - 1;
        length = n;
    } else {
        first = static_cast<uint64_t>(rangeFirst);
        length = last < first ? 0 : last - first + 1;
    }
    // A start at or past the end, such as 1000 of 1000 bytes, is moved to the last byte, 999, with
    // length 0 to say that nothing is to be sent.
    if (first >= size) {
        first = last = size - 1;
        length = 0;
    }
    if (last < first) {
        last = first;
        length = 0;
    }
    range.first = first;
    range.last = last;
    range.length = length;
    return range;
}

int64_t ChannelNotify::sendRangeData(std::string data) {
    if (!connection)
        return 0;
    // Empty data takes the plain 200 reply below even when a range was asked for, as no byte
    // position exists to name in Content-Range.
    if (hasRange && !data.empty()) {
        Range range = computeRange(data.size());
        // The full size is read before the move, since Content-Range needs it and `data` can no
        // longer be relied on afterwards.
        const uint64_t whole = data.size();
        // The range is cut out of the segment in place: a player asking "bytes=0-" for every segment
        // would otherwise have each one copied once more on its way out.
        std::string body = std::move(data);
        if (range.first < body.size())
            body.erase(0, range.first);
        else
            body.clear();
        // The length can exceed what is left, as when the last 5000 bytes of 1000 are asked for,
        // so the body is only ever shortened here, never padded.
        if (range.length < body.size())
            body.resize(range.length);
        std::map<std::string, std::string> headers = {
            {"Accept-Ranges", "bytes"},
            {"Content-Range",
             core::common::format("bytes %llu-%llu/%llu", static_cast<unsigned long long>(range.first),
                                  static_cast<unsigned long long>(range.last),
                                  static_cast<unsigned long long>(whole))}};
        const size_t bodySize = body.size();
        connection->sendResponseWithHeaders(206, "Partial Content", kOctetStream,
                                            std::make_shared<const std::string>(std::move(body)), headers);
        // An empty body counts as one byte, so that sentBytes above zero shows that a reply went
        // out; the returned size is still 0.
        sentBytes += bodySize == 0 ? 1 : static_cast<int32_t>(bodySize);
        core::common::Log::trace(
            "core::entrance::ChannelNotify(%d)::Send data range data, segment(%ld), bytes=%d - %d/%d, sent "
            "%d/%d "
            "bytes to %s",
            __LINE__, static_cast<long>(segmentId), static_cast<int>(range.first),
            static_cast<int>(range.last), static_cast<int>(whole), sentBytes, static_cast<int>(bodySize),
            peerOf(connection).c_str());
        return static_cast<int64_t>(bodySize);
    }
    const auto size = static_cast<int64_t>(data.size());
    connection->sendResponseWithHeaders(200, "OK", kOctetStream,
                                        std::make_shared<const std::string>(std::move(data)), {});
    sentBytes += size == 0 ? 1 : static_cast<int32_t>(size);
    return size;
}

int64_t ChannelNotify::sendPieceData(const std::string& piece, int64_t offset, int64_t total) {
    if (!connection || piece.empty())
        return 0;
    int64_t pieceSize = static_cast<int64_t>(piece.size());
    if (!hasRange) {
        if (sentBytes <= 0) {
            // The head announces the size of the whole segment, not of this piece, because the
            // later pieces follow as body of the same reply.
            connection->sendPieceResponse(200, "OK", kOctetStream, piece, static_cast<uint64_t>(total), {});
        } else {
            connection->sendPieceData(piece);
        }
        sentBytes += static_cast<int32_t>(pieceSize);
        return pieceSize;
    }
    Range range = computeRange(static_cast<uint64_t>(std::max<int64_t>(total, 0)));
    int64_t first = static_cast<int64_t>(range.first);
    int64_t last = static_cast<int64_t>(range.last);
    // Pieces wholly before or after the range send nothing. For 1500-2499 with pieces of 1000
    // bytes, those at offsets 0 and 3000 are skipped.
    if (first >= offset + pieceSize || last < offset)
        return 0;
    // Range positions become positions within the piece. In that example the piece at 1000 gives
    // 500-999 and the one at 2000 gives 0-499, 500 bytes each.
    int64_t from = std::max<int64_t>(first - offset, 0);
    int64_t to = std::min<int64_t>(last - offset, pieceSize - 1);
    if (to < from)
        return 0;
    std::string part = piece.substr(static_cast<size_t>(from), static_cast<size_t>(to - from + 1));
    // Content-Length covers the whole range, 1000 in the example, although the first part carries
    // only 500 of it.
    uint64_t contentLength = static_cast<uint64_t>(last - first + 1);
    bool head = sentBytes <= 0;
    bool ok = false;
    if (head) {
        std::map<std::string, std::string> headers = {
            {"Accept-Ranges", "bytes"},
            {"Content-Range",
             core::common::format("bytes %lld-%lld/%lld", static_cast<long long>(first),
                                  static_cast<long long>(last), static_cast<long long>(total))}};
        ok =
            connection->sendPieceResponse(206, "Partial Content", kOctetStream, part, contentLength, headers);
    } else {
        ok = connection->sendPieceData(part);
    }
    sentBytes += static_cast<int32_t>(part.size());
    core::common::Log::trace(
        "core::entrance::ChannelNotify(%d)::Send piece range data %s, segment(%ld), offset(%d), size(%d/%d), "
        "bytes=%d - %d/%d, from(%d - %d), header(%s), sent %d/%d bytes to %s",
        __LINE__, ok ? "OK" : "FAILED", static_cast<long>(segmentId), static_cast<int>(offset),
        static_cast<int>(part.size()), static_cast<int>(pieceSize), static_cast<int>(first),
        static_cast<int>(last), static_cast<int>(total), static_cast<int>(from), static_cast<int>(to),
        head ? "yes" : "no", sentBytes, static_cast<int>(contentLength), peerOf(connection).c_str());
    return static_cast<int64_t>(part.size());
}

}  // namespace core::entrance
