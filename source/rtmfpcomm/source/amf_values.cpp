/*
 * Converts between wire bytes and the value classes: doubles to integers and back, big-endian and
 * 29-bit output, marker tables, scalar codecs and the accessors behind the handles. Decoding a
 * scalar checks the marker against the type the value reports and then reads the body; encoding
 * writes the marker and then the body. Handles carry only an index, and their accessors reach the
 * data through runtime->entry, which checks range and kind. A reference obtained that way holds
 * only until the next append, because the table is a vector that may reallocate.
 */
#include "source/rtmfpcomm/source/amf_values.h"

#include <glog/logging.h>

#include <cstring>

namespace rtmfplib::amf {

// Handles made earlier keep their old index, which then fails in entry with reference_fail or,
// once new values are appended, names a different value.
void amf_serialize_runtime::clear() {
    string_refs.clear();
    traits_refs.clear();
    object_refs.clear();
    values.clear();
    depth = 0;
}

// The returned index stays the same while the table grows, but the push may reallocate, so a
// reference taken from entry earlier must be fetched again.
uint32_t amf_serialize_runtime::append(amf_entry e) {
    values.push_back(std::move(e));
    return static_cast<uint32_t>(values.size() - 1);
}

std::unique_ptr<amf_serialize_runtime> create_runtime() {
    return std::make_unique<amf_serialize_runtime>();
}
void release_runtime(std::unique_ptr<amf_serialize_runtime> rt) {
    rt.reset();
}

// Truncates toward zero using the bits alone. 5.5 is 0x4016000000000000: the exponent field is
// 1025, so k = 2, the fraction shifted right by 50 gives 1, and 4 + 1 = 5; -5.5 gives -5.
int64_t double_bytes_to_int64(uint64_t b) {
    bool negative = b >> 63;
    int e = static_cast<int>((b >> 52) & 0x7FF);
    int64_t v;
    // 1076 is 1023 + 53, so magnitudes from 2^53 up, infinities and NaN become 2^53 with the sign
    // applied below. It also keeps k at 52 or less, so the shift by 52 - k cannot go negative.
    if (e >= 1076)
        v = int64_t(1) << 53;
    else if (e < 1023)
        v = 0;
    else {
        int k = e - 1023;
        uint64_t frac = b & ((uint64_t(1) << 52) - 1);
        v = static_cast<int64_t>((uint64_t(1) << k) + (k ? frac >> (52 - k) : 0));
    }
    return negative ? -v : v;
}

// Takes magnitudes up to 2^53 - 1 and throws serialize_fail above that. For 5, k = 2, the fraction
// is (5 - 4) << 50 and the exponent field is 1025, giving 0x4014000000000000.
uint64_t int64_to_double_bytes(int64_t v) {
    // Zero has no leading 1 bit to find, and __builtin_clzll is undefined for it.
    if (v == 0)
        return 0;
    constexpr uint64_t limit = (uint64_t(1) << 53) - 1;
    // Negating as unsigned gives the right magnitude, 2^63, even for the lowest int64_t, where -v
    // would overflow.
    uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (mag > limit)
        throw serialize_fail();
    int k = 63 - __builtin_clzll(mag);
    uint64_t frac = (mag - (uint64_t(1) << k)) << (52 - k);
    return (v < 0 ? uint64_t(1) << 63 : 0) | (uint64_t(1023 + k) << 52) | frac;
}

void put_bytes(writer_t w, const void* p, size_t n) {
    if (n == 0)
        return;
    w->sputn(static_cast<const char*>(p), static_cast<std::streamsize>(n));
}
void put_u8(writer_t w, uint8_t v) {
    put_bytes(w, &v, 1);
}
void put_u16(writer_t w, uint16_t v) {
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    put_bytes(w, b, 2);
}
void put_u32(writer_t w, uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    put_bytes(w, b, 4);
}
void put_u64(writer_t w, uint64_t v) {
    put_u32(w, static_cast<uint32_t>(v >> 32));
    put_u32(w, static_cast<uint32_t>(v));
}

// Writes the low 29 bits in one to four bytes, high bits first, where a set top bit announces
// another byte. 0x4000 needs three: 0x81 0x80 0x00.
void put_u29(writer_t w, uint32_t v) {
    v &= 0x1FFFFFFF;
    uint8_t b[4];
    int n;
    if (v < 0x80) {
        b[0] = uint8_t(v);
        n = 1;
    } else if (v < 0x4000) {
        b[0] = uint8_t(0x80 | v >> 7);
        b[1] = uint8_t(v & 0x7F);
        n = 2;
    } else if (v < 0x200000) {
        b[0] = uint8_t(0x80 | v >> 14);
        b[1] = uint8_t(0x80 | ((v >> 7) & 0x7F));
        b[2] = uint8_t(v & 0x7F);
        n = 3;
    } else {
        b[0] = uint8_t(0x80 | v >> 22);
        b[1] = uint8_t(0x80 | ((v >> 15) & 0x7F));
        b[2] = uint8_t(0x80 | ((v >> 8) & 0x7F));
        // The fourth byte has no continuation flag and carries 8 bits, which makes 7 + 7 + 7 + 8 =
        // 29.
        b[3] = uint8_t(v);
        n = 4;
    }
    put_bytes(w, b, static_cast<size_t>(n));
}

// Reads at most four bytes, so the result stays below 2^29. For 0x81 0x80 0x00, v goes 1, 128, and
// the last byte returns 128 << 7 = 0x4000.
uint32_t read_u29(reader_t& r) {
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        uint8_t b = r.read_u8();
        if (!(b & 0x80))
            return (v << 7) | b;
        v = (v << 7) | (b & 0x7F);
    }
    return (v << 8) | r.read_u8();
}

