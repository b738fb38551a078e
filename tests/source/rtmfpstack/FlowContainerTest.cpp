#include <gtest/gtest.h>

#include "source/rtmfpstack/sources/flow_containers.h"

using namespace rtmfplib;
using namespace rtmfplib::impl;
using namespace std::chrono_literals;

TEST(RtmfpFlowContainers, SlotsKeysAndHosting) {
    stack_env env;
    SendFlows sf(env);
    flow_options o;
    o.flow_id = 10;
    auto& a = sf.register_flow(o);
    o.flow_id = 11;
    auto& b = sf.register_flow(o);
    EXPECT_EQ(a.key(), 0u);  // send flow: bit 0 clear, index 0
    EXPECT_EQ(b.key(), 2u);
    EXPECT_EQ(flow::key_direction(b.key()), 1);
    EXPECT_EQ(flow::key_index(b.key()), 1u);
    sf.remove(10);
    o.flow_id = 12;
    auto& c = sf.register_flow(o);
    EXPECT_EQ(flow::key_index(c.key()), 0u);  // the first empty slot is reused
    EXPECT_EQ(sf.by_key_index(0), &c);

    RecvFlows rf(env);
    o.flow_id = 5;
    auto* r = rf.open(o);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->key() & 1, 1u);

    uint32_t k1 = begin_hosting(sf.hosting);
    EXPECT_TRUE(hosting_current(sf.hosting, k1));
    EXPECT_EQ(k1 & 0xFFFF, 0u);  // kind 1 XOR 1
    end_hosting(sf.hosting);
    uint32_t k2 = begin_hosting(sf.hosting);
    EXPECT_FALSE(hosting_current(sf.hosting, k1));
    EXPECT_TRUE(hosting_current(sf.hosting, k2));
    EXPECT_EQ(begin_hosting(rf.hosting) & 0xFFFF, 1u);
}

TEST(RtmfpFlowContainers, RetransmissionTimeoutBacksOff) {
    manual_clock clk;
    stack_env env;
    env.clk = &clk;
    SendFlows sf(env);
    sf.reset_timeout();  // no session: RTO 450 + 150
    EXPECT_EQ(sf.timeout_ms(), 600);
    EXPECT_EQ(sf.time_left_ms(), 600);
    std::vector<int64_t> steps;
    for (int i = 0; i < 3; ++i) {
        sf.backoff();
        steps.push_back(sf.timeout_ms());
    }
    EXPECT_EQ(steps, (std::vector<int64_t>{854, 1216, 1732}));
    for (int i = 0; i < 20; ++i)
        sf.backoff();
    EXPECT_EQ(sf.timeout_ms(), 10000);
    clk.advance(10001ms);
    EXPECT_LT(sf.time_left_ms(), 0);
    EXPECT_EQ(sf.controller()->credit(), 1u);  // each back-off restarts slow start
}

TEST(RtmfpFlowContainers, BackOffTruncatesTheSinglePrecisionFactorAndStopsAtTheCap) {
    // 1.425 in single precision is a hair below 1.425, so 1000 ms becomes 1424, not 1425.
    const std::pair<int64_t, int64_t> cases[] = {
        {450, 641}, {1000, 1424}, {7017, 9999}, {7018, 10000}, {10000, 10000}};
    for (auto [from, to] : cases)
        EXPECT_EQ(backed_off_ms(from, 10000), to) << from;
}

TEST(RtmfpFlowContainers, AFarEndCannotOpenFlowsWithoutBound) {
    stack_env env;
    RecvFlows rf(env);
    flow_options o;
    for (uint64_t id = 1; id <= RecvFlows::max_flows; ++id) {
        o.flow_id = id;
        ASSERT_NE(rf.open(o), nullptr);
    }
    o.flow_id = 100000;
    EXPECT_EQ(rf.open(o), nullptr);
    EXPECT_EQ(rf.size(), RecvFlows::max_flows);

    rf.packet_received();
    EXPECT_TRUE(rf.ack_pending());
    EXPECT_FALSE(rf.ack_due());
    rf.packet_received();
    EXPECT_TRUE(rf.ack_due());
    rf.acked();
    EXPECT_FALSE(rf.ack_pending());
    EXPECT_EQ(rf.ack_delay_ms(), 225u);
}
