#pragma once
// A real-time stream over an RTMFP peer session as the tests drive it: the test peer reads the
// engine's "rtlstream" calls and raw media frames and sends its own, and a sink stands in for the
// channel's media.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/protocols/base/Media.h"
#include "engine/protocols/base/StreamControlRequest.h"
#include "tests/engine/protocols/rtmfp/RtmfpManagerFixture.h"

namespace rtmfp_peer_test {

using protocol::base::StreamControlEvent;
using protocol::base::StreamControlRequest;

// One "rtlstream" call as the test peer read it; absent members keep -1 / "absent".
struct Control {
    std::string method;
    int64_t substream = -1;
    std::string available = "absent";
    int64_t timestamp = -1;
    bool operator==(const Control& o) const {
        return std::tie(method, substream, available, timestamp) ==
               std::tie(o.method, o.substream, o.available, o.timestamp);
    }
};

inline std::ostream& operator<<(std::ostream& out, const Control& c) {
    return out << c.method << " substream " << c.substream << " avaiable " << c.available << " timestamp "
               << c.timestamp;
}

struct ControlReader : ObjectCallReader {
    std::vector<Control> calls;
    void call(int, amf::amf_type_base**) override {
        Control c;
        argument->get_string("method", c.method);
        c.substream = argument->get_int("substream", -1);
        const int32_t small = argument->get_int("timestamp", -1);
        c.timestamp = small >= 0 ? small : argument->get_number("timestamp", -1);
        if (argument->get_bool("avaiable", false))
            c.available = "true";
        else if (!argument->get_bool("avaiable", true))
            c.available = "false";
        calls.push_back(c);
    }
};

struct Frame {
    uint32_t timestamp;
    uint32_t type;
    std::string bytes;
    bool operator==(const Frame& o) const {
        return std::tie(timestamp, type, bytes) == std::tie(o.timestamp, o.type, o.bytes);
    }
};

struct RawReader : rtmfplib_client::rawmessage_handler {
    std::vector<Frame> frames;
    void on_raw_message(uint32_t timestamp, uint8_t type, uint32_t length, const uint8_t* bytes) override {
        frames.push_back({timestamp, type, std::string(reinterpret_cast<const char*>(bytes), length)});
    }
};

// A channel's stand-in: the tracks it declares and the payloads it is handed.
class SinkMedia : public logic::base::Media {
  public:
    struct Payload {
        std::string bytes;
        int track;
        int64_t timestamp;
        int32_t subStream;
    };
    explicit SinkMedia(std::vector<uint32_t> tracks) {
        setChannels(static_cast<int>(tracks.size()), tracks.data());
    }
    bool wantsPayloadBuffer() const override { return true; }
    void pushPayload(const logic::base::PayloadBuffer& buffer, int track, int64_t timestamp,
                     int32_t subStream) override {
        payloads.push_back({std::string(buffer->begin(), buffer->end()), track, timestamp, subStream});
    }
    std::vector<Payload> payloads;
};

class RtmfpStreamTest : public RtmfpManagerTest {
  protected:
    void connectStream() {
        connectOverServer();
        ASSERT_FALSE(HasFatalFailure());
        session = onlySession();
        ASSERT_NE(session, nullptr);
        peerStream = rtmfplib_client::peer_stream_cast(peer->streams.front());
        peerStream->register_handler("rtlstream", &controls);
        peerStream->set_raw_handler(&raw);
    }
    // The peer's "rtlstream" call with the given members (integers, booleans and texts).
    void peerCalls(const std::string& method, std::vector<std::pair<const char*, int64_t>> integers = {},
                   std::vector<std::pair<const char*, bool>> flags = {}) {
        amf::amf_serialize_runtime rt;
        amf::amf_object object(&rt, true);
        if (!method.empty())
            object.set_string("method", method);
        for (const auto& [name, value] : integers)
            object.set_int(name, static_cast<int32_t>(value));
        for (const auto& [name, value] : flags)
            object.set_bool(name, value);
        amf::amf_type_base* args[] = {&object};
        peerStream->send("rtlstream", 1, args);
    }
    void peerSends(uint32_t timestamp, uint8_t type, const std::string& bytes) {
        peerStream->send_raw(timestamp, type, static_cast<uint32_t>(bytes.size()),
                             reinterpret_cast<const uint8_t*>(bytes.data()));
    }
    // The peer's calls travel on one ordered flow: once a thumb (reported as kind 4) sent after them has
    // arrived, everything sent before it has been handled.
    void peerSettles() {
        peerCalls("thumb");
        ASSERT_TRUE(runUntil([&] {
            return !listener.streamEvents.empty() &&
                   listener.streamEvents.back().kind == StreamControlEvent::Thumb;
        }));
        listener.streamEvents.pop_back();
    }
    bool control(uint32_t type, logic::base::Media* media = nullptr, uint32_t timestamp = 0,
                 uint32_t subStream = static_cast<uint32_t>(-1), bool flag = false) {
        StreamControlRequest request;
        request.type = type;
        request.media = media;
        request.timestamp = timestamp;
        request.subStream = subStream;
        request.subStreamOnly = flag;
        return session->sendStreamControl(request);
    }

    std::shared_ptr<protocol::rtmfp::Session> session;
    rtmfplib_client::peer_stream2* peerStream = nullptr;
    ControlReader controls;
    RawReader raw;
};

}  // namespace rtmfp_peer_test
