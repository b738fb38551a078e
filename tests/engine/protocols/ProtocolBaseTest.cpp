/*
 * Checks the protocol base classes without a pool or network: name tables, terminal types, timers
 * and session closing. TestManager and TestSession record each timer callback with its id and
 * error. A test arms a timer, moves the manual clock and then calls poll(), since handlers run on
 * the service and not inside advance().
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/base/Session.h"

namespace {

using protocol::base::ManualClock;
using protocol::base::Timer;

// Runs what is ready; a poll that ran out of work leaves the service stopped until restarted.
void poll(boost::asio::io_context& io) {
    io.restart();
    io.poll();
}

// One timer callback: error is 0 when the wait ran out and non-zero when it was cancelled.
struct Fired {
    int32_t timerId;
    int error;
};

class TestManager : public protocol::base::Manager {
  public:
    // Pool and listener are null, which limits these tests to paths that need neither.
    TestManager(boost::asio::io_context& io, int32_t type, ManualClock& clock)
        : Manager(io, nullptr, nullptr, type, clock), timer(io, clock) {}
    void onTimer(int32_t timerId, Timer&, int error) override { fired.push_back({timerId, error}); }
    bool open() override { return true; }
    bool close() override {
        closeSessions();
        return true;
    }

    // The timer is a member of the object it calls back, so that object must outlive the wait;
    // armTimer() sees to this by sharing ownership.
    Timer timer;
    std::vector<Fired> fired;
};

class TestSession : public protocol::base::Session {
  public:
    // Reads the service from the owner, so the manager has to exist first.
    TestSession(protocol::base::Manager* owner, ManualClock& clock)
        : Session(owner, "peer"), timer(owner->ioService, clock) {}
    void onTimer(int32_t timerId, Timer&, int error) override { fired.push_back({timerId, error}); }

    Timer timer;
    std::vector<Fired> fired;
};

TEST(ProtocolBase, NamesOutsideTheTablesAreUnknown) {
    boost::asio::io_context io;
    ManualClock clock;
    // The values just outside the table: 5 is its last name, and -1 lies below its start.
    for (int32_t type : {6, -1}) {
        auto manager = std::make_shared<TestManager>(io, type, clock);
        auto session = std::make_shared<TestSession>(manager.get(), clock);
        EXPECT_STREQ(session->getProtocolName(), "unknown") << type;
    }
    EXPECT_STREQ(protocol::base::protocolName(1), "cdn");
    EXPECT_STREQ(protocol::base::protocolName(5), "localcache");
    EXPECT_STREQ(protocol::base::pieceTypeName(1), "pn");
    EXPECT_STREQ(protocol::base::pieceTypeName(2), "unknown");
}

// Case does not matter, and the part before the slash decides: Pc/3.2 gives 1, while /pc has
// nothing before it and gives 0. A plain substring search would fail here, since xbox360 gives 2
// although box gives 3.
TEST(ProtocolBase, TerminalTypeOfClientTexts) {
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"Pc/3.2", 1}, {"un", 1},      {"box", 3},   {"MP/", 4},  {"/pc", 0},  {"", 0},
        {"Sony", 2},   {"xbox360", 2}, {"Apple", 4}, {"cube", 3}, {"TV/1", 2}, {"tuner", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(protocol::base::terminalTypeOf(c.text), c.expected) << c.text;
}

TEST(ProtocolBase, StableSessionsKeepNoTerminalTypeAndPeersTakeItOnce) {
    boost::asio::io_context io;
    ManualClock clock;
    auto cdn = std::make_shared<TestManager>(io, protocol::base::kProtocolCdn, clock);
    auto node = std::make_shared<TestSession>(cdn.get(), clock);
    node->peerType = "pc";
    // For a stable session this leaves the type at 0, even though pc would otherwise give 1.
    node->getTerminalType();
    EXPECT_TRUE(node->isStable());
    EXPECT_EQ(node->terminalType, 0);

    auto rtmfp = std::make_shared<TestManager>(io, protocol::base::kProtocolRtmfp, clock);
    auto peer = std::make_shared<TestSession>(rtmfp.get(), clock);
    // With no peerType set, the type comes from the description: box before the slash gives 3.
    peer->description = "box/2.1.vod";
    peer->getTerminalType();
    EXPECT_FALSE(peer->isStable());
    EXPECT_EQ(peer->terminalType, 3);
    // Would give 1 on a first call, but a type once found is kept, so the result stays 3.
    peer->peerType = "pc";
    peer->getTerminalType();
    EXPECT_EQ(peer->terminalType, 3);
}

TEST(ProtocolBase, ZeroOrNegativeMillisecondsFireAfterOneMillisecond) {
    for (int32_t milliseconds : {0, -5}) {
        boost::asio::io_context io;
        ManualClock clock;
        auto manager = std::make_shared<TestManager>(io, 1, clock);
        manager->armTimer(7, manager->timer, milliseconds);
        // The clock counts microseconds: at 999 nothing is due, and one more makes the full
        // millisecond.
        clock.advance(999);
        poll(io);
        EXPECT_TRUE(manager->fired.empty()) << milliseconds;
        clock.advance(1);
        poll(io);
        ASSERT_EQ(manager->fired.size(), 1u) << milliseconds;
        EXPECT_EQ(manager->fired[0].timerId, 7);
        EXPECT_EQ(manager->fired[0].error, 0);
    }
}

TEST(ProtocolBase, RearmedTimerDeliversTheFirstWaitAsAborted) {
    boost::asio::io_context io;
    ManualClock clock;
    auto manager = std::make_shared<TestManager>(io, 2, clock);
    auto session = std::make_shared<TestSession>(manager.get(), clock);
    session->armTimer(1, session->timer, 50);
    // Arming the same timer again cancels the wait for id 1. Each wait carries its own id, so the
    // handler can tell the cancelled one from its successor.
    session->armTimer(2, session->timer, 100);
    // At 60 ms the first wait would have run out at 50, yet it arrives with an error. The second
    // comes after another 40 ms, at 100.
    clock.advance(60'000);
    poll(io);
    ASSERT_EQ(session->fired.size(), 1u);
    EXPECT_EQ(session->fired[0].timerId, 1);
    EXPECT_NE(session->fired[0].error, 0);
    clock.advance(40'000);
    poll(io);
    ASSERT_EQ(session->fired.size(), 2u);
    EXPECT_EQ(session->fired[1].timerId, 2);
    EXPECT_EQ(session->fired[1].error, 0);
}

TEST(ProtocolBase, ArmedTimerKeepsItsOwnerUntilTheHandlerRan) {
    boost::asio::io_context io;
    ManualClock clock;
    auto manager = std::make_shared<TestManager>(io, 1, clock);
    std::weak_ptr<TestManager> weak = manager;
    manager->armTimer(3, manager->timer, 10);
    // Drops the test's reference; from here the armed wait alone keeps the manager alive, until
    // its handler has run.
    manager.reset();
    EXPECT_FALSE(weak.expired());
    clock.advance(10'000);
    poll(io);
    EXPECT_TRUE(weak.expired());
}

TEST(ProtocolBase, ArmingAnUnownedManagerThrows) {
    boost::asio::io_context io;
    ManualClock clock;
    // Lives on the stack with no shared_ptr owner, so armTimer() cannot obtain the shared
    // ownership that its wait holds.
    TestManager manager(io, 1, clock);
    EXPECT_THROW(manager.armTimer(1, manager.timer, 10), std::bad_weak_ptr);
}

TEST(ProtocolBase, ClosingTheManagerClosesAndDropsItsSessions) {
    boost::asio::io_context io;
    ManualClock clock;
    auto manager = std::make_shared<TestManager>(io, 1, clock);
    auto session = std::make_shared<TestSession>(manager.get(), clock);
    session->open();
    manager->sessions.push_back(session);
    manager->close();
    EXPECT_TRUE(manager->sessions.empty());
    // The test's own pointer keeps the session readable after the manager has dropped it.
    EXPECT_FALSE(session->opened);
}

TEST(ProtocolBase, NewMessageItems) {
    protocol::base::MessageResponse response;
    // A new item starts at segment -1 and not 0, so a test for zero does not recognise an unset
    // segment.
    EXPECT_EQ(response.segmentId, -1);
    EXPECT_EQ(response.pieceId, 0);
    EXPECT_TRUE(response.data.empty());
    protocol::base::MessageRequest request;
    EXPECT_EQ(request.segmentId, -1);
    EXPECT_EQ(request.pieceId, 0);
    EXPECT_EQ(request.kind, 0);
}

}  // namespace
