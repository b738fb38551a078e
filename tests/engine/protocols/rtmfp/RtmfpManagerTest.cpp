// The RTMFP manager and its peer sessions against the Python RTMFP server and a peer on a second
// stack, all on 127.0.0.1: the tracker exchanges, the piece trade and the peers that get dropped.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "source/rtmfpstack/sources/stack_if.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/protocols/rtmfp/RtmfpManagerFixture.h"

#include "tests/support/MissingTool.h"

namespace {

// A peer's session ticks every 3000 ms and times out once more than 15 ticks passed without a message
// from it; a list of more than 10000 items in one message drops the peer.
constexpr int64_t kTickMicroseconds = 3000 * 1000;
constexpr int kIdleTicksAllowed = 15;
constexpr int64_t kListItemsAllowed = 10000;

using protocol::rtmfp::Manager;
using protocol::rtmfp::ManagerImplv1;
using protocol::rtmfp::ManagerImplv2;
using protocol::rtmfp::RtmfpStackCore;
using protocol::rtmfp::RtmfpStackHolder;
using rtmfp_peer_test::Pipe;
using rtmfp_peer_test::ServerProcess;
using rtmfp_peer_test::TestPeer;

using rtmfp_peer_test::Recorder;
using rtmfp_peer_test::RtmfpManagerTest;

TEST(RtmfpPeerId, HexFormsReadAsTheSenderMeantThemAndNothingElse) {
    struct Case {
        std::string text;
        std::vector<uint8_t> expected;  // the leading bytes; the rest are 0
    };
    const std::vector<Case> cases = {
        {"0a1b", {0x0a, 0x1b, 0x00}}, {"ff", {0xff, 0x00}}, {"AB", {0x00}},  // upper-case digits count as 0
        {"a", {0xa0, 0x00}},     // a last unpaired digit fills the high nibble
        {"zz19", {0x00, 0x19}},  // other characters count as 0
    };
    for (const auto& c : cases) {
        const auto id = protocol::rtmfp::peerIdFromHex(c.text);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(id[i], c.expected[i]) << c.text << " byte " << i;
    }
    std::string full;
    for (int i = 0; i < 32; ++i)
        full += "9" + std::string(1, "0123456789abcdef"[i % 16]);
    const auto id = protocol::rtmfp::peerIdFromHex(full + "ff");
    EXPECT_EQ(protocol::rtmfp::peerIdToHex(id.data()), full);
}

TEST(RtmfpStackHost, ManagersShareOneStackThatEndsWithTheLastOfThem) {
    boost::asio::io_context io;
    auto first = RtmfpStackHolder::instance(io, "127.0.0.1");
    auto second = RtmfpStackHolder::instance(io, "127.0.0.1");
    ASSERT_NE(first->stack(), nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(RtmfpStackHolder::current(), first);
    std::weak_ptr<RtmfpStackCore> core = first->core().shared_from_this();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (core.lock()->pollCount() <= 1u && std::chrono::steady_clock::now() < deadline)
        io.run_for(std::chrono::milliseconds(5));
    EXPECT_GT(core.lock()->pollCount(), 1u);

    first.reset();
    EXPECT_FALSE(core.expired());
    second.reset();
    EXPECT_EQ(RtmfpStackHolder::current(), nullptr);
    // The loop sees the exit at its next step and lets the core go.
    while (!core.expired() && std::chrono::steady_clock::now() < deadline)
        io.run_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(core.expired());

    auto again = RtmfpStackHolder::instance(io, "127.0.0.1");
    ASSERT_NE(again->stack(), nullptr);
    EXPECT_EQ(again->core().pollCount(), 1u);
    again.reset();
    io.run_for(std::chrono::milliseconds(50));
}

// Hears nothing: the session below only gives the stack a socket.
struct SilentStackEvents : rtmfplib::rtmfpstack_events {
    bool on_accept(const rtmfplib::stack_address*, const uint8_t*, rtmfplib::rtmfpstack::Session*) override {
        return false;
    }
    void on_connect(int32_t) override {}
    void on_close(int32_t) override {}
    void on_flow_closed(int32_t, uint64_t) override {}
    void on_flow_open(uint64_t, const uint32_t*) override {}
    void on_message(uint64_t, rtmfplib::rtmfpstack::Message* m, uint32_t) override { m->release(); }
    void on_written(uint64_t, uint32_t) override {}
};

// The engine steps the stack when the stack's handle says it has work (a session's task, a datagram
// on its socket), not only when its idle timer comes round.
TEST(RtmfpStackHost, ATaskOrADatagramForTheStackWakesItsLoop) {
    boost::asio::io_context io;
    auto holder = RtmfpStackHolder::instance(io, "127.0.0.1");
    ASSERT_NE(holder->stack(), nullptr);
    RtmfpStackCore& core = holder->core();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto runUntil = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline)
            io.run_for(std::chrono::milliseconds(5));
        return done();
    };

