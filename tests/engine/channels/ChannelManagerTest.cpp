#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/front/common/Time.h"
#include "engine/transport/Enviroment.h"

namespace {

using logic::base::Channel;

// A channel that holds nothing; the manager's decisions are what these tests watch.
class EmptyChannel : public Channel {
  public:
    using Channel::Channel;
    bool readSegmentData(int64_t, int64_t, int32_t&, bool&, int64_t&, std::string&) override { return false; }
    bool findSegmentByTime(int64_t, SegmentTime&) const override { return false; }
    bool segmentPieces(int64_t, std::vector<Piece>&) const override { return false; }
    int64_t firstSegmentId() const override { return -1; }
    void close() override { closed = true; }
    bool open() override {
        opens += 1;
        opened = true;
        return true;
    }
    void activate(bool reopen) override {
        Channel::activate(reopen);
        activations.push_back(reopen);
    }

    bool isP2pEnabled() const override { return p2pEnabled; }
    bool isP2pOpened() const override { return p2pOpen; }
    bool openP2p() override { return p2pOpen = true; }
    bool closeP2p() override {
        p2pOpen = false;
        return true;
    }

    bool closed = false;
    int opens = 0;
    bool p2pEnabled = true;
    bool p2pOpen = false;
    std::vector<bool> activations;
};

class ChannelManagerTest : public ::testing::Test {
  protected:
    ChannelManagerTest() : manager_(io_, enviroment_) {
        manager_.setChannelMaker([this](const std::string& url, const json::Value&,
                                        const std::map<std::string, std::string>&,
                                        logic::base::EventListener*) -> std::shared_ptr<Channel> {
            made_.push_back(std::make_shared<EmptyChannel>(url));
            return made_.back();
        });
    }

    std::shared_ptr<Channel> open(const std::string& url, json::Value params = json::Value(json::objectValue),
                                  bool segmentRequest = false) {
        return manager_.openChannel(url, params, {}, nullptr, segmentRequest);
    }

    static json::Value params(std::initializer_list<std::pair<const char*, const char*>> values) {
        json::Value result(json::objectValue);
        for (const auto& [key, value] : values)
            result[key] = json::Value(value);
        return result;
    }

    boost::asio::io_context io_;
    core::tarnel::Enviroment enviroment_;
    logic::base::Manager manager_;
    std::vector<std::shared_ptr<EmptyChannel>> made_;
};

TEST_F(ChannelManagerTest, OnlyTheSchemesTheChannelsSpeakOpen) {
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://127.0.0.1:8080/a.m3u8", true}, {"HTTPS://127.0.0.1/b.m3u8", true},
        {"file:///etc/passwd", false},          {"FILE:/etc/passwd", false},
        {"rtmp://127.0.0.1/live/x", false},     {"/etc/passwd", false},
        {"127.0.0.1:80/a.m3u8", false},         {"gopher://127.0.0.1/", false},
    };
    for (const auto& c : cases) {
        const size_t before = made_.size();
        EXPECT_EQ(open(c.url, params({{"multi", "1"}})) != nullptr, c.opens) << c.url;
        // A refused address never reaches the maker.
        EXPECT_EQ(made_.size() - before, c.opens ? 1u : 0u) << c.url;
    }
}

TEST_F(ChannelManagerTest, SameAddressReusesAndExclusiveReplaces) {
    auto first = open("http://127.0.0.1/a.m3u8");
    auto again = open("http://127.0.0.1/a.m3u8");
    EXPECT_EQ(first, again);
    EXPECT_EQ(made_[0]->activations, (std::vector<bool>{false, true}));
    auto replaced = open("http://127.0.0.1/a.m3u8", params({{"exclusive", "1"}}));
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, first);
    EXPECT_TRUE(made_[0]->closed);
    EXPECT_EQ(replaced->sequence, first->sequence + 1);
    EXPECT_EQ(manager_.channelCount(), 1u);
}

TEST_F(ChannelManagerTest, SingleChannelModeClosesOnlyItsOwnGroup) {
    open("http://127.0.0.1/a.m3u8");
    open("http://127.0.0.1/b.m3u8", params({{"group", "1"}}));
    open("http://127.0.0.1/c.m3u8");
    EXPECT_TRUE(made_[0]->closed);
    EXPECT_FALSE(made_[1]->closed);
    EXPECT_EQ(manager_.channelCount(), 2u);
    EXPECT_EQ(made_[1]->groupType, 1);
}

