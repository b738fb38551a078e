/*
 * Turns chunk records into body bytes and back, with the fields in the same order on both sides.
 * Inner byte fields carry a VLU length, while a closing one runs to the end of the body, so a
 * reader has to be bounded to exactly that body. A field length that claims more than is left
 * throws data_error. Readers that take the byte_reader by value leave the caller's cursor where it
 * was.
 */
#include "source/rtmfpstack/sources/chunks.h"

#include <glog/logging.h>

#include <cstdint>

namespace rtmfplib {
namespace generate {

// The EPD length covers the option's own length prefix, its type and its value. The type counts as
// one byte, since 0x0a and 0x0f fit a one-byte VLU. A 20-byte value gives optLen 21 and an EPD
// length of 22; a 127-byte value gives 128, whose VLU takes two bytes, and so 130.
static void write_epd(byte_writer& w, const ihello_chunk& c) {
    uint32_t optLen = static_cast<uint32_t>(c.epd_value.size()) + 1;
    w.write_bit7var(optLen + bit7var_size(optLen));
    w.write_option(c.epd_type, c.epd_value.data(), static_cast<uint32_t>(c.epd_value.size()));
}

void write_ihello(byte_writer& w, const ihello_chunk& c) {
    write_epd(w, c);
    w.write_bytes(c.tag.data(), static_cast<uint32_t>(c.tag.size()));
}

void write_fihello(byte_writer& w, const ihello_chunk& c) {
    write_epd(w, c);
    w.write_address(c.reply_address);
    w.write_bytes(c.tag.data(), static_cast<uint32_t>(c.tag.size()));
}

// A VLU length and the bytes, checked against the writer's end first.
static void write_field(byte_writer& w, const bytes& b) {
    uint32_t n = static_cast<uint32_t>(b.size());
    // write_bytes stops only at the capacity, which may lie past the chunk's end, so the room is
    // tested here.
    if (n + bit7var_size(n) > w.room())
        throw writer_overbound();
    w.write_bit7var(n);
    w.write_bytes(b.data(), n);
}

// For the closing field of a body: it has no length, so anything written after it would be read as
// part of it.
static void write_last(byte_writer& w, const bytes& b) {
    if (b.size() > w.room())
        throw writer_overbound();
    w.write_bytes(b.data(), static_cast<uint32_t>(b.size()));
}

void write_rhello(byte_writer& w, const rhello_chunk& c) {
    write_field(w, c.tag);
    write_field(w, c.cookie);
    write_last(w, c.certificate);
}

void write_redirect(byte_writer& w, const redirect_chunk& c) {
    write_field(w, c.tag);
    for (const auto& a : c.addresses)
        w.write_address(a);
}

void write_iikeying(byte_writer& w, const iikeying_chunk& c) {
    w.write_u32(c.session_id);
    write_field(w, c.cookie);
    write_field(w, c.certificate);
    write_field(w, c.nonce);
    write_last(w, c.signature);
}

void write_rikeying(byte_writer& w, const rikeying_chunk& c) {
    w.write_u32(c.session_id);
    write_field(w, c.nonce);
    write_last(w, c.signature);
}

void write_ping(byte_writer& w, const bytes& message) {
    write_last(w, message);
}
void write_ping_reply(byte_writer& w, const bytes& message) {
    write_last(w, message);
}

void write_userdata(byte_writer& w, const userdata_chunk& c, bool shortForm) {
    w.write_u8(static_cast<uint8_t>((c.fragment_control & 3) << 4 | (c.opt ? 0x80 : 0) | (c.abn ? 2 : 0) |
                                    (c.fin ? 1 : 0)));
    if (!shortForm) {
        w.write_bit7var64(c.flow_id);
        w.write_bit7var64(c.sequenceId);
        w.write_bit7var(c.fsn_offset);
    }
    // option_flags counts only when opt is set; the list then ends with a zero length, even if no
    // option was written.
    if (c.opt) {
        if (c.option_flags & 1)
            w.write_option(0x00, c.metadata.data(), static_cast<uint32_t>(c.metadata.size()));
        if (c.option_flags & 2) {
            // The length byte is reserved and filled in once the flow id's size is known. One byte
            // is enough: the type takes one and a 64-bit VLU at most ten. A flow id of 300 takes
            // two bytes and gives 3.
            uint8_t* lenByte = w.cursor();
            w.write_u8(0);
            w.write_bit7var(0x0a);
            w.write_bit7var64(c.return_flow_id);
            *lenByte = static_cast<uint8_t>(w.cursor() - lenByte - 1);
        }
        w.write_u8(0);
    }
    if (!c.abn)
        w.write_bytes(c.data, c.data_length);
}

static void write_ack_head(byte_writer& w, const ack_info& a) {
    w.write_bit7var64(a.flow_id);
    w.write_bit7var(a.buffer_blocks_available);
    w.write_bit7var64(a.cumulativeAck);
}

// Writes pairs of hole count and run length, each one less than the real count. The list must be
// strictly ascending, or the subtraction wraps. With cumulativeAck 10 and 12, 13, 16 listed the
// pairs are 0, 1 and 1, 0: 11 missing, two received, 14 and 15 missing, one received.
void write_ack_ranges(byte_writer& w, const ack_info& a) {
    write_ack_head(w, a);
    const auto& s = a.ackSequences;
    if (s.empty())
        return;
    // A number at or below cumulativeAck + 1 would make the first hole count wrap.
    LOG_IF(FATAL, !(s[0] > a.cumulativeAck + 1)) << "Assert failed: i.ackSequences[0] > i.cumulativeAck + 1";
    w.write_bit7var64(s[0] - a.cumulativeAck - 2);
    uint32_t run = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == s[i - 1] + 1) {
            ++run;
        } else {
            w.write_bit7var(run);
            w.write_bit7var64(s[i] - s[i - 1] - 2);
            run = 0;
        }
    }
    // The loop writes a run only when the next gap shows up, so the last one is still pending.
    w.write_bit7var(run);
}

