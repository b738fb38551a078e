/*
 * Runs an RTMFP server process and a second RTMFP peer, and converts pipe messages between a plain
 * struct and their AMF bytes. A test peer connects to the server first; only when that succeeds
 * does it listen on its group, and streams that come up are collected in a list that the send
 * methods index. Incoming "pipeprocess" calls pass through a reader that decodes their byte array
 * and appends the result to one list shared by all streams. Outgoing messages take the reverse
 * path, or skip the encoder when a test supplies the bytes itself. Callbacks hold pointers into
 * the peer, so it must stay in place while its streams and connection are open.
 */
#pragma once
// What the RTMFP manager tests stand on: the Python RTMFP server as a child process, and a peer of
// our own on a second stack that plays the far side of a session: it answers streams, reads the pipe
// messages the engine sends and sends the pipe messages a test composes, honest or hostile.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "source/client/source/peer_session.h"
#include "source/client/source/server_connection.h"
#include "source/rtmfpcomm/source/amf_io.h"
#include "source/rtmfpstack/sources/clock.h"
#include "source/rtmfpstack/sources/stack_v1.h"
#include "tests/support/RtmfpServerProcess.h"

namespace rtmfp_peer_test {

namespace amf = rtmfplib::amf;

inline bool pythonServerUsable() {
    return testing_support::rtmfpServerUsable();
}

// The Python RTMFP server as the tests run it.
class ServerProcess : public testing_support::RtmfpServerProcess {
  public:
    ServerProcess()
        : RtmfpServerProcess(std::string(RTMFP_PEER_TEST_DIR) + "/rtmfp_server.py", RTMFP_FIXTURE_DIR, 400000,
                             60) {}
};

// One pipe message as a test writes or reads it.
struct Pipe {
    // encodePipe() leaves this member out when it is empty, whereas it writes playType even as an
    // empty text.
    std::string clientType;
    std::string playType;
    // Pairs of (start, end), narrowed to 32 bits when encoded; decodePipe() fills only `tn`.
    std::vector<std::pair<int64_t, int64_t>> tn, pn;
    // (type, key)
    std::vector<std::pair<std::string, std::string>> requests;
    // (type, key, data)
    std::vector<std::tuple<std::string, std::string, std::string>> responses;
    std::vector<std::string> peers;
    // Makes encodePipe() write a "TNList" even when `tn` is empty, so a test can tell an empty
    // list from an absent one. decodePipe() does not set it.
    bool hasTn = false;
};

// Builds the whole message on one runtime: each list becomes an array of small objects that the
// top object refers to, and the tree is written out at the end. The result is binary and may
// contain zero bytes.
inline std::string encodePipe(const Pipe& p) {
    amf::amf_serialize_runtime rt;
    amf::amf_object pipe(&rt, true);
    if (!p.clientType.empty())
        pipe.set_string("clientType", p.clientType);
    pipe.set_string("playType", p.playType);
    pipe.set_int("birthTime", 0);
    // Writes one range list, so {{1, 9}} becomes an array holding one object with start 1 and end
    // 9. An empty list is left out unless `always` is set.
    auto ranges = [&](const char* name, const std::vector<std::pair<int64_t, int64_t>>& list, bool always) {
        if (list.empty() && !always)
            return;
        amf::amf_array array(&rt, true);
        for (uint32_t i = 0; i < list.size(); ++i) {
            amf::amf_object item(&rt, true);
            item.set_int("start", static_cast<int32_t>(list[i].first));
            item.set_int("end", static_cast<int32_t>(list[i].second));
            array.set_reference(i, item);
        }
        pipe.set_reference(name, array);
    };
    ranges("TNList", p.tn, p.hasTn);
    ranges("PNList", p.pn, false);
    if (!p.requests.empty()) {
        amf::amf_array array(&rt, true);
        for (uint32_t i = 0; i < p.requests.size(); ++i) {
            amf::amf_object item(&rt, true);
            item.set_string("type", p.requests[i].first);
            item.set_string("key", p.requests[i].second);
            item.set_string("checksum", "0");
            array.set_reference(i, item);
        }
        // decodePipe() looks the member up under this same spelling, so the two have to change
        // together.
        pipe.set_reference("requetData", array);
    }
    if (!p.responses.empty()) {
        amf::amf_array array(&rt, true);
        for (uint32_t i = 0; i < p.responses.size(); ++i) {
            amf::amf_object item(&rt, true);
            item.set_string("type", std::get<0>(p.responses[i]));
            item.set_string("key", std::get<1>(p.responses[i]));
            // A reference into `p`, not a local copy, so the bytes given to set_view() still exist
            // when the message is written at the end.
            const std::string& bytes = std::get<2>(p.responses[i]);
            amf::amf_byte_array data(&rt, true);
            data.set_view(reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()));
            item.set_reference("data", data);
            array.set_reference(i, item);
        }
        pipe.set_reference("sendData", array);
    }
    std::stringbuf out;
    amf::amf_writer(&out).write(pipe);
    return out.str();
}

