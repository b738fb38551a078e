#include <gtest/gtest.h>

#include "tests/tracker/TrackerFixture.h"
#include "tracker/MsgKinds.h"
#include "tracker/MsgSender.h"

namespace tracker_test {
namespace {

msg::EventRequest smallEvent(const std::string& id) {
    msg::EventRequest event;
    event.set_current_time(1);
    event.set_app_id("a");
    event.set_event_id(id);
    return event;
}

TEST(TrackerFrameTest, HeaderCarriesTypeMarkerLowExtByteAndBigEndianLength) {
    std::string payload(258, 'p');
    std::string frame = orlis::buildFrame(4, 2, payload);
    ASSERT_EQ(frame.size(), 7u + 258u);
    EXPECT_EQ(frame.substr(0, 7), std::string("\x04\x01\x02\x00\x00\x01\x02", 7));
    EXPECT_EQ(frame.substr(7), payload);
    EXPECT_EQ(static_cast<uint8_t>(orlis::buildFrame(5, 300, "x")[2]), 44);
}

TEST(TrackerFrameTest, PayloadIsNeverWrittenPastTheFrameLimit) {
    EXPECT_EQ(orlis::buildFrame(3, 2, std::string(19993, 'x')).size(), 20000u);
    EXPECT_TRUE(orlis::buildFrame(3, 2, std::string(19994, 'x')).empty());
}

using HostileCollectorTest = TrackerFixture;

// Whatever the collector does, one delivery ends, and nothing but an acknowledgement counts as sent.
TEST_F(HostileCollectorTest, NoCollectorBehaviourHangsOrPassesForAnAcknowledgement) {
    setenv("PALVUE_TRACKER_IO_TIMEOUT_MS", "300", 1);
    collector_->start();
    for (auto mode : {Collector::Mode::Nack, Collector::Mode::Garbage, Collector::Mode::CloseEarly,
                      Collector::Mode::Drip, Collector::Mode::Silent}) {
        collector_->setMode(mode);
        orlis::EventMsg holder(smallEvent("e"), 2, 1);
        EXPECT_EQ(holder.sendToServer(), orlis::kNotAcknowledged) << static_cast<int>(mode);
    }
}

TEST_F(HostileCollectorTest, RefusedConnectionLeavesTheMessageUnchanged) {
    orlis::EventMsg holder(smallEvent("e"), 2, 1);
    EXPECT_EQ(holder.sendToServer(), orlis::kNoConnection);
    EXPECT_EQ(holder.request().props_size(), 0);
    EXPECT_TRUE(logged("[MsgSender] ConSvr:sock connect error:"));
}

TEST_F(HostileCollectorTest, EveryAttemptThatReachesTheCollectorAddsASendTime) {
    collector_->setMode(Collector::Mode::Nack);
    collector_->start();
    orlis::EventMsg holder(smallEvent("e"), 2, 1);
    EXPECT_EQ(holder.sendToServer(), orlis::kNotAcknowledged);
    EXPECT_EQ(holder.sendToServer(), orlis::kNotAcknowledged);
    collector_->setMode(Collector::Mode::Ack);
    EXPECT_EQ(holder.sendToServer(), orlis::kSent);
    auto frames = collector_->frames();
    ASSERT_EQ(frames.size(), 3u);
    msg::EventRequest last;
    ASSERT_TRUE(last.ParseFromString(frames[2].payload));
    ASSERT_EQ(last.props_size(), 3);
    for (const auto& prop : last.props()) {
        EXPECT_EQ(prop.key(), "send_time");
    }
}

TEST_F(HostileCollectorTest, OversizedMessageIsRefusedUnchangedWithoutWritingAFrame) {
    collector_->start();
    msg::EventRequest big = smallEvent("big");
    auto* prop = big.add_props();
    prop->set_key("blob");
    prop->set_value(std::string(25000, 'b'));
    orlis::EventMsg holder(big, 2, 1);
    EXPECT_EQ(holder.sendToServer(), orlis::kTooLarge);
    EXPECT_EQ(collector_->frameCount(), 0u);
    EXPECT_EQ(holder.request().props_size(), 1) << "no send time was added";
}

// A holder is checked as it is queued; one changed after that is checked again, exactly, once connected,
// and kept unchanged without a frame.
TEST_F(HostileCollectorTest, AMessageThatOutgrewTheFrameAfterItWasQueuedIsStillKept) {
    collector_->start();
    orlis::EventMsg holder(smallEvent("e"), 2, 1);
    holder.prepareToSend();
    auto* prop = holder.request().add_props();
    prop->set_key("blob");
    prop->set_value(std::string(25000, 'b'));
    EXPECT_EQ(holder.sendToServer(), orlis::kTooLarge);
    EXPECT_EQ(collector_->frameCount(), 0u);
    EXPECT_EQ(holder.request().props_size(), 1) << "no send time was left behind";
}

// The frame's payload is the holder's message as the attempt left it, send time included, whether the
// holder was checked as it was queued or not.
TEST_F(HostileCollectorTest, TheFrameCarriesTheMessageWithItsSendTime) {
    collector_->setMode(Collector::Mode::Nack);
    collector_->start();
    for (bool queued : {false, true}) {
        msg::EventRequest event = smallEvent(queued ? "queued" : "direct");
        auto* prop = event.add_props();
        prop->set_key("page");
        prop->set_value(std::string(300, 'p'));
        orlis::EventMsg holder(event, 300, 1);
        if (queued) {
            holder.prepareToSend();
        }
        EXPECT_EQ(holder.sendToServer(), orlis::kNotAcknowledged);
        auto frames = collector_->frames();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().type, 5);
        EXPECT_EQ(frames.back().ext, 44);
        EXPECT_EQ(frames.back().payload, holder.request().SerializeAsString()) << queued;
        EXPECT_EQ(holder.request().props(1).key(), "send_time");
    }
}

TEST_F(HostileCollectorTest, AnAddressAndANameOfTheCollectorBothReachIt) {
    collector_->start();
    for (const char* host : {"127.0.0.1", "localhost"}) {
        setenv("PALVUE_TRACKER_HOST", host, 1);
        orlis::MsgSender sender;
        ASSERT_TRUE(sender.ConSvr()) << host;
        ASSERT_TRUE(sender.SendMsg(5, 2, smallEvent(host))) << host;
        EXPECT_EQ(sender.RcvRsp(), 0) << host;
    }
    EXPECT_EQ(collector_->frameCount(), 2u);
}

TEST_F(HostileCollectorTest, UnconfiguredHostFailsToConnectWithoutSending) {
    setenv("PALVUE_TRACKER_HOST", "", 1);
    orlis::MsgSender sender;
    EXPECT_FALSE(sender.ConSvr());
}

}  // namespace
}  // namespace tracker_test