    // A server that never answers: the stack's hellos tell where its socket is.
    const int server = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&at), &length);
    SilentStackEvents events;
    auto* session = holder->stack()->create_session();
    session->set_listener(&events);
    const uint64_t beforeConnect = core.wakeCount();
    const std::string url = "rtmfp://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/app";
    ASSERT_EQ(session->connect(url.c_str()), 0);
    EXPECT_TRUE(runUntil([&] { return core.wakeCount() > beforeConnect; }));

    sockaddr_in stack{};
    socklen_t stackLength = sizeof stack;
    uint8_t hello[1500];
    bool heard = false;
    EXPECT_TRUE(runUntil([&] {
        heard = heard || ::recvfrom(server, hello, sizeof hello, 0, reinterpret_cast<sockaddr*>(&stack),
                                    &stackLength) > 0;
        return heard;
    }));
    const uint64_t beforeDatagram = core.wakeCount();
    const uint8_t junk[16] = {1, 2, 3};
    ASSERT_EQ(::sendto(server, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&stack), stackLength),
              static_cast<ssize_t>(sizeof junk));
    EXPECT_TRUE(runUntil([&] { return core.wakeCount() > beforeDatagram; }));

    session->release();
    holder.reset();
    io.run_for(std::chrono::milliseconds(50));
    ::close(server);
}

TEST_F(RtmfpManagerTest, PeersFoundOverTheServerTradePiecesAndAForgedPieceDropsThePeer) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    connectOverServer();
    auto session = onlySession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->peerType, "PC/3.1");
    EXPECT_EQ(session->name, peer->peerIdHex());
    EXPECT_EQ(manager->impl()->fixedCount(), 1u);
    EXPECT_EQ(context.rtmfpTotalNodeCount, 1);
    EXPECT_GT(context.gatherServerConnectedTime, -1);

    // The peer's ranges and request, as the channel sees them.
    ASSERT_EQ(listener.messages.size(), 1u);
    const auto& first = listener.messages.front();
    ASSERT_EQ(first.ranges.size(), 1u);
    EXPECT_EQ(first.ranges[0].pieceType, 0);
    EXPECT_EQ(first.ranges[0].firstPieceId, 0);
    EXPECT_EQ(first.ranges[0].pieceCount, 10);
    ASSERT_EQ(first.requests.size(), 1u);
    EXPECT_EQ(first.requests[0].pieceId, 3);

    // The channel answers piece 3 and asks for piece 5.
    protocol::base::Message out;
    protocol::base::MessageResponse answer;
    answer.pieceId = 3;
    answer.data = "piece three";
    out.responses.push_back(answer);
    protocol::base::MessageRequest ask;
    ask.pieceId = 5;
    out.requests.push_back(ask);
    ASSERT_TRUE(session->sendMessage(out));
    ASSERT_TRUE(runUntil([&] {
        for (const auto& p : peer->received)
            if (!p.responses.empty() && !p.requests.empty())
                return true;
        return false;
    }));
    const Pipe* traded = nullptr;
    for (const auto& p : peer->received)
        if (!p.responses.empty())
            traded = &p;
    ASSERT_NE(traded, nullptr);
    EXPECT_EQ(traded->responses.front(),
              std::make_tuple(std::string("TN"), std::string("3"), std::string("piece three")));
    EXPECT_EQ(traded->requests.front(), std::make_pair(std::string("TN"), std::string("5")));

    Pipe five;
    five.responses = {{"TN", "5", "piece five"}};
    peer->send(five);
    ASSERT_TRUE(runUntil([&] { return listener.messages.size() == 2; }));
    ASSERT_EQ(listener.messages[1].responses.size(), 1u);
    EXPECT_EQ(listener.messages[1].responses[0].pieceId, 5);
    EXPECT_EQ(listener.messages[1].responses[0].data, "piece five");
    // A message without lists announces nothing: the channel answers every announcement with its own.
    EXPECT_TRUE(listener.messages[1].ranges.empty());

    // Ranges of one kind leave the other kind's as announced before.
    Pipe more;
    more.pn = {{20, 24}};
    peer->send(more);
    ASSERT_TRUE(runUntil([&] { return listener.messages.size() == 3; }));
    const auto& announced = listener.messages[2].ranges;
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(std::make_tuple(announced[0].pieceType, announced[0].firstPieceId, announced[0].pieceCount),
              std::make_tuple(0, int64_t{0}, 10));
    EXPECT_EQ(std::make_tuple(announced[1].pieceType, announced[1].firstPieceId, announced[1].pieceCount),
              std::make_tuple(1, int64_t{20}, 5));

    // Piece 5 was answered once; a second copy of it, like any piece not asked for, is forged.
    const uint64_t droppedBefore = protocol::rtmfp::Session::droppedPeers();
    peer->send(five);
    ASSERT_TRUE(runUntil([&] { return !listener.closed.empty(); }));
    EXPECT_EQ(listener.closed.front(), listener.opened.front());
    EXPECT_EQ(listener.messages.size(), 3u);
    EXPECT_EQ(protocol::rtmfp::Session::droppedPeers(), droppedBefore + 1);
    EXPECT_EQ(session->faults(), 1u);
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(manager->impl()->fixedCount(), 0u);
}

