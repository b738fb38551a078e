// WebSocket peers on loopback: two managers that find each other through the fixture tracker and
// exchange pieces, and a hostile peer that the share server refuses or cuts off.

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "engine/front/common/Crc32.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/websocket/WebSocketManager.h"
#include "engine/protocols/websocket/WebSocketPacket.h"
#include "engine/protocols/websocket/WebSocketSession.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "engine/transport/websocket/WebSocketClient.h"
#include "engine/transport/websocket/WebSocketClientListener.h"
#include "tests/engine/protocols/SilentListener.h"
#include "tests/support/IoLoop.h"

namespace {

using protocol::base::Message;
using protocol::base::MessageRequest;
using protocol::base::MessageResponse;
using protocol::websocket::Packet;
using protocol::websocket::Session;

constexpr int kWsPieceSize = 300;
constexpr int64_t kWsFirstPiece = 50;

std::string wsPieceBytes(int index) {
    return std::string(kWsPieceSize, static_cast<char>('k' + index));
}

class PeerEvents : public protocol_testing::SilentListener {
  public:
    void onProtocolManagerOpen(const std::shared_ptr<protocol::base::Manager>&, int32_t code) override {
        managerOpens.push_back(code);
    }
    void onProtocolTrackerRegistered(
        const std::shared_ptr<protocol::base::Manager>&, int32_t,
        const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) override {
        registrations += 1;
        EXPECT_NE(downloader, nullptr);
    }
    void onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>& session) override {
        opened.push_back(std::static_pointer_cast<Session>(session));
    }
    void onProtocolSessionClose(const std::shared_ptr<protocol::base::Session>& session) override {
        closed.push_back(std::static_pointer_cast<Session>(session));
    }
    void onProtocolSessionMessage(const std::shared_ptr<protocol::base::Session>&,
                                  const Message& message) override {
        messages.push_back(message);
    }

    std::vector<int32_t> managerOpens;
    int registrations = 0;
    std::vector<std::shared_ptr<Session>> opened;
    std::vector<std::shared_ptr<Session>> closed;
    std::vector<Message> messages;
};

// One channel's worth of what a manager works with, its share server on `address`.
struct PeerNode {
    PeerNode(boost::asio::io_context& io, const std::string& address, const std::string& tracker,
             const std::string& group) {
        enviroment.peerListenAddress = address;
        context.trackerServerHost = tracker;
        context.playType = "vod";
        context.moduleVersion = "VRN-1.0.22";
        context.p2pMaxPeers = 4;
        std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n";
        for (int i = 0; i < 2; ++i) {
            const std::string bytes = wsPieceBytes(i);
            text += "#EXT-ORVU-CKS:PN=" + std::to_string(kWsFirstPiece + i) +
                    ",SZ=" + std::to_string(kWsPieceSize) +
                    ",CKS=" + std::to_string(core::common::crc32(bytes.data(), kWsPieceSize)) + "\n";
        }
        text += "http://127.0.0.1/seg0.ts\n#EXT-X-ENDLIST\n";
        meta.channelName = "ws-" + address;
        EXPECT_TRUE(meta.loadM3u8(text, 0, true));
        meta.verifyMethod = 1;
        meta.p2pGroupId = group;
        pool = std::make_shared<protocol::base::Pool>(enviroment, context, meta, io, &events,
                                                      protocol::base::Clock::steady());
        manager = std::make_shared<protocol::websocket::Manager>(io, *pool, &events);
        // Any free port: tests run side by side.
        manager->sharePort = 0;
    }
    ~PeerNode() { manager->close(); }
    void open() {
        manager->open();
        manager->setMaxPeers(context.p2pMaxPeers);
    }
    std::string shareUrl() const {
        return "ws://" + enviroment.peerListenAddress + ":" + std::to_string(manager->sharePort) +
               Session::kExchangePath;
    }

    core::tarnel::Enviroment enviroment;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    PeerEvents events;
    std::shared_ptr<protocol::base::Pool> pool;
    std::shared_ptr<protocol::websocket::Manager> manager;
};