TEST_F(ChannelManagerTest, CapacityHoldsAcrossGroups) {
    // Three channels of group 1 fill the manager; a group-0 channel takes the least active one's room
    // instead of growing the manager past its capacity.
    for (const char* name : {"a", "b", "c"}) {
        open(std::string("http://127.0.0.1/") + name, params({{"multi", "1"}, {"group", "1"}}));
        made_.back()->activeTime = made_.size() == 2 ? 5 : 10;
    }
    ASSERT_EQ(manager_.channelCount(), 3u);
    ASSERT_NE(open("http://127.0.0.1/d", params({{"multi", "1"}})), nullptr);
    EXPECT_EQ(manager_.channelCount(), 3u);
    EXPECT_TRUE(made_[1]->closed);
    EXPECT_FALSE(made_[0]->closed);

    // Within a group the least active channel of that group goes.
    made_[3]->activeTime = 1;
    ASSERT_NE(open("http://127.0.0.1/e", params({{"multi", "1"}})), nullptr);
    EXPECT_TRUE(made_[3]->closed);
    EXPECT_EQ(manager_.channelCount(), 3u);
}

TEST_F(ChannelManagerTest, SegmentRequestAtCapacityClosesNothing) {
    for (const char* name : {"a", "b", "c"})
        open(std::string("http://127.0.0.1/") + name, params({{"multi", "1"}}));
    EXPECT_EQ(open("http://127.0.0.1/d", params({{"multi", "1"}}), true), nullptr);
    EXPECT_EQ(manager_.channelCount(), 3u);
    // Not in single-channel mode either.
    EXPECT_EQ(open("http://127.0.0.1/e", json::Value(json::objectValue), true), nullptr);
    EXPECT_EQ(manager_.channelCount(), 3u);
    for (const auto& channel : made_)
        EXPECT_FALSE(channel->closed);
}

TEST_F(ChannelManagerTest, TagTimeFromTagtimeOrUuid) {
    const struct {
        const char* key;
        const char* value;
        int64_t expected;
    } cases[] = {
        {"tagtime", "1500000000", 1500000000000000LL},
        {"uuid", "abcdefghijkl1500000000123", 1500000000123000LL},
        {"uuid", "abcdefghijkl1500000000", 1500000000000000LL},
        {"uuid", "abcdefghijkl0000000001", 0},
        {"uuid", "abcdefghijklxyz", 0},
        {"tagtime", "-3", -3000000},
        // Seconds that do not hold as microseconds are no time.
        {"tagtime", "99999999999999", 0},
        {"tagtime", "-99999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::base::Manager::tagTimeOf(params({{c.key, c.value}})), c.expected)
            << c.key << "=" << c.value;
    EXPECT_EQ(logic::base::Manager::tagTimeOf(
                  params({{"tagtime", "1500000000"}, {"uuid", "abcdefghijkl0000000001"}})),
              1500000000000000LL);
}

}  // namespace

TEST_F(ChannelManagerTest, HousekeepingClosesIdleChannelsAndSilencesPeers) {
    const int64_t now = core::common::getSystemUptime();
    struct Case {
        const char* name;
        bool opened;
        bool p2pEnabled;
        bool p2pOpen;
        bool paused;
        int64_t idle;  // µs since the last activity
        bool closed;
        bool p2pAfter;
    };
    const Case cases[] = {
        {"asleep", true, true, true, false, 7300000000LL, true, true},
        {"silent", true, true, true, false, 200000000, false, false},
        {"paused", true, true, true, true, 0, false, false},
        {"woken", true, true, false, false, 0, false, true},
        {"unopened", false, true, false, false, 200000000, false, false},
        {"no-p2p", true, false, true, false, 200000000, false, true},
    };
    manager_.capacity = 10;
    for (const auto& c : cases)
        open(std::string("http://127.0.0.1/") + c.name, params({{"multi", "1"}}));
    ASSERT_EQ(manager_.channelCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto& channel = *made_[i];
        channel.opened = cases[i].opened;
        channel.p2pEnabled = cases[i].p2pEnabled;
        channel.p2pOpen = cases[i].p2pOpen;
        channel.paused = cases[i].paused;
        channel.activeTime = now - cases[i].idle;
    }
    manager_.checkChannels();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(made_[i]->closed, cases[i].closed) << cases[i].name;
        EXPECT_EQ(manager_.getChannelByUrl(made_[i]->url) != nullptr, !cases[i].closed) << cases[i].name;
        EXPECT_EQ(made_[i]->p2pOpen, cases[i].p2pAfter) << cases[i].name;
    }

    // A mobile network silences even an active channel's peers.
    enviroment_.networkType = 2;
    made_[3]->activeTime = core::common::getSystemUptime();
    manager_.checkChannels();
    EXPECT_FALSE(made_[3]->p2pOpen);
}