void write_ack_bitmap(byte_writer& w, const ack_info& a) {
    write_ack_head(w, a);
    const auto& s = a.ackSequences;
    if (s.empty())
        return;
    // Bit 0 of the first byte stands for cumulativeAck + 2. The last entry sets the byte count, so
    // it has to be the highest. With cumulativeAck 10 and 12, 13, 21 listed, base is 12 and the
    // bytes are 0x03 and 0x02.
    uint64_t base = a.cumulativeAck + 2;
    uint64_t lastByte = (s.back() - base) / 8;
    size_t i = 0;
    for (uint64_t j = 0; j <= lastByte; ++j) {
        uint8_t byte = 0;
        while (i < s.size() && s[i] < base + 8 * (j + 1)) {
            if (s[i] >= base)
                byte |= static_cast<uint8_t>(1u << ((s[i] - base) % 8));
            ++i;
        }
        if (w.room() < 1)
            return;  // a full writer ends the bitmap early
        w.write_u8(byte);
    }
}

void write_ack(byte_writer& w, const ack_info& a, bool bitmap) {
    if (bitmap)
        write_ack_bitmap(w, a);
    else
        write_ack_ranges(w, a);
}

void write_flow_exception(byte_writer& w, const flow_exception_chunk& c) {
    w.write_bit7var64(c.flow_id);
    w.write_bit7var(c.code);
}

void write_buffer_probe(byte_writer& w, const uint64_t& flowId) {
    w.write_bit7var64(flowId);
}

}  // namespace generate

