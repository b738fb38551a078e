/*
 * A codec works on a value object; scalars carry their data themselves, while handles name an
 * entry in the runtime's table. Objects and arrays keep members that are either small scalars or
 * indexes into the same table, which is how values nest and share. A handle therefore makes sense
 * only with the runtime whose table its index came from, and that runtime must outlive it. String
 * views and raw entries point to bytes held elsewhere, so those bytes must outlive the entries.
 * Failures are reported by exception.
 */
#pragma once
// The AMF value model: a runtime that owns every composite value of one message in a table addressed
// by index (with the reference tables AMF0 and AMF3 need), scalar value classes, and handles (index +
// runtime) for strings, objects, arrays, dates and raw byte values. Each value class encodes and
// decodes itself in AMF0 and AMF3.

#include <boost/variant.hpp>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "source/rtmfpstack/sources/byte_io.h"

namespace rtmfplib {

// Not derived from amf_fail_base, so a handler for that type does not catch it.
struct still_not_implied : std::exception {
    const char* what() const noexcept override { return "Call a function which is still not implied"; }
};

namespace amf {

// The values 12 to 16 must stay consecutive, because the AMF3 markers 0x0D to 0x11 are computed
// from them. Those from 100 up are finer cases that type() may report for a bool, string or
// object, plus the object end, so that the right marker is chosen.
enum amf_type : int {
    type_undefined = 0,
    type_null = 1,
    type_bool = 2,
    type_int = 3,
    type_string = 4,
    type_number = 5,
    type_date = 6,
    type_xml_document = 7,
    type_xml = 8,
    type_object = 9,
    type_array = 10,
    type_byte_array = 11,
    type_vector_int = 12,
    type_vector_uint = 13,
    type_vector_double = 14,
    type_vector_object = 15,
    type_dictionary = 16,
    type_true = 100,
    type_false = 101,
    type_object_end = 102,
    type_long_string = 103,
    type_typed_object = 104,
    type_associative = 105,
};

// Lets one handler catch the AMF failures declared below.
struct amf_fail_base : std::exception {};
struct deserialize_fail : amf_fail_base {
    const char* what() const noexcept override { return "AMF Deserialize failure"; }
};
// Thrown by entry for an index beyond the value table, which includes the no_index of an unset
// handle.
struct reference_fail : amf_fail_base {
    const char* what() const noexcept override { return "AMF reference error"; }
};
// Covers two cases: a marker that does not fit the value being read or written, and a member or
// table entry of another kind than the one asked for.
struct type_unmatch_fail : amf_fail_base {
    const char* what() const noexcept override { return "AMF type unmatch"; }
};
struct object_error : amf_fail_base {
    const char* what() const noexcept override { return "AMF object acess error"; }
};
struct serialize_fail : amf_fail_base {
    const char* what() const noexcept override { return "AMF serialize failure"; }
};

// Marks an unset handle or index_member, and in array_entry an empty sparse map.
constexpr uint32_t no_index = 0xFFFFFFFFu;

// Members of objects and arrays.
struct undefined_member {};
struct null_member {};
struct int_member {
    int32_t value = 0;
};
struct number_member {
    uint64_t bytes = 0;  // the double's 8 wire bytes, big-endian, as a number
};
struct bool_member {
    bool value = false;
};
// Holds a position in amf_serialize_runtime::values, so several members can name the same value.
struct index_member {
    uint32_t index = no_index;
};
using amf_member =
    boost::variant<undefined_member, null_member, int_member, number_member, bool_member, index_member>;

// The text is either a view of bytes held elsewhere or an owned copy. The flag decides, not the
// content, so an owned empty string still replaces an earlier view.
struct string_entry {
    const char* view = nullptr;
    uint32_t view_length = 0;
    std::string owned;
    bool is_owned = false;
    // Use the result before the next append: a short owned string may keep its characters inside
    // the entry, which moves when the table reallocates.
    std::string_view text() const {
        return is_owned ? std::string_view(owned) : std::string_view(view, view_length);
    }
};
struct traits_entry {
    bool dynamic = true;
    bool externalizable = false;
    std::string class_name;
    std::vector<std::string> sealed_names;
};
// A negative traits_index means no traits. The two maps may hold the same name, and lookups then
// prefer the dynamic member.
struct object_entry {
    int32_t traits_index = -1;
    std::map<std::string, amf_member> dynamic_members;
    std::map<std::string, amf_member> sealed_members;
};
// `length` is one past the highest index set through reference_slot, not a count of elements.
// Indexes below the capacity of dense_arr belong there, with undefined_member in the holes; the
// rest sit in sparse_arr, whose lowest key is min_sparse.
struct array_entry {
    uint32_t length = 0;
    uint32_t min_sparse = no_index;
    std::vector<amf_member> dense_arr;
    std::map<uint32_t, amf_member> sparse_arr;
};
struct date_entry {
    uint64_t pattern = 0;
};
// A half-open byte range that is not owned; the default pair of null pointers has size 0.
struct raw_entry {
    int32_t raw_type = 0;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};
using amf_entry =
    boost::variant<string_entry, traits_entry, object_entry, array_entry, date_entry, raw_entry>;

class amf_serialize_runtime {
  public:
    // Strings, traits and objects are numbered separately, so the same reference number can name a
    // different value in each table.
    std::map<uint32_t, uint32_t> string_refs, traits_refs, object_refs;
    std::vector<amf_entry> values;
    // Nesting of the value being decoded; a peer cannot make the decoders recurse without bound.
    uint32_t depth = 0;
    static constexpr uint32_t max_depth = 64;