// A peer program of the test's own: connects to a share server with the identity it is given and
// sends whatever packets the test writes.
class HostilePeer : public core::tarnel::WebSocketClientListener {
  public:
    HostilePeer(boost::asio::io_context& io)
        : client(std::make_shared<core::tarnel::WebSocketClient>(io, this)) {}
    ~HostilePeer() { client->close(); }
    bool onClientOpened(core::tarnel::WebSocketClient*, int errorCode) override {
        openCodes.push_back(errorCode);
        return true;
    }
    bool onClientMessage(core::tarnel::WebSocketClient*, const char* data, size_t size) override {
        received.emplace_back(data, size);
        return true;
    }
    bool onClientClosed(core::tarnel::WebSocketClient*) override {
        closed = true;
        return true;
    }
    void identify(const std::string& id, const std::string& group) {
        client->requestHeaders["X-MTEP-Client-Id"] = id;
        client->requestHeaders["X-MTEP-Business-Params"] = "playType=vod&p2pGroupId=" + group;
    }
    bool upgraded() const { return !openCodes.empty() && openCodes.back() == 0; }

    std::shared_ptr<core::tarnel::WebSocketClient> client;
    std::vector<int> openCodes;
    std::vector<std::string> received;
    bool closed = false;
};

class WebSocketManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tracker.start()); }
    void TearDown() override {
        nodes.clear();
        io.restart();
        io.poll();
    }
    std::string trackerHost() const { return "127.0.0.1:" + std::to_string(tracker.port()); }
    PeerNode& node(const std::string& address, const std::string& group) {
        nodes.push_back(std::make_unique<PeerNode>(io, address, trackerHost(), group));
        return *nodes.back();
    }
    bool runUntil(const std::function<bool()>& done) { return testing_support::runIoUntil(io, done); }
    // A node on 127.0.0.2 registered with the tracker, with no peer yet.
    PeerNode& registeredNode(const std::string& group) {
        PeerNode& made = node("127.0.0.2", group);
        made.open();
        EXPECT_TRUE(runUntil([&] { return made.events.registrations == 1; }));
        return made;
    }

    DevServer tracker;
    boost::asio::io_context io;
    std::vector<std::unique_ptr<PeerNode>> nodes;
};

// TCP_NODELAY of every connected IPv4 socket of this process with `port` at either end, by which end.
std::map<std::string, int> noDelayOfConnections(uint16_t port) {
    std::map<std::string, int> found;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return found;
    while (const dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        struct stat status {};
        if (fd <= 2 || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
            continue;
        sockaddr_in local{}, remote{};
        socklen_t localSize = sizeof(local), remoteSize = sizeof(remote);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0 ||
            local.sin_family != AF_INET)
            continue;
        const char* end = ntohs(local.sin_port) == port    ? "accepted"
                          : ntohs(remote.sin_port) == port ? "connected"
                                                           : nullptr;
        int value = -1;
        socklen_t size = sizeof(value);
        if (end != nullptr && ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) == 0)
            found[end] = value;
    }
    ::closedir(folder);
    return found;
}

Message askFor(int index) {
    Message message;
    MessageRequest request;
    request.pieceType = 1;
    request.pieceId = kWsFirstPiece + index;
    request.checksum = core::common::crc32(wsPieceBytes(index).data(), kWsPieceSize);
    message.requests.push_back(request);
    return message;
}

Message answerWith(int index, const std::string& data) {
    Message message;
    MessageResponse response;
    response.pieceType = 1;
    response.pieceId = kWsFirstPiece + index;
    response.data = data;
    message.responses.push_back(response);
    return message;
}