// The limit matches the one in amf0_string::type, so the marker and the width of the length agree;
// change them together.
void put_amf0_name(writer_t w, std::string_view name) {
    if (name.size() >= 65536)
        put_u32(w, static_cast<uint32_t>(name.size()));
    else
        put_u16(w, static_cast<uint16_t>(name.size()));
    put_bytes(w, name.data(), name.size());
}

// ---- markers ----

namespace {

// -1 means no AMF0 marker, as for type_int, type_xml and type_byte_array;
// amf_type_base::amf0_write then throws before writing a byte.
int amf0_marker_of(int t) {
    switch (t) {
        case type_undefined:
            return 0x06;
        case type_null:
            return 0x05;
        case type_bool:
        case type_true:
        case type_false:
            return 0x01;
        case type_string:
            return 0x02;
        case type_number:
            return 0x00;
        case type_date:
            return 0x0B;
        case type_xml_document:
            return 0x0F;
        case type_object:
            return 0x03;
        case type_array:
            return 0x0A;
        case type_object_end:
            return 0x09;
        case type_long_string:
            return 0x0C;
        case type_typed_object:
            return 0x10;
        case type_associative:
            return 0x08;
        default:
            return -1;
    }
}

int amf3_marker_of(int t) {
    switch (t) {
        case type_undefined:
            return 0x00;
        case type_null:
            return 0x01;
        case type_int:
            return 0x04;
        case type_string:
        case type_long_string:
            return 0x06;
        case type_number:
            return 0x05;
        case type_date:
            return 0x08;
        case type_xml_document:
            return 0x07;
        case type_xml:
            return 0x0B;
        case type_object:
        case type_typed_object:
            return 0x0A;
        case type_array:
        case type_associative:
            return 0x09;
        case type_byte_array:
            return 0x0C;
        case type_true:
            return 0x03;
        case type_false:
            return 0x02;
        default:
            // The types from type_vector_int to type_dictionary map in order to 0x0D to 0x11, so
            // type_vector_double, 14, gives 0x0F.
            return t >= type_vector_int && t <= type_dictionary ? 0x0D + (t - type_vector_int) : -1;
    }
}

}  // namespace

