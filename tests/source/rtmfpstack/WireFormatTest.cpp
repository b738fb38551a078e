#include <gtest/gtest.h>

#include <cstring>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/crypto.h"
#include "source/rtmfpstack/sources/packet.h"

using namespace rtmfplib;

namespace {

std::vector<uint8_t> vlu(uint64_t v) {
    uint8_t buf[16];
    generate::byte_writer w(buf, sizeof buf);
    w.write_bit7var64(v);
    return {buf, buf + w.written()};
}

}  // namespace

TEST(RtmfpVlu, EncodesAndSizesTheBoundaries) {
    struct Case {
        uint64_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vlu(c.value), c.bytes) << c.value;
        EXPECT_EQ(generate::bit7var_size(c.value), c.bytes.size()) << c.value;
        parse::byte_reader r(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(r.read_bit7var64(), c.value);
        EXPECT_EQ(r.left(), 0u);
    }
    uint64_t big = 1ull << 40;
    EXPECT_EQ(generate::bit7var_size(big), 4 + generate::bit7var_size(big >> 28));
    EXPECT_EQ(vlu(big).size(), generate::bit7var_size(big));
}

TEST(RtmfpVlu, OverlongValuesThrowAfterTheirWidth) {
    std::vector<uint8_t> six(6, 0x80), eleven(11, 0x80);
    parse::byte_reader r32(six.data(), 6);
    EXPECT_THROW(r32.read_bit7var(), bit7var_overflow);
    EXPECT_EQ(r32.left(), 1u);
    parse::byte_reader r64(eleven.data(), 11);
    EXPECT_THROW(r64.read_bit7var64(), bit7var_overflow);
    EXPECT_EQ(r64.left(), 1u);
    std::vector<uint8_t> cut = {0x81};
    parse::byte_reader rc(cut.data(), 1);
    EXPECT_THROW(rc.read_bit7var(), reader_overbound);
}

TEST(RtmfpAck, RangesAndBitmapOfTheSameSequences) {
    ack_info a;
    a.flow_id = 3;
    a.buffer_blocks_available = 100;
    a.cumulativeAck = 10;
    a.ackSequences = {12, 13, 14, 17};
    uint8_t buf[64];
    generate::byte_writer wr(buf, sizeof buf);
    generate::write_ack_ranges(wr, a);
    // head (3, 100, 10), then holes 0, received 2, holes 1, received 0
    std::vector<uint8_t> ranges(buf, buf + wr.written());
    EXPECT_EQ(ranges, (std::vector<uint8_t>{0x03, 0x64, 0x0A, 0x00, 0x02, 0x01, 0x00}));
    generate::byte_writer wb(buf, sizeof buf);
    generate::write_ack_bitmap(wb, a);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + wb.written()), (std::vector<uint8_t>{0x03, 0x64, 0x0A, 0x27}));

    ack_info back;
    parse::read_ack_bitmap(parse::byte_reader(buf, wb.written()), back);
    EXPECT_EQ(back.ackSequences, a.ackSequences);
    parse::read_ack_ranges(parse::byte_reader(ranges.data(), static_cast<uint32_t>(ranges.size())), back);
    EXPECT_EQ(back.ackSequences, a.ackSequences);
    EXPECT_EQ(back.cumulativeAck, 10u);
    EXPECT_EQ(back.buffer_blocks_available, 100u);
}

