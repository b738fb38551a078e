/*
 * Checks the AMF0 and AMF3 codec and the messages built on it, largely against exact bytes. Values
 * live as entries in an amf_serialize_runtime, and wrappers such as amf_object hold an index into
 * it, so several wrappers or members can share one entry. Writers send to a std::streambuf and
 * readers walk a byte range. The runtime also keeps the reference tables, so the order of writes
 * decides whether a value goes out whole or as a reference. After decoding, those tables must be
 * emptied by forEncoding before the same runtime writes.
 */
#include <gtest/gtest.h>

#include <boost/variant/get.hpp>
#include <cmath>
#include <cstring>
#include <sstream>

#include "source/rtmfpcomm/source/amf_io.h"

using namespace rtmfplib;
using namespace rtmfplib::amf;

namespace {

using Bytes = std::vector<uint8_t>;

// str() copies without consuming, so a test can call this repeatedly on a buffer that is still
// growing.
Bytes bytesOf(const std::stringbuf& b) {
    std::string s = b.str();
    return Bytes(s.begin(), s.end());
}

// Each call gets a fresh buffer, but the runtime behind the values is the caller's. A value
// written earlier on that runtime may therefore come out as a reference here.
template <typename Fn>
Bytes written(Fn fn) {
    std::stringbuf out;
    fn(&out);
    return bytesOf(out);
}

// The reference tables are directional: before re-encoding decoded values they are emptied.
void forEncoding(amf_serialize_runtime& rt) {
    // Left in place, the entries from decoding would make the writer refer to strings or objects
    // that the new output never contained. The values themselves are kept.
    rt.string_refs.clear();
    rt.traits_refs.clear();
    rt.object_refs.clear();
}

uint64_t doubleBits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

}  // namespace

// Doubles are cut toward zero and clamped to 2^53 on either side, so 2^60 reads as 2^53. The other
// direction refuses 2^53 itself, while 2^53 - 1 still makes the round trip.
TEST(RtmfpAmf, NumberConversions) {
    EXPECT_EQ(double_bytes_to_int64(doubleBits(1.5)), 1);
    EXPECT_EQ(double_bytes_to_int64(doubleBits(-1.5)), -1);
    EXPECT_EQ(double_bytes_to_int64(doubleBits(0.5)), 0);
    EXPECT_EQ(double_bytes_to_int64(doubleBits(std::ldexp(1.0, 60))), int64_t(1) << 53);
    EXPECT_EQ(double_bytes_to_int64(doubleBits(-INFINITY)), -(int64_t(1) << 53));
    EXPECT_EQ(int64_to_double_bytes(0), 0u);
    EXPECT_EQ(int64_to_double_bytes(5), doubleBits(5.0));
    EXPECT_EQ(int64_to_double_bytes(-12345), doubleBits(-12345.0));
    EXPECT_THROW(int64_to_double_bytes(int64_t(1) << 53), serialize_fail);
    EXPECT_THROW(int64_to_double_bytes(INT64_MIN), serialize_fail);

    amf_serialize_runtime rt;
    amf_object o(&rt, true);
    int64_t big = (int64_t(1) << 53) - 1;
    o.set_number("n", big);
    EXPECT_EQ(o.get_number("n", 0), big);
    // All bits set is a NaN, which has no integer value, so get_number falls back to the caller's
    // default of 42.
    boost::get<number_member>(rt.entry<object_entry>(o.index).dynamic_members["n"]).bytes = ~0ull;
    EXPECT_EQ(o.get_number("n", 42), 42);
}