// The lists hold bare amf_type numbers, so renumbering that enum means editing them too. Version 0
// picks the AMF0 table, any other version the AMF3 one.
bool marker_accepts(int version, uint8_t m, int t) {
    auto in = [&](std::initializer_list<int> ts) {
        for (int x : ts)
            if (x == t)
                return true;
        return false;
    };
    if (version == 0) {
        switch (m) {
            case 0x00:
                return in({5});
            case 0x01:
                // Both 100 and 101 are needed because amf_bool reports its type from the value it
                // holds before the read, not from the one about to arrive.
                return in({2, 100, 101});
            case 0x02:
            case 0x0C:
                return in({4});
            case 0x03:
            case 0x08:
            case 0x10:
                return in({9});
            case 0x05:
                return in({1});
            case 0x06:
                return in({0});
            case 0x07:
                return in({9, 10, 105});
            case 0x09:
                return in({102});
            case 0x0A:
                return in({10});
            case 0x0B:
                return in({6});
            case 0x0F:
                return in({7});
            default:
                return false;
        }
    }
    switch (m) {
        case 0x00:
            return in({0});
        case 0x01:
            return in({1});
        case 0x02:
        case 0x03:
            return in({2, 100, 101});
        case 0x04:
            return in({3});
        case 0x05:
            return in({5});
        case 0x06:
            return in({4});
        case 0x07:
            return in({7});
        case 0x08:
            return in({6});
        case 0x09:
            return in({10});
        case 0x0A:
            return in({9});
        case 0x0B:
            return in({8});
        case 0x0C:
            return in({11});
        default:
            return m >= 0x0D && m <= 0x11 && t == 12 + (m - 0x0D);
    }
}

// Peeks at the marker and consumes it only if it fits the value's type, so after a mismatch the
// cursor still stands on the marker.
static void base_read(amf_type_base& v, reader_t& r, int version) {
    if (!r.left())
        throw reader_overbound();
    uint8_t m = *r.cursor();
    if (!marker_accepts(version, m, v.type())) {
        LOG(ERROR) << (version == 0 ? "Unexpected AMF0 marker " : "Unexpected AMF3 marker ") << int(m);
        throw type_unmatch_fail();
    }
    r.skip(1);
    v.marker = m;
    if (version == 0 && m == 0x07)
        v.is_reference = 1;
}

void amf_type_base::amf0_read(reader_t& r) {
    base_read(*this, r, 0);
}
void amf_type_base::amf3_read(reader_t& r) {
    base_read(*this, r, 3);
}

void amf_type_base::amf0_write(writer_t w) {
    int m = amf0_marker_of(type());
    if (m < 0) {
        LOG(ERROR) << "Unsupported type for AMF0 serialization" << type();
        throw type_unmatch_fail();
    }
    put_u8(w, static_cast<uint8_t>(m));
}

void amf_type_base::amf3_write(writer_t w) {
    int m = amf3_marker_of(type());
    if (m < 0) {
        LOG(ERROR) << "Unsupported type for AMF3 serialization" << type();
        throw type_unmatch_fail();
    }
    put_u8(w, static_cast<uint8_t>(m));
}

// ---- scalars ----

void amf_bool::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    value = r.read_u8() != 0;
}

void amf_bool::amf0_write(writer_t w) {
    amf_type_base::amf0_write(w);
    put_u8(w, value ? 1 : 0);
}

// The marker is the whole value here, so no body follows and the base read is not used.
void amf_bool::amf3_read(reader_t& r) {
    if (!r.left())
        throw reader_overbound();
    uint8_t m = *r.cursor();
    if (m != 0x02 && m != 0x03)
        throw type_unmatch_fail();
    r.skip(1);
    marker = m;
    value = m == 0x03;
}

void amf_int::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    uint32_t u = read_u29(r);
    // Bit 28 is the sign; setting the three bits above it extends it to 32 bits. 0x1FFFFFFF
    // becomes 0xFFFFFFFF, which is -1, while 0x0FFFFFFF stays 268435455.
    value = (u & 0x10000000) ? static_cast<int32_t>(u | 0xE0000000u) : static_cast<int32_t>(u);
}

// Values from -2^28 to 2^28 - 1 come back unchanged through amf3_read, since 29 bits are kept and
// the top one is read as the sign.
void amf_int::amf3_write(writer_t w) {
    amf_type_base::amf3_write(w);
    if (static_cast<uint32_t>(value) >= (1u << 29))
        LOG(WARNING) << "Encode an AMF int larger than 2^29, truncate it";
    put_u29(w, static_cast<uint32_t>(value));
}

// Copies the bits instead of converting the number: 1.0 is kept as 0x3FF0000000000000.
amf_number amf_number::of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return amf_number(b);
}

