#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/congestion.h"
#include "source/rtmfpstack/sources/log_sink.h"
#include "source/rtmfpstack/sources/recv_flow.h"
#include "source/rtmfpstack/sources/send_flow.h"

using namespace rtmfplib;
using namespace rtmfplib::impl;

// The window doubles per acknowledgement up to the threshold, then grows by two up to 256.
TEST(RtmfpCongestion, GrowsPerAcknowledgementUpToTheCap) {
    ccc::v1 c;
    c.init();
    EXPECT_EQ(c.window(), 1u);
    EXPECT_EQ(c.threshold(), 128u);
    EXPECT_EQ(c.credit(), 1u);
    std::vector<uint32_t> windows;
    for (int i = 0; i < 8; ++i) {
        c.on_ack();
        windows.push_back(c.window());
    }
    EXPECT_EQ(windows, (std::vector<uint32_t>{2, 4, 8, 16, 32, 64, 128, 130}));
    for (int i = 0; i < 100; ++i)
        c.on_ack();
    EXPECT_EQ(c.window(), 256u);
    // The credit is what the window leaves beside the fragments in flight.
    EXPECT_EQ(c.take(250), 6u);
    c.give_back(1000);
    EXPECT_EQ(c.credit(), 256u);
    EXPECT_EQ(c.take(300), 0u);
}

// A loss sets the threshold to half the window plus one and divides the window by 1.414; a time-out
// does the same, then restarts at one packet.
TEST(RtmfpCongestion, ALossDividesTheWindowAndATimeOutRestartsIt) {
    struct Case {
        uint32_t acks;   // acknowledgements from init
        bool toHundred;  // then a loss, which takes the 140 thirteen acknowledgements reach to 100
        bool timeout;
        uint32_t threshold, window;
    };
    for (const Case k : {Case{200, false, false, 129, 182}, Case{0, false, false, 1, 1},
                         Case{13, true, true, 51, 1}, Case{13, true, false, 51, 71}}) {
        SCOPED_TRACE(k.acks);
        ccc::v1 c;
        c.init();
        for (uint32_t i = 0; i < k.acks; ++i)
            c.on_ack();
        if (k.toHundred) {
            c.on_loss();
            ASSERT_EQ(c.window(), 100u);
        }
        k.timeout ? c.on_timeout() : c.on_loss();
        EXPECT_EQ(c.threshold(), k.threshold);
        EXPECT_EQ(c.window(), k.window);
        EXPECT_EQ(c.cuts(), k.toHundred ? 2u : 1u);
    }
}

namespace {

message_ptr makeMessage(uint32_t id, size_t size, uint8_t seed) {
    auto m = std::make_shared<flow_message>();
    m->id = id;
    m->data.resize(size);
    for (size_t i = 0; i < size; ++i)
        m->data[i] = static_cast<uint8_t>(seed + i * 31);
    return m;
}

flow_options optionsFor(uint64_t flowId, const int32_t* kind = nullptr) {
    flow_options o;
    o.session_id = 2;
    o.flow_id = flowId;
    o.metadata_kind = kind;
    return o;
}

// The far end's acknowledgement of a flow: room for `blocks` blocks, all up to `cumulative` received,
// and `seqs` beyond it.
void acknowledge(send_flow& f, uint64_t flowId, uint32_t blocks, uint64_t cumulative = 0,
                 std::vector<uint64_t> seqs = {}, ccc::v1* cc = nullptr) {
    ack_info a;
    a.flow_id = flowId;
    a.buffer_blocks_available = blocks;
    a.cumulativeAck = cumulative;
    a.ackSequences = std::move(seqs);
    f.on_ack(a, cc);
}

}  // namespace

TEST(RtmfpSendFlow, CutsAMessageIntoFirstMiddleLast) {
    stack_env env;
    send_flow f(env, optionsFor(1));
    f.write(makeMessage(1, 3000, 0));
    acknowledge(f, 1, 100);  // a wide window so that all three fragments go at once
    ASSERT_TRUE(f.has_data(true));
    std::vector<uint8_t> controls;
    size_t bytes = 0;
    userdata_chunk c;
    for (bool first = true; f.next_chunk(first ? 1200 : 1280, first, c) == send_flow::produced;
         first = false) {
        controls.push_back(c.fragment_control);
        EXPECT_LE(c.data_length, 1180u);
        bytes += c.data_length;
        f.has_data(false);
    }
    EXPECT_EQ(controls, (std::vector<uint8_t>{1, 3, 2}));
    EXPECT_EQ(bytes, 3000u);
}

namespace {

// Sends what `f` has, one fragment per chunk, under `cc` when given; the numbers sent.
std::vector<uint64_t> sendAll(send_flow& f, ccc::v1* cc = nullptr) {
    std::vector<uint64_t> sent;
    userdata_chunk c;
    while ((!cc || cc->credit() > 0) && f.has_data(sent.empty()) &&
           f.next_chunk(1200, sent.empty(), c) == send_flow::produced) {
        sent.push_back(c.sequenceId);
        if (cc)
            cc->take(1);
    }
    return sent;
}

std::vector<uint64_t> numbers(uint64_t from, uint64_t to) {
    std::vector<uint64_t> out;
    for (uint64_t q = from; q <= to; ++q)
        out.push_back(q);
    return out;
}

}  // namespace

