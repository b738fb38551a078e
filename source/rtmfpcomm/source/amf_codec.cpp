// The AMF0 and AMF3 bodies of the value classes and the member codecs.

#include <glog/logging.h>

#include <charconv>
#include <cstring>

#include "source/rtmfpcomm/source/amf_values.h"

namespace rtmfplib::amf {

namespace {

// Counts nesting while decoding; past the runtime's limit the input is refused.
class depth_guard {
  public:
    explicit depth_guard(amf_serialize_runtime& rt) : rt_(rt) {
        if (++rt_.depth > amf_serialize_runtime::max_depth) {
            --rt_.depth;
            throw deserialize_fail();
        }
    }
    ~depth_guard() { --rt_.depth; }

  private:
    amf_serialize_runtime& rt_;
};

std::string_view read_view(reader_t& r, uint32_t n) {
    const char* p = reinterpret_cast<const char*>(r.cursor());
    r.skip(n);
    return {p, n};
}

uint32_t new_string_entry(amf_serialize_runtime& rt, std::string_view v) {
    string_entry e;
    e.view = v.data();
    e.view_length = static_cast<uint32_t>(v.size());
    return rt.append(std::move(e));
}

// AMF3 string body (after the marker): a reference or an inline string, as a value index.
uint32_t amf3_read_string_body(amf_serialize_runtime& rt, reader_t& r) {
    uint32_t h = read_u29(r);
    if (!(h & 1))
        return rt.lookup(rt.string_refs, h >> 1);
    std::string_view v = read_view(r, h >> 1);
    uint32_t idx = new_string_entry(rt, v);
    if (!v.empty())
        rt.string_refs[amf_serialize_runtime::next_number(rt.string_refs)] = idx;
    return idx;
}

std::string amf3_read_string_text(amf_serialize_runtime& rt, reader_t& r) {
    uint32_t idx = amf3_read_string_body(rt, r);
    return std::string(rt.entry<string_entry>(idx).text());
}

void amf3_write_string_entry(amf_serialize_runtime& rt, writer_t w, uint32_t idx) {
    std::string_view text = rt.entry<string_entry>(idx).text();
    if (text.empty()) {
        put_u8(w, 0x01);
        return;
    }
    auto it = rt.string_refs.find(idx);
    if (it != rt.string_refs.end()) {
        put_u29(w, it->second << 1);
        return;
    }
    rt.string_refs[idx] = amf_serialize_runtime::next_number(rt.string_refs);
    std::string copy(text);  // writing may not move the table, but keep the bytes stable anyway
    put_u29(w, static_cast<uint32_t>(copy.size()) << 1 | 1);
    put_bytes(w, copy.data(), copy.size());
}

// Names, class names and keys are appended as fresh entries on every write: always inline.
void amf3_write_fresh_string(amf_serialize_runtime& rt, writer_t w, const std::string& s) {
    string_entry e;
    e.owned = s;
    e.is_owned = true;
    uint32_t idx = rt.append(std::move(e));
    amf3_write_string_entry(rt, w, idx);
}

// Looks `idx` up in an encoder's table: true (and the number) when it was written before; else
// registers it under the next number.
bool encoder_ref(std::map<uint32_t, uint32_t>& table, uint32_t idx, uint32_t& number) {
    auto it = table.find(idx);
    if (it != table.end()) {
        number = it->second;
        return true;
    }
    table[idx] = amf_serialize_runtime::next_number(table);
    return false;
}

uint32_t register_decoded(std::map<uint32_t, uint32_t>& table, uint32_t idx) {
    uint32_t n = amf_serialize_runtime::next_number(table);
    table[n] = idx;
    return n;
}

}  // namespace

// ---- strings ----

void amf_string::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    uint32_t n = marker == 0x0C ? r.read_u32() : r.read_u16();
    index = new_string_entry(*runtime, read_view(r, n));
}

void amf_string::amf0_write(writer_t w) {
    std::string text(runtime->entry<string_entry>(index).text());
    amf_type_base::amf0_write(w);
    put_amf0_name(w, text);
}

void amf_string::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    index = amf3_read_string_body(*runtime, r);
}

void amf_string::amf3_write(writer_t w) {
    runtime->entry<string_entry>(index);
    amf_type_base::amf3_write(w);
    amf3_write_string_entry(*runtime, w, index);
}

// ---- dates ----

