/*
 * Converts between whole RTMP messages and the chunks that carry them. The writer sends one full
 * header and then repeats a short one between pieces. On receipt, decode() parses a header, brings
 * that chunk stream's state up to date, collects payload in the stream's buffer and hands a
 * finished message to the receiver. It can stop at any byte: an unfinished header stays unconsumed
 * for the next call, while a half-read payload is remembered in `pending` and
 * `currentChunkStreamId`. The receiver may change the chunk size or abort a stream from inside its
 * callback.
 */
#include "engine/protocols/rtmp/ChunkCodec.h"

#include <algorithm>
#include <cstring>

#include "engine/front/common/Log.h"

namespace protocol::cdn::rtmp {

namespace {

// This value in the 24-bit timestamp field means that the real timestamp follows the header in
// four bytes.
constexpr uint32_t kTimestampMarker = 0xFFFFFF;
// Indexed by chunk format. 11 is timestamp 3, length 3, type 1 and stream id 4; format 1 leaves
// out the stream id, format 2 also the length and type, and format 3 has no fields.
constexpr size_t kMessageHeaderLength[4] = {11, 7, 3, 0};

uint32_t bigEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

int64_t extendTimestamp(int64_t previous, uint32_t wire) {
    constexpr int64_t kWrap = int64_t(1) << 32;
    // Puts the wire value into the 4 GiB span of `previous`, then moves one span if that lands
    // more than half a span away. With previous 0xFFFFFFF0 and wire 0x10 the first guess is 0x10,
    // far behind, so it becomes 0x100000010, 32 ms later. A slightly late value across the wrap
    // goes back the same way.
    int64_t candidate = (previous & ~(kWrap - 1)) | wire;
    if (candidate - previous > kWrap / 2)
        candidate -= kWrap;
    else if (previous - candidate > kWrap / 2)
        candidate += kWrap;
    return candidate;
}

ChunkWriter::ChunkWriter(uint32_t size, uint32_t id, uint8_t chunkFormat)
    : format(chunkFormat), chunkSize(size), chunkStreamId(id) {
    if (id < kLowestChunkStreamId || id > kHighestChunkStreamId || size == 0)
        throw RTMPCodecFail();
    // The top two bits hold the format and the low six the id, where 0 and 1 announce one or two
    // further id bytes. Id 1000 is sent as 1000 - 64 = 936 = 0x3A8, low byte first: A8 03.
    const uint8_t top = static_cast<uint8_t>(format << 6);
    if (id < 64) {
        basicHeaderLength = 1;
        basicHeader[0] = static_cast<uint8_t>(top | id);
    } else if (id < 320) {
        basicHeaderLength = 2;
        basicHeader[0] = top;
        basicHeader[1] = static_cast<uint8_t>(id - 64);
    } else {
        basicHeaderLength = 3;
        basicHeader[0] = static_cast<uint8_t>(top | 1);
        basicHeader[1] = static_cast<uint8_t>((id - 64) & 0xFF);
        basicHeader[2] = static_cast<uint8_t>((id - 64) >> 8);
    }
}

void ChunkWriter::encode(const OutgoingMessage& message, std::vector<uint8_t>& out, size_t position) const {
    const uint32_t length = message.length;
    const bool extended = message.timestamp >= kTimestampMarker;
    // Each further chunk repeats the extended timestamp after its basic header.
    out.resize(position + length + static_cast<size_t>(length / chunkSize) * (extended ? 7 : 3) + 18);
    size_t at = position;
    auto put = [&](const uint8_t* bytes, size_t count) {
        if (at + count > out.size()) {
            core::common::Log::operationFailed("encode", __LINE__);
            throw RTMPCodecFail();
        }
        if (count > 0)
            std::memcpy(out.data() + at, bytes, count);
        at += count;
    };
    auto putBig = [&](uint32_t value, int count) {
        uint8_t bytes[4];
        for (int i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
        put(bytes, static_cast<size_t>(count));
    };

    put(basicHeader.data(), basicHeaderLength);
    putBig(extended ? kTimestampMarker : message.timestamp, 3);
    putBig(length, 3);
    put(&message.typeId, 1);
    // The message stream id goes low byte first, unlike the other header numbers.
    const uint8_t streamId[4] = {static_cast<uint8_t>(message.messageStreamId),
                                 static_cast<uint8_t>(message.messageStreamId >> 8),
                                 static_cast<uint8_t>(message.messageStreamId >> 16),
                                 static_cast<uint8_t>(message.messageStreamId >> 24)};
    put(streamId, 4);
    if (extended)
        putBig(message.timestamp, 4);

    // Setting both top bits turns the header into format 3 with the same chunk stream id.
    uint8_t continuation[3] = {static_cast<uint8_t>(basicHeader[0] | 0xC0), basicHeader[1], basicHeader[2]};
    uint32_t written = 0;
    while (true) {
        const uint32_t piece = std::min(chunkSize, length - written);
        put(message.payload + written, piece);
        written += piece;
        // Tested before a continuation header is written, so a payload that ends exactly on a
        // chunk boundary gets no empty chunk after it, and an empty message is a header alone.
        if (written >= length)
            break;
        put(continuation, basicHeaderLength);
        if (extended)
            putBig(message.timestamp, 4);
    }
    out.resize(at);
}

ChunkHeaderReader::ChunkHeaderReader(const uint8_t* bytes, size_t bytesAvailable, uint32_t size)
    : data(bytes), chunkSize(size), available(bytesAvailable) {}

// Must succeed before readMessageHeader(), which relies on `format` and `position`. On false
// nothing is consumed, and the caller parses again from the first byte once more data is there.
bool ChunkHeaderReader::readBasicHeader() {
    if (available < 1)
        return false;
    format = data[0] >> 6;
    const uint8_t low = data[0] & 0x3F;
    basicHeaderLength = low == 0 ? 2 : (low == 1 ? 3 : 1);
    if (available < basicHeaderLength)
        return false;
    if (low == 0)
        chunkStreamId = 64 + data[1];
    else if (low == 1)
        chunkStreamId = 64 + data[1] + (static_cast<uint32_t>(data[2]) << 8);
    else
        chunkStreamId = low;
    position = basicHeaderLength;
    return true;
}

bool ChunkHeaderReader::readMessageHeader(bool continuesExtended) {
    const size_t headerLength = kMessageHeaderLength[format];
    if (available < position + headerLength)
        return false;
    const uint8_t* header = data + position;
    if (format <= 2)
        timestampField = bigEndian(header, 3);
    if (format <= 1) {
        messageLength = bigEndian(header + 3, 3);
        typeId = header[6];
    }
    if (format == 0)
        messageStreamId =
            header[7] | (header[8] << 8) | (header[9] << 16) | (static_cast<uint32_t>(header[10]) << 24);
    // Format 3 has no timestamp field to test, so the stream's last header decides. Its four
    // repeated bytes are counted as header but their value is not used; taken as payload, they
    // would shift everything after them.
    extended = format <= 2 ? timestampField == kTimestampMarker : continuesExtended;
    size_t total = position + headerLength + (extended ? 4 : 0);
    if (available < total)
        return false;
    if (extended && format <= 2)
        timestampField = bigEndian(header + headerLength, 4);
    position = total;
    complete = true;
    return true;
}

ChunkDecoder::ChunkDecoder(Receiver& receiver) : receiver_(receiver) {}

ChunkStream* ChunkDecoder::find(uint32_t id) {
    // Ids below 64 have a fixed slot, so the result is non-null for them even before a first
    // chunk; `headerSeen` tells whether the slot is in use.
    if (id < low_.size())
        return &low_[id];
    auto found = high_.find(id);
    return found == high_.end() ? nullptr : &found->second;
}

ChunkStream& ChunkDecoder::streamFor(uint32_t id) {
    if (ChunkStream* stream = find(id))
        return *stream;
    // Caps what a peer can make the map hold by naming ever new ids.
    if (high_.size() >= kMaxExtraChunkStreams)
        throw RTMPCodecFail();
    return high_[id];
}

bool ChunkDecoder::setChunkSize(uint32_t size) {
    // The top bit is dropped first, so 0x80000000 counts as 0 and is refused with the old size
    // kept.
    size &= 0x7FFFFFFF;
    if (size == 0)
        return false;
    chunkSize = std::min(size, kMaxMessageLength);
    return true;
}

void ChunkDecoder::abort(uint32_t id) {
    ChunkStream* stream = find(id);
    if (stream == nullptr)
        return;
    // An abort arrives in a chunk of its own, so no chunk of the aborted stream is half read.
    if (stream->remaining > 0)
        assembling -= stream->length;
    stream->remaining = 0;
    stream->stale = 0;
    if (stream->buffer)
        stream->buffer->clear();
}

void ChunkDecoder::startNewBuffer(ChunkStream& stream) {
    // A new buffer rather than a cleared one, because the receiver may have kept the delivered
    // one.
    stream.buffer = receiver_.assignBuffer();
    stream.stale = 0;
}

void ChunkDecoder::append(ChunkStream& stream, const uint8_t* bytes, size_t length) {
    if (length > 0)
        stream.buffer->insert(stream.buffer->end(), bytes, bytes + length);
}

void ChunkDecoder::finishChunk(ChunkStream& stream, bool& keepGoing) {
    if (stream.remaining > 0)
        return;
    // The announced length is given back before the callback runs. An abort of this same stream
    // from there finds `remaining` at 0 and does not subtract it twice.
    assembling -= stream.length;
    // With 100 stale bytes, a complete message of 300 counts as 400 and is reported instead of
    // delivered. An empty message has 0 of 0 bytes and is delivered.
    const uint64_t have = stream.buffer->size() + static_cast<uint64_t>(stream.stale);
    if (have == stream.length) {
        stream.payload = stream.buffer->data();
        keepGoing = receiver_.onMessage(stream);
    } else {
        receiver_.onWrongSize(stream.length, static_cast<uint32_t>(std::min<uint64_t>(have, UINT32_MAX)));
    }
    startNewBuffer(stream);
}

size_t ChunkDecoder::decode(const uint8_t* data, size_t size) {
    need = 0;
    size_t consumed = 0;
    bool keepGoing = true;
    while (consumed < size && keepGoing) {
        // The rest of a chunk whose header an earlier call consumed; these bytes must not be
        // parsed as a header.
        if (pending > 0) {
            ChunkStream& stream = streamFor(currentChunkStreamId);
            const size_t piece = std::min<size_t>(size - consumed, pending);
            append(stream, data + consumed, piece);
            pending -= static_cast<uint32_t>(piece);
            consumed += piece;
            if (pending > 0)
                break;
            finishChunk(stream, keepGoing);
            continue;
        }

        ChunkHeaderReader reader(data + consumed, size - consumed, chunkSize);
        if (!reader.readBasicHeader())
            break;
        ChunkStream& stream = streamFor(reader.chunkStreamId);
        if (!reader.readMessageHeader(stream.extended))
            break;
        stream.chunkStreamId = reader.chunkStreamId;
        if (!stream.headerSeen) {
            // The other formats inherit fields from an earlier header, so a stream's first chunk
            // must be format 0.
            if (reader.format != 0)
                throw RTMPCodecFail();
            startNewBuffer(stream);
            receiver_.onNewChunkStream(reader.chunkStreamId);
        }

        // A new header while bytes are still due abandons the old message. Its share of
        // `assembling` is returned and its bytes are counted as stale.
        if (reader.format <= 2 && stream.remaining > 0) {
            receiver_.onInterruptedMessage(static_cast<uint32_t>(stream.buffer->size()), stream.remaining);
            assembling -= stream.length;
            const uint64_t stale = stream.stale + static_cast<uint64_t>(stream.buffer->size());
            stream.stale = static_cast<uint32_t>(std::min<uint64_t>(stale, UINT32_MAX));
            stream.buffer->clear();
            stream.remaining = 0;
        }
        switch (reader.format) {
            case 0:
                stream.timeline = stream.headerSeen ? extendTimestamp(stream.timeline, reader.timestampField)
                                                    : reader.timestampField;
                stream.timestamp = reader.timestampField;
                // A format 3 message right after format 0 moves on by this full value: 1000 is
                // followed by 2000. `timeline` takes the same steps as `timestamp`, so their low
                // 32 bits stay equal.
                stream.timestampDelta = reader.timestampField;
                stream.length = reader.messageLength;
                stream.typeId = reader.typeId;
                stream.messageStreamId = reader.messageStreamId;
                stream.headerSeen = true;
                stream.extended = reader.extended;
                break;
            case 1:
            case 2:
                stream.timestampDelta = reader.timestampField;
                if (reader.format == 1) {
                    stream.length = reader.messageLength;
                    stream.typeId = reader.typeId;
                }
                stream.extended = reader.extended;
                stream.timestamp += stream.timestampDelta;
                stream.timeline += stream.timestampDelta;
                break;
            default:
                // Format 3 starts a new message if nothing is due, reusing length, type and delta;
                // otherwise it continues the current one and the time stays.
                if (stream.remaining == 0) {
                    stream.timestamp += stream.timestampDelta;
                    stream.timeline += stream.timestampDelta;
                }
                break;
        }
        if (stream.remaining == 0) {
            // A new message: its announced length is checked before a byte of it is awaited.
            if (stream.length > kMaxMessageLength || assembling + stream.length > kMaxAssemblyBytes)
                throw RTMPCodecFail();
            assembling += stream.length;
            stream.remaining = stream.length;
        }
        stream.chunkPayloadLength = std::min(stream.remaining, chunkSize);
        // Takes off the whole chunk, even if part of it has yet to arrive. From here `remaining`
        // counts later chunks and `pending` the missing part of this one.
        stream.remaining -= stream.chunkPayloadLength;
        consumed += reader.position;
        stream.chunkEnd = static_cast<uint32_t>(reader.position + stream.chunkPayloadLength);

        const size_t piece = std::min<size_t>(size - consumed, stream.chunkPayloadLength);
        append(stream, data + consumed, piece);
        consumed += piece;
        if (piece < stream.chunkPayloadLength) {
            pending = static_cast<uint32_t>(stream.chunkPayloadLength - piece);
            currentChunkStreamId = reader.chunkStreamId;
            // No more than the rest of the message takes: a read that waited for one byte more could wait
            // for ever on a server that answers nothing before the client's next command. Nor more than
            // one read-ahead: the buffer is sized by it before the bytes arrive.
            const size_t furtherChunks = (stream.remaining + static_cast<size_t>(chunkSize) - 1) / chunkSize;
            need = std::min(pending + stream.remaining +
                                furtherChunks * (reader.basicHeaderLength + (stream.extended ? 4 : 0)),
                            kMaxReadAhead);
            break;
        }
        finishChunk(stream, keepGoing);
    }
    return consumed;
}

}  // namespace protocol::cdn::rtmp