TEST(RtmfpAck, ReadingEdgeCases) {
    ack_info a;
    uint8_t buf[32];
    std::vector<uint8_t> pair = {0x01, 0x05, 0x05, 0x00, 0x00};
    parse::read_ack_ranges(parse::byte_reader(pair.data(), 5), a);
    EXPECT_EQ(a.ackSequences, (std::vector<uint64_t>{7}));

    std::vector<uint8_t> zeroFlow = {0x00, 0x05, 0x05};
    EXPECT_THROW(parse::read_ack_bitmap(parse::byte_reader(zeroFlow.data(), 3), a), parser::data_error);
    EXPECT_THROW(parse::read_ack_ranges(parse::byte_reader(zeroFlow.data(), 3), a), parser::data_error);

    // One pair naming 2^32 numbers expands only up to the bound.
    std::vector<uint8_t> huge = {0x01, 0x05, 0x05, 0x00, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F};
    parse::read_ack_ranges(parse::byte_reader(huge.data(), static_cast<uint32_t>(huge.size())), a, 1000);
    ASSERT_FALSE(a.ackSequences.empty());
    EXPECT_LE(a.ackSequences.size(), 1000u);
    EXPECT_LE(a.ackSequences.back(), 5u + 1000u);

    // A cumulative number at the top of the range leaves no room above it: no bit may name a number
    // that wraps around below it, in either form.
    generate::byte_writer top(buf, sizeof buf);
    top.write_bit7var64(1);
    top.write_bit7var(5);
    top.write_bit7var64(UINT64_MAX - 3);
    const uint32_t head = top.written();
    for (const auto& [bitmap, tail] : {std::pair{true, std::vector<uint8_t>{0xFF, 0xFF}},
                                       std::pair{false, std::vector<uint8_t>{0x00, 0x08, 0x00, 0x00}}}) {
        SCOPED_TRACE(bitmap ? "bitmap" : "ranges");
        generate::byte_writer body(buf + head, static_cast<uint32_t>(sizeof buf - head));
        body.write_bytes(tail.data(), static_cast<uint32_t>(tail.size()));
        parse::byte_reader r(buf, head + body.written());
        if (bitmap)
            parse::read_ack_bitmap(r, a);
        else
            parse::read_ack_ranges(r, a);
        EXPECT_EQ(a.ackSequences, (std::vector<uint64_t>{UINT64_MAX - 1, UINT64_MAX}));
    }
}

TEST(RtmfpPacket, SeventeenBytesPadToAThirtySixByteDatagram) {
    packet_buffer p;
    generate::packet_writer pw(p, false);
    packet_header h;
    h.mode = 3;
    h.ts = 1;
    h.timestamp = 0x1234;
    generate::write_header(pw.writer(), h);
    pw.finish();
    ASSERT_EQ(p.length, 5u);
    generate::packet_writer app(p, true);
    auto body = app.begin_chunk();
    std::vector<uint8_t> msg(9, 0xAB);
    generate::write_ping(body, msg);
    app.end_chunk(chunk_type::ping, body);
    app.finish();
    ASSERT_EQ(p.length, 17u);
    generate::finish_packet(p);
    ASSERT_EQ(p.length, 32u);
    for (int i = 17; i < 32; ++i)
        EXPECT_EQ(p.data[i], 0xFF);
    uint16_t sum = impl::packet_checksum(parse::byte_reader(p.data + 2, 30));
    EXPECT_EQ(p.data[0], sum >> 8);
    EXPECT_EQ(p.data[1], sum & 0xFF);

    p.session_id = 0x01020304;
    packet_buffer dg;
    auto enc = Encryption::with_default_key();
    generate::encrypt_packet(*enc, p, dg);
    EXPECT_EQ(dg.length, 36u);
    EXPECT_EQ(impl::unscramble_session_id(dg.data, dg.length), 0x01020304u);

    packet_buffer back;
    auto dec = Decryption::with_default_key();
    ASSERT_TRUE(dec->decrypt_packet(dg.data, dg.length, dg.address, back));
    auto r = parse::packet_body_reader(back);
    packet_header hb;
    parse::read_header(r, hb);
    EXPECT_EQ(hb.mode, 3);
    EXPECT_EQ(hb.timestamp, 0x1234);
    uint8_t type;
    uint16_t len;
    auto chunk = parse::chunk_reader::next(r, type, len);
    EXPECT_EQ(type, chunk_type::ping);
    std::vector<uint8_t> got;
    parse::read_ping(chunk, got);
    EXPECT_EQ(got, msg);
    // The 0xFF padding announces more than remains: the packet ends there without error.
    parse::chunk_reader::next(r, type, len);
    EXPECT_EQ(type, 0);

    // A flipped bit anywhere in the body fails the checksum.
    dg.data[20] ^= 0x01;
    EXPECT_FALSE(dec->decrypt_packet(dg.data, dg.length, dg.address, back));
}

