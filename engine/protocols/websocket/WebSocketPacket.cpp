/*
 * Flattens a piece message and its URL list into one byte string and rebuilds them from such a
 * string. The layout is a four-byte type followed by ranges, requests, responses and URLs, each
 * list led by a four-byte count. encode writes the fields in that order and decode takes them back
 * in the same order through a small cursor class, so a change of width or order in one must be
 * matched in the other. The cursor's read methods do no bounds checks; decode has to test the
 * remaining size before it reads.
 */
#include "engine/protocols/websocket/WebSocketPacket.h"

namespace protocol::websocket {

namespace {

// Two bytes of piece type, eight of piece id and a last four-byte field: the count of a range, the
// checksum of a request or the data length of a response.
constexpr size_t kWsItemSize = 14;

// Emits the highest of the `bytes` low bytes first and drops the bits above them: 258 in four
// bytes gives 00 00 01 02.
void wsPutBigEndian(std::string& out, uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads big-endian integers from a buffer while remembering how far the last whole field reached.
class WsPacketReader {
  public:
    WsPacketReader(const char* data, size_t size)
        : data_(reinterpret_cast<const uint8_t*>(data)), size_(size) {}

    // Subtracting the offset, rather than adding `bytes` to it, cannot wrap as long as the offset
    // stays within the size, which holds while reads follow a successful check.
    bool fits(size_t bytes) const { return bytes <= size_ - offset_; }
    // Wide enough for any count times item size without overflow on 64-bit sizes.
    bool fitsItems(uint64_t count, uint64_t each) const { return count * each <= size_ - offset_; }
    uint64_t read(int bytes) {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | data_[offset_++];
        return value;
    }
    std::string readText(size_t bytes) {
        std::string text(reinterpret_cast<const char*>(data_ + offset_), bytes);
        offset_ += bytes;
        return text;
    }
    size_t offset() const { return offset_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

}  // namespace

std::string Packet::encode(int32_t type, const base::Message& message, const std::vector<std::string>& urls) {
    // The 20 bytes are the type and the four list counts. The sum only sizes the reservation; a
    // field added to the format should be added here too, to avoid regrowing the string.
    size_t total =
        20 + kWsItemSize * (message.ranges.size() + message.requests.size() + message.responses.size()) +
        4 * urls.size();
    for (const auto& response : message.responses)
        total += response.data.size();
    for (const auto& url : urls)
        total += url.size();
    std::string out;
    out.reserve(total);
    wsPutBigEndian(out, static_cast<uint32_t>(type), 4);
    wsPutBigEndian(out, message.ranges.size(), 4);
    for (const auto& range : message.ranges) {
        wsPutBigEndian(out, static_cast<uint16_t>(range.pieceType), 2);
        wsPutBigEndian(out, static_cast<uint64_t>(range.firstPieceId), 8);
        wsPutBigEndian(out, static_cast<uint32_t>(range.pieceCount), 4);
    }
    wsPutBigEndian(out, message.requests.size(), 4);
    for (const auto& request : message.requests) {
        wsPutBigEndian(out, static_cast<uint16_t>(request.pieceType), 2);
        // A negative id, which a session treats as a cancel, survives the trip: -1 is sent as
        // eight FF bytes and decode casts them back to -1.
        wsPutBigEndian(out, static_cast<uint64_t>(request.pieceId), 8);
        wsPutBigEndian(out, request.checksum, 4);
    }
    wsPutBigEndian(out, message.responses.size(), 4);
    for (const auto& response : message.responses) {
        wsPutBigEndian(out, static_cast<uint16_t>(response.pieceType), 2);
        wsPutBigEndian(out, static_cast<uint64_t>(response.pieceId), 8);
        wsPutBigEndian(out, response.data.size(), 4);
        out += response.data;
    }
    wsPutBigEndian(out, urls.size(), 4);
    for (const auto& url : urls) {
        wsPutBigEndian(out, url.size(), 4);
        out += url;
    }
    return out;
}

size_t Packet::decode(const char* data, size_t size) {
    WsPacketReader in(data, size);
    if (!in.fits(4))
        return 0;
    type = static_cast<int32_t>(in.read(4));
    if (!in.fits(4))
        return in.offset();

    const uint64_t rangeCount = in.read(4);
    // The count is tested before the resize, so a short packet cannot claim a long list and make
    // it allocate. On failure the count's own four bytes are already part of the returned offset.
    if (rangeCount > kMaxItems || !in.fitsItems(rangeCount, kWsItemSize))
        return in.offset();
    message.ranges.resize(rangeCount);
    for (auto& range : message.ranges) {
        range.pieceType = static_cast<int32_t>(in.read(2));
        range.firstPieceId = static_cast<int64_t>(in.read(8));
        range.pieceCount = static_cast<int32_t>(in.read(4));
    }

    if (!in.fits(4))
        return in.offset();
    const uint64_t requestCount = in.read(4);
    if (requestCount > kMaxItems || !in.fitsItems(requestCount, kWsItemSize))
        return in.offset();
    message.requests.resize(requestCount);
    for (auto& request : message.requests) {
        request.pieceType = static_cast<int32_t>(in.read(2));
        request.pieceId = static_cast<int64_t>(in.read(8));
        request.checksum = static_cast<uint32_t>(in.read(4));
    }

    if (!in.fits(4))
        return in.offset();
    const uint64_t responseCount = in.read(4);
    // Only the fixed 14 bytes per response can be checked here, as the data lengths are not known
    // yet.
    if (responseCount > kMaxItems || !in.fitsItems(responseCount, kWsItemSize))
        return in.offset();
    message.responses.resize(responseCount);
    for (auto& response : message.responses) {
        // Data of earlier responses uses up bytes that the check before the loop counted. With 30
        // bytes left, two responses pass (28), but if the first carries 10 bytes of data only 6
        // remain for the second header. The list keeps its full length when reading stops here.
        if (!in.fits(kWsItemSize))
            return in.offset();
        response.pieceType = static_cast<int32_t>(in.read(2));
        response.pieceId = static_cast<int64_t>(in.read(8));
        const uint64_t length = in.read(4);
        if (length > kMaxLength || !in.fits(length))
            return in.offset();
        response.data = in.readText(length);
    }

    if (!in.fits(4))
        return in.offset();
    const uint64_t urlCount = in.read(4);
    if (urlCount > kMaxItems || !in.fitsItems(urlCount, 4))
        return in.offset();
    urls.clear();
    for (uint64_t i = 0; i < urlCount; ++i) {
        if (!in.fits(4))
            return in.offset();
        const uint64_t length = in.read(4);
        if (length > kMaxLength || !in.fits(length))
            return in.offset();
        urls.push_back(in.readText(length));
    }
    // Bytes after the last URL count as read as well, since the whole size is returned instead of
    // the offset.
    return size;
}

}  // namespace protocol::websocket
