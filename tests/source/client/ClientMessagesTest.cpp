#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "source/client/source/client_messages.h"
#include "source/rtmfpcomm/source/amf_io.h"

using namespace rtmfplib;
using namespace rtmfplib::amf;
using namespace rtmfplib_client;

namespace {

std::string textOf(const flow_message& m) {
    return std::string(m.data.begin(), m.data.end());
}

// Takes its parameters as strings and records them.
struct StringsHandler : farpeer_invoke_handler {
    explicit StringsHandler(int n) : wanted(n) {}
    int param_count() override { return wanted; }
    amf_type_base* assign_param(int, amf_serialize_runtime* rt) override {
        slots.push_back(std::make_unique<amf_string>(rt, false));
        return slots.back().get();
    }
    void call(int count, amf_type_base** values) override {
        calls++;
        for (int i = 0; i < count; ++i)
            got.push_back(static_cast<amf_string*>(values[i])->str());
    }
    int wanted;
    int calls = 0;
    std::vector<std::unique_ptr<amf_string>> slots;
    std::vector<std::string> got;
};

}  // namespace

TEST(RtmfpClientMessages, ConnectCommandLayout) {
    flow_message m;
    write_connect_command(m, "rtmfp://example.test:1935/app");
    parse::byte_reader r(m.data.data(), static_cast<uint32_t>(m.data.size()));
    amf_message::amf_msg_type20 h;
    h.read(r);
    EXPECT_EQ(h.name, "connect");
    EXPECT_EQ(h.transaction_id[0], 0x3F);
    EXPECT_EQ(h.transaction_id[1], 0xF0);
    EXPECT_EQ(r.read_u8(), 0x05);  // null before the object
    amf_serialize_runtime rt;
    amf_object o(&rt, false);
    o.amf0_read(r);
    EXPECT_EQ(r.left(), 0u);
    std::string app = "x", tc, ver;
    o.get_string("app", app);
    o.get_string("tcUrl", tc);
    o.get_string("flashVer", ver);
    EXPECT_EQ(app, "");
    EXPECT_EQ(tc, "rtmfp://example.test:1935/app");
    EXPECT_EQ(ver, "WIN 11,5,502,135");
    EXPECT_EQ(o.get_number("capabilities", 0), 235);
    EXPECT_EQ(o.get_number("objectEncoding", 0), 3);
    EXPECT_FALSE(o.get_bool("fpad", true));
    // Members go out in the order the server expects, not sorted.
    std::string t = textOf(m);
    EXPECT_LT(t.find("app"), t.find("flashVer"));
    EXPECT_LT(t.find("pageUrl"), t.find("objectEncoding"));
}

TEST(RtmfpClientMessages, SetPeerInfoCarriesEachAddressWithThePort) {
    flow_message m;
    write_set_peer_info(m, {"10.0.0.2", "192.168.1.9"}, 51000);
    parse::byte_reader r(m.data.data(), static_cast<uint32_t>(m.data.size()));
    amf_message::amf_msg_type17 h;
    h.read(r);
    EXPECT_EQ(h.name, "setPeerInfo");
    EXPECT_EQ(r.read_u8(), 0x05);
    std::vector<std::string> got;
    while (r.left()) {
        amf0_string s;
        s.amf0_read(r);
        got.emplace_back(s.view());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"10.0.0.2:51000", "192.168.1.9:51000"}));
}

TEST(RtmfpClientMessages, ConnectResultCodes) {
    auto reply = [](const std::string& code) {
        flow_message m;
        amf_message::rtmfp_message_stream_adapt out(&m);
        amf_message::amf_msg_type20 h;
        h.name = "_result";
        h.write(&out);
        amf_null nul;
        nul.amf0_write(&out);
        amf_serialize_runtime rt;
        amf_object o(&rt, true);
        o.set_string("level", "status");
        o.set_string("code", code);
        o.amf0_write(&out);
        out.finish();
        return m;
    };
    std::string code;
    EXPECT_EQ(read_connect_result(reply("NetConnection.Connect.Success"), code), connect_reply::success);
    EXPECT_EQ(read_connect_result(reply("NetConnection.Connect.Rejected"), code), connect_reply::failure);
    EXPECT_EQ(code, "NetConnection.Connect.Rejected");
    flow_message other;
    write_command(other, "_result", 0, nullptr);  // type 0x11: not the connect reply
    EXPECT_EQ(read_connect_result(other, code), connect_reply::not_a_result);
}

