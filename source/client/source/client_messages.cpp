/*
 * Turns the client's commands into flow messages and back; the first byte is the message type,
 * which the readers test before decoding. The AMF0 writers share one order: an adapter over the
 * message, a header with the name, a null command object for commands, then the values and finish.
 * The readers follow the same order, because AMF0 values stand one after another with no index to
 * find them by. The raw functions do without AMF0 and use a fixed five-byte header.
 */
#include "source/client/source/client_messages.h"

#include <glog/logging.h>

#include <cstring>

#include "source/rtmfpcomm/source/amf_io.h"

namespace rtmfplib_client {

using namespace rtmfplib;
using namespace rtmfplib::amf;

namespace {

// Stores the bits of the double with the highest byte first, whatever the machine's byte order.
// For 1, the bits 0x3FF0000000000000 give 3F F0 and six zero bytes.
void set_transaction(amf_message::amf_callback_msg& h, double id) {
    uint64_t b;
    std::memcpy(&b, &id, 8);
    for (int i = 0; i < 8; ++i)
        h.transaction_id[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
}

void write_string_value(std::streambuf* out, const std::string& s) {
    amf0_string v(s.data(), static_cast<uint32_t>(s.size()));
    v.amf0_write(out);
}

}  // namespace

void write_connect_command(flow_message& m, const std::string& url) {
    amf_message::rtmfp_message_stream_adapt out(&m);
    amf_message::amf_msg_type20 h;
    h.name = "connect";
    set_transaction(h, 1);
    h.write(&out);
    amf_null nul;
    nul.amf0_write(&out);
    amf0_object_writer o(&out);
    amf_undefined undef;
    amf0_string empty;
    amf0_string version("WIN 11,5,502,135", 16);
    amf0_string tcUrl(url.data(), static_cast<uint32_t>(url.size()));
    amf_bool no(false);
    amf_number caps = amf_number::of(235), video = amf_number::of(1), encoding = amf_number::of(3);
    o.begin()
        .key("app")
        .value(empty)
        .key("flashVer")
        .value(version)
        .key("swfUrl")
        .value(undef)
        .key("tcUrl")
        .value(tcUrl)
        .key("fpad")
        .value(no)
        .key("capabilities")
        .value(caps)
        .key("videoFunction")
        .value(video)
        .key("pageUrl")
        .value(undef)
        .key("objectEncoding")
        .value(encoding)
        .end();
    out.finish();
}

void write_set_peer_info(flow_message& m, const std::vector<std::string>& addresses, uint16_t port) {
    amf_message::rtmfp_message_stream_adapt out(&m);
    amf_message::amf_msg_type17 h;
    h.name = "setPeerInfo";
    h.write(&out);
    amf_null nul;
    nul.amf0_write(&out);
    for (const auto& a : addresses)
        write_string_value(&out, a + ":" + std::to_string(port));
    out.finish();
}

void write_command(flow_message& m, const std::string& name, int count, amf_type_base** args) {
    amf_message::rtmfp_message_stream_adapt out(&m);
    amf_message::amf_msg_type17 h;
    h.name = name;
    h.write(&out);
    amf_null nul;
    nul.amf0_write(&out);
    for (int i = 0; i < count; ++i)
        write_switching(&out, 0, *args[i]);
    out.finish();
}

// Leaves code untouched when the message is no result. Otherwise code is emptied and refilled, and
// any text but the success code counts as failure. Decoding errors are not caught here, so the
// caller must handle them.
connect_reply read_connect_result(const flow_message& m, std::string& code) {
    if (m.data.empty() || m.data[0] != 0x14)
        return connect_reply::not_a_result;
    parse::byte_reader r(m.data.data(), static_cast<uint32_t>(m.data.size()));
    amf_message::amf_msg_type20 h;
    h.read(r);
    if (h.name != "_result")
        return connect_reply::not_a_result;
    amf_null nul;
    try_read_amf0(r, nul);
    amf_serialize_runtime rt;
    amf_object info(&rt, false);
    info.amf0_read(r);
    code.clear();
    info.get_string("code", code);
    return code == "NetConnection.Connect.Success" ? connect_reply::success : connect_reply::failure;
}

void write_play_request(flow_message& m, const std::string& streamName, uint32_t timestamp) {
    amf_message::rtmfp_message_stream_adapt out(&m);
    amf_message::amf_msg_type17 h;
    h.name = "play";
    h.timestamp = timestamp;
    h.write(&out);
    amf_null nul;
    nul.amf0_write(&out);
    write_string_value(&out, streamName);
    out.finish();
}

// Used to ask whether a message on an unknown flow requests a stream, so undecodable input is an
// ordinary false here and not an exception. streamName is written on success only.
bool read_play_request(const flow_message& m, std::string& streamName) {
    if (m.data.empty() || m.data[0] != 0x11)
        return false;
    try {
        parse::byte_reader r(m.data.data(), static_cast<uint32_t>(m.data.size()));
        amf_message::amf_msg_type17 h;
        h.read(r);
        if (h.name != "play")
            return false;
        amf_null nul;
        try_read_amf0(r, nul);
        amf0_string name;
        name.amf0_read(r);
        streamName.assign(name.view());
        return true;
    } catch (const std::exception& e) {
        LOG(INFO) << " Response message deserailize fail :" << e.what();
        return false;
    }
}

void write_sample_access(flow_message& m, uint32_t timestamp) {
    amf_message::rtmfp_message_stream_adapt out(&m);
    amf_message::amf_msg_type15 h;
    h.name = sample_access_name;
    h.timestamp = timestamp;
    h.write(&out);
    amf_bool no(false);
    no.amf0_write(&out);
    no.amf0_write(&out);
    out.finish();
}

// Hands out the name before comparing it, so that the caller can log what came instead; the flags
// are set only on true. Decoding errors pass through to the caller.
bool read_sample_access(const flow_message& m, bool& first, bool& second, std::string& name) {
    if (m.data.empty() || m.data[0] != 0x0F)
        return false;
    parse::byte_reader r(m.data.data(), static_cast<uint32_t>(m.data.size()));
    amf_message::amf_msg_type15 h;
    h.read(r);
    name = h.name;
    if (h.name != sample_access_name)
        return false;
    amf_bool a, b;
    a.amf0_read(r);
    b.amf0_read(r);
    first = a.value;
    second = b.value;
    return true;
}

// A stream that receives type 0x04 has no branch for it in deliver and drops the message silently.
void write_stream_begin(flow_message& m) {
    m.data = {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x84, 0x80};
}

void write_play_status(flow_message& m, uint32_t timestamp) {
    amf_message::rtmfp_message_stream_adapt out(&m);
    amf_message::amf_msg_type17 h;
    h.name = "onStatus";
    h.timestamp = timestamp;
    h.write(&out);
    amf_null nul;
    nul.amf0_write(&out);
    amf0_object_writer o(&out);
    // Each number is the byte count of its text without the terminator, so it must change with the
    // text.
    amf0_string level("status", 6), code("NetStream.Play.Start", 20),
        description("Started playing media", 21);
    o.begin().key("level").value(level).key("code").value(code).key("description").value(description).end();
    out.finish();
}

void write_data_message(flow_message& m, const std::string& name, uint32_t timestamp, int count,
                        amf_type_base** args) {
    amf_message::rtmfp_message_stream_adapt out(&m);
    amf_message::amf_msg_type15 h;
    h.name = name;
    h.timestamp = timestamp;
    h.write(&out);
    for (int i = 0; i < count; ++i)
        write_switching(&out, 0, *args[i]);
    out.finish();
}

// Puts the type at byte 0, the timestamp at bytes 1 to 4 with the highest first, then the payload.
// Timestamp 0x01020304 becomes 01 02 03 04. With length 0, data is not read and may be null.
void write_raw_message(flow_message& m, uint8_t type, uint32_t timestamp, const uint8_t* data,
                       uint32_t length) {
    m.data.resize(5 + static_cast<size_t>(length));
    m.data[0] = type;
    for (int i = 0; i < 4; ++i)
        m.data[1 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
    if (length)
        std::memcpy(m.data.data() + 5, data, length);
}

// The view points into the message, so it lasts only while m.data is neither changed nor
// destroyed. Five bytes are the smallest message accepted and give length 0.
bool read_raw_message(const flow_message& m, raw_message_view& out) {
    if (m.data.size() <= 4) {
        LOG(WARNING) << "Obtain small raw message with byte " << m.data.size();
        return false;
    }
    out.type = m.data[0];
    // The bytes are widened before the shift, since 0x80 or more shifted left by 24 would not fit
    // a signed int.
    out.timestamp =
        uint32_t(m.data[1]) << 24 | uint32_t(m.data[2]) << 16 | uint32_t(m.data[3]) << 8 | m.data[4];
    out.data = m.data.data() + 5;
    out.length = static_cast<uint32_t>(m.data.size() - 5);
    return true;
}

bool is_raw_type(uint8_t type) {
    return type == 0x08 || type == 0x09 || type == 0x10 || type == 0x13 || type == 0x16;
}

// Finds the handler by name before decoding any parameter, then has it supply the objects that the
// values are read into.
bool dispatch_command(const flow_message& m, const std::map<std::string, farpeer_invoke_handler*>& handlers) {
    if (m.data.empty() || (m.data[0] != 0x11 && m.data[0] != 0x0F))
        return false;
    parse::byte_reader r(m.data.data(), static_cast<uint32_t>(m.data.size()));
    bool command = m.data[0] == 0x11;
    std::string name;
    try {
        if (command) {
            amf_message::amf_msg_type17 h;
            h.read(r);
            name = h.name;
        } else {
            amf_message::amf_msg_type15 h;
            h.read(r);
            name = h.name;
        }
    } catch (const std::exception& e) {
        LOG(INFO) << "netstream decode message header fail " << e.what();
        return false;
    }
    auto it = handlers.find(name);
    if (it == handlers.end()) {
        LOG(INFO) << "could not find handler " << name << " in this netstream ";
        return false;
    }
    farpeer_invoke_handler* handler = it->second;
    amf_serialize_runtime rt;
    try {
        // Only commands carry an object between the name and the parameters. When no valid object
        // can be read, a null is read in its place, so that the first parameter starts at the
        // right byte.
        if (command) {
            amf_object commandObject(&rt, false);
            try_read_switching(r, false, commandObject);
            if (!commandObject.valid()) {
                amf_null nul;
                read_switching(r, false, nul);
            }
        }
        int n = handler->param_count();
        // The values array has 32 slots, so a handler that asks for 40 gets 32 and learns it from
        // the count passed to call.
        if (n > max_command_parameters) {
            LOG(WARNING) << "Message invoking require more than 32 parameters ";
            n = max_command_parameters;
        }
        amf_type_base* values[max_command_parameters];
        for (int i = 0; i < n; ++i) {
            values[i] = handler->assign_param(i, &rt);
            read_switching(r, false, *values[i]);
        }
        // This is inside the try as well, so a std::exception from the handler ends as false, like
        // a decoding failure.
        handler->call(n, values);
        return true;
    } catch (const std::exception& e) {
        LOG(INFO) << "netstream decode message fail " << e.what();
        return false;
    }
}

}  // namespace rtmfplib_client
