#pragma once
// The RTMP chunk stream: the writer that cuts one outgoing message into chunks, the header reader,
// the receive state of one chunk stream and the decoder that assembles the server's chunks into
// messages. What the server's headers may make the client allocate is bounded here, before any
// buffer is sized from them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <vector>

namespace protocol::cdn::rtmp {

using Buffer = std::shared_ptr<std::vector<uint8_t>>;

// A malformed chunk or a header the client will not follow; the connection ends.
struct RTMPCodecFail : std::exception {
    const char* what() const noexcept override { return "RTMP chunk stream failure"; }
};

// The largest message the client assembles: far above any audio or video frame of a live stream,
// far below what the 24-bit length field could ask for.
constexpr uint32_t kMaxMessageLength = 8u << 20;
// Bytes that all messages in assembly together may announce at once.
constexpr uint64_t kMaxAssemblyBytes = 32u << 20;
// The most a single read may be asked to bring: the source sizes its receive buffer by `need` before a
// byte of it arrives, so a header alone must not be able to claim a message's worth (up to 8 bytes a
// payload byte in chunks of one with extended timestamps).
constexpr size_t kMaxReadAhead = 64u << 10;
// Chunk stream ids of 64 and above that the client keeps state for.
constexpr size_t kMaxExtraChunkStreams = 1024;
constexpr uint32_t kLowestChunkStreamId = 2;
constexpr uint32_t kHighestChunkStreamId = 65599;

struct OutgoingMessage {
    uint32_t timestamp = 0;
    uint32_t messageStreamId = 0;
    uint8_t typeId = 0;
    uint32_t length = 0;
    const uint8_t* payload = nullptr;
};

// Receive state of one chunk stream id.
struct ChunkStream {
    uint32_t chunkStreamId = 0;
    // Absolute timestamp (ms) of the message being assembled, as the 32-bit wire clock has it.
    uint32_t timestamp = 0;
    // The same timestamp carried on past the 32-bit wrap: it only moves forward across a wrap.
    int64_t timeline = 0;
    uint32_t messageStreamId = 0;
    uint32_t typeId = 0;
    uint32_t length = 0;
    // Start of the assembled payload once the message is complete.
    const uint8_t* payload = nullptr;
    bool headerSeen = false;
    uint32_t timestampDelta = 0;
    // The last format 0, 1 or 2 header carried an extended timestamp.
    bool extended = false;
    uint32_t chunkEnd = 0;
    uint32_t chunkPayloadLength = 0;
    uint32_t remaining = 0;
    // Bytes of an interrupted message that belong to the one now assembled; they make it fail its
    // length check, like the bytes themselves would, without being kept.
    uint32_t stale = 0;
    Buffer buffer;
};

class ChunkWriter {
  public:
    // Throws RTMPCodecFail for a chunk stream id outside 2..65599 or a chunk size of 0.
    ChunkWriter(uint32_t chunkSize, uint32_t chunkStreamId, uint8_t format = 0);

    // Appends the message's chunks at `position` and trims `out` to what was written.
    void encode(const OutgoingMessage& message, std::vector<uint8_t>& out, size_t position) const;

    uint8_t format;
    uint32_t chunkSize;
    uint32_t chunkStreamId;
    uint8_t basicHeaderLength;
    std::array<uint8_t, 3> basicHeader{};
};

// Reads one chunk's basic and message header without touching any chunk stream.
class ChunkHeaderReader {
  public:
    ChunkHeaderReader(const uint8_t* data, size_t available, uint32_t chunkSize);

    // Each is false when the bytes available do not hold that header yet. A format-3 chunk
    // repeats the extended timestamp when its stream's last full header had one
    // (`continuesExtended`), as the published chunk format has it.
    bool readBasicHeader();
    bool readMessageHeader(bool continuesExtended);

    const uint8_t* data;
    uint32_t chunkSize;
    size_t available;
    uint8_t format = 0;
    uint32_t chunkStreamId = 0;
    uint8_t basicHeaderLength = 0;
    bool complete = false;
    // Bytes the basic and message header take.
    size_t position = 0;

    // The 24-bit field, or the extended timestamp when the field was 0xFFFFFF.
    uint32_t timestampField = 0;
    bool extended = false;
    uint32_t messageLength = 0;
    uint8_t typeId = 0;
    uint32_t messageStreamId = 0;
};

// Splits received bytes into chunks, assembles messages per chunk stream and hands each complete
// message to its receiver.
class ChunkDecoder {
  public:
    class Receiver {
      public:
        // A fresh, empty assembly buffer.
        virtual Buffer assignBuffer() = 0;
        // A complete message; `stream.payload` points at its bytes. False stops decoding (the
        // connection was closed).
        virtual bool onMessage(ChunkStream& stream) = 0;
        virtual void onNewChunkStream(uint32_t) {}
        virtual void onInterruptedMessage(uint32_t, uint32_t) {}
        virtual void onWrongSize(uint32_t, uint32_t) {}

      protected:
        ~Receiver() = default;
    };

    explicit ChunkDecoder(Receiver& receiver);

    // Decodes [data, data + size); returns the bytes consumed. Throws RTMPCodecFail on a malformed
    // chunk or one that breaks the bounds above. Afterwards `need` is the bytes the next read must
    // bring towards the current message, at most kMaxReadAhead (0: unknown).
    size_t decode(const uint8_t* data, size_t size);

    // The server's Set Chunk Size: 0 (or the reserved top bit alone) is refused; sizes above the
    // largest message are the same as that size and are taken as it.
    bool setChunkSize(uint32_t size);
    // The server's Abort Message: the named chunk stream drops the message it assembles.
    void abort(uint32_t chunkStreamId);
    // The state of a chunk stream id, or null when it has none yet.
    ChunkStream* find(uint32_t chunkStreamId);

    uint32_t chunkSize = 128;
    uint32_t pending = 0;
    uint32_t currentChunkStreamId = 0;
    size_t need = 0;
    // Message bytes announced by messages still in assembly.
    uint64_t assembling = 0;

  private:
    ChunkStream& streamFor(uint32_t chunkStreamId);
    void startNewBuffer(ChunkStream& stream);
    void append(ChunkStream& stream, const uint8_t* bytes, size_t length);
    void finishChunk(ChunkStream& stream, bool& keepGoing);

    Receiver& receiver_;
    std::array<ChunkStream, 64> low_{};
    std::map<uint32_t, ChunkStream> high_;
};

// Carries a 32-bit millisecond clock onto a 64-bit one: the value nearest `previous` whose low 32
// bits are `wire`.
int64_t extendTimestamp(int64_t previous, uint32_t wire);

}  // namespace protocol::cdn::rtmp