// Reads back the members that encodePipe() writes, except birthTime, "PNList" and the checksums.
// Fields without a matching member keep their defaults.
inline Pipe decodePipe(const uint8_t* bytes, size_t length) {
    Pipe p;
    amf::amf_serialize_runtime rt;
    amf::amf_object pipe(&rt, false);
    amf::amf_reader(bytes, bytes + length).read(pipe);
    pipe.get_string("clientType", p.clientType);
    pipe.get_string("playType", p.playType);
    // Calls `each` for every element of the named list, and not at all if the member is absent or
    // is something other than an array.
    auto list = [&](const char* name, auto&& each) {
        amf::amf_array array(&rt, false);
        pipe.get_reference(name, array);
        // The pointer form of boost::get yields null for an entry of another type, so the array is
        // used only after its kind is confirmed.
        if (!array.valid() || boost::get<amf::array_entry>(&rt.values[array.index]) == nullptr)
            return;
        for (uint32_t i = 0; i < array.size(); ++i) {
            amf::amf_object item(&rt, false);
            array.get_reference(i, item);
            each(item);
        }
    };
    list("TNList", [&](amf::amf_object& item) {
        // A missing bound is recorded as -1, so an element with only start 4 becomes (4, -1).
        p.tn.emplace_back(item.get_int("start", -1), item.get_int("end", -1));
    });
    list("requetData", [&](amf::amf_object& item) {
        std::string type, key;
        item.get_string("type", type);
        item.get_string("key", key);
        p.requests.emplace_back(type, key);
    });
    list("sendData", [&](amf::amf_object& item) {
        std::string type, key, bytesText;
        item.get_string("type", type);
        item.get_string("key", key);
        amf::amf_byte_array data(&rt, false);
        item.get_reference("data", data);
        // The entry's kind is checked before its bytes are touched. If it is no byte array the
        // response is still recorded, with empty data, so the count of responses matches the list
        // sent.
        if (data.valid() && boost::get<amf::raw_entry>(&rt.values[data.index]) != nullptr)
            bytesText.assign(reinterpret_cast<const char*>(data.data()), data.size());
        p.responses.emplace_back(type, key, bytesText);
    });
    return p;
}

// A handler of the engine's calls whose one parameter is an object: each call's object is read into
// `argument` before call() runs.
struct ObjectCallReader : rtmfplib_client::farpeer_invoke_handler {
    // Replaced on each call, so whatever call() wants to keep it must copy out.
    std::unique_ptr<amf::amf_object> argument;
    int param_count() override { return 1; }
    // The object is made on the runtime of the incoming call. It stays owned here, and the
    // returned pointer holds until the next call replaces it.
    amf::amf_type_base* assign_param(int, amf::amf_serialize_runtime* rt) override {
        argument = std::make_unique<amf::amf_object>(rt, false);
        return argument.get();
    }
};

// A peer on a stack of its own, connected to the server and listening on one P2P group.
class TestPeer : public rtmfplib_client::net_status_event {
  public:
    // Reads the "pipeprocess" calls of the engine.
    struct PipeReader : ObjectCallReader {
        // Not owned, and must be set before the first call arrives; the TestPeer constructor
        // points it at `received`.
        std::vector<Pipe>* into = nullptr;
        void call(int, amf::amf_type_base**) override {
            // The byte array has to share the argument's runtime, since a reference is an index
            // into that runtime's values.
            amf::amf_byte_array data(argument->runtime, false);
            argument->get_reference("data", data);
            if (data.valid())
                into->push_back(decodePipe(data.data(), data.size()));
        }
    };

    // Sets everything that callbacks use, the reader's target and the listener, before connecting.
    // The group is only remembered here and is joined once the server connection is up.
    TestPeer(int serverPort, const std::string& group) : group_(group) {
        rtmfplib::impl::stack_settings settings;
        settings.bind_address_v4 = "127.0.0.1";
        settings.bind_address_v6 = "::1";
        uint32_t version = 1, generation = 1;
        int32_t kind = 0;
        stack_ = rtmfplib::make_rtmfpstack(&version, &generation, &kind, &settings);
        reader_.into = &received;
        connection_ = rtmfplib_client::create_server_connection(stack_);
        connection_->set_listener(this);
        connection_->connect(("rtmfp://127.0.0.1:" + std::to_string(serverPort) + "/app").c_str());
    }
    // Takes things down in the order of their dependence: streams, group listener, server
    // connection, then the stack under them all. The connection's listener is cleared first so
    // that it does not call into an object being destroyed.
    ~TestPeer() override {
        for (auto* stream : streams) {
            stream->close();
            stream->release();
        }
        // Null if the server connection never came up.
        if (listener_ != nullptr)
            listener_->release();
        connection_->set_listener(nullptr);
        connection_->release();
        // The stack is polled a bounded number of times so that it can work on the closes above
        // before it is released.
        for (int i = 0; i < 50; ++i)
            step();
        rtmfplib::release_rtmfpstack(stack_);
    }