TEST(RtmfpPacket, ChecksumAddsAnOddLastByteUnshifted) {
    uint8_t b[3] = {0x12, 0x34, 0x56};
    uint32_t s = 0x1234 + 0x56;
    EXPECT_EQ(impl::packet_checksum(parse::byte_reader(b, 3)), static_cast<uint16_t>(~s));
}

// Packets up to the largest buffer, of all 0xFF bytes (whose sum carries most) and of varied bytes, odd
// and even lengths: the checksum is the folded one's complement sum of big-endian words.
TEST(RtmfpPacket, ChecksumFoldsCarriesOfFullPackets) {
    for (uint32_t length : {0u, 1u, 2u, 15u, 1278u, 1279u, 2046u}) {
        for (int pattern = 0; pattern < 2; ++pattern) {
            std::vector<uint8_t> b(length);
            for (uint32_t i = 0; i < length; ++i)
                b[i] = pattern ? static_cast<uint8_t>(i * 37 + 11) : 0xFF;
            uint64_t sum = 0;
            for (uint32_t i = 0; i + 1 < length; i += 2)
                sum += (uint32_t(b[i]) << 8) | b[i + 1];
            if (length % 2)
                sum += b[length - 1];
            while (sum >> 16)
                sum = (sum >> 16) + (sum & 0xFFFF);
            EXPECT_EQ(impl::packet_checksum(parse::byte_reader(b.data(), length)),
                      static_cast<uint16_t>(~sum))
                << length << " bytes, pattern " << pattern;
        }
    }
}