TEST_F(WebSocketManagerTest, TwoPeersFindEachOtherThroughTheTrackerAndExchangePieces) {
    PeerNode& first = registeredNode("wspeer-pair");
    PeerNode& second = node("127.0.0.3", "wspeer-pair");
    second.open();
    ASSERT_TRUE(runUntil([&] { return !first.events.opened.empty() && !second.events.opened.empty(); }));

    // Registered once each; ids are 32 lower-case hex digits and differ.
    EXPECT_EQ(first.events.managerOpens, std::vector<int32_t>{0});
    const std::regex hex("^[0-9a-f]{32}$");
    EXPECT_TRUE(std::regex_match(first.manager->peerId, hex)) << first.manager->peerId;
    EXPECT_NE(first.manager->peerId, second.manager->peerId);
    EXPECT_EQ(first.context.p2pWebsocketPeerId, first.manager->peerId);

    // The tracker heard where each share server listens.
    const auto asked = tracker.requestsFor("/vrn");
    ASSERT_GE(asked.size(), 2u);
    const std::string port = std::to_string(first.manager->sharePort);
    const std::string& query = asked.front().query;
    EXPECT_NE(query.find("pid=33-" + first.manager->peerId + "-" + port + "-" + port), std::string::npos)
        << query;
    EXPECT_NE(query.find("inip=127.0.0.2"), std::string::npos) << query;
    EXPECT_NE(query.find("expect=8"), std::string::npos) << query;
    EXPECT_NE(query.find("ckey=wspeer-pair"), std::string::npos) << query;

    // The second connected out to the first, which accepted it.
    auto active = second.events.opened.front();
    auto passive = first.events.opened.front();
    EXPECT_FALSE(active->passive);
    EXPECT_TRUE(passive->passive);
    EXPECT_EQ(active->name, first.manager->peerId);
    EXPECT_EQ(passive->name, second.manager->peerId);
    EXPECT_EQ(passive->description, "/VRN-1.0.22");
    EXPECT_EQ(second.context.websocketTotalNodeCount, 1);

    ASSERT_TRUE(active->sendMessage(askFor(1)));
    ASSERT_TRUE(runUntil([&] { return !first.events.messages.empty(); }));
    ASSERT_EQ(first.events.messages.back().requests.size(), 1u);
    EXPECT_EQ(first.events.messages.back().requests[0].pieceId, kWsFirstPiece + 1);

    ASSERT_TRUE(passive->sendMessage(answerWith(1, wsPieceBytes(1))));
    ASSERT_TRUE(runUntil([&] { return !second.events.messages.empty(); }));
    ASSERT_EQ(second.events.messages.back().responses.size(), 1u);
    EXPECT_TRUE(second.events.messages.back().responses[0].data == wsPieceBytes(1));
    EXPECT_EQ(second.manager->droppedPieces, 0);

    // The second leaving is seen by the first.
    second.manager->close();
    ASSERT_TRUE(runUntil([&] { return !first.events.closed.empty(); }));
    EXPECT_EQ(first.events.closed.front(), passive);
}

// A request or the end of a piece must not wait for the peer to acknowledge what went before it: on a
// link with a round trip of hundreds of milliseconds that wait is added to every piece asked of a peer.
TEST_F(WebSocketManagerTest, BothEndsOfAPeerConnectionSendEachMessageAtOnce) {
    PeerNode& first = registeredNode("wspeer-nodelay");
    PeerNode& second = node("127.0.0.3", "wspeer-nodelay");
    second.open();
    ASSERT_TRUE(runUntil([&] { return !first.events.opened.empty() && !second.events.opened.empty(); }));
    const auto ends = noDelayOfConnections(static_cast<uint16_t>(first.manager->sharePort));
    EXPECT_EQ(ends, (std::map<std::string, int>{{"accepted", 1}, {"connected", 1}}));
}

TEST_F(WebSocketManagerTest, TheShareServerRefusesAPeerWithoutAnIdAndClosesAnotherGroup) {
    PeerNode& share = registeredNode("wspeer-refuse");

    HostilePeer anonymous(io);
    anonymous.client->connect(share.shareUrl());
    ASSERT_TRUE(runUntil([&] { return anonymous.closed; }));
    EXPECT_FALSE(anonymous.upgraded());

    HostilePeer stranger(io);
    stranger.identify("0123456789abcdef0123456789abcdef", "wspeer-other");
    stranger.client->connect(share.shareUrl());
    ASSERT_TRUE(runUntil([&] { return stranger.closed; }));
    EXPECT_TRUE(share.events.opened.empty());
    EXPECT_EQ(share.events.closed.size(), 1u);
}

