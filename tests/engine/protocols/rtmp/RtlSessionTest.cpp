/*
 * Drives an RtlSession through opening, play requests, liveness checks and closing, with a manual
 * clock in place of real time. The session reports to a recording listener by way of a small
 * manager, while its source connects either to a refusing port or to a scripted RTMP server.
 * Network work moves only while a test runs the I/O service, and a check falls due only when the
 * test advances the clock. The tests therefore alternate the two and then look at what the
 * listener recorded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/StreamControlRequest.h"
#include "engine/protocols/rtmp/RTMPSource.h"
#include "engine/protocols/rtmp/RtlSession.h"
#include "tests/engine/protocols/SilentListener.h"
#include "tests/engine/protocols/rtmp/RtmpFixture.h"
#include "tests/support/LoopbackPorts.h"

namespace {

using protocol::base::ManualClock;
using protocol::base::StreamControlRequest;
using protocol::cdn::RtlSession;
using rtmp_testing::RecordingMedia;
using rtmp_testing::RtmpFixture;
using rtmp_testing::runUntil;

// Records both events in lists rather than flags, so a session that is reported twice shows up as
// a second entry.
class RecordingListener : public protocol_testing::SilentListener {
  public:
    void onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>& session) override {
        opened.push_back(session);
    }
    void onProtocolSessionClose(const std::shared_ptr<protocol::base::Session>& session) override {
        closed.push_back(session);
    }

    std::vector<std::shared_ptr<protocol::base::Session>> opened;
    std::vector<std::shared_ptr<protocol::base::Session>> closed;
};

// The least manager a session can belong to: opening starts nothing, and closing hands over to the
// base class to close its sessions.
class StreamManager : public protocol::base::Manager {
  public:
    StreamManager(boost::asio::io_context& io, RecordingListener& listener, ManualClock& clock)
        : Manager(io, nullptr, &listener, 1, clock) {}
    bool open() override { return true; }
    bool close() override {
        closeSessions();
        return true;
    }
};

// Sets just the type and the media; other fields of the request keep their defaults.
StreamControlRequest request(uint32_t type, logic::base::Media* media) {
    StreamControlRequest control;
    control.type = type;
    control.media = media;
    return control;
}

class RtlSessionTest : public ::testing::Test {
  protected:
    // The session was given a plain pointer to the manager, so it is closed and released while the
    // manager still exists. A test may have closed it already, so close has to bear a second call.
    void TearDown() override {
        if (session)
            session->close();
        session.reset();
    }
    void openSession(const std::string& url) {
        session = std::make_shared<RtlSession>(manager.get(), url);
        // A fatal check in a helper leaves the helper, not the test: after a failed open the
        // calling test still runs on.
        ASSERT_TRUE(session->open());
    }

    boost::asio::io_context io;
    ManualClock clock;
    RecordingListener listener;
    // This initialiser uses io, listener and clock, so those three must stay declared above it.
    std::shared_ptr<StreamManager> manager = std::make_shared<StreamManager>(io, listener, clock);
    std::shared_ptr<RtlSession> session;
    RecordingMedia media;
    testing_support::RefusingPort refusing;
};

TEST_F(RtlSessionTest, OnlyAPlayRequestStartsTheSource) {
    openSession("rtmp://127.0.0.1:" + std::to_string(refusing.port()) + "/live/cam1");
    EXPECT_FALSE(session->primary);
    // The listener hears of the open through a posted call, never from inside `open`.
    EXPECT_TRUE(listener.opened.empty());
    ASSERT_TRUE(runUntil(io, [&] { return listener.opened.size() == 1; }));
    EXPECT_EQ(listener.opened[0], session);

    for (uint32_t type :
         {StreamControlRequest::SetOutput, StreamControlRequest::Pause, StreamControlRequest::DropOutput}) {
        EXPECT_FALSE(session->sendStreamControl(request(type, &media))) << type;
    }
    // Even the right request type is refused when it brings no media to play into.
    EXPECT_FALSE(session->sendStreamControl(request(StreamControlRequest::Play, nullptr)));
    EXPECT_FALSE(session->sendMessage(protocol::base::Message{}));
    // A refused request must leave nothing behind, so there is still no source after all of them.
    EXPECT_EQ(session->source, nullptr);

    // This session is never opened: the request has valid media and the Play type, so the address
    // scheme is what is left to refuse.
    RtlSession wrongScheme(manager.get(), "http://127.0.0.1/live/cam1");
    EXPECT_FALSE(wrongScheme.sendStreamControl(request(StreamControlRequest::Play, &media)));
    EXPECT_EQ(wrongScheme.source, nullptr);
}

TEST_F(RtlSessionTest, ABrokenConnectionIsReportedAtTheNextCheck) {
    openSession("rtmp://127.0.0.1:" + std::to_string(refusing.port()) + "/live/cam1");
    ASSERT_TRUE(session->sendStreamControl(request(StreamControlRequest::Play, &media)));
    // A second owner, so the source can still be asked about its connection after the session has
    // closed.
    auto source = session->source;
    ASSERT_NE(source, nullptr);
    // A second play only resumes the source it has.
    EXPECT_TRUE(session->sendStreamControl(request(StreamControlRequest::Play, &media)));
    EXPECT_EQ(session->source, source);

    // The condition is tested between short runs of the loop, so each turn first lets a due check
    // fire and then lets the network make progress. The clock moves only when a wait is pending.
    ASSERT_TRUE(runUntil(io, [&] {
        if (clock.pendingWaits() > 0)
            clock.advance(int64_t(RtlSession::kLivenessMilliseconds) * 1000);
        return !listener.closed.empty();
    }));
    EXPECT_EQ(listener.closed.size(), 1u);
    EXPECT_EQ(listener.closed[0], session);
    EXPECT_FALSE(source->isConnected());
    // Reported once: the check is not armed again.
    EXPECT_EQ(clock.pendingWaits(), 0u);
}

TEST_F(RtlSessionTest, ACheckWhileTheAddressIsStillBeingReachedDoesNotCloseTheSession) {
    openSession("rtmp://127.0.0.1:" + std::to_string(refusing.port()) + "/live/cam1");
    ASSERT_TRUE(session->sendStreamControl(request(StreamControlRequest::Play, &media)));
    auto source = session->source;
    ASSERT_NE(source, nullptr);
    // The first check comes before the loop has even resolved the address: a slow machine gets there.
    EXPECT_TRUE(source->isAlive());
    // The loop has not run since the play request, so this check falls due before any connection
    // attempt could finish.
    clock.advance(int64_t(RtlSession::kLivenessMilliseconds) * 1000);
    // The source has now failed, yet no close was reported: the early check found it alive, and
    // the clock has not reached another one.
    ASSERT_TRUE(runUntil(io, [&] { return !source->isAlive(); }));
    EXPECT_TRUE(listener.closed.empty());

    // The check must have been armed again after the early one, because this loop advances the
    // clock only for a pending wait. The next check finds the dead source and reports it once.
    ASSERT_TRUE(runUntil(io, [&] {
        if (clock.pendingWaits() > 0)
            clock.advance(int64_t(RtlSession::kLivenessMilliseconds) * 1000);
        return !listener.closed.empty();
    }));
    EXPECT_EQ(listener.closed.size(), 1u);
}

TEST_F(RtlSessionTest, ClosingStopsTheChecksAndTheSource) {
    // The server accepts the play request and sends a single video message of five bytes, then
    // keeps the connection open until the client leaves.
    RtmpFixture fixture([](RtmpFixture::Connection& connection) {
        if (connection.acceptPlay())
            connection.sendMessage(6, 9, 1, 0, {0x17, 0, 0, 0, 0});
    });
    openSession(fixture.url("/live/cam1"));
    ASSERT_TRUE(session->sendStreamControl(request(StreamControlRequest::Play, &media)));
    // A payload in the media proves that the whole exchange up to play has worked, so the check
    // that follows meets a live connection.
    ASSERT_TRUE(runUntil(io, [&] { return media.payloadCount() == 1; }));
    // A live connection passes the check and the check is armed again.
    clock.advance(int64_t(RtlSession::kLivenessMilliseconds) * 1000);
    ASSERT_TRUE(runUntil(io, [&] { return clock.pendingWaits() == 1; }));
    EXPECT_TRUE(listener.closed.empty());

    auto source = session->source;
    session->close();
    // Closing has to cancel the armed check itself. Moving the clock another period and polling
    // then shows that no late report arrives.
    EXPECT_EQ(clock.pendingWaits(), 0u);
    clock.advance(int64_t(RtlSession::kLivenessMilliseconds) * 1000);
    io.restart();
    io.poll();
    EXPECT_TRUE(listener.closed.empty());
    // Without its media the source ends its connection at the next data the server sends.
    EXPECT_EQ(source->setMedia(nullptr), nullptr);
}

}  // namespace
