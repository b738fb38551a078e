// The flows of one RTMFP session fed what a far end sends them: user data fragments (and buffer probes)
// go to the receive flow they name, acknowledgements go to a send flow that has messages out. Every
// acknowledgement a receive flow makes must fit the size it announced and read back as written, the
// messages it hands over must be made of received bytes, and a send flow must take any acknowledgement.
// Input: RTMFP chunks (type, 16-bit length, body) as they follow one another in packets.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/congestion.h"
#include "source/rtmfpstack/sources/packet.h"
#include "source/rtmfpstack/sources/recv_flow.h"
#include "source/rtmfpstack/sources/send_flow.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/QuietStackLog.h"

using namespace rtmfplib;
using namespace rtmfplib::impl;

namespace {

constexpr size_t kMaxFlows = 4;
constexpr uint64_t kSendFlowId = 1;

flow_options optionsFor(uint64_t flowId) {
    flow_options o;
    o.session_id = 2;
    o.flow_id = flowId;
    return o;
}

// Takes the flow's acknowledgement, writes it as the stack writes it and reads it back.
void checkAck(recv_flow& flow) {
    ack_info ack;
    uint32_t size = 0;
    bool bitmap = false;
    if (!flow.take_ack(ack, size, bitmap))
        return;
    std::vector<uint8_t> buffer(size + 64);
    generate::byte_writer writer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    generate::write_ack(writer, ack, bitmap);
    fuzz::require(writer.written() <= size, "an acknowledgement fits the size it announced");
    ack_info back;
    parse::byte_reader reader(buffer.data(), writer.written());
    if (bitmap)
        parse::read_ack_bitmap(reader, back);
    else
        parse::read_ack_ranges(reader, back);
    fuzz::require(back.flow_id == ack.flow_id && back.cumulativeAck == ack.cumulativeAck &&
                      back.buffer_blocks_available == ack.buffer_blocks_available,
                  "an acknowledgement's head reads back");
    fuzz::require(back.ackSequences == ack.ackSequences, "an acknowledgement's numbers read back");
}

}  // namespace

PALVUE_FUZZ_TARGET(rtmfp_flow) {
    stack_env env;
    std::map<uint64_t, std::unique_ptr<recv_flow>> flows;
    send_flow sender(env, optionsFor(kSendFlowId));
    ccc::v1 congestion;
    congestion.init();
    for (uint32_t id = 1; id <= 3; ++id) {
        auto message = std::make_shared<flow_message>();
        message->id = id;
        message->data.assign(1500 * id, static_cast<uint8_t>(id));
        sender.write(message);
    }
    auto sendAll = [&] {
        userdata_chunk chunk;
        for (bool first = true; sender.next_chunk(1200, first, chunk) == send_flow::produced; first = false) {
        }
    };
    sendAll();

    parse::byte_reader reader(data, static_cast<uint32_t>(size));
    userdata_chunk previous;
    bool havePrevious = false;
    for (;;) {
        uint8_t type = 0;
        uint16_t length = 0;
        auto body = parse::chunk_reader::next(reader, type, length);
        if (type == 0)
            break;
        try {
            if (type == chunk_type::userdata || type == chunk_type::next_userdata) {
                userdata_chunk c;
                if (type == chunk_type::userdata) {
                    parse::read_userdata(body, c);
                } else {
                    if (!havePrevious)
                        continue;
                    c.flow_id = previous.flow_id;
                    c.sequenceId = previous.sequenceId + 1;
                    c.fsn_offset = previous.fsn_offset + 1;
                    parse::read_next_userdata(body, c);
                }
                previous = c;
                havePrevious = true;
                auto& flow = flows[c.flow_id];
                if (!flow) {
                    if (flows.size() > kMaxFlows) {
                        flows.erase(c.flow_id);
                        continue;
                    }
                    flow = std::make_unique<recv_flow>(env, optionsFor(c.flow_id));
                }
                flow->on_fragment(c);
                std::vector<uint8_t> message;
                while (flow->has_message() && flow->take_message(message)) {
                }
                fuzz::require(message.size() <= size, "a message is made of received bytes");
                checkAck(*flow);
            } else if (type == chunk_type::buffer_probe) {
                uint64_t id = 0;
                parse::read_buffer_probe(body, id);
                if (auto found = flows.find(id); found != flows.end()) {
                    found->second->request_ack();
                    checkAck(*found->second);
                }
            } else if (type == chunk_type::ack_bitmap || type == chunk_type::ack_ranges) {
                ack_info ack;
                if (type == chunk_type::ack_bitmap)
                    parse::read_ack_bitmap(body, ack);
                else
                    parse::read_ack_ranges(body, ack);
                if (ack.flow_id != kSendFlowId)
                    continue;
                sender.on_ack(ack, &congestion);
                sender.notifications().clear();
                sendAll();
            } else if (type == chunk_type::flow_exception) {
                flow_exception_chunk e;
                parse::read_flow_exception(body, e);
                if (e.flow_id == kSendFlowId)
                    sender.exception_close(static_cast<uint16_t>(e.code));
            }
        } catch (const std::exception&) {
            // The stack drops what does not read, as it drops the rest of the packet.
        }
    }
    return 0;
}
