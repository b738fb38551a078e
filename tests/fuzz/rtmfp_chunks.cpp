// The chunks of a received RTMFP packet once it is deciphered and its checksum checked: the header
// (flags, then the timestamps the flags announce) and the chunks behind it, each read by the reader of
// its type as the stack's dispatch reads them, in a session or before one.
// Input: the packet from its flags byte on.

#include <cstdint>
#include <exception>
#include <vector>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/packet.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/QuietStackLog.h"

using namespace rtmfplib;

namespace {

// A chunk body the reader of its type took must yield values drawn from that body.
void readChunk(uint8_t type, const parse::byte_reader& body, userdata_chunk& previous, bool& havePrevious) {
    switch (type) {
        case chunk_type::ihello: {
            ihello_chunk c;
            parse::read_ihello(body, c);
            fuzz::require(c.epd_value.size() + c.tag.size() <= body.left(), "IHello fields fit its body");
            break;
        }
        case chunk_type::fihello: {
            ihello_chunk c;
            parse::read_fihello(body, c);
            break;
        }
        case chunk_type::rhello: {
            rhello_chunk c;
            parse::read_rhello(body, c);
            fuzz::require(c.tag.size() + c.cookie.size() + c.certificate.size() <= body.left(),
                          "RHello fields fit its body");
            break;
        }
        case chunk_type::redirect: {
            redirect_chunk c;
            parse::read_redirect(body, c);
            fuzz::require(c.addresses.size() <= body.left(), "each address takes bytes");
            break;
        }
        case chunk_type::iikeying: {
            iikeying_chunk c;
            parse::read_iikeying(body, c);
            fuzz::require(
                c.cookie.size() + c.certificate.size() + c.nonce.size() + c.signature.size() <= body.left(),
                "IIKeying fields fit its body");
            break;
        }
        case chunk_type::rikeying: {
            rikeying_chunk c;
            parse::read_rikeying(body, c);
            break;
        }
        case chunk_type::ping:
        case chunk_type::ping_reply: {
            bytes message;
            if (type == chunk_type::ping)
                parse::read_ping(body, message);
            else
                parse::read_ping_reply(body, message);
            fuzz::require(message.size() <= body.left(), "a ping's message fits its body");
            break;
        }
        case chunk_type::userdata:
        case chunk_type::next_userdata: {
            userdata_chunk c;
            if (type == chunk_type::userdata) {
                parse::read_userdata(body, c);
            } else {
                if (!havePrevious)
                    return;
                c.flow_id = previous.flow_id;
                c.sequenceId = previous.sequenceId + 1;
                c.fsn_offset = previous.fsn_offset + 1;
                parse::read_next_userdata(body, c);
            }
            fuzz::require(
                c.data_length == 0 || (c.data >= body.start() && c.data + c.data_length <= body.end()),
                "user data lies inside its chunk");
            previous = c;
            havePrevious = true;
            break;
        }
        case chunk_type::buffer_probe: {
            uint64_t flow = 0;
            parse::read_buffer_probe(body, flow);
            break;
        }
        case chunk_type::ack_bitmap:
        case chunk_type::ack_ranges: {
            ack_info a;
            if (type == chunk_type::ack_bitmap)
                parse::read_ack_bitmap(body, a);
            else
                parse::read_ack_ranges(body, a);
            for (uint64_t seq : a.ackSequences)
                fuzz::require(seq > a.cumulativeAck && seq - a.cumulativeAck <= (1u << 20),
                              "acknowledged numbers stay within the bound above the cumulative one");
            break;
        }
        case chunk_type::flow_exception: {
            flow_exception_chunk c;
            parse::read_flow_exception(body, c);
            break;
        }
        default:
            break;
    }
}

}  // namespace

PALVUE_FUZZ_TARGET(rtmfp_chunks) {
    if (size > 2046)
        return 0;
    packet_buffer packet;
    packet.data[0] = packet.data[1] = 0;  // the checksum, checked before the chunks are read
    std::copy(data, data + size, packet.data + 2);
    packet.length = static_cast<uint32_t>(size + 2);
    userdata_chunk previous;
    bool havePrevious = false;
    try {
        auto reader = parse::packet_body_reader(packet);
        packet_header header;
        parse::read_header(reader, header);
        for (;;) {
            uint8_t type = 0;
            uint16_t length = 0;
            auto body = parse::chunk_reader::next(reader, type, length);
            if (type == 0)
                break;
            fuzz::require(body.left() == length, "a chunk body is as long as its header says");
            readChunk(type, body, previous, havePrevious);
        }
    } catch (const std::exception&) {
        // The stack drops a packet whose chunk does not read, with what it had read of it.
    }
    return 0;
}