    // Code 0 means connected. With another code no group listener is made, and the code stays in
    // serverCode for the test to read.
    void on_server_connection(int code) override {
        serverCode = code;
        if (code != 0)
            return;
        listener_ = connection_->create_listener();
        listener_->set_listener(this);
        listener_->listen(group_.c_str(), connection_);
    }
    // Also receives the outcome of play(), which names this object as the stream's listener. A
    // stream joins the list only on code 0, with its pipe handler registered first, so its
    // position is the order in which it came up.
    void on_peer_stream(rtmfplib_client::peer_stream* stream, int code) override {
        if (code != 0) {
            failedStreams += 1;
            return;
        }
        stream->register_handler("pipeprocess", &reader_);
        streams.push_back(stream);
    }
    void on_disconnected(rtmfplib_client::client_object_base*, int) override { disconnects += 1; }

    uint32_t step() {
        int status = 0;
        return stack_->poll(&status);
    }
    // Two lowercase digits per byte, high half first, so the byte 0xAB gives "ab" and a full id 64
    // characters. The text is empty while the connection has no id.
    std::string peerIdHex() {
        static const char* digits = "0123456789abcdef";
        const uint8_t* id = connection_->peer_id();
        std::string out;
        for (int i = 0; id != nullptr && i < 32; ++i) {
            out += digits[id[i] >> 4];
            out += digits[id[i] & 15];
        }
        return out;
    }
    // Registers with the server's peer-list exchange.
    void registerWithServer() {
        amf::amf_serialize_runtime rt;
        amf::amf_object info(&rt, true);
        info.set_string("streamId", group_);
        amf::amf_type_base* args[] = {&info};
        connection_->send("setMorePeerInfo", 1, args);
    }
    // Opens a stream of its own to the peer `hex` (64 hex digits) of the group, through the server.
    void play(const std::string& hex) {
        // Each pair of digits fills one byte, so "1f" at the start sets id[0] to 31. A text
        // shorter than 64 digits leaves the remaining bytes zero.
        uint8_t id[32] = {};
        for (size_t i = 0; i < 32 && 2 * i + 1 < hex.size(); ++i)
            id[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        rtmfplib_client::peer_stream* stream = connection_->create_stream();
        // Set before play() so that the result is reported to on_peer_stream(), which adds the
        // stream to `streams` or counts a failure.
        stream->set_listener(this);
        stream->play(id, group_.c_str(), connection_);
    }
    // Sends already encoded pipe bytes on stream `at` (the first by default).
    void sendPipeBytes(const std::string& bytes, size_t at = 0) {
        // Wraps the bytes without looking at them, which lets a test send a malformed message
        // inside a well-formed call.
        amf::amf_serialize_runtime rt;
        amf::amf_object call(&rt, true);
        call.set_string("name", "1.1.1.1");
        amf::amf_byte_array data(&rt, true);
        data.set_view(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        call.set_reference("data", data);
        call.set_undefined("type");
        amf::amf_type_base* args[] = {&call};
        // at() throws std::out_of_range if that stream has not come up yet, so a test has to wait
        // for it first.
        streams.at(at)->send("pipeprocess", 1, args);
    }
    void send(const Pipe& p, size_t at = 0) { sendPipeBytes(encodePipe(p), at); }

    // Keeps this starting value until on_server_connection() runs, so "no answer yet" differs from
    // the 0 of a connection.
    int serverCode = -999;
    int disconnects = 0;
    // Streams it opened that never came up.
    int failedStreams = 0;
    // In the order they came up, which is what the `at` parameter of the send methods counts; the
    // destructor closes and releases them.
    std::vector<rtmfplib_client::peer_stream*> streams;
    std::vector<Pipe> received;

  private:
    // Used for listening, for play() and as the "streamId" sent to the server, so all three name
    // the same group.
    std::string group_;
    rtmfplib::rtmfpstack* stack_ = nullptr;
    rtmfplib_client::server_connection* connection_ = nullptr;
    rtmfplib_client::peer_listener* listener_ = nullptr;
    // Registered by address with every stream. It outlives them because the destructor body closes
    // the streams before members are destroyed.
    PipeReader reader_;
};

}  // namespace rtmfp_peer_test