TEST_F(WebSocketManagerTest, APeerThatIdentifiesByQueryGetsTheIdentityFirst) {
    PeerNode& share = registeredNode("wspeer-query");
    HostilePeer peer(io);
    peer.client->connect(
        share.shareUrl() +
        "?xMtepClientId=abcdef0123456789abcdef0123456789&xMtepBusinessParams=" + "p2pGroupId%3Dwspeer-query");
    ASSERT_TRUE(runUntil([&] { return peer.received.size() >= 2 && !share.events.opened.empty(); }));
    EXPECT_EQ(peer.client->responseHeaders["x-mtep-client-id"], share.manager->peerId);
    EXPECT_NE(peer.received[0].find("\"xMtepClientId\":\"" + share.manager->peerId + "\""), std::string::npos)
        << peer.received[0];
    Packet exchange;
    EXPECT_EQ(exchange.decode(peer.received[1].data(), peer.received[1].size()), peer.received[1].size());
    // The client text is made of the defaults.
    EXPECT_EQ(share.events.opened.front()->name, "abcdef0123456789abcdef0123456789");
    EXPECT_EQ(share.events.opened.front()->description, "-/--NaN");
}

// The tracker's list is taken with care: this device and unusable addresses are skipped, ids are one
// peer whatever their case, the table stops growing at twice the peer limit, and the registration is
// reported once however often the tracker is asked.
TEST_F(WebSocketManagerTest, TrackerRepliesAreFilteredAndTheRegistrationReportedOnce) {
    PeerNode& self = node("127.0.0.2", "wspeer-list");
    self.context.hbInterval = 1;
    self.context.p2pMaxPeers = 1;
    self.open();
    ASSERT_TRUE(runUntil([&] { return self.events.registrations == 1; }));
    auto entry = [](const std::string& id, const std::string& ip, uint32_t port) {
        return "{\"peerid\":\"" + id + "\",\"protocol\":3,\"weight\":1,\"termid\":2,\"userip\":\"" + ip +
               "\",\"pport\":" + std::to_string(port) + ",\"inip\":\"" + ip +
               "\",\"inport\":" + std::to_string(port) + "}";
    };
    const std::string a(32, 'a');
    const std::string b(32, 'b');
    const std::string c(32, 'c');
    DevServer::Override reply;
    reply.body = "{\"status\":200,\"server\":\"tracker-7\",\"host\":\"127.0.0.1\",\"peerlist\":[" +
                 entry(std::string(32, 'e'), "127.0.0.2", self.manager->sharePort) + "," +
                 entry(std::string(32, 'f'), "127.0.0.1", 9) + "," +
                 entry(std::string(32, 'A'), "127.0.0.9", 9) + "," + entry(a, "127.0.0.9", 10) + "," +
                 entry(b, "127.0.0.9", 11) + "," + entry(c, "127.0.0.9", 12) + "]}";
    tracker.setOverride("/vrn", reply);
    const size_t asked = tracker.requestsFor("/vrn").size();
    // The first reply with the list: the table is full before `c`, whose place no untried peer gives.
    ASSERT_TRUE(runUntil([&] { return !self.manager->peers.empty(); }));
    ASSERT_EQ(self.manager->peers.size(), 2u);
    EXPECT_EQ(self.manager->peers.count(a), 1u);
    EXPECT_EQ(self.manager->peers.count(b), 1u);
    // The later entry of the same id refreshed the peer.
    EXPECT_EQ(self.manager->peers[a]->userPort, 10);
    EXPECT_EQ(self.context.websocketTotalNodeCount, 2);
    EXPECT_EQ(self.context.serverTexts[5], "tracker-7") << "the tracker stage report's server";
    ASSERT_TRUE(runUntil([&] { return tracker.requestsFor("/vrn").size() >= asked + 2; }));
    EXPECT_EQ(self.events.registrations, 1);
    EXPECT_EQ(self.events.managerOpens.size(), 1u);

    // Closed and opened again, the manager starts with an empty table and does not register anew.
    self.manager->close();
    EXPECT_TRUE(self.manager->peers.empty());
    self.open();
    ASSERT_TRUE(runUntil([&] { return self.manager->peers.size() == 2; }));
    EXPECT_EQ(self.events.registrations, 1);
}