TEST_F(RtmfpManagerTest, ListsAboveTheLimitDropThePeerBeforeTheChannelSeesThem) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    struct Case {
        const char* name;
        std::function<void(Pipe&)> fill;
    };
    const std::vector<Case> cases = {
        {"ranges",
         [](Pipe& p) {
             p.hasTn = true;
             for (int64_t i = 0; i <= kListItemsAllowed; ++i)
                 p.tn.emplace_back(2 * i, 2 * i);
         }},
        {"requests",
         [](Pipe& p) {
             for (int64_t i = 0; i <= kListItemsAllowed; ++i)
                 p.requests.emplace_back("PN", std::to_string(i));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        listener = Recorder();
        SetUp();
        connectOverServer();
        ASSERT_FALSE(HasFatalFailure());
        const size_t before = listener.messages.size();
        Pipe hostile;
        c.fill(hostile);
        peer->send(hostile);
        ASSERT_TRUE(runUntil([&] { return !listener.closed.empty(); }));
        EXPECT_EQ(listener.messages.size(), before);
        EXPECT_EQ(onlySession()->faults(), 1u);
    }
}

TEST_F(RtmfpManagerTest, PiecesThatFailVerificationDropThePeer) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    const auto segments = channel_testing::patternSegments(1, 2 * 188 * 4, 2.0);
    const std::string good = segments[0].data.substr(0, 188 * 4);
    const std::string other = segments[0].data.substr(188 * 4);
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n";
    playlist += "#EXT-ORVU-CKS:PN=1,SZ=752,CKS=" + std::to_string(channel_testing::tsChecksum(good)) + "\n";
    playlist += "#EXT-ORVU-CKS:PN=2,SZ=752,CKS=" + std::to_string(channel_testing::tsChecksum(other)) + "\n";
    playlist += "#EXTINF:2.000,\nseg0.ts\n#EXT-X-ENDLIST\n";
    std::string flipped = other;
    flipped[4] = static_cast<char>(flipped[4] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"short", other.substr(0, 100)}, Case{"checksum", flipped}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        listener = Recorder();
        SetUp();
        ASSERT_TRUE(meta.loadM3u8(playlist, 0, true));
        meta.p2pGroupId = group;
        enviroment.verifyPiece = true;
        connectOverServer();
        ASSERT_FALSE(HasFatalFailure());
        auto session = onlySession();
        protocol::base::Message ask;
        for (int64_t id : {1, 2}) {
            protocol::base::MessageRequest request;
            request.pieceType = 1;
            request.pieceId = id;
            ask.requests.push_back(request);
        }
        ASSERT_TRUE(session->sendMessage(ask));
        // A piece that matches the playlist goes through.
        Pipe answer;
        answer.responses = {{"PN", "1", good}};
        peer->send(answer);
        ASSERT_TRUE(runUntil([&] { return listener.messages.size() == 2; }));
        EXPECT_EQ(listener.messages[1].responses.at(0).data, good);
        answer.responses = {{"PN", "2", c.bytes}};
        peer->send(answer);
        ASSERT_TRUE(runUntil([&] { return !listener.closed.empty(); }));
        EXPECT_EQ(listener.messages.size(), 2u);
        EXPECT_EQ(session->faults(), 1u);
        EXPECT_FALSE(session->isConnected());
    }
}