TEST(RtmfpAmf, ObjectMembersAndKinds) {
    amf_serialize_runtime rt;
    amf_object o(&rt, true);
    o.set_bool("b", true);
    // A member keeps the kind it was created with. The failed set must also leave the old value as
    // it was, which the next line checks.
    EXPECT_THROW(o.set_int("b", 5), boost::bad_get);
    EXPECT_TRUE(o.get_bool("b", false));
    EXPECT_THROW(o.get_int("missing"), object_error);
    EXPECT_EQ(o.get_int("missing", 7), 7);
    rt.entry<object_entry>(o.index).sealed_members["s"] = int_member{1};
    o.set_int("s", 2);
    EXPECT_EQ(o.get_int("s"), 2);

    // Two members sharing one string entry both see a later change.
    amf_string shared(&rt, true);
    shared.assign("one");
    o.set_reference("x", shared);
    o.set_reference("y", shared);
    o.set_string("x", "two");
    std::string y;
    o.get_string("y", y);
    EXPECT_EQ(y, "two");

    amf_array a(&rt, true);
    // Index 300 is far beyond the empty dense part, so it is stored as a sparse entry. The size is
    // still the highest index plus one, 301.
    a.set_reference(300, shared);
    EXPECT_EQ(a.size(), 301u);
    EXPECT_EQ(rt.entry<array_entry>(a.index).sparse_arr.count(300), 1u);
    // Index 200 goes to the dense part, which is filled up to 201 slots. The sparse 300 stays
    // where it is.
    a.set_reference(200, shared);
    auto& e = rt.entry<array_entry>(a.index);
    EXPECT_EQ(e.dense_arr.size(), 201u);
    EXPECT_EQ(e.sparse_arr.count(300), 1u);
    std::string s;
    a.get_string(200, s);
    EXPECT_EQ(s, "two");

    // An index is checked twice: an entry of another kind and an index that does not exist raise
    // different exceptions.
    EXPECT_THROW(rt.entry<array_entry>(o.index), type_unmatch_fail);
    EXPECT_THROW(rt.entry<array_entry>(9999), reference_fail);
}

TEST(RtmfpAmf, Amf0Vectors) {
    amf_serialize_runtime rt;
    amf_object o(&rt, true);
    o.set_number("a", 1);
    Bytes one = written([&](std::streambuf* w) { o.amf0_write(w); });
    // The name "a" follows the object marker with a two-byte length, then comes 1.0 as a
    // big-endian double. An empty name and 0x09 end the object.
    EXPECT_EQ(one, (Bytes{0x03, 0x00, 0x01, 0x61, 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x09}));
    amf_serialize_runtime rt2;
    amf_object back(&rt2, false);
    amf_reader(one.data(), one.data() + one.size()).set_version(0).read(back);
    EXPECT_EQ(back.get_number("a", 0), 1);

    Bytes ecma = {0x08, 0, 0, 0, 1, 0, 1, 'a', 0x05, 0, 0, 0x09};
    amf_serialize_runtime rt3;
    amf_object assoc(&rt3, false);
    amf_reader(ecma.data(), ecma.data() + ecma.size()).set_version(0).read(assoc);
    EXPECT_EQ(assoc.type(), type_associative);
    forEncoding(rt3);
    EXPECT_EQ(written([&](std::streambuf* w) { assoc.amf0_write(w); }), ecma);
    Bytes ecma2 = ecma;
    // Byte 4 is the low byte of the member count. It now claims two members where one follows, and
    // the reader refuses the mismatch.
    ecma2[4] = 2;
    amf_serialize_runtime rt4;
    amf_object bad(&rt4, false);
    EXPECT_THROW(amf_reader(ecma2.data(), ecma2.data() + ecma2.size()).set_version(0).read(bad),
                 deserialize_fail);

    // Members in name order; an integer member goes out as a number; an array written twice is a reference.
    amf_serialize_runtime rt5;
    amf_object m(&rt5, true);
    m.set_int("b", 5);
    amf_array arr(&rt5, true);
    // The same array is set under two names. The object itself takes reference 0 and the array 1,
    // so under "c" only 0x07 and the index 1 go out.
    m.set_reference("a", arr);
    m.set_reference("c", arr);
    Bytes mb = written([&](std::streambuf* w) { m.amf0_write(w); });
    Bytes want = {0x03, 0, 1, 'a', 0x0A, 0, 0, 0, 0,   0,    1, 'b', 0x00, 0x40, 0x14,
                  0,    0, 0, 0,   0,    0, 0, 1, 'c', 0x07, 0, 1,   0,    0,    0x09};
    EXPECT_EQ(mb, want);

    // Inside an AMF0 object, a member that switches to AMF3 with 0x11 is refused.
    Bytes switched = {0x03, 0, 1, 'a', 0x11, 0x04, 0x01, 0, 0, 0x09};
    amf_serialize_runtime rt6;
    amf_object sw(&rt6, false);
    EXPECT_THROW(amf_reader(switched.data(), switched.data() + switched.size()).set_version(0).read(sw),
                 deserialize_fail);

    amf_serialize_runtime rt7;
    amf_array notObject(&rt7, false);
    EXPECT_THROW(amf_reader(ecma.data(), ecma.data() + ecma.size()).set_version(0).read(notObject),
                 type_unmatch_fail);

    // A long string keeps its long form.
    std::string longText(70000, 'z');
    amf_serialize_runtime rt8;
    amf_string ls(&rt8, true);
    ls.assign(longText);
    Bytes lb = written([&](std::streambuf* w) { ls.amf0_write(w); });
    EXPECT_EQ(lb[0], 0x0C);
    amf_string lback(&rt8, false);
    amf_reader(lb.data(), lb.data() + lb.size()).set_version(0).read(lback);
    EXPECT_EQ(lback.str(), longText);
}