// A full peer table keeps out what the tracker offers only while its peers are reachable or untried: a
// peer we tried and could not reach (it left, or a partition lies between us) gives its place to a new
// one, so that a table filled early does not shut an engine off from the peers it could reach.
TEST_F(WebSocketManagerTest, APeerThatCouldNotBeReachedGivesItsPlaceToOneTheTrackerOffers) {
    PeerNode& self = node("127.0.0.2", "wspeer-room");
    self.context.hbInterval = 1;
    self.context.p2pMaxPeers = 1;
    self.open();
    // A connect that fails is given up on soon.
    self.manager->connectTimeout = 100'000;
    ASSERT_TRUE(runUntil([&] { return self.events.registrations == 1; }));
    auto entry = [](const std::string& id, uint32_t port) {
        return "{\"peerid\":\"" + id +
               "\",\"protocol\":3,\"weight\":1,\"termid\":2,\"userip\":\"127.0.0.9\"," +
               "\"pport\":" + std::to_string(port) +
               ",\"inip\":\"127.0.0.9\",\"inport\":" + std::to_string(port) + "}";
    };
    const std::string a(32, 'a');
    const std::string b(32, 'b');
    const std::string c(32, 'c');
    auto offer = [&](const std::string& list) {
        DevServer::Override reply;
        reply.body = "{\"status\":200,\"host\":\"127.0.0.1\",\"peerlist\":[" + list + "]}";
        tracker.setOverride("/vrn", reply);
    };
    // Nothing listens where the peers say they are.
    offer(entry(a, 10) + "," + entry(b, 11));
    ASSERT_TRUE(runUntil([&] {
        const auto now = protocol::base::Clock::steady().now();
        return self.manager->peers.size() == 2 &&
               std::any_of(self.manager->peers.begin(), self.manager->peers.end(), [&](const auto& known) {
                   return known.second->connectCount > 0 && !known.second->isAlive(now, 100'000);
               });
    }));
    offer(entry(c, 12));
    ASSERT_TRUE(runUntil([&] { return self.manager->peers.count(c) == 1; }));
    EXPECT_EQ(self.manager->peers.size(), 2u);
    EXPECT_EQ(self.manager->peers.count(a) + self.manager->peers.count(b), 1u);
}

// An answer is taken for a piece asked of this peer, also when a cancel overtook it on the way; a
// piece never asked, or asked before an older cancel, is not.
TEST_F(WebSocketManagerTest, AnswersAreTakenOnlyForPiecesAskedOfThePeer) {
    PeerNode& owner = node("127.0.0.2", "wspeer-asked");
    Session session(owner.manager.get(), std::string(32, 'a'), "127.0.0.9", 9);
    Message cancel;
    MessageRequest all;
    all.pieceId = -1;
    cancel.requests.push_back(all);
    session.sendMessage(askFor(0));
    session.sendMessage(cancel);
    session.sendMessage(askFor(1));
    Message answer = answerWith(0, wsPieceBytes(0));
    answer.responses.push_back(answerWith(1, wsPieceBytes(1)).responses[0]);
    answer.responses.push_back(answerWith(2, wsPieceBytes(2)).responses[0]);
    MessageResponse failed;
    failed.pieceId = -1;
    answer.responses.push_back(failed);
    EXPECT_EQ(session.takeAnswered(answer), 1u);
    ASSERT_EQ(answer.responses.size(), 3u);
    EXPECT_EQ(answer.responses[0].pieceId, kWsFirstPiece);
    EXPECT_EQ(answer.responses[1].pieceId, kWsFirstPiece + 1);
    EXPECT_EQ(answer.responses[2].pieceId, -1);

    session.sendMessage(askFor(0));
    session.sendMessage(cancel);
    session.sendMessage(cancel);
    Message late = answerWith(0, wsPieceBytes(0));
    EXPECT_EQ(session.takeAnswered(late), 1u);
    EXPECT_TRUE(late.responses.empty());
}

// Whatever a hostile peer sends, the channel never gets its pieces: the peer is cut off, counted and
// not let back in.
TEST_F(WebSocketManagerTest, AHostilePeerIsCutOffAndItsPiecesNeverReachTheChannel) {
    struct Case {
        const char* name;
        // Asks the hostile peer for piece 0 first.
        bool ask;
        std::string packet;
    };
    std::string oversized = std::string(4, '\0') + std::string("\x00\x00\x27\x11", 4) +
                            std::string(14 * 10001, '\x01') + std::string(12, '\0');
    const std::vector<Case> cases = {
        {"unasked piece", false, Packet::encode(0, answerWith(0, wsPieceBytes(0)), {})},
        {"corrupt piece", true, Packet::encode(0, answerWith(0, wsPieceBytes(1)), {})},
        {"wrong-sized piece", true, Packet::encode(0, answerWith(0, wsPieceBytes(0) + "x"), {})},
        {"oversized range list", false, oversized},
    };
    PeerNode& share = registeredNode("wspeer-hostile");
    int64_t dropped = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& item = cases[i];
        const std::string id = "0000000000000000000000000000000" + std::to_string(i);
        HostilePeer peer(io);
        peer.identify(id, "wspeer-hostile");
        peer.client->connect(share.shareUrl());
        ASSERT_TRUE(runUntil([&] { return share.events.opened.size() == i + 1; })) << item.name;
        auto session = share.events.opened.back();
        if (item.ask) {
            ASSERT_TRUE(session->sendMessage(askFor(0)));
            ASSERT_TRUE(runUntil([&] { return peer.received.size() >= 2; })) << item.name;
        }
        ASSERT_TRUE(peer.client->send(true, item.packet));
        ASSERT_TRUE(runUntil([&] { return peer.closed && share.events.closed.size() == i + 1; }))
            << item.name;
        EXPECT_EQ(share.events.closed.back(), session) << item.name;
        EXPECT_TRUE(share.events.messages.empty()) << item.name;
        EXPECT_EQ(share.manager->droppedPeers.count(id), 1u) << item.name;
        EXPECT_EQ(share.manager->peers.count(id), 0u) << item.name;
        EXPECT_GT(share.manager->droppedPieces + share.manager->incompletePackets, dropped) << item.name;
        dropped = share.manager->droppedPieces + share.manager->incompletePackets;

        // The same peer coming back is refused.
        HostilePeer again(io);
        again.identify(id, "wspeer-hostile");
        again.client->connect(share.shareUrl());
        ASSERT_TRUE(runUntil([&] { return again.closed; })) << item.name;
        EXPECT_FALSE(again.upgraded()) << item.name;
    }
    EXPECT_EQ(share.manager->droppedPieces, 3);
    EXPECT_EQ(share.manager->incompletePackets, 1);
}