TEST(RtmfpPacket, ShortDatagramIdPadsWithZeros) {
    uint8_t d[8] = {0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(impl::unscramble_session_id(d, 8), 0x11223344u ^ 0x01020304u);
}

TEST(RtmfpChunks, UserDataWithOptionsRoundTrips) {
    userdata_chunk c;
    c.fragment_control = 1;
    c.opt = 1;
    c.option_flags = 3;
    c.metadata = {'T', 'C', 0x04, 0xFA, 0x89, 0x01};
    c.return_flow_id = 300;
    c.flow_id = 5;
    c.sequenceId = 1;
    c.fsn_offset = 1;
    uint8_t data[] = {1, 2, 3};
    c.data = data;
    c.data_length = 3;
    uint8_t buf[64];
    generate::byte_writer w(buf, sizeof buf);
    generate::write_userdata(w, c, false);
    userdata_chunk r;
    parse::read_userdata(parse::byte_reader(buf, w.written()), r);
    EXPECT_EQ(r.fragment_control, 1);
    EXPECT_EQ(r.option_flags, 3u);
    EXPECT_EQ(r.metadata, c.metadata);
    EXPECT_EQ(r.return_flow_id, 300u);
    EXPECT_EQ(r.flow_id, 5u);
    EXPECT_EQ(r.sequenceId, 1u);
    EXPECT_EQ(r.fsn_offset, 1u);
    ASSERT_EQ(r.data_length, 3u);
    EXPECT_EQ(0, std::memcmp(r.data, data, 3));

    generate::byte_writer ws(buf, sizeof buf);
    generate::write_userdata(ws, c, true);
    userdata_chunk n;
    parse::read_next_userdata(parse::byte_reader(buf, ws.written()), n);
    EXPECT_EQ(n.option_flags, 3u);
    EXPECT_EQ(n.data_length, 3u);
}

TEST(RtmfpChunks, OptionListsAndEndpointDiscriminators) {
    struct Case {
        std::vector<uint8_t> options;
        uint32_t flags;
    } cases[] = {
        {{0x00}, 0},                                       // empty list
        {{0x04, 0xC0, 0x00, 0x01, 0x02, 0x00}, 0},         // type 0x2000: skipped, flow kept
        {{0x04, 0xBF, 0x7F, 0x01, 0x02, 0x00}, 1u << 16},  // type 0x1fff: refuses the flow
        {{0x03, 0x00, 'G', 'C', 0x00}, 1},
    };
    for (const auto& c : cases) {
        userdata_chunk u;
        parse::byte_reader r(c.options.data(), static_cast<uint32_t>(c.options.size()));
        parse::read_userdata_options(r, u);
        EXPECT_EQ(u.option_flags, c.flags);
        EXPECT_EQ(r.left(), 0u);
    }
    std::vector<uint8_t> tooLong = {0x09, 0x00, 0x01};
    userdata_chunk u;
    parse::byte_reader r(tooLong.data(), 3);
    EXPECT_THROW(parse::read_userdata_options(r, u), parser::data_error);

    // A Next User Data chunk with bit 7 set carries options.
    std::vector<uint8_t> next = {0x80, 0x03, 0x00, 'G', 'C', 0x00, 0x42};
    userdata_chunk n;
    parse::read_next_userdata(parse::byte_reader(next.data(), 7), n);
    EXPECT_EQ(n.metadata, (std::vector<uint8_t>{'G', 'C'}));
    EXPECT_EQ(n.data_length, 1u);

    ihello_chunk h;
    std::vector<uint8_t> only0b = {0x03, 0x02, 0x0b, 0x01, 0xAA};
    EXPECT_THROW(parse::read_ihello(parse::byte_reader(only0b.data(), 5), h), parser::data_error);

    ihello_chunk out;
    out.epd_type = 0x0a;
    std::string url = "rtmfp://127.0.0.1:1935/app";
    out.epd_value.assign(url.begin(), url.end());
    out.tag.assign(16, 0x5A);
    uint8_t buf[128];
    generate::byte_writer w(buf, sizeof buf);
    generate::write_ihello(w, out);
    // EPD length counts the option's own length field.
    EXPECT_EQ(buf[0], url.size() + 2);
    EXPECT_EQ(buf[1], url.size() + 1);
    EXPECT_EQ(buf[2], 0x0a);
    parse::read_ihello(parse::byte_reader(buf, w.written()), h);
    EXPECT_EQ(h.epd_type, 0x0a);
    EXPECT_EQ(h.epd_value, out.epd_value);
    EXPECT_EQ(h.tag, out.tag);
}

TEST(RtmfpChunks, HandshakeBodiesRejectLengthsPastTheChunk) {
    iikeying_chunk k;
    k.session_id = 7;
    k.cookie.assign(64, 1);
    k.certificate.assign(132, 2);
    k.nonce.assign(76, 3);
    k.signature = {0x58};
    uint8_t buf[512];
    generate::byte_writer w(buf, sizeof buf);
    generate::write_iikeying(w, k);
    iikeying_chunk back;
    parse::read_iikeying(parse::byte_reader(buf, w.written()), back);
    EXPECT_EQ(back.session_id, 7u);
    EXPECT_EQ(back.cookie, k.cookie);
    EXPECT_EQ(back.certificate, k.certificate);
    EXPECT_EQ(back.nonce, k.nonce);
    EXPECT_EQ(back.signature, k.signature);
    // Truncated: the certificate length now points past the body.
    EXPECT_THROW(parse::read_iikeying(parse::byte_reader(buf, 100), back), parser::data_error);
    // A writer whose end lies before the cookie's bytes refuses to write it.
    generate::byte_writer small(buf, 40);
    EXPECT_THROW(generate::write_iikeying(small, k), writer_overbound);
}