TEST(RtmfpAmf, Amf3Vectors) {
    auto intBytes = [](int32_t v) {
        amf_int i(v);
        return written([&](std::streambuf* w) { i.amf3_write(w); });
    };
    // AMF3 integers carry seven bits a byte: 300 is 2 * 128 + 44, giving 0x82 and 0x2C.
    EXPECT_EQ(intBytes(300), (Bytes{0x04, 0x82, 0x2C}));
    // Three bytes hold 21 bits, up to 2^21 - 1, so this is the smallest value that takes the
    // four-byte form, whose last byte carries eight bits.
    EXPECT_EQ(intBytes(1 << 21), (Bytes{0x04, 0x80, 0xC0, 0x80, 0x00}));
    Bytes minusOne = intBytes(-1);
    EXPECT_EQ(minusOne, (Bytes{0x04, 0xFF, 0xFF, 0xFF, 0xFF}));
    amf_int back;
    amf_reader(minusOne.data(), minusOne.data() + minusOne.size()).read(back);
    EXPECT_EQ(back.value, -1);
    // The format has 29 bits and reads them as signed. Bit 28 is the sign, so 2^28 comes back as
    // -2^28.
    Bytes twoPow28 = intBytes(1 << 28);
    amf_reader(twoPow28.data(), twoPow28.data() + twoPow28.size()).read(back);
    EXPECT_EQ(back.value, -(1 << 28));

    // The last byte does not belong to the object. The reader has to stop in front of it, at
    // offset 7.
    Bytes sealed = {0x0A, 0x13, 0x01, 0x03, 'x', 0x04, 0x01, 0xEE};
    amf_serialize_runtime rt;
    amf_object o(&rt, false);
    amf_reader rd(sealed.data(), sealed.data() + sealed.size());
    rd.read(o);
    EXPECT_EQ(rd.cur, sealed.data() + 7);
    EXPECT_EQ(o.get_int("x"), 1);
    forEncoding(rt);
    std::stringbuf out;
    o.amf3_write(&out);
    EXPECT_EQ(bytesOf(out), (Bytes{0x0A, 0x13, 0x01, 0x03, 'x', 0x04, 0x01}));
    EXPECT_EQ(o.get_int("x"), 1);
    // The buffer is not cleared, so this second write follows the first. The object is in the
    // table by now, and only a reference to it goes out.
    o.amf3_write(&out);
    EXPECT_EQ(bytesOf(out).back(), 0x00);  // 0A then the reference U29 (0 << 1)

    amf_serialize_runtime rs;
    amf_object shared(&rs, true);
    amf_string x(&rs, true);
    x.assign("x");
    // Names and values share one string table: "a" takes 0, "x" takes 1 and "b" takes 2. The
    // second use of "x" is therefore written as 1 << 1, the byte 0x02.
    shared.set_reference("a", x);
    shared.set_reference("b", x);
    EXPECT_EQ(written([&](std::streambuf* w) { shared.amf3_write(w); }),
              (Bytes{0x0A, 0x0B, 0x01, 0x03, 0x61, 0x06, 0x03, 0x78, 0x03, 0x62, 0x06, 0x02, 0x01}));

    // A key in the associative part of an array must be a number here. "x" is refused, while "3"
    // below is taken as index 3 and raises the size to 4.
    Bytes badKey = {0x09, 0x01, 0x03, 'x', 0x01, 0x01};
    amf_serialize_runtime ra;
    amf_array arr(&ra, false);
    EXPECT_THROW(amf_reader(badKey.data(), badKey.data() + badKey.size()).read(arr), deserialize_fail);
    Bytes key3 = {0x09, 0x05, 0x03, '3', 0x01, 0x01, 0x01, 0x01};
    amf_array arr3(&ra, false);
    amf_reader(key3.data(), key3.data() + key3.size()).read(arr3);
    EXPECT_EQ(arr3.size(), 4u);

    Bytes vec = {0x0D, 0x05, 0x00, 0, 0, 0, 1, 0, 0, 0, 2};
    amf_serialize_runtime rv;
    amf_member m;
    parse::byte_reader vr(vec.data(), static_cast<uint32_t>(vec.size()));
    amf3_read_member(rv, vr, m);
    EXPECT_EQ(vr.left(), 0u);
    // A vector is not decoded but kept as a range of raw bytes, ten here since the marker is left
    // out. Writing such a member is refused.
    auto& raw = rv.entry<raw_entry>(boost::get<index_member>(m).index);
    EXPECT_EQ(raw.raw_type, type_vector_int);
    EXPECT_EQ(raw.end - raw.begin, 10);
    std::stringbuf sink;
    EXPECT_THROW(amf3_write_member(rv, &sink, m), serialize_fail);
}