TEST_F(RtmfpManagerTest, PeersOfUnknownClientTypesAreNotAnnounced) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    for (const std::string& clientType : std::vector<std::string>{"", "pc/2.0", "tv/1.0"}) {
        SCOPED_TRACE(clientType);
        TearDown();
        listener = Recorder();
        SetUp();
        connectOverServer(false);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(manager->impl()->newCount(), 1u);
        Pipe hello;
        hello.clientType = clientType;
        hello.hasTn = true;
        hello.tn = {{0, 3}};
        peer->send(hello);
        ASSERT_TRUE(runUntil([&] { return manager->impl()->newCount() == 0; }));
        EXPECT_TRUE(listener.opened.empty());
        EXPECT_TRUE(listener.messages.empty());
        EXPECT_EQ(manager->impl()->fixedCount(), 0u);
    }
}

TEST_F(RtmfpManagerTest, ASilentPeerGetsKeepAlivesAndTimesOutOnTheSixteenthTick) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    connectOverServer();
    ASSERT_FALSE(HasFatalFailure());
    auto session = onlySession();
    ASSERT_NE(session, nullptr);
    // The identifying message set the idle ticks back to 0; keep-alives go out every second tick.
    const size_t before = peer->received.size();
    for (int tick = 1; tick <= kIdleTicksAllowed; ++tick) {
        advance(kTickMicroseconds);
        ASSERT_TRUE(runUntil([&] { return session->idleTicks() == tick; }));
    }
    ASSERT_TRUE(runUntil([&] { return peer->received.size() >= before + 7; }));
    EXPECT_LE(peer->received.size(), before + 8);
    EXPECT_TRUE(listener.closed.empty());
    EXPECT_TRUE(session->isConnected());
    advance(kTickMicroseconds);
    ASSERT_TRUE(runUntil([&] { return !listener.closed.empty(); }));
    EXPECT_EQ(listener.closed.front(), session);
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(session->faults(), 0u);
    EXPECT_EQ(manager->impl()->fixedCount(), 0u);
}