double amf_number::as_double() const {
    double d;
    std::memcpy(&d, &value, 8);
    return d;
}

void amf_number::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    value = r.read_u64();
}
void amf_number::amf0_write(writer_t w) {
    amf_type_base::amf0_write(w);
    put_u64(w, value);
}
void amf_number::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    value = r.read_u64();
}
void amf_number::amf3_write(writer_t w) {
    amf_type_base::amf3_write(w);
    put_u64(w, value);
}

void amf_int64_indouble::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    if (r.left() < 8)
        throw deserialize_fail();
    value = double_bytes_to_int64(r.read_u64());
}
void amf_int64_indouble::amf0_write(writer_t w) {
    // Converted before the marker goes out, so a value that does not fit throws with nothing
    // written.
    uint64_t b = int64_to_double_bytes(value);
    amf_type_base::amf0_write(w);
    put_u64(w, b);
}
void amf_int64_indouble::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    if (r.left() < 8)
        throw deserialize_fail();
    value = double_bytes_to_int64(r.read_u64());
}
void amf_int64_indouble::amf3_write(writer_t w) {
    uint64_t b = int64_to_double_bytes(value);
    amf_type_base::amf3_write(w);
    put_u64(w, b);
}

void amf0_string::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    length = marker == 0x0C ? r.read_u32() : r.read_u16();
    // Points into the reader's buffer without copying, so that buffer must outlive the value. The
    // pointer has to be taken before skip moves the cursor.
    data = reinterpret_cast<const char*>(r.cursor());
    r.skip(length);
}

void amf0_string::amf0_write(writer_t w) {
    amf_type_base::amf0_write(w);
    put_amf0_name(w, view());
}

// ---- handles ----

amf_string::amf_string(amf_serialize_runtime* rt, bool create) : amf_reference_type(rt) {
    if (create)
        index = rt->append(string_entry{});
}

// The length matters only in AMF0, where it picks marker 0x02 or 0x0C; AMF3 uses 0x06 for both. An
// unset handle, or one naming another kind of entry, reports type_string instead of throwing.
int amf_string::type() const {
    if (!valid() || index >= runtime->values.size())
        return type_string;
    const auto* e = boost::get<string_entry>(&runtime->values[index]);
    return e && e->text().size() >= 65536 ? type_long_string : type_string;
}

std::string amf_string::str() const {
    return std::string(runtime->entry<string_entry>(index).text());
}

// Changes the entry itself, so other handles and members with the same index see the new text.
void amf_string::assign(const std::string& s) {
    auto& e = runtime->entry<string_entry>(index);
    e.owned = s;
    e.is_owned = true;
}

amf_date::amf_date(amf_serialize_runtime* rt, bool create) : amf_reference_type(rt) {
    if (create)
        index = rt->append(date_entry{});
}
uint64_t amf_date::pattern() const {
    return runtime->entry<date_entry>(index).pattern;
}
void amf_date::set_pattern(uint64_t p) {
    runtime->entry<date_entry>(index).pattern = p;
}

const uint8_t* amf_readable_raw::data() const {
    return runtime->entry<raw_entry>(index).begin;
}
uint32_t amf_readable_raw::size() const {
    const auto& e = runtime->entry<raw_entry>(index);
    return static_cast<uint32_t>(e.end - e.begin);
}

amf_raw_type::amf_raw_type(amf_serialize_runtime* rt, bool create, int rawType) : amf_readable_raw(rt) {
    if (create)
        index = rt->append(raw_entry{rawType, nullptr, nullptr});
}

// Stores two pointers and no copy; the bytes must stay in place as long as the entry is read.
void amf_raw_type::set_view(const uint8_t* p, uint32_t n) {
    auto& e = runtime->entry<raw_entry>(index);
    e.begin = p;
    e.end = p + n;
}

amf_object::amf_object(amf_serialize_runtime* rt, bool create, const uint32_t* traits)
    : amf_reference_type(rt) {
    if (create) {
        object_entry e;
        e.traits_index = traits ? static_cast<int32_t>(*traits) : -1;
        index = rt->append(std::move(e));
    }
}

