// Two engine daemons on their own loopback addresses and data folders find each other through the
// tracker and the RTMFP server, and the second one plays a vod whose segments only the first can give.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/Value.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/protocols/rtmfp/RtmfpTestPeer.h"
#include "tests/engine/protocols/rtmfp/VrndPeerServices.h"
#include "tests/support/MissingTool.h"
#include "tests/support/Sha256.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_VRND_BIN

namespace {

namespace fs = std::filesystem;

// Plays the address through the engine: the slices of its playlist, each checked against the CDN's
// segment.
void playsTheCdnBytes(const testing_support::VrndEngine& engine, const std::string& address,
                      const channel_testing::LoopbackCdn& cdn) {
    const std::string play = "/play?enc=raw&url=" + core::common::urlEncode(address);
    const auto answer = engine.get(play);
    ASSERT_EQ(answer.status, 200) << answer.body;
    std::regex slice("(/play/slices/[^\\s]+)");
    std::vector<std::string> targets;
    for (std::sregex_iterator it(answer.body.begin(), answer.body.end(), slice), end; it != end; ++it)
        targets.push_back((*it)[1]);
    ASSERT_EQ(targets.size(), cdn.segments().size());
    for (size_t i = 0; i < targets.size(); ++i) {
        const auto reply = engine.get(targets[i]);
        EXPECT_EQ(reply.status, 200) << targets[i];
        EXPECT_EQ(testing_support::sha256Hex(reply.body), testing_support::sha256Hex(cdn.segments()[i].data))
            << targets[i];
    }
}

// The play address's GSLB answer names the client's region, so no engine asks a GSLB service of its own,
// and points at the CDN's playlist, which names the P2P group.
std::string playAddressOfAGroup(DevServer& tracker, channel_testing::LoopbackCdn& cdn,
                                const std::string& group) {
    DevServer::Override gslb;
    gslb.body = "{\"ercode\":0,\"geo\":\"CN.1.1.1.1\",\"location\":\"" + cdn.playlistUrl() +
                "\",\"nodelist\":[{\"name\":\"PRIMARY\",\"location\":\"" + cdn.playlistUrl() + "\"}]}";
    tracker.setOverride("/gslb", gslb);
    std::string playlist = cdn.playlist();
    playlist.insert(playlist.find('\n') + 1,
                    "#EXT-ORVU-PROGRAM-ID:" + group + "-" + std::to_string(::getpid()) + "\n");
    cdn.setPlaylistText(playlist);
    return tracker.baseURL() + "/gslb?vid=1";
}

TEST(VrndRtmfpPeers, TheSecondEngineGetsTheSegmentsFromTheFirstOverRtmfp) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    const fs::path folder = fs::temp_directory_path() / ("vrnd-rtmfp-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(4, 188 * 64 * 4, 2.0), 188 * 64);
    rtmfp_peer_test::VrndPeerServices services;
    ASSERT_NO_FATAL_FAILURE(services.start(",\"urgentSize\":1,\"fetchRate\":0.5"));
    DevServer& tracker = services.tracker;
    const std::string address = playAddressOfAGroup(tracker, cdn, "vrnd-rtmfp");

    const auto first = services.engine("127.0.0.2", folder / "first");
    ASSERT_GT(first->port, 0);
    playsTheCdnBytes(*first, address, cdn);
    // The first engine told the tracker where it is.
    ASSERT_TRUE(testing_support::pollUntil([&] { return !tracker.requestsFor("/heartBeat").empty(); },
                                           std::chrono::seconds(60)));

    // A hostile peer joins the group too: it identifies itself and then announces more ranges than
    // any peer may. It runs on its own thread, as a program of its own would.
    const std::string beat = tracker.requestsFor("/heartBeat").front().query;
    const std::regex groupOf("(^|&)groupId=([^&]+)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(beat, found, groupOf)) << beat;
    const std::string group = found[2];
    std::atomic<bool> stop{false}, hostileRegistered{false}, hostileSent{false};
    std::thread hostile([&] {
        rtmfp_peer_test::TestPeer peer(services.rtmfpServer.port, group);
        while (!stop) {
            const bool busy = peer.step() > 0;
            if (peer.serverCode == 0 && !hostileRegistered) {
                httplib::Client client("127.0.0.1", tracker.port());
                client.Get("/heartBeat?groupId=" + group + "&peerId=" + peer.peerIdHex());
                hostileRegistered = true;
            }
            if (!peer.streams.empty() && !hostileSent) {
                rtmfp_peer_test::Pipe flood;
                flood.clientType = "PC/6.6";
                flood.hasTn = true;
                for (int64_t i = 0; i <= 10000; ++i)
                    flood.tn.emplace_back(2 * i, 2 * i);
                peer.send(flood);
                hostileSent = true;
            }
            if (!busy)
                std::this_thread::yield();
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{stop, hostile};
    ASSERT_TRUE(testing_support::pollUntil([&] { return hostileRegistered || stop; }));

    // From now on the CDN gives no segment: what the second engine plays comes from the first.
    cdn.setMode(channel_testing::LoopbackCdn::Mode::ServerError);
    const auto second = services.engine("127.0.0.3", folder / "second");
    ASSERT_GT(second->port, 0);
    playsTheCdnBytes(*second, address, cdn);
    const json::Value stats = rtmfp_peer_test::channelStats(*second);
    EXPECT_GT(stats["total_payload_p2p_size"].asInt64(), 0);
    EXPECT_EQ(stats["total_payload_cdn_size"].asInt64(), 0);

    // The second engine dropped the hostile peer as soon as it overran the limit.
    const bool logged = testing_support::pollUntil(
        [&] {
            return testing_support::readFile(folder / "second" / "vrn.log")
                       .find("dropped: range list above the item limit") != std::string::npos;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(hostileSent);
    EXPECT_TRUE(logged);
    fs::remove_all(folder);
}

// With the selector's "rtmfpVersion" 2 the engines need no tracker: they register with the RTMFP server and
// learn each other from the peer lists it calls back with.
TEST(VrndRtmfpPeers, WithVersionTwoTheEnginesFindEachOtherThroughTheRtmfpServerAlone) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    const fs::path folder = fs::temp_directory_path() / ("vrnd-rtmfp2-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(4, 188 * 64 * 4, 2.0), 188 * 64);
    rtmfp_peer_test::VrndPeerServices services;
    ASSERT_NO_FATAL_FAILURE(services.start(",\"urgentSize\":1,\"fetchRate\":0.5,\"rtmfpVersion\":2"));
    DevServer& tracker = services.tracker;
    const std::string address = playAddressOfAGroup(tracker, cdn, "vrnd-rtmfp2");

    const auto first = services.engine("127.0.0.2", folder / "first");
    ASSERT_GT(first->port, 0);
    playsTheCdnBytes(*first, address, cdn);
    // The first engine registered with the RTMFP server before the second one asks it for peers.
    ASSERT_TRUE(testing_support::pollUntil([&] { return services.rtmfpServer.saw("REGISTERED"); },
                                           std::chrono::seconds(30)));

    cdn.setMode(channel_testing::LoopbackCdn::Mode::ServerError);
    const auto second = services.engine("127.0.0.3", folder / "second");
    ASSERT_GT(second->port, 0);
    playsTheCdnBytes(*second, address, cdn);
    const json::Value stats = rtmfp_peer_test::channelStats(*second);
    EXPECT_GT(stats["total_payload_p2p_size"].asInt64(), 0);
    EXPECT_EQ(stats["total_payload_cdn_size"].asInt64(), 0);
    // The peers came from the RTMFP server's lists; neither engine went to a tracker.
    EXPECT_TRUE(services.rtmfpServer.saw("PEERLIST"));
    EXPECT_TRUE(tracker.requestsFor("/heartBeat").empty());
    fs::remove_all(folder);
}

}  // namespace

#endif