TEST_F(RtmfpManagerTest, HeartbeatsToTheGatherServerBringPeers) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    DevServer gather;
    ASSERT_TRUE(gather.start());
    server = std::make_unique<ServerProcess>();
    startPeer();
    httplib::Client client("127.0.0.1", gather.port());
    auto registered = client.Get("/heartBeat?groupId=" + group + "&peerId=" + peer->peerIdHex());
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->body, "{\"result\":\"success\",\"value\":[]}");

    context.rtmfpServerHost = serverAddress();
    context.gatherServerHost = "127.0.0.1:" + std::to_string(gather.port());
    context.hbInterval = 45;
    manager = std::make_shared<Manager>(io, *pool, &listener);
    ASSERT_TRUE(manager->open());
    auto* v1 = dynamic_cast<ManagerImplv1*>(manager->impl());
    ASSERT_NE(v1, nullptr);
    // Both addresses came with the pool's selector answer: no selector query of its own.
    EXPECT_EQ(v1->heartbeatInterval(), 45000u);
    ASSERT_TRUE(runUntil([&] { return !listener.managerOpens.empty(); }));
    ASSERT_EQ(listener.managerOpens, std::vector<int32_t>{0});
    ASSERT_TRUE(runUntil([&] { return v1->lastScheduledWait() > 0; }));
    EXPECT_EQ(v1->lastScheduledWait(), 45000);
    EXPECT_TRUE(gather.requestsFor("/query").empty());
    const auto beats = gather.requestsFor("/heartBeat");
    ASSERT_EQ(beats.size(), 2u);
    const std::string query = beats[1].query;
    for (const std::string& part :
         std::vector<std::string>{"expect=40", "groupId=" + group, "module=vrn", "neighbors=0",
                                  "peerId=" + manager->peerId, "query=1", "tid=1", "ver=vod.VRN-1.0.22"})
        EXPECT_NE(query.find(part), std::string::npos) << part << " in " << query;

    identifyPeer();
    ASSERT_NE(onlySession(), nullptr);
    EXPECT_EQ(onlySession()->name, peer->peerIdHex());

    // Ids offered later: one attempt each, at most 15 at once, the rest waiting; known ids and this
    // engine's own id are ignored.
    auto* impl = manager->impl();
    impl->addPeer(manager->peerId);
    impl->addPeer(peer->peerIdHex());
    for (int i = 0; i < 20; ++i) {
        const std::string id = std::string(62, 'a') + std::to_string(10 + i);
        impl->addPeer(id);
        impl->addPeer(id);
    }
    EXPECT_EQ(impl->connectingCount(), 15u);
    EXPECT_EQ(impl->pendingCount(), 5u);
    EXPECT_EQ(impl->fixedCount(), 1u);
    // The tracker exchanges count the nodes once a whole answer has been offered.
    impl->updateNodeCount();
    EXPECT_EQ(context.rtmfpTotalNodeCount, 21);

    // An empty answer is a used one; "again" counts as a failure and is retried sooner. Each wait differs
    // from the one before, so a changed wait shows that the manager has handled that step's answer.
    struct Beat {
        const char* body;
        int32_t wait;
        int32_t failures;
    };
    for (const Beat& beat :
         {Beat{"{\"result\":\"again\"}", 3000, 1}, Beat{"{\"result\":\"failed\"}", 120000, 1},
          Beat{"not json", 6000, 2}, Beat{"", 45000, 0}}) {
        SCOPED_TRACE(beat.body);
        DevServer::Override answer;
        answer.body = beat.body;
        gather.setOverride("/heartBeat", answer);
        const size_t sent = gather.requestsFor("/heartBeat").size();
        advance(static_cast<int64_t>(v1->lastScheduledWait()) * 1000);
        ASSERT_TRUE(runUntil([&] {
            return gather.requestsFor("/heartBeat").size() > sent && v1->lastScheduledWait() == beat.wait;
        }));
        EXPECT_EQ(v1->failCount(), beat.failures);
    }
}

// Every peer a swarm's gather server names may be full already: an engine left with under half the
// peers it may hold asks again well before its interval, later each time, and not at all sooner once
// it holds half.
TEST_F(RtmfpManagerTest, AnEngineShortOfPeersAsksTheGatherServerAgainSoonerAndLaterEachTime) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    DevServer gather;
    ASSERT_TRUE(gather.start());
    server = std::make_unique<ServerProcess>();
    startPeer();
    httplib::Client client("127.0.0.1", gather.port());
    ASSERT_TRUE(client.Get("/heartBeat?groupId=" + group + "&peerId=" + peer->peerIdHex()));

    context.rtmfpServerHost = serverAddress();
    context.gatherServerHost = "127.0.0.1:" + std::to_string(gather.port());
    context.hbInterval = 45;
    manager = std::make_shared<Manager>(io, *pool, &listener);
    manager->maxPeers = 4;
    ASSERT_TRUE(manager->open());
    auto* v1 = dynamic_cast<ManagerImplv1*>(manager->impl());
    ASSERT_NE(v1, nullptr);
    ASSERT_TRUE(runUntil([&] { return v1->lastScheduledWait() > 0; }));
    // The answer named the test peer, whose connection is under way: the usual interval.
    EXPECT_EQ(v1->lastScheduledWait(), 45000);
    identifyPeer();
    ASSERT_EQ(manager->impl()->fixedCount(), 1u);
    // One peer of four and nobody left to try: the heartbeat comes forward.
    ASSERT_TRUE(runUntil([&] { return v1->lastScheduledWait() == 4000; }));

    DevServer::Override nobody;
    nobody.body = "{\"result\":\"success\",\"value\":[]}";
    gather.setOverride("/heartBeat", nobody);
    struct Round {
        int32_t maxPeers;
        int32_t wait;
    };
    for (const Round& round :
         {Round{4, 8000}, Round{4, 16000}, Round{4, 32000}, Round{4, 45000}, Round{2, 45000}}) {
        SCOPED_TRACE(round.wait);
        manager->maxPeers = round.maxPeers;
        const size_t sent = gather.requestsFor("/heartBeat").size();
        advance(static_cast<int64_t>(v1->lastScheduledWait()) * 1000);
        ASSERT_TRUE(runUntil([&] {
            return gather.requestsFor("/heartBeat").size() > sent &&
                   v1->nextTaskAt() == clock.now() + static_cast<int64_t>(round.wait) * 1000;
        }));
    }

    // Half held: the short wait starts again from its first step when the engine is short once more.
    manager->maxPeers = 4;
    onlySession()->close();
    EXPECT_EQ(manager->impl()->fixedCount(), 0u);
    EXPECT_EQ(v1->lastScheduledWait(), 4000);
    EXPECT_EQ(v1->nextTaskAt(), clock.now() + 4000 * 1000);
}

