// The voice service's reply as the voice socket reads it: bytes arriving in pieces, each time read again
// from the start until they make a complete reply. Once complete, more bytes never make it incomplete
// unless they are not a reply.
// Input: one byte giving the size of the pieces, then the reply bytes.

#include <cstdint>
#include <string>

#include "Scenes/Comment/QVVoiceSocket.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    std::size_t piece = input.byte() % 16 + 1;
    auto bytes = input.rest();
    std::string received;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        received += bytes.substr(at, piece);
        auto reply = QVVoiceReply::read(received);
        if (reply.state == QVVoiceReply::State::Complete) {
            // What the socket hands on must be what a second read of the same bytes gives.
            auto again = QVVoiceReply::read(received);
            if (again.auidoId != reply.auidoId || again.resultCode != reply.resultCode) {
                __builtin_trap();
            }
            break;
        }
    }
    return 0;
}