void amf_date::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    uint64_t p = r.read_u64();
    r.read_u16();
    index = runtime->append(date_entry{p});
}

void amf_date::amf0_write(writer_t w) {
    uint64_t p = pattern();
    amf_type_base::amf0_write(w);
    put_u64(w, p);
    put_u16(w, 0);
}

void amf_date::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    uint32_t h = read_u29(r);
    if (!(h & 1)) {
        index = runtime->lookup(runtime->object_refs, h >> 1);
        return;
    }
    index = runtime->append(date_entry{});
    register_decoded(runtime->object_refs, index);
    runtime->entry<date_entry>(index).pattern = r.read_u64();
}

void amf_date::amf3_write(writer_t w) {
    uint64_t p = pattern();
    amf_type_base::amf3_write(w);
    uint32_t n;
    if (encoder_ref(runtime->object_refs, index, n)) {
        put_u29(w, n << 1);
        return;
    }
    put_u8(w, 0x01);
    put_u64(w, p);
}

// ---- raw values ----

template <int N>
void amf3_apply_raw_type<N>::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    uint32_t n = r.read_u32();
    const uint8_t* p = r.cursor();
    r.skip(n);
    index = runtime->append(raw_entry{N, p, p + n});
}

template <int N>
void amf3_apply_raw_type<N>::amf0_write(writer_t w) {
    const auto& e = runtime->entry<raw_entry>(index);
    const uint8_t* b = e.begin;
    uint32_t n = static_cast<uint32_t>(e.end - e.begin);
    amf_type_base::amf0_write(w);
    put_u32(w, n);
    put_bytes(w, b, n);
}

template <int N>
void amf3_apply_raw_type<N>::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    uint32_t h = read_u29(r);
    if (!(h & 1)) {
        index = runtime->lookup(runtime->object_refs, h >> 1);
        return;
    }
    const uint8_t* p = r.cursor();
    r.skip(h >> 1);
    index = runtime->append(raw_entry{N, p, p + (h >> 1)});
    register_decoded(runtime->object_refs, index);
}

template <int N>
void amf3_apply_raw_type<N>::amf3_write(writer_t w) {
    const auto& e = runtime->entry<raw_entry>(index);
    const uint8_t* b = e.begin;
    uint32_t n = static_cast<uint32_t>(e.end - e.begin);
    amf_type_base::amf3_write(w);
    uint32_t num;
    if (encoder_ref(runtime->object_refs, index, num)) {
        put_u29(w, num << 1);
        return;
    }
    put_u29(w, n << 1 | 1);
    put_bytes(w, b, n);
}

template class amf3_apply_raw_type<type_xml_document>;
template class amf3_apply_raw_type<type_xml>;
template class amf3_apply_raw_type<type_byte_array>;

template <int N>
void amf_pending_type<N>::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    const uint8_t* start = r.cursor();
    uint32_t h = read_u29(r);
    if (!(h & 1)) {
        index = runtime->lookup(runtime->object_refs, h >> 1);
        return;
    }
    index = runtime->append(raw_entry{N, nullptr, nullptr});
    register_decoded(runtime->object_refs, index);
    depth_guard guard(*runtime);
    uint32_t count = h >> 1;
    r.read_u8();
    if (N == type_vector_int || N == type_vector_uint) {
        for (uint32_t i = 0; i < count; ++i)
            r.skip(4);
    } else if (N == type_vector_double) {
        for (uint32_t i = 0; i < count; ++i)
            r.skip(8);
    } else {
        if (N == type_vector_object)
            amf3_read_string_body(*runtime, r);
        uint32_t items = N == type_dictionary ? 2 * count : count;
        for (uint32_t i = 0; i < items; ++i) {
            amf_member dropped;
            amf3_read_member(*runtime, r, dropped);
        }
    }
    auto& e = runtime->entry<raw_entry>(index);
    e.begin = start;
    e.end = r.cursor();
}

template class amf_pending_type<type_vector_int>;
template class amf_pending_type<type_vector_uint>;
template class amf_pending_type<type_vector_double>;
template class amf_pending_type<type_vector_object>;
template class amf_pending_type<type_dictionary>;

// ---- objects ----

