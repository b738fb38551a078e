#include "source/rtmfpcomm/source/amf_io.h"

#include <glog/logging.h>

#include <cstring>

namespace rtmfplib {
namespace amf {

amf_reader& amf_reader::read(amf_type_base& value) {
    parse::byte_reader r(cur, static_cast<uint32_t>(end - cur));
    if (version == 0)
        value.amf0_read(r);
    else
        value.amf3_read(r);
    cur = r.cursor();
    return *this;
}

amf_reader& amf_reader::try_read(amf_type_base& value) {
    if (cur >= end || !marker_accepts(version, *cur, value.type()))
        return *this;
    const uint8_t* before = cur;
    try {
        read(value);
    } catch (const type_unmatch_fail&) {
        cur = before;
    }
    return *this;
}

amf_writer& amf_writer::write(amf_type_base& value) {
    if (version == 0)
        value.amf0_write(out);
    else
        value.amf3_write(out);
    return *this;
}

amf0_object_writer& amf0_object_writer::begin() {
    put_u8(out, 0x03);
    return *this;
}

amf0_object_writer& amf0_object_writer::key(const char* name) {
    put_amf0_name(out, name);
    return *this;
}

amf0_object_writer& amf0_object_writer::value(amf_type_base& v) {
    v.amf0_write(out);
    return *this;
}

amf0_object_writer& amf0_object_writer::end() {
    put_u16(out, 0);
    put_u8(out, 0x09);
    return *this;
}

bool skip_amf3_switch(parse::byte_reader& r) {
    if (r.left() && *r.cursor() == 0x11) {
        r.skip(1);
        return true;
    }
    return false;
}

void write_switching(std::streambuf* out, int version, amf_type_base& value) {
    if (version != 0) {
        value.amf3_write(out);
        return;
    }
    int t = value.type();
    if (t == type_object || t == type_array || t == type_typed_object || t == type_associative) {
        put_u8(out, 0x11);
        value.amf3_write(out);
    } else {
        value.amf0_write(out);
    }
}

void write_object_begin(std::streambuf* out) {
    put_u8(out, 0x03);
}
void write_object_end(std::streambuf* out) {
    put_u16(out, 0);
    put_u8(out, 0x09);
}

void read_switching(parse::byte_reader& r, bool amf3, amf_type_base& value) {
    if (amf3 || skip_amf3_switch(r))
        value.amf3_read(r);
    else
        value.amf0_read(r);
}

static void try_read_in(parse::byte_reader& r, int version, amf_type_base& value, uint32_t restoreTo) {
    if (!r.left() || !marker_accepts(version, *r.cursor(), value.type())) {
        r.seek(restoreTo);
        return;
    }
    try {
        if (version == 0)
            value.amf0_read(r);
        else
            value.amf3_read(r);
    } catch (const type_unmatch_fail&) {
        r.seek(restoreTo);
    }
}

void try_read_amf0(parse::byte_reader& r, amf_type_base& value) {
    try_read_in(r, 0, value, r.offset());
}

void try_read_switching(parse::byte_reader& r, bool amf3, amf_type_base& value) {
    uint32_t start = r.offset();
    if (amf3 || skip_amf3_switch(r))
        try_read_in(r, 3, value, start);
    else
        try_read_in(r, 0, value, start);
}

}  // namespace amf

namespace amf_message {

namespace {

void read_type(parse::byte_reader& r, uint8_t want) {
    if (r.read_u8() != want)
        throw amf::deserialize_fail();
}

std::string read_name(parse::byte_reader& r) {
    amf::amf0_string s;
    s.amf0_read(r);
    return std::string(s.view());
}

void write_name(std::streambuf* out, const std::string& name) {
    amf::amf0_string s(name.data(), static_cast<uint32_t>(name.size()));
    s.amf0_write(out);
}

void read_transaction(parse::byte_reader& r, uint8_t out[8]) {
    if (r.read_u8() != 0x00)
        throw amf::type_unmatch_fail();
    r.read_bytes(out, 8);
}

void write_transaction(std::streambuf* out, const uint8_t id[8]) {
    amf::put_u8(out, 0x00);
    amf::put_bytes(out, id, 8);
}

}  // namespace

void amf_msg_type15::read(parse::byte_reader& r) {
    read_type(r, 0x0F);
    timestamp = r.read_u32();
    r.skip(1);
    name = read_name(r);
}

void amf_msg_type15::write(std::streambuf* out) {
    amf::put_u8(out, 0x0F);
    amf::put_u32(out, timestamp);
    amf::put_u8(out, 0);
    write_name(out, name);
}

void amf_msg_type17::read(parse::byte_reader& r) {
    read_type(r, 0x11);
    timestamp = r.read_u32();
    r.skip(1);
    name = read_name(r);
    read_transaction(r, transaction_id);
}

void amf_msg_type17::write(std::streambuf* out) {
    amf::put_u8(out, 0x11);
    amf::put_u32(out, timestamp);
    amf::put_u8(out, 0);
    write_name(out, name);
    write_transaction(out, transaction_id);
}

void amf_msg_type20::read(parse::byte_reader& r) {
    read_type(r, 0x14);
    timestamp = r.read_u32();
    name = read_name(r);
    read_transaction(r, transaction_id);
}

void amf_msg_type20::write(std::streambuf* out) {
    amf::put_u8(out, 0x14);
    amf::put_u32(out, timestamp);
    write_name(out, name);
    write_transaction(out, transaction_id);
}

rtmfp_message_stream_adapt::rtmfp_message_stream_adapt(flow_message* message) : message_(message) {
    if (message_->data.size() < 1024)
        message_->data.resize(1024);
    char* b = reinterpret_cast<char*>(message_->data.data());
    setp(b, b + message_->data.size());
}

void rtmfp_message_stream_adapt::grow(size_t need) {
    size_t u = used();
    size_t size = message_->data.size();
    message_->data.resize(size + std::max(size / 2, need));
    char* b = reinterpret_cast<char*>(message_->data.data());
    setp(b, b + message_->data.size());
    pbump(static_cast<int>(u));
}

std::streamsize rtmfp_message_stream_adapt::xsputn(const char* s, std::streamsize n) {
    size_t count = static_cast<size_t>(n);
    if (count == 0)
        return 0;
    if (used() + count > message_->data.size())
        grow(used() + count - message_->data.size());
    LOG_IF(FATAL, used() + count > message_->data.size())
        << "Assert failed: used_size() + _Count <= p_message->size()";
    std::memcpy(pptr(), s, count);
    pbump(static_cast<int>(count));
    return n;
}

rtmfp_message_stream_adapt::int_type rtmfp_message_stream_adapt::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    grow(0);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

void rtmfp_message_stream_adapt::finish() {
    size_t u = used();
    message_->data.resize(u);
    char* b = reinterpret_cast<char*>(message_->data.data());
    setp(b, b + u);
    pbump(static_cast<int>(u));
}

}  // namespace amf_message
}  // namespace rtmfplib
