#pragma once
// Records of the chunk bodies the stack writes and reads, and their writers and readers. Writers take a
// chunk sub-writer; readers take a reader limited to the chunk body.

#include <cstdint>
#include <vector>

#include "source/rtmfpstack/sources/byte_io.h"

namespace rtmfplib {

namespace chunk_type {
constexpr uint8_t ihello = 0x30, fihello = 0x0f, rhello = 0x70, redirect = 0x71, iikeying = 0x38,
                  rikeying = 0x78, cookie_change = 0x79, ping = 0x01, ping_reply = 0x41, close_request = 0x0c,
                  close_ack = 0x4c, userdata = 0x10, next_userdata = 0x11, buffer_probe = 0x18,
                  ack_bitmap = 0x50, ack_ranges = 0x51, flow_exception = 0x5e;
}

using bytes = std::vector<uint8_t>;

struct userdata_chunk {
    uint8_t fragment_control = 0;  // 0 whole, 1 first, 2 last, 3 middle
    uint8_t opt = 0, abn = 0, fin = 0;
    uint32_t option_flags = 0;  // bit 0 metadata, bit 1 return flow, bit 16 unknown mandatory option
    bytes metadata;
    uint64_t return_flow_id = 0;
    uint64_t flow_id = 0;
    uint64_t sequenceId = 0;
    uint32_t fsn_offset = 0;
    const uint8_t* data = nullptr;
    uint32_t data_length = 0;
};

struct ack_info {
    uint64_t flow_id = 0;
    uint32_t buffer_blocks_available = 0;
    uint64_t cumulativeAck = 0;
    std::vector<uint64_t> ackSequences;
};

struct ihello_chunk {
    uint8_t epd_type = 0;  // 0x0a URL, 0x0f peer id
    bytes epd_value;
    stack_address reply_address;  // forwarded IHello only
    bytes tag;
};

struct rhello_chunk {
    bytes tag, cookie, certificate;
};

struct redirect_chunk {
    bytes tag;
    std::vector<stack_address> addresses;
};

struct iikeying_chunk {
    uint32_t session_id = 0;
    bytes cookie, certificate, nonce, signature;
};

struct rikeying_chunk {
    uint32_t session_id = 0;
    bytes nonce, signature;
};

struct flow_exception_chunk {
    uint64_t flow_id = 0;
    uint32_t code = 0;
};

namespace generate {
void write_ihello(byte_writer& w, const ihello_chunk& c);
void write_fihello(byte_writer& w, const ihello_chunk& c);
void write_rhello(byte_writer& w, const rhello_chunk& c);
void write_redirect(byte_writer& w, const redirect_chunk& c);
void write_iikeying(byte_writer& w, const iikeying_chunk& c);
void write_rikeying(byte_writer& w, const rikeying_chunk& c);
void write_ping(byte_writer& w, const bytes& message);
void write_ping_reply(byte_writer& w, const bytes& message);
void write_userdata(byte_writer& w, const userdata_chunk& c, bool shortForm);
void write_ack_bitmap(byte_writer& w, const ack_info& a);
void write_ack_ranges(byte_writer& w, const ack_info& a);
void write_ack(byte_writer& w, const ack_info& a, bool bitmap);
void write_flow_exception(byte_writer& w, const flow_exception_chunk& c);
void write_buffer_probe(byte_writer& w, const uint64_t& flowId);
}  // namespace generate

namespace parse {
void read_ihello(byte_reader r, ihello_chunk& c);
void read_fihello(byte_reader r, ihello_chunk& c);
void read_rhello(byte_reader r, rhello_chunk& c);
void read_redirect(byte_reader r, redirect_chunk& c);
void read_iikeying(byte_reader r, iikeying_chunk& c);
void read_rikeying(byte_reader r, rikeying_chunk& c);
void read_ping(byte_reader r, bytes& message);
void read_ping_reply(byte_reader r, bytes& message);
void read_userdata(byte_reader r, userdata_chunk& c);
// flowID, sequence number and fsnOffset are the caller's (those of the previous chunk, number + 1).
void read_next_userdata(byte_reader r, userdata_chunk& c);
void read_userdata_options(byte_reader& r, userdata_chunk& c);
void read_buffer_probe(byte_reader r, uint64_t& flowId);
// `maxAbove` bounds how far above cumulativeAck the expanded numbers may reach.
void read_ack_bitmap(byte_reader r, ack_info& a, uint64_t maxAbove = 1u << 20);
void read_ack_ranges(byte_reader r, ack_info& a, uint64_t maxAbove = 1u << 20);
void read_flow_exception(byte_reader r, flow_exception_chunk& c);
}  // namespace parse

}  // namespace rtmfplib