void amf_object::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    if (is_reference) {
        index = runtime->lookup(runtime->object_refs, r.read_u16());
        return;
    }
    depth_guard guard(*runtime);
    index = static_cast<uint32_t>(runtime->values.size());
    register_decoded(runtime->object_refs, index);
    runtime->append(object_entry{});
    int32_t traits = -1;
    uint64_t count = UINT64_MAX;
    if (marker == 0x08) {
        associative = 1;
        count = r.read_u32();
    } else if (marker == 0x10) {
        uint32_t t = runtime->append(traits_entry{});
        register_decoded(runtime->traits_refs, t);
        uint16_t n = r.read_u16();
        runtime->entry<traits_entry>(t).class_name = std::string(read_view(r, n));
        traits = static_cast<int32_t>(t);
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint16_t n = r.read_u16();
        std::string name(read_view(r, n));
        if (name.empty()) {
            if (marker == 0x08)
                throw deserialize_fail();
            break;
        }
        amf_member m;
        amf0_read_member(*runtime, r, m);
        runtime->entry<object_entry>(index).dynamic_members[name] = m;
    }
    runtime->entry<object_entry>(index).traits_index = traits;
    if (marker == 0x08 && r.read_u16() != 0)
        throw deserialize_fail();
    amf_object_end end;
    end.amf0_read(r);
}

void amf_object::amf0_write(writer_t w) {
    runtime->entry<object_entry>(index);
    uint32_t n;
    if (encoder_ref(runtime->object_refs, index, n)) {
        put_u8(w, 0x07);
        put_u16(w, static_cast<uint16_t>(n));
        return;
    }
    amf_type_base::amf0_write(w);
    auto& e = runtime->entry<object_entry>(index);
    auto dyn = std::move(e.dynamic_members);
    auto sealed = std::move(e.sealed_members);
    int32_t traits = e.traits_index;
    try {
        if (associative) {
            put_u32(w, static_cast<uint32_t>(dyn.size()));
        } else if (traits >= 0) {
            put_amf0_name(w, runtime->entry<traits_entry>(static_cast<uint32_t>(traits)).class_name);
        }
        if (!associative)
            for (const auto& [k, m] : sealed) {
                put_amf0_name(w, k);
                amf0_write_member(*runtime, w, m);
            }
        for (const auto& [k, m] : dyn) {
            put_amf0_name(w, k);
            amf0_write_member(*runtime, w, m);
        }
        put_u16(w, 0);
        put_u8(w, 0x09);
    } catch (...) {
        auto& back = runtime->entry<object_entry>(index);
        back.dynamic_members = std::move(dyn);
        back.sealed_members = std::move(sealed);
        throw;
    }
    auto& back = runtime->entry<object_entry>(index);
    back.dynamic_members = std::move(dyn);
    back.sealed_members = std::move(sealed);
}

void amf_object::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    uint32_t h = read_u29(r);
    if (!(h & 1)) {
        index = runtime->lookup(runtime->object_refs, h >> 1);
        return;
    }
    depth_guard guard(*runtime);
    index = runtime->append(object_entry{});
    register_decoded(runtime->object_refs, index);
    uint32_t t;
    if (!(h & 2)) {
        t = runtime->lookup(runtime->traits_refs, h >> 2);
        boost::get<traits_entry>(runtime->values.at(t));
    } else {
        t = runtime->append(traits_entry{});
        register_decoded(runtime->traits_refs, t);
        if (h & 4) {
            amf3_read_string_body(*runtime, r);
            LOG(WARNING) << "Could not handle externalizable object ";
            throw still_not_implied();
        }
        traits_entry te;
        te.dynamic = (h & 8) != 0;
        te.class_name = amf3_read_string_text(*runtime, r);
        for (uint32_t i = 0; i < (h >> 4); ++i)
            te.sealed_names.push_back(amf3_read_string_text(*runtime, r));
        runtime->entry<traits_entry>(t) = std::move(te);
    }
    traits_entry te = boost::get<traits_entry>(runtime->values.at(t));
    std::map<std::string, amf_member> sealed, dyn;
    for (const auto& name : te.sealed_names)
        amf3_read_member(*runtime, r, sealed[name]);
    if (te.dynamic) {
        for (;;) {
            std::string name = amf3_read_string_text(*runtime, r);
            if (name.empty())
                break;
            amf_member m;
            amf3_read_member(*runtime, r, m);
            dyn[name] = m;
        }
    }
    auto& e = runtime->entry<object_entry>(index);
    e.traits_index = static_cast<int32_t>(t);
    e.sealed_members = std::move(sealed);
    e.dynamic_members = std::move(dyn);
}