// The peer limit counts every fixed session alike, whoever opened its stream: peers that come to the
// engine may take every place; past the limit one more is refused, and ids offered are ignored.
TEST_F(RtmfpManagerTest, PeersThatCameToTheEngineMayTakeEveryPlaceAndTheNextIsRefused) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    DevServer gather;
    ASSERT_TRUE(gather.start());
    server = std::make_unique<ServerProcess>();
    context.rtmfpServerHost = serverAddress();
    context.gatherServerHost = "127.0.0.1:" + std::to_string(gather.port());
    manager = std::make_shared<Manager>(io, *pool, &listener);
    manager->maxPeers = 2;
    ASSERT_TRUE(manager->open());
    ASSERT_TRUE(runUntil([&] { return !manager->peerId.empty(); }));

    TestPeer& first = addOther();
    TestPeer& second = addOther();
    for (TestPeer* behind : {&first, &second}) {
        behind->play(manager->peerId);
        ASSERT_TRUE(runUntil([&] { return !behind->streams.empty() && !behind->received.empty(); }));
        behind->send(helloPipe());
    }
    ASSERT_TRUE(
        runUntil([&] { return listener.opened.size() == 2 || first.disconnects + second.disconnects > 0; }));
    ASSERT_EQ(listener.opened.size(), 2u);
    EXPECT_EQ(manager->impl()->fixedCount(), 2u);
    EXPECT_EQ(first.disconnects + second.disconnects, 0);

    // Every place taken: a third peer that identifies itself is refused, and the two stay.
    TestPeer& third = addOther();
    third.play(manager->peerId);
    ASSERT_TRUE(runUntil(
        [&] { return (!third.streams.empty() && !third.received.empty()) || third.disconnects > 0; }));
    if (third.disconnects == 0)
        third.send(helloPipe());
    ASSERT_TRUE(runUntil([&] { return third.disconnects > 0 || listener.opened.size() > 2; }));
    EXPECT_EQ(listener.opened.size(), 2u);
    EXPECT_EQ(manager->impl()->fixedCount(), 2u);

    // An id offered while the places are full waits for no connection.
    startPeer();
    manager->impl()->addPeer(peer->peerIdHex());
    EXPECT_EQ(manager->impl()->pendingCount(), 0u);
    EXPECT_EQ(manager->impl()->connectingCount(), 0u);
}

