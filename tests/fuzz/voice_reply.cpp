// The voice service's reply as the voice socket reads it: bytes arriving in chunks, each time read again
// from the start until they make a complete reply; the AMR audio of a fetched reply is then decoded as the
// audio player decodes it.
// Input: one byte (bits 0-3: the size of the chunks less one; bit 4: the bytes are an AMR file instead of
// a reply), then the bytes.

#include <cstdint>
#include <string>

#include "Scenes/Comment/QVVoiceSocket.h"
#include "platform/avfoundation/AmrWavConverter.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(voice_reply) {
    fuzz::FuzzInput input(data, size);
    auto options = input.byte();
    std::size_t chunk = (options & 0x0f) + 1;
    auto bytes = input.rest();
    if (options & 0x10) {
        auto samples = AmrWavConverter::decodeAmr(bytes);
        if (samples && samples->size() % AmrWavConverter::kFrameSamples != 0) {
            __builtin_trap();
        }
        return 0;
    }
    std::string received;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        received += bytes.substr(at, chunk);
        auto reply = QVVoiceReply::read(received);
        if (reply.state == QVVoiceReply::State::Complete) {
            // What the socket hands on must be what a second read of the same bytes gives.
            auto again = QVVoiceReply::read(received);
            if (again.auidoId != reply.auidoId || again.resultCode != reply.resultCode) {
                __builtin_trap();
            }
            if (reply.audioFile) {
                AmrWavConverter::decodeAmr(*reply.audioFile);
            }
            break;
        }
    }
    return 0;
}