TEST_F(ChannelManagerTest, ChannelsWaitForTheServerTimeAndOpenWhenItIsKnown) {
    auto first = open("http://127.0.0.1/a.m3u8");
    auto second = open("http://127.0.0.1/b.m3u8", params({{"multi", "1"}}));
    ASSERT_TRUE(first && second);
    // Registered, not opened: they would sign their addresses with the device's clock.
    EXPECT_EQ(made_[0]->opens + made_[1]->opens, 0);
    EXPECT_EQ(manager_.channelCount(), 2u);
    EXPECT_EQ(manager_.getChannelByUrl("http://127.0.0.1/a.m3u8"), first);
    manager_.openSyncedChannels();
    EXPECT_EQ(made_[0]->opens, 1);
    EXPECT_EQ(made_[1]->opens, 1);
    // Opened channels are not opened again by a later synchronisation.
    manager_.openSyncedChannels();
    EXPECT_EQ(made_[0]->opens, 1);
}

TEST_F(ChannelManagerTest, ALiveMetaTypeWithoutAStreamPlaysTheDirectLiveStream) {
    const struct {
        const char* url;
        const char* metaType;
        const char* made;
    } cases[] = {
        {"http://127.0.0.1/live", "live", "http://127.0.0.1/live?stream_id=direct_live"},
        {"http://127.0.0.1/live?a=1#f", "live", "http://127.0.0.1/live?a=1&stream_id=direct_live#f"},
        {"http://127.0.0.1/live?stream_id=cam1", "live", "http://127.0.0.1/live?stream_id=cam1"},
        {"http://127.0.0.1/live?stream_id=&a=1", "live", "http://127.0.0.1/live?stream_id=direct_live&a=1"},
        {"http://127.0.0.1/live?a=1&stream_id=", "live", "http://127.0.0.1/live?a=1&stream_id=direct_live"},
        {"http://127.0.0.1/live?xstream_id=", "live",
         "http://127.0.0.1/live?xstream_id=&stream_id=direct_live"},
        {"http://127.0.0.1/vod", "vod", "http://127.0.0.1/vod"},
    };
    for (const auto& c : cases) {
        auto channel = open(c.url, params({{"meta_type", c.metaType}}));
        ASSERT_TRUE(channel) << c.url;
        EXPECT_EQ(made_.back()->url, c.made);
        // The player finds it under the address it asked for.
        EXPECT_EQ(manager_.getChannelByUrl(c.url), channel) << c.url;
    }
}

TEST_F(ChannelManagerTest, TheStateTellsTheManagerAndItsTimeAndTheChannelsNoLongerOpen) {
    for (const char* key : {"k1", "k2", "k1"})
        manager_.addPlayedHistoryKey(key);
    json::Value report(json::objectValue);
    manager_.currentState(json::Value(json::objectValue), report);
    const json::Value& manager = report["manager"];
    EXPECT_EQ(manager["playedHistoryCount"].asInt64(), 2);
    EXPECT_EQ(manager["defaultMultiMode"].asBool(), false);
    EXPECT_EQ(manager["channelCapacity"].asInt(), 3);
    EXPECT_EQ(manager["downloadCapacity"].asInt64(), 1000);
    EXPECT_EQ(manager["downloadParallelCount"].asInt64(), 1);
    EXPECT_FALSE(manager["authSynced"].asBool());
    EXPECT_FALSE(manager["authSyncedSuccess"].asBool());
    EXPECT_EQ(manager["authTimeDiff"].asInt64(), -1);

    open("http://127.0.0.1/a.m3u8");
    json::Value state(json::objectValue);
    state["history_tasks"]["stats"]["total_play_size"] = json::Value(static_cast<int64_t>(5));
    manager_.olderState(state);
    const json::Value& view = state;
    EXPECT_EQ(view["global"]["range_limitation_detector"]["mode"].asInt(), 2);
    EXPECT_EQ(view["global"]["timeserver_time"].asInt64(), 0);
    EXPECT_EQ(view["global"]["stop_sleep_time"].asInt(), 0);
    // Sums start from what the reply already holds.
    EXPECT_EQ(view["history_tasks"]["stats"]["total_play_size"].asInt64(), 5);
    EXPECT_EQ(view["history_tasks"]["stats"]["download_slices"].asInt64(), 0);
    EXPECT_EQ(view["resources"].size(), 1u);
}