void amf_object::amf3_write(writer_t w) {
    runtime->entry<object_entry>(index);
    // An object from an AMF0 ECMA array goes out as an ordinary AMF3 object.
    put_u8(w, 0x0A);
    uint32_t n;
    if (encoder_ref(runtime->object_refs, index, n)) {
        put_u29(w, n << 1);
        return;
    }
    auto& e = runtime->entry<object_entry>(index);
    int32_t traits = e.traits_index;
    auto dyn = std::move(e.dynamic_members);
    auto sealed = std::move(e.sealed_members);
    auto restore = [&] {
        auto& back = runtime->entry<object_entry>(index);
        back.dynamic_members = std::move(dyn);
        back.sealed_members = std::move(sealed);
    };
    try {
        bool dynamic = true;
        if (traits < 0) {
            register_decoded(runtime->traits_refs,
                             no_index - amf_serialize_runtime::next_number(runtime->traits_refs));
            put_u8(w, 0x0B);
            put_u8(w, 0x01);
        } else {
            traits_entry te = runtime->entry<traits_entry>(static_cast<uint32_t>(traits));
            dynamic = te.dynamic;
            uint32_t tn;
            if (encoder_ref(runtime->traits_refs, static_cast<uint32_t>(traits), tn)) {
                put_u29(w, tn << 2 | 1);
            } else {
                if (te.externalizable) {
                    LOG(WARNING) << "Could not handle externalizable object ";
                    throw still_not_implied();
                }
                put_u29(w, 3 | (te.dynamic ? 8 : 0) | static_cast<uint32_t>(te.sealed_names.size()) << 4);
                amf3_write_fresh_string(*runtime, w, te.class_name);
                for (const auto& s : te.sealed_names)
                    amf3_write_fresh_string(*runtime, w, s);
            }
            for (const auto& s : te.sealed_names)
                amf3_write_member(*runtime, w, sealed[s]);
        }
        if (dynamic) {
            for (const auto& [k, m] : dyn) {
                amf3_write_fresh_string(*runtime, w, k);
                amf3_write_member(*runtime, w, m);
            }
            put_u8(w, 0x01);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---- arrays ----

void amf_array::amf0_read(reader_t& r) {
    amf_type_base::amf0_read(r);
    if (is_reference) {
        index = runtime->lookup(runtime->object_refs, r.read_u16());
        return;
    }
    depth_guard guard(*runtime);
    uint32_t count = r.read_u32();
    index = static_cast<uint32_t>(runtime->values.size());
    register_decoded(runtime->object_refs, index);
    runtime->append(array_entry{});
    std::vector<amf_member> dense;
    // Every element takes at least one byte: a count beyond the input is refused before allocating.
    if (count > r.left())
        throw reader_overbound();
    dense.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        dense.emplace_back();
        amf0_read_member(*runtime, r, dense.back());
    }
    auto& a = runtime->entry<array_entry>(index);
    a.dense_arr = std::move(dense);
    a.length = count;
    a.min_sparse = no_index;
}

void amf_array::amf0_write(writer_t w) {
    runtime->entry<array_entry>(index);
    uint32_t n;
    if (encoder_ref(runtime->object_refs, index, n)) {
        put_u8(w, 0x07);
        put_u16(w, static_cast<uint16_t>(n));
        return;
    }
    amf_type_base::amf0_write(w);
    array_entry a = std::move(runtime->entry<array_entry>(index));
    auto restore = [&] { runtime->entry<array_entry>(index) = std::move(a); };
    try {
        put_u32(w, a.length);
        for (const auto& m : a.dense_arr)
            amf0_write_member(*runtime, w, m);
        for (uint32_t i = static_cast<uint32_t>(a.dense_arr.size()); i < a.length; ++i) {
            auto it = a.sparse_arr.find(i);
            if (it != a.sparse_arr.end())
                amf0_write_member(*runtime, w, it->second);
            else
                put_u8(w, 0x06);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void amf_array::amf3_read(reader_t& r) {
    amf_type_base::amf3_read(r);
    uint32_t h = read_u29(r);
    if (!(h & 1)) {
        index = runtime->lookup(runtime->object_refs, h >> 1);
        return;
    }
    depth_guard guard(*runtime);
    uint32_t n = h >> 1;
    index = runtime->append(array_entry{});
    register_decoded(runtime->object_refs, index);
    array_entry a;
    for (;;) {
        std::string key = amf3_read_string_text(*runtime, r);
        if (key.empty())
            break;
        int32_t k = 0;
        const char* b = key.data();
        const char* e = key.data() + key.size();
        if (*b == '+')
            ++b;
        auto res = std::from_chars(b, e, k);
        if (res.ec != std::errc() || res.ptr != e || b == e)
            throw deserialize_fail();
        amf_member m;
        amf3_read_member(*runtime, r, m);
        uint32_t uk = static_cast<uint32_t>(k);
        a.sparse_arr[uk] = m;
        a.length = std::max(a.length, uk + 1);
        a.min_sparse = std::min(a.min_sparse, uk);
    }
    if (n > a.length)
        a.length = n;
    if (n > r.left())
        throw reader_overbound();
    a.dense_arr.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        a.dense_arr.emplace_back();
        amf3_read_member(*runtime, r, a.dense_arr.back());
    }
    runtime->entry<array_entry>(index) = std::move(a);
}

void amf_array::amf3_write(writer_t w) {
    runtime->entry<array_entry>(index);
    amf_type_base::amf3_write(w);
    uint32_t n;
    if (encoder_ref(runtime->object_refs, index, n)) {
        put_u29(w, n << 1);
        return;
    }
    array_entry a = std::move(runtime->entry<array_entry>(index));
    auto restore = [&] { runtime->entry<array_entry>(index) = std::move(a); };
    try {
        put_u29(w, static_cast<uint32_t>(a.dense_arr.size()) << 1 | 1);
        for (const auto& [k, m] : a.sparse_arr) {
            amf3_write_fresh_string(*runtime, w, std::to_string(k));
            amf3_write_member(*runtime, w, m);
        }
        put_u8(w, 0x01);
        for (const auto& m : a.dense_arr)
            amf3_write_member(*runtime, w, m);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---- members ----

void amf0_read_member(amf_serialize_runtime& rt, reader_t& r, amf_member& m) {
    if (!r.left())
        throw reader_overbound();
    uint8_t marker = *r.cursor();
    switch (marker) {
        case 0x00: {
            amf_number v;
            v.amf0_read(r);
            m = number_member{v.value};
            return;
        }
        case 0x01: {
            amf_bool v;
            v.amf0_read(r);
            m = bool_member{v.value};
            return;
        }
        case 0x02:
        case 0x0C: {
            amf_string v(&rt, false);
            v.amf0_read(r);
            m = index_member{v.index};
            return;
        }
        case 0x03:
        case 0x08:
        case 0x10:
        case 0x07: {
            if (marker == 0x07) {
                r.skip(1);
                m = index_member{rt.lookup(rt.object_refs, r.read_u16())};
                return;
            }
            amf_object v(&rt, false);
            v.amf0_read(r);
            m = index_member{v.index};
            return;
        }
        case 0x05:
            r.skip(1);
            m = null_member{};
            return;
        case 0x06:
            r.skip(1);
            m = undefined_member{};
            return;
        case 0x0A: {
            amf_array v(&rt, false);
            v.amf0_read(r);
            m = index_member{v.index};
            return;
        }
        case 0x0B: {
            amf_date v(&rt, false);
            v.amf0_read(r);
            m = index_member{v.index};
            return;
        }
        case 0x0F: {
            amf_oldxml v(&rt, false);
            v.amf0_read(r);
            m = index_member{v.index};
            return;
        }
        default:
            LOG(ERROR) << "Unexpected amf0 marker in recursive deserialize: " << static_cast<char>(marker);
            throw deserialize_fail();
    }
}

namespace {

// Writes the value a member refers to through `write`, which receives the value's view; AMF0 carries only
// the XML document among the pending raw types, AMF3 also XML and byte arrays.
template <typename Write>
void write_indexed(amf_serialize_runtime& rt, const index_member& v, bool amf3, Write write) {
    if (v.index >= rt.values.size())
        throw reference_fail();
    auto with = [&](auto&& value) {
        value.index = v.index;
        write(value);
    };
    switch (rt.values[v.index].which()) {
        case 0:
            return with(amf_string(&rt, false));
        case 1:
            throw type_unmatch_fail();
        case 2:
            return with(amf_object(&rt, false));
        case 3:
            return with(amf_array(&rt, false));
        case 4:
            return with(amf_date(&rt, false));
        default: {
            int t = boost::get<raw_entry>(rt.values[v.index]).raw_type;
            if (t == type_xml_document)
                return with(amf_oldxml(&rt, false));
            if (amf3 && t == type_xml)
                return with(amf_xml(&rt, false));
            if (amf3 && t == type_byte_array)
                return with(amf_byte_array(&rt, false));
            LOG(ERROR) << "Could not serialize pending type " << t;
            throw serialize_fail();
        }
    }
}

struct amf0_member_writer {
    using result_type = void;
    amf_serialize_runtime& rt;
    writer_t w;
    void operator()(const undefined_member&) const { put_u8(w, 0x06); }
    void operator()(const null_member&) const { put_u8(w, 0x05); }
    void operator()(const int_member& v) const {
        put_u8(w, 0x00);
        double d = v.value;
        uint64_t b;
        std::memcpy(&b, &d, 8);
        put_u64(w, b);
    }
    void operator()(const number_member& v) const {
        put_u8(w, 0x00);
        put_u64(w, v.bytes);
    }
    void operator()(const bool_member& v) const {
        put_u8(w, 0x01);
        put_u8(w, v.value ? 1 : 0);
    }
    void operator()(const index_member& v) const {
        write_indexed(rt, v, false, [this](auto&& value) { value.amf0_write(w); });
    }
};

struct amf3_member_writer {
    using result_type = void;
    amf_serialize_runtime& rt;
    writer_t w;
    void operator()(const undefined_member&) const { put_u8(w, 0x00); }
    void operator()(const null_member&) const { put_u8(w, 0x01); }
    void operator()(const int_member& v) const {
        amf_int i(v.value);
        i.amf3_write(w);
    }
    void operator()(const number_member& v) const {
        put_u8(w, 0x05);
        put_u64(w, v.bytes);
    }
    void operator()(const bool_member& v) const { put_u8(w, v.value ? 0x03 : 0x02); }
    void operator()(const index_member& v) const {
        write_indexed(rt, v, true, [this](auto&& value) { value.amf3_write(w); });
    }
};

}  // namespace

void amf0_write_member(amf_serialize_runtime& rt, writer_t w, const amf_member& m) {
    boost::apply_visitor(amf0_member_writer{rt, w}, m);
}

void amf3_write_member(amf_serialize_runtime& rt, writer_t w, const amf_member& m) {
    boost::apply_visitor(amf3_member_writer{rt, w}, m);
}

void amf3_read_member(amf_serialize_runtime& rt, reader_t& r, amf_member& m) {
    if (!r.left())
        throw reader_overbound();
    uint8_t marker = *r.cursor();
    auto handle = [&](auto&& v) {
        v.amf3_read(r);
        m = index_member{v.index};
    };
    switch (marker) {
        case 0x00:
            r.skip(1);
            m = undefined_member{};
            return;
        case 0x01:
            r.skip(1);
            m = null_member{};
            return;
        case 0x02:
            r.skip(1);
            m = bool_member{false};
            return;
        case 0x03:
            r.skip(1);
            m = bool_member{true};
            return;
        case 0x04: {
            amf_int v;
            v.amf3_read(r);
            m = int_member{v.value};
            return;
        }
        case 0x05: {
            amf_number v;
            v.amf3_read(r);
            m = number_member{v.value};
            return;
        }
        case 0x06:
            handle(amf_string(&rt, false));
            return;
        case 0x07:
            handle(amf_oldxml(&rt, false));
            return;
        case 0x08:
            handle(amf_date(&rt, false));
            return;
        case 0x09:
            handle(amf_array(&rt, false));
            return;
        case 0x0A:
            handle(amf_object(&rt, false));
            return;
        case 0x0B:
            handle(amf_xml(&rt, false));
            return;
        case 0x0C:
            handle(amf_byte_array(&rt, false));
            return;
        case 0x0D:
            handle(amf_pending_type<type_vector_int>(&rt));
            return;
        case 0x0E:
            handle(amf_pending_type<type_vector_uint>(&rt));
            return;
        case 0x0F:
            handle(amf_pending_type<type_vector_double>(&rt));
            return;
        case 0x10:
            handle(amf_pending_type<type_vector_object>(&rt));
            return;
        case 0x11:
            handle(amf_pending_type<type_dictionary>(&rt));
            return;
        default:
            LOG(ERROR) << "Unexpected amf3 marker in recursive deserialize: " << static_cast<char>(marker);
            throw deserialize_fail();
    }
}

}  // namespace rtmfplib::amf
