#pragma once
// The RTMFP datagram as the stack builds and parses it: the packet buffer, the header, the packet
// writer that frames chunks in place, the chunk reader, padding, checksum and enciphering.

#include <cstdint>

#include "source/rtmfpstack/sources/byte_io.h"

namespace rtmfplib {

class Encryption;

struct packet_buffer {
    stack_address address;  // far end: destination when sending, sender when received
    uint8_t data[2048];     // plaintext packet, or the enciphered datagram
    uint32_t length = 0;
    uint32_t session_id = 0;  // the far end's session id, scrambled into the datagram
    uint8_t prefix_flag = 0;
};

struct packet_header {
    uint8_t tc = 0, tcr = 0, ts = 0, tse = 0, mode = 0;
    uint16_t timestamp = 0, timestamp_echo = 0;
};

namespace generate {

// Frames chunks inside a packet buffer: each chunk body is written behind a reserved 3-byte header.
class packet_writer {
  public:
    packet_writer(packet_buffer& packet, bool append);
    void limit(uint32_t n);
    byte_writer begin_chunk();
    void end_chunk(uint8_t type, const byte_writer& body);
    void finish();
    byte_writer& writer() { return w_; }

  private:
    packet_buffer& p_;
    byte_writer w_;
};

void write_header(byte_writer& w, const packet_header& h);
// Header of a packet of no session: startup mode, timestamp from the process-wide time origin.
void start_startup_packet(packet_buffer& packet, uint32_t packetSize = 1280);
// Pads with 0xFF to a multiple of 16 and writes the checksum.
void finish_packet(packet_buffer& packet);
// The datagram: scrambled far session id, then the packet enciphered with a zero IV.
void encrypt_packet(Encryption& enc, const packet_buffer& packet, packet_buffer& datagram);

}  // namespace generate

namespace parse {

// Reader over the packet after its checksum.
byte_reader packet_body_reader(const packet_buffer& packet);
void read_header(byte_reader& r, packet_header& h);

struct chunk_reader {
    // The next chunk's body; type 0 ends the packet (padding, a zero type or a truncated chunk).
    static byte_reader next(byte_reader& r, uint8_t& type, uint16_t& length);
};

}  // namespace parse
}  // namespace rtmfplib