TEST(RtmfpClientMessages, DispatchPassesAtMost32Parameters) {
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back("p" + std::to_string(i));
    std::vector<amf0_string> values;
    for (auto& t : texts)
        values.emplace_back(t.data(), static_cast<uint32_t>(t.size()));
    std::vector<amf_type_base*> args;
    for (auto& v : values)
        args.push_back(&v);
    flow_message m;
    write_command(m, "relay", 40, args.data());

    StringsHandler wantsAll(40), other(1);
    std::map<std::string, farpeer_invoke_handler*> handlers = {{"relay", &wantsAll}, {"other", &other}};
    ASSERT_TRUE(dispatch_command(m, handlers));
    EXPECT_EQ(wantsAll.calls, 1);
    ASSERT_EQ(wantsAll.got.size(), 32u);
    EXPECT_EQ(wantsAll.got.front(), "p0");
    EXPECT_EQ(wantsAll.got.back(), "p31");
    EXPECT_EQ(other.calls, 0);

    flow_message unknown;
    write_command(unknown, "nobody", 0, nullptr);
    EXPECT_FALSE(dispatch_command(unknown, handlers));

    // A parameter of the wrong type: the handler is not called.
    amf_bool b(true);
    amf_type_base* wrong[] = {&b};
    flow_message bad;
    write_command(bad, "other", 1, wrong);
    EXPECT_FALSE(dispatch_command(bad, handlers));
    EXPECT_EQ(other.calls, 0);
}

TEST(RtmfpClientMessages, PlayExchange) {
    flow_message play;
    write_play_request(play, "live-1", 25);
    EXPECT_EQ(play.data[0], 0x11);
    std::string name;
    ASSERT_TRUE(read_play_request(play, name));
    EXPECT_EQ(name, "live-1");
    flow_message notPlay;
    write_command(notPlay, "pause", 0, nullptr);
    EXPECT_FALSE(read_play_request(notPlay, name));
    flow_message garbage;
    garbage.data = {0x11, 0, 0, 0, 0, 0, 0x02, 0, 4, 'p', 'l', 'a', 'y', 0x00, 0x3F};
    EXPECT_FALSE(read_play_request(garbage, name));

    flow_message access;
    write_sample_access(access, 3);
    bool a = true, b = true;
    std::string accessName;
    ASSERT_TRUE(read_sample_access(access, a, b, accessName));
    EXPECT_EQ(accessName, "|RtmpSampleAccess");
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);

    flow_message begin;
    write_stream_begin(begin);
    EXPECT_EQ(begin.data, (std::vector<uint8_t>{0x04, 0, 0, 0, 0, 0, 0, 0x00, 0x1E, 0x84, 0x80}));

    flow_message status;
    write_play_status(status, 0);
    parse::byte_reader r(status.data.data(), static_cast<uint32_t>(status.data.size()));
    amf_message::amf_msg_type17 h;
    h.read(r);
    EXPECT_EQ(h.name, "onStatus");
    r.read_u8();
    amf_serialize_runtime rt;
    amf_object o(&rt, false);
    o.amf0_read(r);
    std::string code;
    o.get_string("code", code);
    EXPECT_EQ(code, "NetStream.Play.Start");
}

TEST(RtmfpClientMessages, RawAndDataMessages) {
    const uint8_t bytes[] = {9, 8, 7};
    flow_message raw;
    write_raw_message(raw, 0x09, 0x01020304, bytes, 3);
    raw_message_view v;
    ASSERT_TRUE(read_raw_message(raw, v));
    EXPECT_EQ(v.type, 0x09);
    EXPECT_EQ(v.timestamp, 0x01020304u);
    EXPECT_EQ(v.length, 3u);
    EXPECT_EQ(v.data[2], 7);
    flow_message five;
    write_raw_message(five, 0x08, 1, nullptr, 0);
    ASSERT_TRUE(read_raw_message(five, v));
    EXPECT_EQ(v.length, 0u);
    flow_message four;
    four.data = {0x08, 0, 0, 0};
    EXPECT_FALSE(read_raw_message(four, v));
    EXPECT_TRUE(is_raw_type(0x16));
    EXPECT_FALSE(is_raw_type(0x14));

    amf0_string arg("hello", 5);
    amf_type_base* args[] = {&arg};
    flow_message data;
    write_data_message(data, "chat", 7, 1, args);
    StringsHandler chat(1);
    std::map<std::string, farpeer_invoke_handler*> handlers = {{"chat", &chat}};
    ASSERT_TRUE(dispatch_command(data, handlers));
    EXPECT_EQ(chat.got, (std::vector<std::string>{"hello"}));
}