    void clear();
    uint32_t append(amf_entry e);
    // The reference is valid until the next append or clear; keep the index and call this again
    // instead.
    template <typename T>
    T& entry(uint32_t index) {
        if (index >= values.size())
            throw reference_fail();
        T* p = boost::get<T>(&values[index]);
        if (!p)
            throw type_unmatch_fail();
        return *p;
    }
    // Reference number → value index while decoding; a number never registered names index 0.
    uint32_t lookup(std::map<uint32_t, uint32_t>& table, uint32_t number) { return table[number]; }
    // Numbers run from 0 without gaps, so the table's size is the next free one: with 0, 1 and 2
    // registered it is 3.
    static uint32_t next_number(const std::map<uint32_t, uint32_t>& table) {
        return static_cast<uint32_t>(table.size());
    }
};

std::unique_ptr<amf_serialize_runtime> create_runtime();
// Ownership passes in and the runtime is destroyed before the call returns; handles that still
// point to it must not be used afterwards.
void release_runtime(std::unique_ptr<amf_serialize_runtime> rt);

int64_t double_bytes_to_int64(uint64_t bytes);
uint64_t int64_to_double_bytes(int64_t v);

using writer_t = std::streambuf*;
using reader_t = parse::byte_reader;

// type() steers both directions: reading accepts only markers that fit it, and writing derives the
// marker from it.
class amf_type_base {
  public:
    amf_type_base() = default;
    amf_type_base(const amf_type_base&) = default;
    amf_type_base& operator=(const amf_type_base&) = default;
    virtual int type() const = 0;
    virtual ~amf_type_base() = default;
    // The base operations handle the marker alone; derived classes then read or write the body.
    virtual void amf0_read(reader_t& r);
    virtual void amf0_write(writer_t w);
    virtual void amf3_read(reader_t& r);
    virtual void amf3_write(writer_t w);