// A missing fragment takes one nack from each fragment sent after it that is newly acknowledged; the
// third finds it lost. The window is cut once for the losses of what was in flight when it was cut.
TEST(RtmfpSendFlow, ThirdNackMarksLostAndTheWindowIsCutOncePerLossEpisode) {
    stack_env env;
    send_flow f(env, optionsFor(1));
    acknowledge(f, 1, 1000);
    ccc::v1 cc;
    cc.init();
    for (int i = 0; i < 5; ++i)
        cc.on_ack();
    ASSERT_EQ(cc.window(), 32u);
    for (uint32_t i = 1; i <= 20; ++i)
        f.write(makeMessage(i, 100, 0));
    ASSERT_EQ(sendAll(f, &cc).size(), 20u);
    EXPECT_EQ(f.in_flight(), 20u);
    // 1 and 5 are missing; 2, 3 and 4 come back one per acknowledgement, as from a prompt receiver.
    acknowledge(f, 1, 1000, 0, {2}, &cc);
    acknowledge(f, 1, 1000, 0, {2, 3}, &cc);
    EXPECT_EQ(cc.window(), 128u);  // doubled per acknowledgement, still below the threshold
    EXPECT_TRUE(sendAll(f).empty());
    acknowledge(f, 1, 1000, 0, {2, 3, 4}, &cc);
    EXPECT_EQ(cc.window(), 91u);
    EXPECT_EQ(sendAll(f), std::vector<uint64_t>{1});
    // 6, 7 and 8 come back together, as from a receiver that acknowledges late: 5 is lost too, but it
    // was in flight when the window was cut, and the acknowledgement grows the window by two.
    acknowledge(f, 1, 1000, 0, {2, 3, 4, 6, 7, 8}, &cc);
    EXPECT_EQ(cc.window(), 93u);
    EXPECT_EQ(sendAll(f), std::vector<uint64_t>{5});
    // A fragment sent after the cut and lost cuts the window again.
    f.write(makeMessage(21, 100, 0));
    f.write(makeMessage(22, 100, 0));
    f.write(makeMessage(23, 100, 0));
    f.write(makeMessage(24, 100, 0));
    EXPECT_EQ(sendAll(f), numbers(21, 24));
    // Everything but 21 arrives, the copies of 1 and 5 included.
    auto upTo = numbers(1, 20);
    for (uint64_t q : numbers(22, 24))
        upTo.push_back(q);
    acknowledge(f, 1, 1000, 0, upTo, &cc);
    EXPECT_EQ(cc.window(), 66u);
    EXPECT_EQ(sendAll(f), std::vector<uint64_t>{21});

    acknowledge(f, 1, 0, 24);
    EXPECT_EQ(f.forward_seqn(), 24u);
    EXPECT_EQ(f.notifications().size(), 24u);
    EXPECT_EQ(f.in_flight(), 0u);
    acknowledge(f, 1, 7, 3);
    EXPECT_NE(f.peer_window(), 7u * 1024);  // an older acknowledgement changes nothing
}

