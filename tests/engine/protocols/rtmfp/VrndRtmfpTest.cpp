// Two engine daemons on their own loopback addresses and data folders find each other through the
// tracker and the RTMFP server, and the second one plays a vod whose segments only the first can give.

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/protocols/rtmfp/RtmfpTestPeer.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_VRND_BIN

namespace {

namespace fs = std::filesystem;

// A vrnd started on `address`, its port read from its first line.
class Engine {
  public:
    Engine(const std::string& address, const fs::path& folder, int selectorPort)
        : address(address), process_(PALVUE_VRND_BIN, startParams(address, folder, selectorPort)) {
        port = process_.readPort();
    }
    httplib::Result get(const std::string& target) const {
        httplib::Client client(address, port);
        // A slice waits for its pieces; the bound only stops a hang.
        client.set_read_timeout(120, 0);
        return client.Get(target);
    }

    std::string address;
    int port = 0;

  private:
    static std::string startParams(const std::string& address, const fs::path& folder, int selectorPort) {
        fs::create_directories(folder);
        return "port=0&address=" + address + "&data_dir=" + folder.string() +
               "&selector_host=127.0.0.1:" + std::to_string(selectorPort) +
               "&log_type=4&log_file=" + (folder / "vrn.log").string();
    }

    testing_support::VrndProcess process_;
};

std::string sha256(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

// Plays the address through the engine: the slices of its playlist, each checked against the CDN's
// segment.
void playsTheCdnBytes(const Engine& engine, const std::string& address,
                      const channel_testing::LoopbackCdn& cdn) {
    const std::string play = "/play?enc=raw&url=" + core::common::urlEncode(address);
    auto answer = engine.get(play);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    std::regex slice("(/play/slices/[^\\s]+)");
    std::vector<std::string> targets;
    for (std::sregex_iterator it(answer->body.begin(), answer->body.end(), slice), end; it != end; ++it)
        targets.push_back((*it)[1]);
    ASSERT_EQ(targets.size(), cdn.segments().size());
    for (size_t i = 0; i < targets.size(); ++i) {
        auto reply = engine.get(targets[i]);
        ASSERT_TRUE(reply) << targets[i];
        EXPECT_EQ(reply->status, 200) << targets[i];
        EXPECT_EQ(sha256(reply->body), sha256(cdn.segments()[i].data)) << targets[i];
    }
}

// The channel statistics of the engine's current channels.
json::Value channelStats(const Engine& engine) {
    auto state = engine.get("/state/current");
    json::Value report;
    json::Reader reader;
    if (!state || !reader.parse(state->body, report, false))
        return json::Value();
    for (const auto& channel : report["state"]["resources"])
        return channel["stats"];
    return json::Value();
}

TEST(VrndRtmfpPeers, TheSecondEngineGetsTheSegmentsFromTheFirstOverRtmfp) {
    if (!rtmfp_peer_test::pythonServerUsable())
        GTEST_SKIP() << "python3-cryptography not installed";
    const fs::path folder = fs::temp_directory_path() / ("vrnd-rtmfp-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(4, 188 * 64 * 4, 2.0), 188 * 64);
    rtmfp_peer_test::ServerProcess rtmfpServer;
    ASSERT_GT(rtmfpServer.port, 0);
    DevServer tracker;
    ASSERT_TRUE(tracker.start());
    DevServer::Override selector;
    selector.body =
        "{\"result\":\"success\",\"value\":{\"rtmfpId\":\"127.0.0.1:" + std::to_string(rtmfpServer.port) +
        "\",\"proxyId\":\"127.0.0.1:" + std::to_string(tracker.port()) +
        "\",\"maxPeers\":4,\"urgentSize\":1,\"fetchRate\":0.5,\"hbInterval\":30,"
        "\"p2pUploadEnabled\":true,\"protocols\":{\"websocket\":{\"disabled\":true}}}}";
    tracker.setOverride("/query", selector);
    // The play address's GSLB answer names the client's region, so no engine asks a GSLB service of
    // its own, and points at the CDN's playlist, which names the P2P group.
    DevServer::Override gslb;
    gslb.body = "{\"ercode\":0,\"geo\":\"CN.1.1.1.1\",\"location\":\"" + cdn.playlistUrl() +
                "\",\"nodelist\":[{\"name\":\"PRIMARY\",\"location\":\"" + cdn.playlistUrl() + "\"}]}";
    tracker.setOverride("/gslb", gslb);
    std::string playlist = cdn.playlist();
    playlist.insert(playlist.find('\n') + 1,
                    "#EXT-ORVU-PROGRAM-ID:vrnd-rtmfp-" + std::to_string(::getpid()) + "\n");
    cdn.setPlaylistText(playlist);
    const std::string address = tracker.baseURL() + "/gslb?vid=1";

    Engine first("127.0.0.2", folder / "first", tracker.port());
    ASSERT_GT(first.port, 0);
    playsTheCdnBytes(first, address, cdn);
    // The first engine told the tracker where it is.
    const auto registered = [&] { return tracker.requestsFor("/heartBeat").size(); };
    for (int i = 0; i < 6000 && registered() == 0; ++i)
        ::usleep(10000);
    ASSERT_GT(registered(), 0u);

    // A hostile peer joins the group too: it identifies itself and then announces more ranges than
    // any peer may. It runs on its own thread, as a program of its own would.
    const std::string beat = tracker.requestsFor("/heartBeat").front().query;
    const std::regex groupOf("(^|&)groupId=([^&]+)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(beat, found, groupOf)) << beat;
    const std::string group = found[2];
    std::atomic<bool> stop{false}, hostileRegistered{false}, hostileSent{false};
    std::thread hostile([&] {
        rtmfp_peer_test::TestPeer peer(rtmfpServer.port, group);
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
    while (!hostileRegistered && !stop)
        std::this_thread::yield();

    // From now on the CDN gives no segment: what the second engine plays comes from the first.
    cdn.setMode(channel_testing::LoopbackCdn::Mode::ServerError);
    Engine second("127.0.0.3", folder / "second", tracker.port());
    ASSERT_GT(second.port, 0);
    playsTheCdnBytes(second, address, cdn);
    const json::Value stats = channelStats(second);
    EXPECT_GT(stats["total_payload_p2p_size"].asInt64(), 0);
    EXPECT_EQ(stats["total_payload_cdn_size"].asInt64(), 0);

    // The second engine dropped the hostile peer as soon as it overran the limit.
    const auto logged = [&] {
        std::ifstream in(folder / "second" / "vrn.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("dropped: range list above the item limit") != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!logged() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(hostileSent);
    EXPECT_TRUE(logged());
    fs::remove_all(folder);
}

}  // namespace

#endif
