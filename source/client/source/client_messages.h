#pragma once
// The Flash commands the client layer exchanges with the rendezvous server and with peers: building
// "connect", "setPeerInfo" and other commands into flow messages, reading the server's "_result",
// and handing a received command's parameters to the handler registered for its name.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "source/rtmfpcomm/source/amf_values.h"
#include "source/rtmfpstack/sources/flow.h"

namespace rtmfplib_client {

// Flow kind of the connect command's flow: metadata "TC" 0x04 0x00.
constexpr int32_t connect_flow_kind = 66;
constexpr int max_command_parameters = 32;

// Implemented by the engine for each command name it handles.
class farpeer_invoke_handler {
  public:
    virtual int param_count() = 0;
    // The value object into which parameter `index` is decoded.
    virtual rtmfplib::amf::amf_type_base* assign_param(int index,
                                                       rtmfplib::amf::amf_serialize_runtime* rt) = 0;
    virtual void call(int count, rtmfplib::amf::amf_type_base** values) = 0;
    virtual ~farpeer_invoke_handler() = default;
};

void write_connect_command(rtmfplib::flow_message& m, const std::string& url);
// One string per address: the text, ":" and the port the server session publishes.
void write_set_peer_info(rtmfplib::flow_message& m, const std::vector<std::string>& addresses, uint16_t port);
void write_command(rtmfplib::flow_message& m, const std::string& name, int count,
                   rtmfplib::amf::amf_type_base** args);

enum class connect_reply { not_a_result, success, failure };
// The server's answer to "connect": a "_result" command whose object's "code" says whether it
// succeeded. `code` receives the code text. Throws the codec failures for undecodable messages.
connect_reply read_connect_result(const rtmfplib::flow_message& m, std::string& code);

// Peer streams. Kinds given to the writes: 129 for "play" and the sample-access answer, 0 otherwise.
constexpr int32_t stream_flow_kind = 129;
constexpr const char* sample_access_name = "|RtmpSampleAccess";

void write_play_request(rtmfplib::flow_message& m, const std::string& streamName, uint32_t timestamp);
// The stream name of a "play" command (type 0x11), or false when the message is none.
bool read_play_request(const rtmfplib::flow_message& m, std::string& streamName);
void write_sample_access(rtmfplib::flow_message& m, uint32_t timestamp);
// True when the message is the publisher's sample-access answer; the two flags it carries go out.
bool read_sample_access(const rtmfplib::flow_message& m, bool& first, bool& second, std::string& name);
void write_stream_begin(rtmfplib::flow_message& m);
void write_play_status(rtmfplib::flow_message& m, uint32_t timestamp);
void write_data_message(rtmfplib::flow_message& m, const std::string& name, uint32_t timestamp, int count,
                        rtmfplib::amf::amf_type_base** args);
void write_raw_message(rtmfplib::flow_message& m, uint8_t type, uint32_t timestamp, const uint8_t* data,
                       uint32_t length);
struct raw_message_view {
    uint8_t type;
    uint32_t timestamp;
    const uint8_t* data;
    uint32_t length;
};
// A raw media message (type byte, u32 timestamp, bytes); false for one of 4 bytes or fewer.
bool read_raw_message(const rtmfplib::flow_message& m, raw_message_view& out);
// Types that peers deliver to the raw handler.
bool is_raw_type(uint8_t type);

// Runs the handler registered for a command (type 0x11) or data (type 0x0F) message; false when
// the message could not be decoded or no handler takes it.
bool dispatch_command(const rtmfplib::flow_message& m,
                      const std::map<std::string, farpeer_invoke_handler*>& handlers);

}  // namespace rtmfplib_client