// Two engines that pick each other at once open two streams between them: the engine keeps the first
// and refuses the second, and the peer it holds stays counted and trading.
TEST_F(RtmfpManagerTest, ASecondStreamFromAPeerAlreadyHeldIsRefusedAndTheFirstKeepsItsPlace) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    DevServer gather;
    ASSERT_TRUE(gather.start());
    server = std::make_unique<ServerProcess>();
    startPeer();
    httplib::Client client("127.0.0.1", gather.port());
    ASSERT_TRUE(client.Get("/heartBeat?groupId=" + group + "&peerId=" + peer->peerIdHex()));
    context.rtmfpServerHost = serverAddress();
    context.gatherServerHost = "127.0.0.1:" + std::to_string(gather.port());
    manager = std::make_shared<Manager>(io, *pool, &listener);
    manager->maxPeers = 4;
    ASSERT_TRUE(manager->open());
    identifyPeer();
    ASSERT_EQ(manager->impl()->fixedCount(), 1u);

    peer->play(manager->peerId);
    ASSERT_TRUE(runUntil(
        [&] { return peer->streams.size() == 2 || peer->disconnects > 0 || peer->failedStreams > 0; }));
    // Should the engine have taken the second stream, the peer identifies itself on it as well.
    if (peer->streams.size() == 2)
        peer->send(helloPipe(), 1);
    ASSERT_TRUE(runUntil([&] { return peer->disconnects > 0 || peer->failedStreams > 0; }));
    EXPECT_EQ(manager->impl()->fixedCount(), 1u);
    EXPECT_EQ(manager->impl()->newCount(), 0u);
    EXPECT_EQ(listener.opened.size(), 1u);
    EXPECT_TRUE(listener.closed.empty());

    // The first stream still carries the peer's messages to the channel.
    const size_t heard = listener.messages.size();
    Pipe more = helloPipe();
    more.tn = {{0, 19}};
    peer->send(more);
    ASSERT_TRUE(runUntil([&] { return listener.messages.size() > heard; }));
    ASSERT_EQ(listener.messages.back().ranges.size(), 1u);
    EXPECT_EQ(listener.messages.back().ranges[0].pieceCount, 20);
}

// The selector's "rtmfpVersion" picks the exchange whatever kind of JSON number it is written as; only
// a number of at least 2 picks the server exchange.
TEST_F(RtmfpManagerTest, TheSelectorsVersionCountsAsWrittenInAnyKindOfNumber) {
    const struct {
        const char* version;
        int32_t expected;
    } cases[] = {{"2", 2}, {"2.0", 2}, {"2e0", 2}, {"3", 3}, {"1", 1}, {"1.5", 1}, {"\"2\"", 1}, {"null", 1}};
    manager = std::make_shared<Manager>(io, *pool, &listener);
    for (const auto& c : cases) {
        ASSERT_TRUE(pool->loadSelectorResponse(
            std::string("{\"result\":\"success\",\"value\":{\"rtmfpVersion\":") + c.version + "}}"))
            << c.version;
        EXPECT_EQ(manager->managerVersion(), c.expected) << c.version;
    }
}

TEST_F(RtmfpManagerTest, SelectorFailuresBackOffAndItsAnswerLeadsToTheServer) {
    DevServer selector;
    ASSERT_TRUE(selector.start());
    DevServer::Override failing;
    failing.status = 500;
    selector.setOverride("/query", failing);
    context.selectorServerHost = "127.0.0.1:" + std::to_string(selector.port());
    manager = std::make_shared<Manager>(io, *pool, &listener);
    ASSERT_TRUE(manager->open());
    auto* v1 = dynamic_cast<ManagerImplv1*>(manager->impl());
    ASSERT_NE(v1, nullptr);
    for (int32_t wait : {3000, 6000, 9000}) {
        const size_t asked = selector.requestsFor("/query").size();
        ASSERT_TRUE(runUntil([&] { return v1->failCount() == wait / 3000; }));
        EXPECT_EQ(v1->lastScheduledWait(), wait);
        EXPECT_EQ(manager->state, Manager::kIdle);
        if (wait == 9000) {
            DevServer::Override answer;
            answer.body =
                "{\"result\":\"success\",\"value\":{\"rtmfpId\":\"127.0.0.1:9\",\"proxyId\":\"127.0.0.1:" +
                std::to_string(selector.port()) + "\",\"maxPeers\":7}}";
            selector.setOverride("/query", answer);
        }
        advance(static_cast<int64_t>(wait) * 1000);
        ASSERT_TRUE(runUntil([&] { return selector.requestsFor("/query").size() > asked; }));
    }
    ASSERT_TRUE(runUntil([&] { return manager->state == Manager::kConnecting; }));
    EXPECT_EQ(v1->serverAddress(), "127.0.0.1:9");
    EXPECT_EQ(manager->maxPeers, 7);
    EXPECT_EQ(context.p2pMaxPeers, 7);
    EXPECT_EQ(v1->failCount(), 0);
    const std::string query = selector.requestsFor("/query").back().query;
    EXPECT_NE(query.find("groupId=" + group), std::string::npos);
    EXPECT_NE(query.find("module=vrn"), std::string::npos);
}

}  // namespace