// The associative flag wins over traits, and a traits index of 0 already counts as typed.
int amf_object::type() const {
    if (associative)
        return type_associative;
    if (valid() && index < runtime->values.size()) {
        const auto* e = boost::get<object_entry>(&runtime->values[index]);
        if (e && e->traits_index >= 0)
            return type_typed_object;
    }
    return type_object;
}

// A dynamic member hides a sealed one of the same name. The result is null when neither exists,
// and should not be held across an append.
const amf_member* amf_object::find(const char* name) {
    auto& e = runtime->entry<object_entry>(index);
    auto it = e.dynamic_members.find(name);
    if (it != e.dynamic_members.end())
        return &it->second;
    it = e.sealed_members.find(name);
    return it != e.sealed_members.end() ? &it->second : nullptr;
}

// Searches and creates dynamic members only, so setting a name that exists just as a sealed member
// adds a dynamic one, which find then returns first. The boost::bad_get thrown for another kind is
// not an amf_fail_base.
template <typename M>
M& amf_object::member_of_kind(const char* name) {
    auto& e = runtime->entry<object_entry>(index);
    auto it = e.dynamic_members.find(name);
    if (it == e.dynamic_members.end())
        it = e.dynamic_members.emplace(name, M{}).first;
    return boost::get<M>(it->second);  // another kind: boost::bad_get, the member unchanged
}

// An absent member throws object_error and another kind type_unmatch_fail; a number_member counts
// as another kind, even with a whole number in it.
int32_t amf_object::get_int(const char* name) {
    const amf_member* m = find(name);
    if (!m)
        throw object_error();
    const auto* v = boost::get<int_member>(m);
    if (!v)
        throw type_unmatch_fail();
    return v->value;
}

int32_t amf_object::get_int(const char* name, int32_t dflt) {
    const amf_member* m = find(name);
    const auto* v = m ? boost::get<int_member>(m) : nullptr;
    return v ? v->value : dflt;
}

int64_t amf_object::get_number(const char* name, int64_t dflt) {
    const amf_member* m = find(name);
    const auto* v = m ? boost::get<number_member>(m) : nullptr;
    // The all-ones pattern counts as not set. Decoded, its exponent field 0x7FF and its sign bit
    // would turn it into -2^53.
    if (!v || v->bytes == 0xFFFFFFFFFFFFFFFFull)
        return dflt;
    return double_bytes_to_int64(v->bytes);
}

bool amf_object::get_bool(const char* name, bool dflt) {
    const amf_member* m = find(name);
    const auto* v = m ? boost::get<bool_member>(m) : nullptr;
    return v ? v->value : dflt;
}

// Leaves `out` alone when the member is absent, of another kind or without an index, so the caller
// can preset a default.
void amf_object::get_string(const char* name, std::string& out) {
    const amf_member* m = find(name);
    const auto* v = m ? boost::get<index_member>(m) : nullptr;
    if (!v || v->index == no_index)
        return;
    out = std::string(runtime->entry<string_entry>(v->index).text());
}

// Unlike get_string, a missing member does change `out`: its index becomes no_index. The runtime
// pointer is not set, so `out` must already belong to this object's runtime.
void amf_object::get_reference(const char* name, amf_reference_type& out) {
    const amf_member* m = find(name);
    const auto* v = m ? boost::get<index_member>(m) : nullptr;
    out.index = v ? v->index : no_index;
}

void amf_object::set_int(const char* name, int32_t v) {
    member_of_kind<int_member>(name).value = v;
}
void amf_object::set_number(const char* name, int64_t v) {
    // Converted first, so a value out of range throws before any member is created.
    uint64_t b = int64_to_double_bytes(v);
    member_of_kind<number_member>(name).bytes = b;
}
void amf_object::set_bool(const char* name, bool v) {
    member_of_kind<bool_member>(name).value = v;
}
void amf_object::set_undefined(const char* name) {
    member_of_kind<undefined_member>(name);
}
void amf_object::set_null(const char* name) {
    member_of_kind<null_member>(name);
}

