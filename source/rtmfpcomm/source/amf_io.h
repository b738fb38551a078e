#pragma once
// How callers read and write AMF: a value reader over bytes, a value writer over a stream buffer, an
// AMF0 object writer, the AMF0/AMF3 switching of command arguments, the Flash message headers that
// flows carry (types 0x0F, 0x11, 0x14) and a stream buffer that writes straight into a flow message.

#include <cstdint>
#include <streambuf>
#include <string>

#include "source/rtmfpcomm/source/amf_values.h"
#include "source/rtmfpstack/sources/flow.h"

namespace rtmfplib {
namespace amf {

class amf_reader {
  public:
    amf_reader(const uint8_t* begin, const uint8_t* end) : cur(begin), end(end) {}
    amf_reader& set_version(int v) {
        version = v;
        return *this;
    }
    amf_reader& read(amf_type_base& value);
    // Leaves the value and the cursor untouched when the next value is not of the value's type.
    amf_reader& try_read(amf_type_base& value);

    int version = 3;
    const uint8_t* cur;
    const uint8_t* end;
};

class amf_writer {
  public:
    explicit amf_writer(std::streambuf* out) : out(out) {}
    amf_writer& set_version(int v) {
        version = v;
        return *this;
    }
    amf_writer& write(amf_type_base& value);

    int version = 3;
    std::streambuf* out;
};

class amf0_object_writer {
  public:
    explicit amf0_object_writer(std::streambuf* out) : out(out) {}
    amf0_object_writer& begin();
    amf0_object_writer& key(const char* name);
    amf0_object_writer& value(amf_type_base& v);
    amf0_object_writer& end();

    int version = 0;
    std::streambuf* out;
};

bool skip_amf3_switch(parse::byte_reader& r);
void write_switching(std::streambuf* out, int version, amf_type_base& value);
void write_object_begin(std::streambuf* out);
void write_object_end(std::streambuf* out);
void read_switching(parse::byte_reader& r, bool amf3, amf_type_base& value);
void try_read_amf0(parse::byte_reader& r, amf_type_base& value);
void try_read_switching(parse::byte_reader& r, bool amf3, amf_type_base& value);

}  // namespace amf

namespace amf_message {

class amf_msg_base {
  public:
    virtual void read(parse::byte_reader& r) = 0;
    virtual void write(std::streambuf* out) = 0;

    int32_t tag = 0;
    uint32_t timestamp = 0;
    std::string name;

  protected:
    ~amf_msg_base() = default;
};

class amf_callback_msg : public amf_msg_base {
  public:
    amf_callback_msg() { tag = 3; }
    uint8_t transaction_id[8] = {};
    std::string target = "Application";

  protected:
    ~amf_callback_msg() = default;
};

class amf_msg_type15 : public amf_msg_base {
  public:
    void read(parse::byte_reader& r) override;
    void write(std::streambuf* out) override;
};

class amf_msg_type17 : public amf_callback_msg {
  public:
    void read(parse::byte_reader& r) override;
    void write(std::streambuf* out) override;
};

class amf_msg_type20 : public amf_callback_msg {
  public:
    void read(parse::byte_reader& r) override;
    void write(std::streambuf* out) override;
};

// Writes straight into a flow message's bytes, growing them by half; `finish` trims to what was written.
class rtmfp_message_stream_adapt : public std::streambuf {
  public:
    explicit rtmfp_message_stream_adapt(flow_message* message);
    void finish();

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int_type overflow(int_type c) override;

  private:
    void grow(size_t need);
    size_t used() const { return static_cast<size_t>(pptr() - pbase()); }
    flow_message* message_;
};

}  // namespace amf_message
}  // namespace rtmfplib
