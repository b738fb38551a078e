#include "source/rtmfpstack/sources/packet.h"

#include <chrono>
#include <cstring>

#include "source/rtmfpstack/sources/crypto.h"

namespace rtmfplib {
namespace generate {

packet_writer::packet_writer(packet_buffer& packet, bool append)
    : p_(packet),
      w_(append ? byte_writer(packet.data + packet.length, 2048 - packet.length)
                : byte_writer(packet.data + 2, 2046)) {}

void packet_writer::limit(uint32_t n) {
    if (n > static_cast<uint32_t>(w_.end() - w_.start()))
        throw writer_overbound();
    w_.set_end(w_.start() + n);
}

byte_writer packet_writer::begin_chunk() {
    if (w_.room() < 3)
        throw writer_overbound();
    return byte_writer(w_.cursor() + 3, static_cast<uint32_t>(w_.end() - (w_.cursor() + 3)));
}

void packet_writer::end_chunk(uint8_t type, const byte_writer& body) {
    uint32_t len = body.written();
    if (len > 0xFFFF)
        throw writer_overbound();
    w_.write_u8(type);
    w_.write_u16(static_cast<uint16_t>(len));
    w_.advance(len);
    if (w_.cursor() != body.cursor())
        throw generator_fail();
}

void packet_writer::finish() {
    p_.length = static_cast<uint32_t>(w_.cursor() - p_.data);
}

void write_header(byte_writer& w, const packet_header& h) {
    uint8_t flags = static_cast<uint8_t>((h.tc ? 0x80 : 0) | (h.tcr ? 0x40 : 0) | (h.ts ? 0x08 : 0) |
                                         (h.tse ? 0x04 : 0) | (h.mode & 3));
    w.write_u8(flags);
    if (h.ts)
        w.write_u16(h.timestamp);
    if (h.tse)
        w.write_u16(h.timestamp_echo);
}

namespace {
const auto process_time_origin = std::chrono::steady_clock::now();
}

void start_startup_packet(packet_buffer& packet, uint32_t packetSize) {
    packet_writer pw(packet, false);
    pw.limit(packetSize);
    packet_header h;
    h.mode = 3;
    h.ts = 1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                    process_time_origin)
                  .count();
    h.timestamp = static_cast<uint16_t>(ms / 4);
    write_header(pw.writer(), h);
    pw.finish();
}

void finish_packet(packet_buffer& packet) {
    uint32_t padded = (packet.length + 15) & ~15u;
    if (padded > sizeof packet.data)
        throw writer_overbound();
    std::memset(packet.data + packet.length, 0xFF, padded - packet.length);
    packet.length = padded;
    uint16_t sum = impl::packet_checksum(parse::byte_reader(packet.data + 2, packet.length - 2));
    packet.data[0] = uint8_t(sum >> 8);
    packet.data[1] = uint8_t(sum);
}

void encrypt_packet(Encryption& enc, const packet_buffer& packet, packet_buffer& datagram) {
    if (packet.length + 4 > sizeof datagram.data)
        throw writer_overbound();
    datagram.address = packet.address;
    datagram.session_id = packet.session_id;
    datagram.length = packet.length + 4;
    uint8_t iv[16] = {};
    enc.encrypt(packet.data, packet.length, iv, datagram.data + 4);
    if (datagram.length < 12)
        std::memset(datagram.data + datagram.length, 0, 12 - datagram.length);
    impl::scramble_session_id(packet.session_id, datagram.data);
}

}  // namespace generate

namespace parse {

byte_reader packet_body_reader(const packet_buffer& packet) {
    if (packet.length < 2)
        throw reader_overbound();
    return byte_reader(packet.data + 2, packet.length - 2);
}

void read_header(byte_reader& r, packet_header& h) {
    uint8_t flags = r.read_u8();
    h.tc = (flags >> 7) & 1;
    h.tcr = (flags >> 6) & 1;
    h.ts = (flags >> 3) & 1;
    h.tse = (flags >> 2) & 1;
    h.mode = flags & 3;
    h.timestamp = h.ts ? r.read_u16() : 0;
    h.timestamp_echo = h.tse ? r.read_u16() : 0;
}

byte_reader chunk_reader::next(byte_reader& r, uint8_t& type, uint16_t& length) {
    if (r.left() < 3) {
        type = 0;
        length = 0;
        return byte_reader(r.cursor(), 0);
    }
    type = r.read_u8();
    length = r.read_u16();
    if (length > r.left()) {
        type = 0;
        length = 0;
        return byte_reader(r.cursor(), 0);
    }
    byte_reader body = r.sub_reader(length);
    r.skip(length);
    return body;
}

}  // namespace parse
}  // namespace rtmfplib