namespace parse {

static bytes rest(byte_reader& r) {
    bytes b(r.left());
    r.read_bytes(b.data(), r.left());
    return b;
}

static bytes read_field(byte_reader& r) {
    uint32_t n = r.read_bit7var();
    // Compared before the vector is sized, so a false length cannot cause a large allocation.
    if (n > r.left())
        throw parser::data_error();
    bytes b(n);
    r.read_bytes(b.data(), n);
    return b;
}

// Options of other types are passed over, and of several matching ones the last wins; an EPD with
// none is refused.
static void read_epd(byte_reader& r, ihello_chunk& c) {
    uint32_t epdLen = r.read_bit7var();
    if (epdLen > r.left())
        throw parser::data_error();
    byte_reader epd = r.sub_reader(epdLen);
    r.skip(epdLen);
    bool found = false;
    while (epd.left()) {
        uint32_t len = epd.read_bit7var();
        if (len > epd.left())
            throw parser::data_error();
        if (len == 0)
            continue;
        byte_reader opt = epd.sub_reader(len);
        epd.skip(len);
        uint32_t type = opt.read_bit7var();
        if (type == 0x0a || type == 0x0f) {
            c.epd_type = static_cast<uint8_t>(type);
            c.epd_value = rest(opt);
            found = true;
        }
    }
    if (!found)
        throw parser::data_error();
}

void read_ihello(byte_reader r, ihello_chunk& c) {
    read_epd(r, c);
    c.tag = rest(r);
}

void read_fihello(byte_reader r, ihello_chunk& c) {
    read_epd(r, c);
    r.read_address(c.reply_address);
    c.tag = rest(r);
}

void read_rhello(byte_reader r, rhello_chunk& c) {
    c.tag = read_field(r);
    c.cookie = read_field(r);
    c.certificate = rest(r);
}

void read_redirect(byte_reader r, redirect_chunk& c) {
    c.tag = read_field(r);
    c.addresses.clear();
    while (r.left()) {
        stack_address a;
        r.read_address(a);
        c.addresses.push_back(a);
    }
}

void read_iikeying(byte_reader r, iikeying_chunk& c) {
    c.session_id = r.read_u32();
    c.cookie = read_field(r);
    c.certificate = read_field(r);
    c.nonce = read_field(r);
    c.signature = rest(r);
}

void read_rikeying(byte_reader r, rikeying_chunk& c) {
    c.session_id = r.read_u32();
    c.nonce = read_field(r);
    c.signature = rest(r);
}

void read_ping(byte_reader r, bytes& message) {
    message = rest(r);
}
void read_ping_reply(byte_reader r, bytes& message) {
    message = rest(r);
}

// Takes the reader by reference because the payload starts where the options end. Bits are only
// added, so the caller clears option_flags first; metadata and return_flow_id belong to this chunk
// only when their bit is set. A list without its closing zero length throws once the reader runs
// out.
void read_userdata_options(byte_reader& r, userdata_chunk& c) {
    for (;;) {
        uint32_t len = r.read_bit7var();
        if (len == 0)
            return;
        if (len > r.left())
            throw parser::data_error();
        byte_reader opt = r.sub_reader(len);
        r.skip(len);
        uint32_t type = opt.read_bit7var();
        if (type == 0x00) {
            c.option_flags |= 1;
            c.metadata = rest(opt);
        } else if (type == 0x0a) {
            c.option_flags |= 2;
            c.return_flow_id = opt.read_bit7var64();
        } else {
            LOG(WARNING) << "Unknown opt type in userdata options: " << type;
            // Bit 16 tells the caller that a mandatory option was not understood; types from
            // 0x2000 up are only logged.
            if (type < 0x2000)
                c.option_flags |= 1u << 16;
        }
    }
}

static void read_userdata_flags(byte_reader& r, userdata_chunk& c) {
    uint8_t f = r.read_u8();
    c.opt = (f >> 7) & 1;
    c.fragment_control = (f >> 4) & 3;
    c.abn = (f >> 1) & 1;
    c.fin = f & 1;
}

static void read_userdata_tail(byte_reader& r, userdata_chunk& c) {
    c.option_flags = 0;
    if (c.opt)
        read_userdata_options(r, c);
    // Points into the reader's buffer without a copy, so it is valid only as long as that buffer.
    c.data = r.cursor();
    c.data_length = r.left();
}

void read_userdata(byte_reader r, userdata_chunk& c) {
    read_userdata_flags(r, c);
    c.flow_id = r.read_bit7var64();
    c.sequenceId = r.read_bit7var64();
    c.fsn_offset = r.read_bit7var();
    read_userdata_tail(r, c);
}

void read_next_userdata(byte_reader r, userdata_chunk& c) {
    read_userdata_flags(r, c);
    read_userdata_tail(r, c);
}

void read_buffer_probe(byte_reader r, uint64_t& flowId) {
    flowId = r.read_bit7var64();
}

static void read_ack_head(byte_reader& r, ack_info& a) {
    a.flow_id = r.read_bit7var64();
    if (a.flow_id == 0)
        throw parser::data_error();
    a.buffer_blocks_available = r.read_bit7var();
    a.cumulativeAck = r.read_bit7var64();
    // Both ack readers append, so a reused record has to start empty.
    a.ackSequences.clear();
}

void read_ack_bitmap(byte_reader r, ack_info& a, uint64_t maxAbove) {
    read_ack_head(r, a);
    for (uint64_t j = 0; r.left(); ++j) {
        uint8_t byte = r.read_u8();
        for (int k = 0; k < 8; ++k) {
            if (!(byte & (1 << k)))
                continue;
            // With cumulativeAck 10, bit 1 of the second byte gives 10 + 2 + 8 + 1 = 21. Numbers
            // rise from bit to bit, so the first one out of range ends the read and those already
            // collected stay.
            uint64_t seq = a.cumulativeAck + 2 + 8 * j + k;
            // Past the top of the range a number would wrap around below the cumulative one.
            if (seq - a.cumulativeAck > maxAbove || seq <= a.cumulativeAck)
                return;
            a.ackSequences.push_back(seq);
        }
    }
}

void read_ack_ranges(byte_reader r, ack_info& a, uint64_t maxAbove) {
    read_ack_head(r, a);
    // Numbers past `maxAbove` cannot name anything sent: the expansion stops there so that a peer
    // cannot make the list grow without limit.
    uint64_t limit = a.cumulativeAck > UINT64_MAX - maxAbove ? UINT64_MAX : a.cumulativeAck + maxAbove;
    // The last number accounted for; it stays at or below limit, which keeps limit - b from
    // wrapping.
    uint64_t b = a.cumulativeAck;
    while (r.left()) {
        uint64_t holes = r.read_bit7var64();
        uint32_t received = r.read_bit7var();
        // Tests b + holes + 2 against limit by subtraction, so a huge hole count cannot overflow.
        // With limit 30 and b 13, 15 holes reach exactly 30 and pass, while 16 stop the read.
        if (holes >= limit - b || limit - b - holes < 2)
            return;
        b += holes + 2;
        // received is one less than the run length, hence the inclusive bound.
        for (uint64_t k = 0; k <= received; ++k) {
            if (k > limit - b)
                return;
            a.ackSequences.push_back(b + k);
        }
        b += received;
    }
}

void read_flow_exception(byte_reader r, flow_exception_chunk& c) {
    c.flow_id = r.read_bit7var64();
    c.code = r.read_bit7var();
}

}  // namespace parse
}  // namespace rtmfplib
