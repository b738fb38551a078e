// RTCP that a player sends back to the RTP output of an RTSP session: a compound packet of reports,
// each of which keeps the stream alive, and BYE, which stops it.
// Input: one option byte (bit 0: the stream is playing), then the UDP datagram.

#include <boost/asio/io_context.hpp>
#include <cstdint>

#include "engine/channels/rtlstream/RTPSession.h"
#include "tests/fuzz/FuzzInput.h"

using core::entrance::rtl::RTPSession;
using core::entrance::rtl::RTPStream;

PALVUE_FUZZ_TARGET(rtcp) {
    fuzz::FuzzInput input(data, size);
    const bool playing = input.byte() & 1;
    const auto datagram = input.rest();
    static boost::asio::io_context io;
    RTPSession session(io);
    RTPStream stream;
    stream.playing = playing;
    stream.url = "rtsp://127.0.0.1/live/1_0";
    session.onRTCP(reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size(), stream);
    fuzz::require(stream.playing || stream.url.empty() || !playing,
                  "a stream stops only with its URL cleared");
    return 0;
}