// The list of cut-off peers forgets its oldest entries beyond its size, and entries past their time,
// so a forgotten peer is let in again.
TEST_F(WebSocketManagerTest, TheCutOffListIsPrunedBySizeAndByAge) {
    struct Case {
        const char* name;
        size_t maxDropped;
        int64_t memory;
        // Peers cut off, in order; the first is the one that comes back.
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"full list",
         1,
         1800000000,
         {"a0000000000000000000000000000001", "a0000000000000000000000000000002"}},
        {"old entry", 1024, 0, {"b0000000000000000000000000000001"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        PeerNode& share = registeredNode(std::string("wspeer-prune-") + item.name);
        share.manager->maxDroppedPeers = item.maxDropped;
        share.manager->droppedPeerMemory = item.memory;
        for (const auto& id : item.ids) {
            const size_t opened = share.events.opened.size();
            HostilePeer peer(io);
            peer.identify(id, share.meta.p2pGroupId);
            peer.client->connect(share.shareUrl());
            ASSERT_TRUE(runUntil([&] { return share.events.opened.size() == opened + 1; }));
            ASSERT_TRUE(peer.client->send(true, Packet::encode(0, answerWith(0, wsPieceBytes(0)), {})));
            ASSERT_TRUE(runUntil([&] { return peer.closed; }));
        }
        share.manager->checkPeers();
        EXPECT_EQ(share.manager->droppedPeers.count(item.ids.front()), 0u);
        EXPECT_LE(share.manager->droppedPeers.size(), item.maxDropped);
        HostilePeer back(io);
        back.identify(item.ids.front(), share.meta.p2pGroupId);
        back.client->connect(share.shareUrl());
        ASSERT_TRUE(runUntil([&] { return !back.openCodes.empty(); }));
        EXPECT_TRUE(back.upgraded());
    }
}

}  // namespace