// With fewer fragments in flight than could give three nacks, one nack finds the loss.
TEST(RtmfpSendFlow, WithFewFragmentsInFlightOneNackFindsALoss) {
    stack_env env;
    send_flow f(env, optionsFor(1));
    acknowledge(f, 1, 1000);
    for (uint32_t i = 1; i <= 3; ++i)
        f.write(makeMessage(i, 100, 0));
    ASSERT_EQ(sendAll(f).size(), 3u);
    // 1 and 2 missing, 3 acknowledged: nothing in flight after them could nack them twice more.
    acknowledge(f, 1, 1000, 0, {3});
    EXPECT_EQ(f.in_flight(), 0u);
    EXPECT_EQ(sendAll(f), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(f.in_flight(), 2u);
}

// Acknowledgements of packets that left before a fragment was sent again do not count against the new
// copy, nor do acknowledgements that only repeat what was known; only later packets find it lost again.
TEST(RtmfpSendFlow, AResentFragmentIsNackedOnlyByLaterTransmissions) {
    stack_env env;
    send_flow f(env, optionsFor(1));
    acknowledge(f, 1, 100);
    for (uint32_t i = 1; i <= 10; ++i)
        f.write(makeMessage(i, 100, 0));
    ASSERT_EQ(sendAll(f).size(), 10u);
    auto ack = [&](uint64_t to) {
        auto seqs = numbers(2, to);
        acknowledge(f, 1, 100, 0, seqs);
    };
    ack(2);
    ack(3);
    ack(4);
    ASSERT_EQ(sendAll(f), std::vector<uint64_t>{1});
    // Acknowledgements of the first transmissions, all sent before the copy.
    ack(5);
    ack(6);
    ack(7);
    EXPECT_TRUE(sendAll(f).empty());
    for (uint32_t i = 11; i <= 15; ++i)
        f.write(makeMessage(i, 100, 0));
    ASSERT_EQ(sendAll(f), numbers(11, 15));
    ack(10);
    EXPECT_TRUE(sendAll(f).empty());
    // The copy is lost as well: three fragments sent after it find that, a repeat counting nothing.
    ack(11);
    ack(12);
    ack(12);
    EXPECT_TRUE(sendAll(f).empty());
    ack(13);
    EXPECT_EQ(sendAll(f), std::vector<uint64_t>{1});
}

// A receiver whose buffer filled up behind a hole announces no room, yet still takes the fragment that
// fills the hole: that one goes again, new data waits.
TEST(RtmfpSendFlow, ALostFragmentGoesAgainWhenTheFarEndHasNoRoomLeft) {
    stack_env env;
    send_flow f(env, optionsFor(1));
    acknowledge(f, 1, 100);
    for (uint32_t i = 1; i <= 6; ++i)
        f.write(makeMessage(i, 100, 0));
    userdata_chunk c;
    f.has_data(true);
    for (int sent = 0; sent < 5; ++sent)
        ASSERT_EQ(f.next_chunk(1200, sent == 0, c), send_flow::produced);
    for (uint64_t last = 3; last <= 5; ++last) {
        std::vector<uint64_t> seqs;
        for (uint64_t q = 2; q <= last; ++q)
            seqs.push_back(q);
        acknowledge(f, 1, 0, 0, std::move(seqs));
    }
    EXPECT_EQ(f.peer_window(), 0u);
    ASSERT_TRUE(f.has_data(true));
    ASSERT_EQ(f.next_chunk(1200, true, c), send_flow::produced);
    EXPECT_EQ(c.sequenceId, 1u);
    // The sixth message is new data: it waits for room.
    EXPECT_EQ(f.next_chunk(1200, false, c), send_flow::window_full);
}

// A window that cannot take the next fragment is probed with that one fragment once nothing is in
// flight; one smaller than a fragment but not closed gets a fragment cut to its size.
TEST(RtmfpSendFlow, ASmallOrClosedWindowIsProbed) {
    stack_env env;
    send_flow f(env, optionsFor(1));
    f.write(makeMessage(1, 100, 0));
    userdata_chunk c;
    f.has_data(true);
    ASSERT_EQ(f.next_chunk(1200, true, c), send_flow::produced);
    acknowledge(f, 1, 0, 1);  // delivered, and no room left
    f.write(makeMessage(2, 10000, 0));
    ASSERT_TRUE(f.has_data(true));
    ASSERT_EQ(f.next_chunk(1200, true, c), send_flow::produced);
    EXPECT_EQ(c.sequenceId, 2u);
    f.has_data(false);
    EXPECT_EQ(f.next_chunk(1200, false, c), send_flow::window_full);  // the probe is in flight

    acknowledge(f, 1, 0, 2);
    f.has_data(true);
    ASSERT_EQ(f.next_chunk(1200, true, c), send_flow::produced);
    EXPECT_EQ(c.sequenceId, 3u);
    acknowledge(f, 1, 1, 3);  // room for 1024 bytes
    f.has_data(true);
    ASSERT_EQ(f.next_chunk(1200, true, c), send_flow::produced);
    EXPECT_EQ(c.data_length, 1024u);
    f.has_data(false);
    EXPECT_EQ(f.next_chunk(1200, false, c), send_flow::window_full);
}

// The room an acknowledgement advertises was measured before the fragments sent after the last one it
// acknowledges arrived: those still take their share, or every repeated acknowledgement would let the
// flow send a window more.
TEST(RtmfpSendFlow, FragmentsNotYetSeenCountAgainstTheAdvertisedWindow) {
    stack_env env;
    send_flow f(env, optionsFor(1));
    acknowledge(f, 1, 100);
    for (uint32_t i = 1; i <= 5; ++i)
        f.write(makeMessage(i, 1000, 0));
    userdata_chunk c;
    f.has_data(true);
    for (int sent = 0; sent < 5; ++sent) {
        ASSERT_EQ(f.next_chunk(1200, sent == 0, c), send_flow::produced);
        f.has_data(false);
    }
    acknowledge(f, 1, 4, 2);  // 4096 bytes of room, seen up to 2: 3, 4 and 5 are on their way
    EXPECT_EQ(f.peer_window(), 4096u - 3000u);
    acknowledge(f, 1, 4, 2, {4});  // 3 is missing, not on its way: only 5 still counts
    EXPECT_EQ(f.peer_window(), 4096u - 1000u);
}

TEST(RtmfpSendFlow, ClosingAlwaysEndsInOneFinalFragment) {
    stack_env env;
    // Normal close after everything was sent: an empty final fragment with ABN and FIN.
    send_flow a(env, optionsFor(1));
    a.write(makeMessage(1, 10, 0));
    userdata_chunk c;
    a.has_data(true);
    ASSERT_EQ(a.next_chunk(1200, true, c), send_flow::produced);
    EXPECT_EQ(c.fragment_control, 0);
    a.close();
    ASSERT_TRUE(a.has_data(false));
    ASSERT_EQ(a.next_chunk(1200, false, c), send_flow::produced);
    EXPECT_EQ(c.sequenceId, 2u);
    EXPECT_TRUE(c.abn);
    EXPECT_TRUE(c.fin);
    EXPECT_EQ(c.data_length, 0u);

    // Close with a message pending: its last fragment carries FIN.
    send_flow b(env, optionsFor(2));
    b.write(makeMessage(1, 10, 0));
    b.close();
    b.has_data(true);
    ASSERT_EQ(b.next_chunk(1200, true, c), send_flow::produced);
    EXPECT_TRUE(c.fin);
    EXPECT_FALSE(c.abn);
    EXPECT_EQ(b.final_seqn(), 1u);

    // Close while the last fragment is cut but could not go (window full): it still gets FIN.
    send_flow w(env, optionsFor(3));
    w.write(makeMessage(1, 2048, 0));  // exactly the window the flow starts with
    w.write(makeMessage(2, 1100, 0));
    w.has_data(true);
    int result;
    uint64_t sent = 0;
    while ((result = w.next_chunk(1200, sent == 0, c)) == send_flow::produced) {
        sent = c.sequenceId;
        w.has_data(false);
    }
    ASSERT_EQ(result, send_flow::window_full);
    w.close();
    acknowledge(w, 3, 100);
    w.has_data(false);
    ASSERT_EQ(w.next_chunk(1200, false, c), send_flow::produced);
    EXPECT_EQ(c.sequenceId, sent + 1);
    EXPECT_TRUE(c.fin);

    // An exception close notifies what was pending with code 4 and empties the list.
    send_flow e(env, optionsFor(4));
    e.write(makeMessage(1, 10, 0));
    e.write(makeMessage(2, 10, 0));
    e.has_data(true);
    ASSERT_EQ(e.next_chunk(1200, true, c), send_flow::produced);
    e.exception_close(9);
    EXPECT_EQ(e.active_size(), 0u);
    ASSERT_EQ(e.notifications().size(), 2u);
    EXPECT_EQ(e.notifications()[0].second, 4u);
    EXPECT_EQ(e.notifications()[1].second, 4u);
    EXPECT_TRUE(e.exception_closed());
}

namespace {

struct RecycleLines : simple_sink {
    int count = 0;
    void log(int, const char* text, size_t length) override {
        count += std::string(text, length).find("do a recycle") != std::string::npos;
    }
};

// Sends `n` one-byte messages and has the far end acknowledge all of them but the first.
void sendAllButFirstAcked(send_flow& f, uint32_t n, uint32_t firstId) {
    for (uint32_t i = 0; i < n; ++i)
        f.write(makeMessage(firstId + i, 1, 0));
    userdata_chunk c;
    std::vector<uint64_t> seqs;
    while (f.has_data(true) && f.next_chunk(1200, true, c) == send_flow::produced)
        seqs.push_back(c.sequenceId);
    ASSERT_EQ(seqs.size(), n);
    acknowledge(f, 1, 16383, f.forward_seqn(), std::vector<uint64_t>(seqs.begin() + 1, seqs.end()));
}

}  // namespace

// A fragment list held past its bound by one unacknowledged early fragment is worked on for every chunk;
// the log hears of it once each time the list goes past the bound, not once per chunk.
TEST(RtmfpSendFlow, RecycleIsLoggedOncePerCrossingOfTheBound) {
    stack_env env;
    send_flow f(env, optionsFor(1));
    acknowledge(f, 1, 16383);
    RecycleLines lines;
    install_log_sink(&lines);
    sendAllButFirstAcked(f, 4200, 1);
    for (int i = 0; i < 100; ++i)
        f.has_data(false);
    EXPECT_EQ(lines.count, 1);

    // The first fragment is acknowledged: the list empties, and a second crossing is logged again.
    acknowledge(f, 1, 16383, 4200);
    EXPECT_EQ(f.active_size(), 0u);
    sendAllButFirstAcked(f, 4200, 5000);
    for (int i = 0; i < 100; ++i)
        f.has_data(false);
    remove_log_sink(&lines);
    EXPECT_EQ(lines.count, 2);
}

TEST(RtmfpFlow, MetadataKinds) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t kind;
    } cases[] = {
        {{'T', 'C', 0x04, 0xFA, 0x89, 0x00}, 0x82},
        {{'T', 'C', 0x04, 0xFA, 0x89, 0x05}, 0x81},
        {{'T', 'C', 0x04}, 0x41},
        {{'T', 'C', 0x04, 0x00}, 0x42},
        {{'G', 'C', 0xFA, 0x89}, 0x83},
        {{'G', 'C'}, 0x43},
        {{'G', 'C', 0x01}, 9999},
        {{'T', 'C'}, 9999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(flow::parse_metadata(c.bytes), c.kind);
    for (int32_t k : {0x41, 0x42, 0x43, 0x81, 0x82, 0x83})
        EXPECT_EQ(flow::parse_metadata(flow::make_metadata(k, 5)), k);
}

namespace {

userdata_chunk frag(uint64_t seq, uint32_t fsn, uint8_t control, const std::vector<uint8_t>& data,
                    bool abn = false) {
    userdata_chunk c;
    c.flow_id = 9;
    c.sequenceId = seq;
    c.fsn_offset = fsn;
    c.fragment_control = control;
    c.abn = abn;
    c.data = data.data();
    c.data_length = abn ? 0 : static_cast<uint32_t>(data.size());
    return c;
}

}  // namespace

TEST(RtmfpRecvFlow, ReassemblesOutOfOrderAndAcknowledges) {
    stack_env env;
    recv_flow r(env, optionsFor(9));
    std::vector<uint8_t> a = {1, 2}, b = {3}, c = {4, 5};
    r.on_fragment(frag(1, 1, 1, a));
    EXPECT_EQ(r.cumulative_ack(), 1u);
    r.on_fragment(frag(3, 3, 2, c));
    EXPECT_TRUE(r.ack_now());
    EXPECT_FALSE(r.has_message());
    ack_info ai;
    uint32_t size;
    bool bitmap;
    ASSERT_TRUE(r.take_ack(ai, size, bitmap));
    EXPECT_EQ(ai.cumulativeAck, 1u);
    EXPECT_EQ(ai.ackSequences, (std::vector<uint64_t>{3}));
    // The window spans numbers 1 to 3: message 1 not taken yet, 2 missing, 3 out of order.
    EXPECT_EQ(ai.buffer_blocks_available, recv_flow::capacity - 3);
    r.on_fragment(frag(2, 2, 3, b));
    ASSERT_TRUE(r.has_message());
    std::vector<uint8_t> out;
    ASSERT_TRUE(r.take_message(out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(r.has_message());

    // A duplicate is acknowledged again.
    r.on_fragment(frag(2, 2, 3, b));
    EXPECT_TRUE(r.ack_now());
}

TEST(RtmfpRecvFlow, AbandonedFragmentDropsOnlyItsMessage) {
    stack_env env;
    recv_flow r(env, optionsFor(9));
    std::vector<uint8_t> x = {7};
    r.on_fragment(frag(1, 1, 0, x));
    r.on_fragment(frag(2, 2, 1, x));
    r.on_fragment(frag(3, 3, 3, x, true));
    r.on_fragment(frag(4, 4, 2, x));
    r.on_fragment(frag(5, 5, 0, {8}));
    std::vector<std::vector<uint8_t>> got;
    while (r.has_message()) {
        std::vector<uint8_t> m;
        ASSERT_TRUE(r.take_message(m));
        got.push_back(m);
    }
    EXPECT_EQ(got, (std::vector<std::vector<uint8_t>>{{7}, {8}}));
    EXPECT_EQ(r.cumulative_ack(), 5u);

    // A forward sequence number says 6..8 were given up: the cumulative ack passes them.
    recv_flow f(env, optionsFor(9));
    f.on_fragment(frag(1, 1, 0, x));
    f.on_fragment(frag(4, 4, 0, x));  // 2 and 3 missing
    EXPECT_EQ(f.cumulative_ack(), 1u);
    f.on_fragment(frag(5, 2, 0, x));  // forward number 3
    EXPECT_EQ(f.cumulative_ack(), 5u);
}

TEST(RtmfpRecvFlow, AckFormAndBounds) {
    stack_env env;
    recv_flow r(env, optionsFor(9));
    std::vector<uint8_t> x = {1};
    for (uint64_t s : {1, 2, 3, 4})
        r.on_fragment(frag(s, static_cast<uint32_t>(s), 1, x));
    for (uint64_t s : {6, 7, 9})
        r.on_fragment(frag(s, static_cast<uint32_t>(s), 3, x));
    ack_info ai;
    uint32_t size;
    bool bitmap;
    ASSERT_TRUE(r.take_ack(ai, size, bitmap));
    EXPECT_EQ(ai.cumulativeAck, 4u);
    EXPECT_EQ(ai.ackSequences, (std::vector<uint64_t>{6, 7, 9}));
    EXPECT_TRUE(bitmap);  // ranges 4 bytes, bitmap 1
    EXPECT_EQ(size, 1u + 2u + 1u + 1u);

    // A number far ahead within the window costs its own entry and nothing for the numbers before it;
    // one past the window, or one that could not come from a flow that started at 1, is dropped.
    size_t before = r.buffered_bytes();
    r.on_fragment(frag(recv_flow::capacity, static_cast<uint32_t>(recv_flow::capacity), 0, x));
    EXPECT_EQ(r.buffered_entries(), 4u);
    EXPECT_EQ(r.buffered_bytes(), before + recv_flow::entry_cost + 1);
    EXPECT_EQ(r.window_blocks(), 0u);
    r.on_fragment(frag(1u << 20, 1u << 20, 0, x));
    r.on_fragment(frag(~0ull, 0, 0, x));
    EXPECT_EQ(r.buffered_entries(), 4u);

    // An unknown mandatory option refuses the flow; later fragments are acknowledged and dropped.
    recv_flow q(env, optionsFor(9));
    auto c = frag(1, 1, 0, x);
    c.opt = 1;
    c.option_flags = 1u << 16;
    q.on_fragment(c);
    EXPECT_EQ(q.state(), flow::S_REFUSED);
    q.on_fragment(frag(2, 2, 0, x));
    EXPECT_TRUE(q.ack_now());
    EXPECT_EQ(q.cumulative_ack(), 2u);
    EXPECT_FALSE(q.has_message());
}

// A fragment too far ahead for the buffer is dropped, but what its forward sequence number gives up is
// still passed: the acknowledgement never names a number at or below its cumulative one.
TEST(RtmfpRecvFlow, DroppedFragmentStillMovesTheCumulativeAck) {
    stack_env env;
    recv_flow r(env, optionsFor(9));
    std::vector<uint8_t> x = {1};
    r.on_fragment(frag(3, 2, 2, x));  // 2 is missing
    EXPECT_EQ(r.cumulative_ack(), 1u);
    const uint64_t far = 100000;
    r.on_fragment(frag(far, static_cast<uint32_t>(far - 3), 0, x));  // gives up 2 and 3
    EXPECT_EQ(r.cumulative_ack(), 3u);
    r.request_ack();
    ack_info ai;
    uint32_t size;
    bool bitmap;
    ASSERT_TRUE(r.take_ack(ai, size, bitmap));
    EXPECT_EQ(ai.cumulativeAck, 3u);
    EXPECT_EQ(ai.ackSequences, std::vector<uint64_t>{});
    EXPECT_FALSE(r.has_message());
}

// With the window full behind lost fragments, numbers past it are dropped, the missing ones still get in,
// and the flow moves on once its owner takes the messages; however many holes lie behind the cumulative
// ack, the acknowledgement stays small enough for a packet.
TEST(RtmfpRecvFlow, AFullWindowStillTakesTheMissingFragmentsAndAcksStaySmall) {
    stack_env env;
    recv_flow r(env, optionsFor(9));
    std::vector<uint8_t> x = {1};
    r.on_fragment(frag(1, 1, 0, x));
    const uint64_t last = recv_flow::capacity + 1000;
    // Every even number is lost.
    for (uint64_t s = 3; s <= last; s += 2)
        r.on_fragment(frag(s, static_cast<uint32_t>(s), 0, x));
    // The window spans numbers 1 to its capacity: the odd ones up to there are held.
    EXPECT_EQ(r.buffered_entries(), recv_flow::capacity / 2);
    EXPECT_EQ(r.window_entries(), recv_flow::capacity);
    EXPECT_EQ(r.window_blocks(), 0u);
    ack_info ai;
    bool bitmap;
    ASSERT_TRUE(r.take_ack_if_fits(1200, ai, bitmap));
    EXPECT_EQ(ai.cumulativeAck, 1u);
    EXPECT_EQ(ai.buffer_blocks_available, 0u);
    EXPECT_FALSE(ai.ackSequences.empty());

    for (uint64_t s = 2; s <= last; s += 2)
        r.on_fragment(frag(s, static_cast<uint32_t>(s), 0, x));
    // Every number of the window is there; past it nothing got in while the messages were not taken.
    EXPECT_EQ(r.cumulative_ack(), recv_flow::capacity);
    std::vector<uint8_t> out;
    uint64_t taken = 0;
    while (r.take_message(out)) {
        out.clear();
        ++taken;
    }
    EXPECT_EQ(taken, recv_flow::capacity);
    r.on_fragment(frag(recv_flow::capacity + 1, static_cast<uint32_t>(recv_flow::capacity + 1), 0, x));
    EXPECT_EQ(r.cumulative_ack(), recv_flow::capacity + 1);
    EXPECT_EQ(r.window_blocks(), recv_flow::capacity - 1);
}

namespace {

// A datagram channel that loses, duplicates and reorders, driven by a fixed seed.
class LossyChannel {
  public:
    LossyChannel(uint32_t seed, int lossPct, int dupPct, int reorderPct)
        : rng_(seed), loss_(lossPct), dup_(dupPct), reorder_(reorderPct) {}
    void send(std::vector<uint8_t> d) {
        if (roll() < loss_)
            return;
        if (roll() < dup_)
            push(d);
        push(std::move(d));
    }
    bool receive(std::vector<uint8_t>& out) {
        if (q_.empty())
            return false;
        out = std::move(q_.front());
        q_.pop_front();
        return true;
    }
    bool empty() const { return q_.empty(); }

  private:
    int roll() { return static_cast<int>(rng_() % 100); }
    void push(std::vector<uint8_t> d) {
        if (!q_.empty() && roll() < reorder_)
            q_.insert(q_.begin() + static_cast<long>(rng_() % q_.size()), std::move(d));
        else
            q_.push_back(std::move(d));
    }
    std::mt19937 rng_;
    int loss_, dup_, reorder_;
    std::deque<std::vector<uint8_t>> q_;
};

std::vector<uint8_t> encodeUserData(const userdata_chunk& c) {
    std::vector<uint8_t> b(1400);
    generate::byte_writer w(b.data(), static_cast<uint32_t>(b.size()));
    generate::write_userdata(w, c, false);
    b.resize(w.written());
    return b;
}

}  // namespace

namespace {

struct LossyRun {
    std::vector<std::vector<uint8_t>> got;
    uint32_t sendState;
    uint32_t recvState;
    int32_t recvKind;
    size_t notifiedDelivered = 0;
};

// Carries `sent` over one send flow and one receive flow joined by two lossy channels, one packet per
// round, with time advanced only when both channels have gone quiet.
LossyRun runLossy(uint32_t seed, int loss, int dup, int reorder, const std::vector<message_ptr>& sent,
                  int maxRounds) {
    LossyRun out;
    manual_clock clk;
    stack_env env;
    env.clk = &clk;
    int32_t kind = 0x82;
    send_flow s(env, optionsFor(9, &kind));
    recv_flow r(env, optionsFor(9));
    ccc::v1 cc;
    cc.init();
    LossyChannel data(seed, loss, dup, reorder), acks(seed + 1000, loss, dup, reorder);
    for (auto& m : sent)
        s.write(m);
    s.close();
    for (int round = 0; round < maxRounds && !(s.state() == flow::S_LINGER && r.state() == flow::S_LINGER);
         ++round) {
        // One packet's worth of chunks under the controller's credit, weighed as the stack weighs it
        // against what the flow has in flight.
        bool sentAny = false;
        cc.set_in_flight(s.in_flight());
        if (cc.credit() > 0 && s.has_data(true)) {
            userdata_chunk c;
            uint32_t space = 1280;
            bool first = true;
            while (cc.credit() > 0 && s.next_chunk(space, first, c) == send_flow::produced) {
                auto bytes = encodeUserData(c);
                space -= std::min<uint32_t>(space, static_cast<uint32_t>(bytes.size()) + 3);
                data.send(std::move(bytes));
                cc.take(1);
                first = false;
                sentAny = true;
                if (!s.has_data(false))
                    break;
            }
        }
        std::vector<uint8_t> d;
        bool delivered = false;
        while (data.receive(d)) {
            userdata_chunk c;
            parse::read_userdata(parse::byte_reader(d.data(), static_cast<uint32_t>(d.size())), c);
            r.on_fragment(c);
            delivered = true;
            while (r.has_message()) {
                std::vector<uint8_t> m;
                if (!r.take_message(m))
                    ADD_FAILURE() << "a complete message could not be taken";
                out.got.push_back(std::move(m));
            }
        }
        ack_info ai;
        bool bitmap;
        // An acknowledgement goes only when it fits into one packet, as the stack sends it.
        if (delivered && r.take_ack_if_fits(1200, ai, bitmap)) {
            std::vector<uint8_t> b(2048);
            generate::byte_writer w(b.data(), static_cast<uint32_t>(b.size()));
            generate::write_ack(w, ai, bitmap);
            b.resize(w.written());
            b.insert(b.begin(), bitmap ? 1 : 0);
            acks.send(std::move(b));
        }
        bool acked = false;
        while (acks.receive(d)) {
            ack_info a;
            parse::byte_reader br(d.data() + 1, static_cast<uint32_t>(d.size() - 1));
            if (d[0])
                parse::read_ack_bitmap(br, a);
            else
                parse::read_ack_ranges(br, a);
            s.on_ack(a, &cc);
            acked = true;
        }
        // The retransmission deadline passes only while nothing moves either way.
        if (!acked && !sentAny && data.empty() && acks.empty()) {
            clk.advance(std::chrono::milliseconds(600));
            if (s.on_timeout())
                cc.on_timeout();
        }
    }
    out.sendState = s.state();
    out.recvState = r.state();
    out.recvKind = r.metadata_kind();
    for (auto& n : s.notifications())
        out.notifiedDelivered += n.second == 0;
    return out;
}

}  // namespace

TEST(RtmfpFlows, LossyChannelDeliversEveryMessageOnceInOrder) {
    for (uint32_t seed : {1u, 7u, 42u}) {
        std::vector<message_ptr> sent;
        for (uint32_t i = 0; i < 60; ++i)
            sent.push_back(makeMessage(i + 1, 1 + (i * 397) % 4000, static_cast<uint8_t>(i)));
        LossyRun run = runLossy(seed, 20, 10, 20, sent, 20000);
        ASSERT_EQ(run.got.size(), sent.size()) << "seed " << seed;
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(run.got[i], sent[i]->data) << "seed " << seed << " #" << i;
        EXPECT_EQ(run.sendState, flow::S_LINGER);
        EXPECT_EQ(run.recvState, flow::S_LINGER);
        EXPECT_EQ(run.recvKind, 0x82);
        EXPECT_EQ(run.notifiedDelivered, sent.size());
    }
}

// Tens of thousands of fragments under light steady loss: the numbers run far past the receive buffer's
// capacity, so the flow only finishes if that bound recycles what was delivered.
TEST(RtmfpFlows, LongFlowUnderLightLossFinishes) {
    std::vector<message_ptr> sent;
    for (uint32_t i = 0; i < 512; ++i)
        sent.push_back(makeMessage(i + 1, 64 * 1024, static_cast<uint8_t>(i)));
    LossyRun run = runLossy(5, 2, 0, 0, sent, 400000);
    ASSERT_EQ(run.got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(run.got[i], sent[i]->data) << "#" << i;
    EXPECT_EQ(run.sendState, flow::S_LINGER);
    EXPECT_EQ(run.recvState, flow::S_LINGER);
    EXPECT_EQ(run.notifiedDelivered, sent.size());
}

TEST(RtmfpRecvFlow, LingersAfterTheFinalFragmentAndRestartsOnRetransmission) {
    manual_clock clk;
    stack_env env;
    env.clk = &clk;
    recv_flow r(env, optionsFor(9));
    std::vector<uint8_t> x = {1};
    auto last = frag(2, 2, 0, x);
    last.fin = 1;
    r.on_fragment(frag(1, 1, 0, x));
    EXPECT_EQ(r.state(), flow::S_OPEN);
    r.on_fragment(last);
    EXPECT_EQ(r.state(), flow::S_LINGER);
    EXPECT_TRUE(r.ack_now());
    EXPECT_EQ(r.linger_deadline().ms_left(clk.now()), 120000);
    clk.advance(std::chrono::milliseconds(50000));
    r.on_fragment(last);  // retransmitted: acknowledged again, the linger starts over
    EXPECT_TRUE(r.ack_now());
    EXPECT_EQ(r.linger_deadline().ms_left(clk.now()), 120000);
    // Beyond the final number nothing is taken.
    r.on_fragment(frag(3, 3, 0, x));
    EXPECT_EQ(r.cumulative_ack(), 2u);
}

TEST(RtmfpSendFlow, OptionsGoWithEveryChunkUntilTheFirstFragmentIsDone) {
    stack_env env;
    int32_t kind = 0x82;
    flow_options o = optionsFor(3, &kind);
    o.associated_flow_id = 7;
    send_flow f(env, o);
    for (uint32_t i = 1; i <= 3; ++i)
        f.write(makeMessage(i, 10, 0));
    userdata_chunk c;
    f.has_data(true);
    std::vector<uint8_t> opts;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(f.next_chunk(1200, i == 0, c), send_flow::produced);
        opts.push_back(c.opt);
        EXPECT_EQ(c.option_flags, c.opt ? 3u : 0u);
        f.has_data(false);
    }
    EXPECT_EQ(opts, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(c.metadata, (std::vector<uint8_t>{'T', 'C', 0x04, 0xFA, 0x89, 0x00}));
    EXPECT_EQ(c.return_flow_id, 7u);
    acknowledge(f, 3, 10, 1);
    f.write(makeMessage(4, 10, 0));
    f.has_data(true);
    ASSERT_EQ(f.next_chunk(1200, true, c), send_flow::produced);
    EXPECT_EQ(c.opt, 0);
    EXPECT_EQ(c.fsn_offset, 3u);  // sequence 4 above forward number 1
}

// What receive flows hold is bounded per session and for the whole stack, a message being put together
// included: a far end that sends one endless message in order gets no further than the bounds, the
// windows then advertise nothing, and what a flow held is given back when it goes.
TEST(RtmfpRecvFlow, SessionAndStackBoundWhatFlowsHold) {
    stack_env env;
    byte_budget stack{0, 10 * 1024, nullptr};
    byte_budget sessionA{0, 8 * 1024, &stack}, sessionB{0, 8 * 1024, &stack};
    flow_options oa = optionsFor(9), ob = optionsFor(9);
    oa.budget = &sessionA;
    ob.budget = &sessionB;
    auto a = std::make_unique<recv_flow>(env, oa);
    recv_flow b(env, ob);
    std::vector<uint8_t> kilobyte(1000, 7);
    // The session's bound stops the first flow, the stack's the second.
    for (uint64_t s = 1; s <= 40; ++s)
        a->on_fragment(frag(s, static_cast<uint32_t>(s), s == 1 ? 1 : 3, kilobyte));
    EXPECT_LE(sessionA.used, sessionA.limit);
    EXPECT_GT(sessionA.used, sessionA.limit - 1100);
    for (uint64_t s = 1; s <= 40; ++s)
        b.on_fragment(frag(s, static_cast<uint32_t>(s), s == 1 ? 1 : 3, kilobyte));
    EXPECT_LE(stack.used, stack.limit);
    EXPECT_GT(stack.used, stack.limit - 1100);
    EXPECT_EQ(stack.used, sessionA.used + sessionB.used);
    EXPECT_EQ(sessionB.used, b.buffered_bytes());
    EXPECT_EQ(a->window_blocks(), 0u);
    EXPECT_EQ(b.window_blocks(), 0u);
    EXPECT_FALSE(a->has_message());
    a.reset();
    EXPECT_EQ(sessionA.used, 0u);
    EXPECT_EQ(stack.used, sessionB.used);
    b.refuse(0);
    EXPECT_EQ(stack.used, 0u);
}
