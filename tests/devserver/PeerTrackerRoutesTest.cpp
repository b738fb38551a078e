#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "devserver/DevServer.h"

namespace {

class PeerTrackerRoutesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.start(0)); }

    nlohmann::json get(const std::string& target) {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(30, 0);
        auto res = client.Get(target);
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200);
        return nlohmann::json::parse(res->body, nullptr, false);
    }

    // The ids a WebSocket peer of `group` is told of when it asks as `id`.
    std::set<std::string> askWebSocket(const std::string& group, const std::string& id, bool full,
                                       int expect) {
        const auto reply =
            get("/vrn?ckey=" + group + "&pid=33-" + id + "-1443-1443&inip=10.0.0.1&op=" + (full ? "1" : "3") +
                "&expect=" + std::to_string(expect));
        std::set<std::string> ids;
        for (const auto& entry : reply["peerlist"])
            ids.insert(entry["peerid"].get<std::string>());
        return ids;
    }

    // The same for an RTMFP peer's heartbeat.
    std::set<std::string> beat(const std::string& group, const std::string& id, bool full, int expect) {
        const auto reply =
            get("/heartBeat?groupId=" + group + "&peerId=" + id + "&query=" + (full ? "0" : "1") +
                (expect > 0 ? "&expect=" + std::to_string(expect) : ""));
        std::set<std::string> ids;
        for (const auto& entry : reply["value"])
            ids.insert(entry.get<std::string>());
        return ids;
    }

    DevServer server;
};

// A newcomer is sent to peers with room, a sample of at most what it expects, and the samples differ
// between askers: the first peers of a group are not the ones everybody tries.
TEST_F(PeerTrackerRoutesTest, NewcomersGetARandomSampleOfThePeersWithRoom) {
    const struct {
        const char* kind;
        std::string group;
        std::function<std::set<std::string>(const std::string&, const std::string&, bool, int)> ask;
    } kinds[] = {
        {"websocket", "tracker-sample-ws",
         [this](const std::string& g, const std::string& id, bool full, int expect) {
             return askWebSocket(g, id, full, expect);
         }},
        {"rtmfp", "tracker-sample-rtmfp",
         [this](const std::string& g, const std::string& id, bool full, int expect) {
             return beat(g, id, full, expect);
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        std::vector<std::string> members;
        for (int i = 0; i < 30; ++i) {
            members.push_back("p" + std::to_string(100 + i));
            kind.ask(kind.group, members.back(), false, 16);
        }
        // The first one now holds all the peers it may.
        kind.ask(kind.group, members[0], true, 16);

        std::set<std::string> seen;
        std::set<std::set<std::string>> samples;
        for (int i = 0; i < 20; ++i) {
            const std::string newcomer = "n" + std::to_string(i);
            const auto sample = kind.ask(kind.group, newcomer, false, 8);
            EXPECT_EQ(sample.size(), 8u);
            EXPECT_EQ(sample.count(members[0]), 0u);
            EXPECT_EQ(sample.count(newcomer), 0u);
            samples.insert(sample);
            seen.insert(sample.begin(), sample.end());
        }
        EXPECT_GT(samples.size(), 1u);
        // Beyond the first eight members.
        EXPECT_GT(seen.size(), 8u);
    }
}

TEST_F(PeerTrackerRoutesTest, AFullRtmfpPeerIsToldOfNoPeers) {
    beat("tracker-full-rtmfp", "a", false, 0);
    EXPECT_EQ(beat("tracker-full-rtmfp", "b", false, 0), std::set<std::string>{"a"});
    EXPECT_TRUE(beat("tracker-full-rtmfp", "c", true, 0).empty());
    // Once it has room again it is sent to others as before.
    beat("tracker-full-rtmfp", "c", false, 0);
    EXPECT_EQ(beat("tracker-full-rtmfp", "d", false, 0), (std::set<std::string>{"a", "b", "c"}));
}

}  // namespace