    // Set to 1 when an AMF0 read meets marker 0x07, meaning that a reference stands in place of
    // the value.
    uint8_t is_reference = 0;
    // The marker consumed by the last read; 0xFF, which marker_accepts refuses in both formats,
    // until then.
    uint8_t marker = 0xFF;
};

// True when `marker` may start a value of type `t` in the given format (0 = AMF0).
bool marker_accepts(int version, uint8_t marker, int t);

// These values have no body, so the base operations do all the work. amf_object_end exists in AMF0
// only: AMF3 has no marker for it, and writing it there throws type_unmatch_fail.
template <int N>
class amf_null_type : public amf_type_base {
  public:
    int type() const override { return N; }
};
using amf_undefined = amf_null_type<0>;
using amf_null = amf_null_type<1>;
using amf_object_end = amf_null_type<102>;

class amf_bool : public amf_type_base {
  public:
    explicit amf_bool(bool v = false) : value(v) {}
    // Follows the current value, which is why no amf3_write is needed: the base writes 0x03 for
    // true and 0x02 for false, and that is the complete encoding.
    int type() const override { return value ? type_true : type_false; }
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    void amf3_read(reader_t& r) override;
    bool value;
};

class amf_int : public amf_type_base {
  public:
    explicit amf_int(int32_t v = 0) : value(v) {}
    int type() const override { return type_int; }
    // AMF0 has no integer marker here; an integer goes out as amf_int64_indouble or amf_number
    // instead.
    void amf0_read(reader_t&) override { throw still_not_implied(); }
    void amf0_write(writer_t) override { throw still_not_implied(); }
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t w) override;
    int32_t value;
};

// A number kept as the 8 bytes of its double, untouched in both directions.
class amf_number : public amf_type_base {
  public:
    explicit amf_number(uint64_t bytes = 0) : value(bytes) {}
    static amf_number of(double d);
    double as_double() const;
    int type() const override { return type_number; }
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t w) override;
    uint64_t value;
};

// A signed 64-bit integer carried as an AMF number.
class amf_int64_indouble : public amf_type_base {
  public:
    // Decoding drops fractions and caps at 2^53 either way; encoding throws serialize_fail beyond
    // 2^53 - 1.
    explicit amf_int64_indouble(int64_t v = 0) : value(v) {}
    int type() const override { return type_number; }
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t w) override;
    int64_t value;
};

// A string value over bytes it does not own (AMF0 only).
class amf0_string : public amf_type_base {
  public:
    amf0_string() = default;
    // The bytes are not copied and must stay in place while this value is used.
    amf0_string(const char* p, uint32_t n) : data(p), length(n) {}
    int type() const override { return length >= 65536 ? type_long_string : type_string; }
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    std::string_view view() const { return {data, length}; }
    const char* data = nullptr;
    uint32_t length = 0;
};

// Copying a handle copies the index, so both copies act on the same entry. The runtime is not
// owned.
class amf_reference_type {
  public:
    explicit amf_reference_type(amf_serialize_runtime* rt = nullptr) : runtime(rt) {}
    // Tests only that an index was set; whether it lies in the table and names the right kind
    // shows when entry is called.
    bool valid() const { return index != no_index; }
    uint32_t index = no_index;
    amf_serialize_runtime* runtime;
};

class amf_string : public amf_type_base, public amf_reference_type {
  public:
    // `create` appends an empty entry at once; without it the handle stays unset until an index is
    // stored in it, as get_reference does.
    amf_string(amf_serialize_runtime* rt, bool create);
    int type() const override;
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t w) override;
    std::string str() const;
    void assign(const std::string& s);
};

class amf_date : public amf_type_base, public amf_reference_type {
  public:
    amf_date(amf_serialize_runtime* rt, bool create);
    int type() const override { return type_date; }
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t w) override;
    uint64_t pattern() const;
    void set_pattern(uint64_t p);
};

class amf_readable_raw : public amf_reference_type {
  public:
    using amf_reference_type::amf_reference_type;
    const uint8_t* data() const;
    uint32_t size() const;
};

class amf_raw_type : public amf_readable_raw {
  public:
    amf_raw_type(amf_serialize_runtime* rt, bool create, int rawType);
    void set_view(const uint8_t* p, uint32_t n);
};

// N serves as both the reported type and the raw_type stored in a new entry. Of the three aliases
// only amf_oldxml has an AMF0 marker, 0x0F.
template <int N>
class amf3_apply_raw_type : public amf_type_base, public amf_raw_type {
  public:
    amf3_apply_raw_type(amf_serialize_runtime* rt, bool create) : amf_raw_type(rt, create, N) {}
    int type() const override { return N; }
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t w) override;
};
using amf_oldxml = amf3_apply_raw_type<type_xml_document>;
using amf_xml = amf3_apply_raw_type<type_xml>;
using amf_byte_array = amf3_apply_raw_type<type_byte_array>;