// Reuses the string entry the member already names, so others sharing that index change too; an
// index naming another kind of entry throws type_unmatch_fail.
void amf_object::set_string(const char* name, const std::string& v) {
    uint32_t idx = member_of_kind<index_member>(name).index;
    if (idx == no_index) {
        idx = runtime->append(string_entry{});
        // The table may have moved: look the member up again.
        member_of_kind<index_member>(name).index = idx;
    }
    auto& e = runtime->entry<string_entry>(idx);
    e.owned = v;
    e.is_owned = true;
}

void amf_object::set_reference(const char* name, const amf_reference_type& ref) {
    member_of_kind<index_member>(name).index = ref.index;
}

amf_array::amf_array(amf_serialize_runtime* rt, bool create) : amf_reference_type(rt) {
    if (create) {
        array_entry e;
        // More than a speed-up: reference_slot sizes the dense part by this capacity, and with a
        // capacity of 0 the test `i < 2 * c` would send even index 0 to the sparse map.
        e.dense_arr.reserve(128);
        index = rt->append(std::move(e));
    }
}

uint32_t amf_array::size() {
    return runtime->entry<array_entry>(index).length;
}

amf_member* amf_array::element_slot(uint32_t i) {
    auto& a = runtime->entry<array_entry>(index);
    if (i < a.dense_arr.size())
        return &a.dense_arr[i];
    auto it = a.sparse_arr.find(i);
    return it != a.sparse_arr.end() ? &it->second : nullptr;
}

void amf_array::get_string(uint32_t i, std::string& out) {
    amf_member* m = element_slot(i);
    const auto* v = m ? boost::get<index_member>(m) : nullptr;
    if (!v || v->index == no_index)
        return;
    out = std::string(runtime->entry<string_entry>(v->index).text());
}

void amf_array::get_reference(uint32_t i, amf_reference_type& out) {
    amf_member* m = element_slot(i);
    const auto* v = m ? boost::get<index_member>(m) : nullptr;
    out.index = v ? v->index : no_index;
}

// The index must lie below the capacity, so nothing here reallocates. Placing 5 in an array of
// size 2 fills 2, 3 and 4 with undefined and appends at 5.
static void place_dense(array_entry& a, uint32_t i, const amf_member& m) {
    LOG_IF(FATAL, i >= a.dense_arr.capacity()) << "Assert failed: ind < arr.dense_arr.capacity()";
    if (i < a.dense_arr.size()) {
        a.dense_arr[i] = m;
        return;
    }
    a.dense_arr.resize(i, undefined_member{});
    a.dense_arr.push_back(m);
}

// New indexes below twice the dense capacity go into the vector, others into the map. With a
// capacity of 128, 100 is stored directly, 200 first reserves 256, and 300 goes to the map. An
// element already there must be an index_member, or boost::get throws.
index_member& amf_array::reference_slot(uint32_t i) {
    if (amf_member* m = element_slot(i))
        return boost::get<index_member>(*m);
    auto& a = runtime->entry<array_entry>(index);
    if (i >= a.length)
        a.length = i + 1;
    size_t c = a.dense_arr.capacity();
    if (i < 2 * c) {
        if (i >= c) {
            a.dense_arr.reserve(2 * c);
            size_t cap = a.dense_arr.capacity();
            // min_sparse is the lowest index in the map, so this test avoids a scan when nothing
            // there fits the new capacity.
            if (a.min_sparse < cap) {
                a.min_sparse = no_index;
                // Elements now below the capacity must move, or element_slot would find the
                // undefined filler in the dense part before them.
                for (auto it = a.sparse_arr.begin(); it != a.sparse_arr.end();) {
                    if (it->first < cap) {
                        place_dense(a, it->first, it->second);
                        it = a.sparse_arr.erase(it);
                    } else {
                        a.min_sparse = std::min(a.min_sparse, it->first);
                        ++it;
                    }
                }
            }
        }
        // A moved element may have stretched the dense part past i already; place_dense then
        // overwrites the filler at i.
        place_dense(a, i, index_member{});
        return boost::get<index_member>(a.dense_arr[i]);
    }
    a.min_sparse = std::min(a.min_sparse, i);
    return boost::get<index_member>(a.sparse_arr.emplace(i, index_member{}).first->second);
}

void amf_array::set_reference(uint32_t i, const amf_reference_type& ref) {
    reference_slot(i).index = ref.index;
}

}  // namespace rtmfplib::amf
