// The RTMP chunk decoder on what a server sends after the handshake, with the control messages that
// change how later chunks are read (Set Chunk Size, Abort Message) taken over as the client does.
// Input: one byte, the size of each read (0: everything at once), then the received bytes.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/protocols/rtmp/ChunkCodec.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using protocol::cdn::rtmp::ChunkDecoder;
using protocol::cdn::rtmp::ChunkStream;

uint32_t bigEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

class FuzzReceiver : public ChunkDecoder::Receiver {
  public:
    protocol::cdn::rtmp::Buffer assignBuffer() override { return std::make_shared<std::vector<uint8_t>>(); }
    bool onMessage(ChunkStream& stream) override {
        if (stream.length >= 4 && stream.typeId == 1 && !decoder->setChunkSize(bigEndian32(stream.payload))) {
            closed = true;
            return false;
        }
        if (stream.length >= 4 && stream.typeId == 2)
            decoder->abort(bigEndian32(stream.payload));
        return true;
    }

    ChunkDecoder* decoder = nullptr;
    bool closed = false;
};

}  // namespace

PALVUE_FUZZ_TARGET(rtmp_chunk) {
    // However the bytes are cut, one input costs the client a bounded moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    fuzz::FuzzInput input(data, size);
    const size_t step = input.byte();
    const auto bytes = input.rest();
    FuzzReceiver receiver;
    ChunkDecoder decoder(receiver);
    receiver.decoder = &decoder;
    // Received bytes are kept until consumed, as the source keeps them in its receive buffer, which it
    // sizes for what the decoder awaits before that arrives: the replay's allocation limit holds it.
    std::vector<uint8_t> buffer;
    size_t consumed = 0;
    size_t offered = 0;
    try {
        while (offered < bytes.size() && !receiver.closed) {
            const size_t read = step == 0 ? bytes.size() - offered : std::min(step, bytes.size() - offered);
            buffer.insert(buffer.end(), bytes.begin() + offered, bytes.begin() + offered + read);
            offered += read;
            consumed += decoder.decode(buffer.data() + consumed, buffer.size() - consumed);
            buffer.reserve(buffer.size() + decoder.need);
            fuzz::require(decoder.need <= protocol::cdn::rtmp::kMaxReadAhead,
                          "a read asks for a bounded amount");
            fuzz::require(std::chrono::steady_clock::now() < deadline, "an input is decoded within 2 s");
        }
    } catch (const protocol::cdn::rtmp::RTMPCodecFail&) {
    }
    return 0;
}