// AMF3 vectors and dictionaries: read so the input can be skipped and references stay in step.
template <int N>
class amf_pending_type : public amf_type_base, public amf_readable_raw {
  public:
    // There is no `create` flag, so the handle starts unset.
    explicit amf_pending_type(amf_serialize_runtime* rt) : amf_readable_raw(rt) {}
    int type() const override { return N; }
    void amf0_read(reader_t&) override { throw still_not_implied(); }
    void amf0_write(writer_t) override { throw still_not_implied(); }
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t) override { throw still_not_implied(); }
};

// Setters create a missing member but never change the kind of an existing one: set_null on an int
// member throws boost::bad_get. The getters with a default treat a member of another kind as
// absent.
class amf_object : public amf_type_base, public amf_reference_type {
  public:
    amf_object(amf_serialize_runtime* rt, bool create, const uint32_t* traits = nullptr);
    int type() const override;
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t w) override;

    int32_t get_int(const char* name);
    int32_t get_int(const char* name, int32_t dflt);
    int64_t get_number(const char* name, int64_t dflt);
    bool get_bool(const char* name, bool dflt);
    void get_string(const char* name, std::string& out);
    void get_reference(const char* name, amf_reference_type& out);
    void set_int(const char* name, int32_t v);
    void set_number(const char* name, int64_t v);
    void set_bool(const char* name, bool v);
    void set_undefined(const char* name);
    void set_null(const char* name);
    void set_string(const char* name, const std::string& v);
    // Stores the index without checking it, so `ref` must belong to the same runtime; an unset
    // handle stores no_index.
    void set_reference(const char* name, const amf_reference_type& ref);

    // Nonzero makes type() report type_associative, so the marker written is 0x08 in AMF0 and 0x09
    // in AMF3, the latter shared with arrays.
    uint8_t associative = 0;

  private:
    const amf_member* find(const char* name);
    template <typename M>
    M& member_of_kind(const char* name);
};

class amf_array : public amf_type_base, public amf_reference_type {
  public:
    amf_array(amf_serialize_runtime* rt, bool create);
    int type() const override { return type_array; }
    void amf0_read(reader_t& r) override;
    void amf0_write(writer_t w) override;
    void amf3_read(reader_t& r) override;
    void amf3_write(writer_t w) override;

    // Returns the stored length, holes included: setting only index 9 gives 10.
    uint32_t size();
    void get_string(uint32_t i, std::string& out);
    void get_reference(uint32_t i, amf_reference_type& out);
    void set_reference(uint32_t i, const amf_reference_type& ref);

  private:
    // Null when the index is in neither part; a hole in the dense part yields its
    // undefined_member.
    amf_member* element_slot(uint32_t i);
    index_member& reference_slot(uint32_t i);
};

// Member codecs, shared by objects and arrays.
void amf0_read_member(amf_serialize_runtime& rt, reader_t& r, amf_member& m);
// The runtime is passed along because an index_member holds only a table position, not the value.
void amf0_write_member(amf_serialize_runtime& rt, writer_t w, const amf_member& m);
void amf3_read_member(amf_serialize_runtime& rt, reader_t& r, amf_member& m);
void amf3_write_member(amf_serialize_runtime& rt, writer_t w, const amf_member& m);

// Byte helpers for writers.
void put_bytes(writer_t w, const void* p, size_t n);
void put_u8(writer_t w, uint8_t v);
void put_u16(writer_t w, uint16_t v);
void put_u32(writer_t w, uint32_t v);
void put_u64(writer_t w, uint64_t v);
// Drops bits above the low 29 without an error, so callers must check the range themselves.
void put_u29(writer_t w, uint32_t v);
uint32_t read_u29(reader_t& r);
// AMF0 property names: u16 length, or u32 at 65536 bytes and more.
void put_amf0_name(writer_t w, std::string_view name);

}  // namespace amf
}  // namespace rtmfplib