TEST(RtmfpAmf, NestingIsBounded) {
    // Each group of four bytes opens an object whose member "a" is the next object, 1000 levels
    // deep. Reading must end in an exception and not in an exhausted stack.
    Bytes deep;
    for (int i = 0; i < 1000; ++i)
        deep.insert(deep.end(), {0x03, 0, 1, 'a'});
    deep.push_back(0x05);
    amf_serialize_runtime rt;
    amf_object o(&rt, false);
    EXPECT_THROW(amf_reader(deep.data(), deep.data() + deep.size()).set_version(0).read(o), deserialize_fail);
    // A strict array claiming more elements than bytes is refused before allocating.
    Bytes huge = {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x05};
    amf_array a(&rt, false);
    EXPECT_THROW(amf_reader(huge.data(), huge.data() + huge.size()).set_version(0).read(a), reader_overbound);
}

TEST(RtmfpAmf, MessagesAndSwitching) {
    amf_message::amf_msg_type20 c;
    c.name = "connect";
    // The transaction id is handled as eight raw bytes, here the double 1.0 in big-endian order,
    // and must come back bit for bit.
    const uint8_t one[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
    std::memcpy(c.transaction_id, one, 8);
    Bytes b = written([&](std::streambuf* w) { c.write(w); });
    EXPECT_EQ(b, (Bytes{0x14, 0,   0,   0,    0,    0x02, 0, 7, 'c', 'o', 'n', 'n',
                        'e',  'c', 't', 0x00, 0x3F, 0xF0, 0, 0, 0,   0,   0,   0}));
    amf_message::amf_msg_type20 r;
    parse::byte_reader br(b.data(), static_cast<uint32_t>(b.size()));
    r.read(br);
    EXPECT_EQ(r.name, "connect");
    EXPECT_EQ(0, std::memcmp(r.transaction_id, one, 8));
    // Type 17 checks the leading type byte, which is 0x14, or 20, in this message, and refuses it.
    amf_message::amf_msg_type17 wrong;
    parse::byte_reader br2(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_THROW(wrong.read(br2), deserialize_fail);

    amf_serialize_runtime rt;
    amf_object obj(&rt, true);
    // From version 0 the object is preceded by the switch marker 0x11 and then written as AMF3.
    // StreamAdapterGrowsByHalf shows that version 3 needs no marker.
    Bytes sw = written([&](std::streambuf* w) { write_switching(w, 0, obj); });
    EXPECT_EQ(sw[0], 0x11);
    EXPECT_EQ(sw[1], 0x0A);

    Bytes s3 = {0x11, 0x06, 0x03, 'a'};
    parse::byte_reader tr(s3.data(), 4);
    amf_object target(&rt, false);
    // The bytes hold a string and the target is an object. A failed try must put the reader back,
    // so all four bytes remain and the target gets no entry.
    try_read_switching(tr, false, target);
    EXPECT_EQ(tr.left(), 4u);
    EXPECT_FALSE(target.valid());

    Bytes null = {0x05};
    amf_reader nr(null.data(), null.data() + 1);
    nr.set_version(0).try_read(target);
    EXPECT_EQ(nr.cur, null.data());
    // read() differs from try_read() in that a null does not pass quietly; it throws.
    EXPECT_THROW(nr.read(target), type_unmatch_fail);

    flow_message m;
    {
        amf_message::rtmfp_message_stream_adapt ad(&m);
        ad.sputn("0123456789", 10);
        ad.finish();
    }
    EXPECT_EQ(m.data.size(), 10u);
    flow_message big;
    amf_message::rtmfp_message_stream_adapt ad(&big);
    std::string blob(3000, 'q');
    ad.sputn(blob.data(), 3000);
    // A single large write makes the buffer just as long as needed, unlike the stepwise growth
    // under sputc.
    EXPECT_EQ(big.data.size(), 3000u);
    ad.finish();
    EXPECT_EQ(std::string(big.data.begin(), big.data.end()), blob);
}

TEST(RtmfpAmf, Amf3TraitsNumbering) {
    amf_serialize_runtime rt;
    // These two take traits numbers 0 and 1, although both are anonymous and alike, so the typed
    // traits become number 2.
    amf_object first(&rt, true), second(&rt, true);
    traits_entry t;
    t.dynamic = false;
    t.class_name = "P";
    t.sealed_names = {"v"};
    uint32_t traits = rt.append(t);
    amf_object typed(&rt, true, &traits), typed2(&rt, true, &traits);
    typed.set_int("v", 1);
    // The value must lie among the sealed members, and the dynamic ones are emptied so that it
    // cannot be written from there.
    rt.entry<object_entry>(typed.index).sealed_members["v"] = int_member{1};
    rt.entry<object_entry>(typed.index).dynamic_members.clear();
    std::stringbuf out;
    first.amf3_write(&out);
    second.amf3_write(&out);
    typed.amf3_write(&out);
    // Marks where typed2 begins, so its bytes can be compared on their own. The expected 0x09 is
    // the traits number 2 shifted by two bits, plus 1.
    size_t before = bytesOf(out).size();
    typed2.amf3_write(&out);
    Bytes all = bytesOf(out);
    // Each anonymous object: marker, the inline traits 0B 01, no members, the end 01.
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 8), (Bytes{0x0A, 0x0B, 0x01, 0x01, 0x0A, 0x0B, 0x01, 0x01}));
    // The typed object's traits go inline as number 2, its sealed value follows without an end marker.
    EXPECT_EQ(Bytes(all.begin() + 8, all.begin() + static_cast<long>(before)),
              (Bytes{0x0A, 0x13, 0x03, 'P', 0x03, 'v', 0x04, 0x01}));
    // The next object sharing them refers to traits number 2; its missing sealed member is undefined.
    EXPECT_EQ(Bytes(all.begin() + static_cast<long>(before), all.end()), (Bytes{0x0A, 0x09, 0x00}));
}

TEST(RtmfpAmf, StreamAdapterGrowsByHalf) {
    flow_message m;
    amf_message::rtmfp_message_stream_adapt ad(&m);
    for (int i = 0; i < 1025; ++i)
        ad.sputc('a');
    // Byte 1025 no longer fits in 1024, so the buffer grows by half to 1536. Byte 1537 does the
    // same again, to 2304, and finish() then cuts it to the 1537 bytes written.
    EXPECT_EQ(m.data.size(), 1536u);
    for (int i = 0; i < 512; ++i)
        ad.sputc('b');
    EXPECT_EQ(m.data.size(), 2304u);
    ad.finish();
    EXPECT_EQ(m.data.size(), 1537u);

    amf_serialize_runtime rt;
    amf_object obj(&rt, true);
    std::stringbuf out;
    write_switching(&out, 3, obj);
    EXPECT_EQ(bytesOf(out)[0], 0x0A);
}
