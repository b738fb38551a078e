/*
 * Runs a Pool against a local DevServer and follows it from open() through the region lookup at
 * /recommend and the selector query at /query to the opening of peer managers. The fixture owns
 * the server, the service, the settings objects and a manual clock, and a factory hands the pool
 * fake peer managers that count their calls. Network replies arrive through runUntil, while pool
 * time-outs move with advance(), so a test waits for a request to reach the server before it steps
 * the clock. Setting context.geo before open() skips the region lookup.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/cdn/CdnManager.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/protocols/SilentListener.h"
#include "tests/support/IoLoop.h"

namespace {

using protocol::base::Pool;

// Keeps the code of every selector-open event in order of arrival, so a test sees how often the
// event came as well as its result. An empty vector means the pool has announced no selector.
class PoolListener : public protocol_testing::SilentListener {
  public:
    void onProtocolSelectorOpen(int32_t code,
                                const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) override {
        selectorOpens.push_back(code);
        // Checked in every test that reaches this event, so no test has to look at the downloader
        // itself.
        EXPECT_NE(downloader, nullptr);
    }

    std::vector<int32_t> selectorOpens;
};

// Stands for the peer managers a later build brings: records what the pool does with it.
class FakePeerManager : public protocol::base::Manager {
  public:
    // Takes service, listener and clock from the pool that asks for the manager, and passes that
    // pool on as its owner. PeerManagersOpenAsTheAnswerAndTheSettingsAllow compares this pointer
    // with the fixture's pool.
    FakePeerManager(Pool& pool, int32_t type)
        : protocol::base::Manager(pool.ioService, &pool, pool.listener, type, pool.clock) {}
    bool open() override {
        ++opens;
        return true;
    }
    bool close() override {
        ++closes;
        return true;
    }
    // Counters instead of flags, so that a second open or close of the same manager would show.
    int opens = 0;
    int closes = 0;
};

class PoolTest : public ::testing::Test {
  protected:
    // The pool works on the fixture's own context, meta and enviroment objects. Tests therefore
    // change them after this point and before pool->open(), and read the pool's results back from
    // the same objects.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        meta.channelName = "pool-test";
        meta.p2pGroupId = "group-1";
        context.moduleVersion = "VRN-1.0.22";
        context.playType = "vod";
        pool = std::make_shared<Pool>(enviroment, context, meta, io, &listener, clock);
        // Both services are the same devserver and are told apart by path. The fallback address
        // carries no port, because the pool combines it with the port of gslbHost.
        pool->settings.gslbHost = host();
        pool->settings.selectorHost = host();
        pool->settings.gslbFallbackAddresses = "127.0.0.1";
        pool->managerFactory = [this](int32_t type, Pool& owner) -> std::shared_ptr<protocol::base::Manager> {
            auto manager = std::make_shared<FakePeerManager>(owner, type);
            // The second owner lets a test read the counters after the pool has dropped the
            // manager.
            made.push_back(manager);
            return manager;
        };
    }
    // The order matters: close() cancels the waits, the poll then delivers the cancelled handlers
    // while the fixture's objects still exist, and the pool is released last.
    void TearDown() override {
        pool->close();
        // Lets the cancelled waits complete and drop what they hold.
        io.restart();
        io.poll();
        pool.reset();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
    bool runUntil(const std::function<bool()>& done) { return testing_support::runIoUntil(io, done); }
    // Moves the pool's clock and runs what became due.
    void advance(int64_t microseconds) {
        // The clock moves first and the poll then runs the handlers that became due, so a test can
        // check timer effects right after this call. The poll does not wait for the network, so a
        // request sent by such a handler still needs runUntil.
        clock.advance(microseconds);
        io.restart();
        io.poll();
    }
    // Counts one path at a time: /redirected/query and /loop/query are not part of the count for
    // /query.
    size_t hits(const std::string& path) const { return server.requestsFor(path).size(); }
    // Replaces the server's own fixture answer for /query; calling it again replaces the earlier
    // body.
    void answerSelectorWith(const std::string& body) {
        DevServer::Override reply;
        reply.body = body;
        server.setOverride("/query", reply);
    }
    // Lists types in the order the factory made the managers and leaves out those that were made
    // but not opened, so comparing the result also checks the opening order.
    std::vector<int32_t> peerTypesOpened() const {
        std::vector<int32_t> types;
        for (const auto& manager : made)
            if (manager->opens > 0)
                types.push_back(manager->protocolType);
        return types;
    }

    // Members are destroyed in reverse order, so the pool, declared last, goes before the clock,
    // listener and service it works with.
    DevServer server;
    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Enviroment enviroment;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    PoolListener listener;
    std::vector<std::shared_ptr<FakePeerManager>> made;
    std::shared_ptr<Pool> pool;
};

TEST_F(PoolTest, AKnownRegionGoesStraightToTheSelector) {
    context.geo = "CN.2.3.4";
    context.isp = 4;
    ASSERT_TRUE(pool->open());
    // Checked before the service has run: open() itself creates and opens the CDN manager at the
    // front of the list, without waiting for any answer.
    ASSERT_EQ(pool->managers.size(), 1u);
    EXPECT_TRUE(pool->managers.front()->isStable());
    EXPECT_TRUE(std::static_pointer_cast<protocol::cdn::Manager>(pool->managers.front())->opened);
    // Turns true once a selector answer has been accepted. It does not say that peers are open: on
    // a mobile network it holds while p2pOpened is still false.
    ASSERT_TRUE(runUntil([&] { return pool->p2pEnabled(); }));
    EXPECT_EQ(hits("/recommend"), 0u);
    ASSERT_EQ(hits("/query"), 1u);
    const std::string query = server.requestsFor("/query")[0].query;
    // rfind with position 0 can match at the very start only, so a result of 0 means the query
    // begins with this text. What follows isp is left open.
    EXPECT_EQ(query.rfind("groupId=group-1&type=vod&module=vrn&version=VRN-1.0.22&geo=CN.2.3.4&isp=4&", 0),
              0u)
        << query;
    EXPECT_EQ(listener.selectorOpens, std::vector<int32_t>{0});
    EXPECT_EQ(pool->selectorServerName, "devserver-selector");
    EXPECT_EQ(context.serverTexts[3], "devserver-selector") << "the selector stage report's server";
    EXPECT_EQ(context.selectorServerHost, host());
    EXPECT_EQ(pool->selectorResult, "success");
}

TEST_F(PoolTest, TheSelectorAnswerFillsTheContext) {
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return pool->p2pEnabled(); }));
    EXPECT_EQ(context.rtmfpServerHost, "127.0.0.1:19350");
    EXPECT_EQ(context.gatherServerHost, "127.0.0.1:19351");
    EXPECT_EQ(context.trackerServerHost, "127.0.0.1:19352");
    // The fixture's out-of-range values are raised to their floors; a zero report interval is ignored.
    EXPECT_EQ(context.p2pMaxPeers, 1);
    EXPECT_EQ(context.p2pUrgentSize, 12);
    EXPECT_EQ(context.hbInterval, 2);
    EXPECT_EQ(context.p2pShareRangeInterval, 2);
    EXPECT_EQ(context.statReportInterval, 60);
    EXPECT_TRUE(context.p2pUploadLimit);
    EXPECT_EQ(context.p2pUploadThrottleInit, 60000);
    EXPECT_EQ(context.p2pUploadThrottleAverage, 130000);
    EXPECT_EQ(context.p2pUploadMaxReserved, 40000);
    EXPECT_TRUE(context.p2pUrgentUploadEnabled);
    EXPECT_EQ(context.p2pMaxParallelRequestPieces, 24);
    EXPECT_EQ(context.p2pMaxUrgentRequestPieces, 3);
    EXPECT_DOUBLE_EQ(context.p2pFetchRate, 0.25);
    EXPECT_DOUBLE_EQ(context.cdnSlowThresholdRate, 1.5);
    EXPECT_EQ(context.httpInfoLength, 2000);
    EXPECT_DOUBLE_EQ(context.downloadSpeedRatio, 1.5);
    EXPECT_FALSE(context.protocolCdnDisabled);
    EXPECT_FALSE(context.protocolRtmfpDisabled);
    EXPECT_TRUE(context.protocolWebsocketDisabled);
    EXPECT_FALSE(context.protocolWebrtcDisabled);
    // The stored answer stays as received: maxPeers is 0 here, while context.p2pMaxPeers above was
    // raised to 1.
    EXPECT_EQ(context.selectorResponse["maxPeers"].asInt(), 0);
}

TEST_F(PoolTest, ADownloadSpeedRatioAlreadySetIsKept) {
    context.geo = "CN.2.3.4";
    enviroment.downloadSpeedRatio = 3.0;
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return pool->p2pEnabled(); }));
    // The fixture's answer carries 1.5, as the previous test shows. With 3.0 already set in the
    // enviroment that value is not taken over, and the context stays at -1.0.
    EXPECT_DOUBLE_EQ(context.downloadSpeedRatio, -1.0);
}

TEST_F(PoolTest, AnUnknownRegionIsAskedOfGslbFirst) {
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return pool->p2pEnabled(); }));
    EXPECT_EQ(hits("/recommend"), 1u);
    EXPECT_EQ(server.requestsFor("/recommend")[0].query, "format=1");
    EXPECT_EQ(context.geo, "CN.11.0.3");
    // The numbers are cut from the region text: in CN.11.0.3 the second field gives province 11
    // and the last gives isp 3, which the selector query below repeats.
    EXPECT_EQ(context.province, 11);
    EXPECT_EQ(context.isp, 3);
    EXPECT_EQ(context.gslbResponse["ercode"].asInt(), 0);
    EXPECT_EQ(context.gslbResponse["errinfo"].asString(), "Direct Meta");
    EXPECT_EQ(enviroment.clientGeo, "CN.11.0.3");
    EXPECT_EQ(enviroment.clientIp, "127.0.0.1");
    ASSERT_EQ(hits("/query"), 1u);
    EXPECT_NE(server.requestsFor("/query")[0].query.find("&geo=CN.11.0.3&isp=3&"), std::string::npos);
    // Counts failed attempts, so success at the first one leaves it at 0.
    EXPECT_EQ(pool->gslbTries, 0);
}

TEST_F(PoolTest, TheGslbNodeListOfTheChannelSurvivesTheRecommendAnswer) {
    // A node list is already in place before the pool asks. The recommend answer must be merged
    // into this object, since replacing it would lose the list.
    context.gslbResponse = json::Value(json::objectValue);
    context.gslbResponse["nodelist"] = json::Value(json::arrayValue);
    context.gslbResponse["nodelist"].append(json::Value("kept"));
    ASSERT_TRUE(pool->open());
    // The region is filled in from the recommend answer, so a non-empty geo shows that the answer
    // has been handled.
    ASSERT_TRUE(runUntil([&] { return !context.geo.empty(); }));
    ASSERT_EQ(context.gslbResponse["nodelist"].size(), 1u);
    EXPECT_EQ(context.gslbResponse["nodelist"][0].asString(), "kept");
}

// An HTTP error and a body that cannot be parsed count alike: after two failures the pool stops
// asking and goes on to the selector with the default region.
TEST_F(PoolTest, TwoGslbFailuresFallBackToTheDefaultRegion) {
    struct Case {
        const char* name;
        DevServer::Override reply;
    };
    DevServer::Override serverError;
    serverError.status = 500;
    DevServer::Override notJson;
    notJson.body = "<html>busy</html>";
    for (const Case& failure : {Case{"500", serverError}, Case{"not json", notJson}}) {
        SCOPED_TRACE(failure.name);
        // One pool serves both rounds, so the request log is emptied for the counts to start from
        // zero.
        server.clearRequests();
        server.setOverride("/recommend", failure.reply);
        // The previous round left CN.1.1.1 here, and a known region would skip the lookup under
        // test.
        context.geo.clear();
        ASSERT_TRUE(pool->open());
        ASSERT_TRUE(runUntil([&] { return hits("/query") == 1; }));
        EXPECT_EQ(hits("/recommend"), 2u);
        // Still 2 in the second round, so open() starts the count afresh; a count carried over
        // would exceed it.
        EXPECT_EQ(pool->gslbTries, 2);
        EXPECT_EQ(context.geo, "CN.1.1.1");
        EXPECT_EQ(context.geoName, "Default GEO");
        EXPECT_EQ(context.gslbResponse["errinfo"].asString(), "Direct Meta");
        EXPECT_NE(server.requestsFor("/query")[0].query.find("&geo=CN.1.1.1&"), std::string::npos);
    }
}

TEST_F(PoolTest, TheSecondGslbQueryConnectsToAFallbackAddress) {
    // Nothing listens on 127.0.0.3; the fallback address reaches the devserver under the same port.
    pool->settings.gslbHost = "127.0.0.3:" + std::to_string(server.port());
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return pool->p2pEnabled(); }));
    EXPECT_EQ(hits("/recommend"), 1u);
    EXPECT_EQ(pool->gslbTries, 1);
    EXPECT_EQ(pool->fallbackAddress, "127.0.0.1");
    EXPECT_EQ(context.geo, "CN.11.0.3");
}

TEST_F(PoolTest, ASilentGslbTimesOutTwiceOnThePoolClock) {
    DevServer::Override silent;
    // Far longer than the test runs, so the attempts end by the pool's time-out and not by a
    // reply.
    silent.delaySeconds = 600;
    server.setOverride("/recommend", silent);
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return hits("/recommend") == 1; }));
    // The time-out is five seconds: 4,999,000 microseconds leave the count at 0, and the next
    // 1,000 complete 5,000,000 and raise it to 1.
    advance(4'999'000);
    EXPECT_EQ(pool->gslbTries, 0);
    advance(1'000);
    EXPECT_EQ(pool->gslbTries, 1);
    // The second request travels over real sockets, so it has to arrive before the clock moves
    // again.
    ASSERT_TRUE(runUntil([&] { return hits("/recommend") == 2; }));
    advance(5'000'000);
    EXPECT_EQ(pool->gslbTries, 2);
    EXPECT_EQ(context.geo, "CN.1.1.1");
    ASSERT_TRUE(runUntil([&] { return pool->p2pEnabled(); }));
    // The GSLB is not asked again until the next open.
    advance(60'000'000);
    EXPECT_EQ(hits("/recommend"), 2u);
}

// The 503 reply does not itself cause a retry; the next query waits for the running time-out,
// which is why selectorTries stays put until the clock reaches it.
TEST_F(PoolTest, SelectorTimeOutsGrowByTenSecondsUpToTwoMinutes) {
    DevServer::Override unavailable;
    unavailable.status = 503;
    server.setOverride("/query", unavailable);
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    for (int tries = 0; tries < 14; ++tries) {
        SCOPED_TRACE(tries);
        ASSERT_TRUE(runUntil([&] { return hits("/query") == static_cast<size_t>(tries + 1); }));
        // The first wait is 10 seconds and the twelfth, at tries 11, is 120. From tries 12 on the
        // formula would give 130 and more, so the cap takes over; fourteen rounds cover two capped
        // waits.
        const int64_t wait = tries > 11 ? 120'000'000 : (tries + 1) * 10'000'000LL;
        advance(wait - 1'000);
        EXPECT_EQ(pool->selectorTries, tries);
        advance(1'000);
        EXPECT_EQ(pool->selectorTries, tries + 1);
    }
    EXPECT_FALSE(pool->p2pEnabled());
    EXPECT_TRUE(listener.selectorOpens.empty());
}

TEST_F(PoolTest, ARedirectAnswerIsFollowedToTheNamedSelector) {
    meta.p2pGroupId = "redirect-group";
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return pool->p2pEnabled(); }));
    EXPECT_EQ(hits("/query"), 1u);
    EXPECT_EQ(hits("/redirected/query"), 1u);
    EXPECT_EQ(pool->redirectCount, 1);
    // The target keeps its path, and /query is appended to it, which gives the /redirected/query
    // request counted above.
    EXPECT_EQ(pool->redirectTarget, host() + "/redirected");
    EXPECT_FALSE(pool->redirectPending);
}

TEST_F(PoolTest, TheFourthRedirectIsNotFollowed) {
    meta.p2pGroupId = "redirect-loop";
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    // The first answer and the next two lead to /loop/query three times; the third reply there
    // would be redirect four and resets the count. The hits alone could be reached before that
    // reply is handled, so the count is awaited too.
    ASSERT_TRUE(runUntil([&] { return hits("/loop/query") == 3 && pool->redirectCount == 0; }));
    EXPECT_FALSE(pool->redirectPending);
    EXPECT_EQ(hits("/query"), 1u);
    // The running time-out asks the built-in selector again.
    advance(10'000'000);
    // The new round starts with a full allowance of three redirects, taking the hits from 3 to 6.
    ASSERT_TRUE(runUntil([&] { return hits("/loop/query") == 6 && pool->redirectCount == 0; }));
    EXPECT_EQ(hits("/query"), 2u);
    EXPECT_FALSE(pool->p2pEnabled());
}

TEST_F(PoolTest, AFailedSelectorAnswerChangesNothing) {
    meta.p2pGroupId = "failed-group";
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return pool->selectorResult == "failed"; }));
    EXPECT_FALSE(pool->p2pEnabled());
    EXPECT_EQ(context.rtmfpServerHost, "");
    EXPECT_TRUE(made.empty());
    // The failed answer leaves the time-out running, so the selector is asked again after the
    // usual ten seconds.
    advance(10'000'000);
    ASSERT_TRUE(runUntil([&] { return hits("/query") == 2; }));
}

TEST_F(PoolTest, WithoutAGroupNoSelectorIsAsked) {
    meta.p2pGroupId.clear();
    ASSERT_TRUE(pool->open());
    // The region lookup still takes place without a group. Waiting for it first makes sure that
    // the pool had its chance to go on to the selector.
    ASSERT_TRUE(runUntil([&] { return !context.geo.empty(); }));
    advance(300'000'000);
    EXPECT_EQ(hits("/query"), 0u);
    EXPECT_TRUE(made.empty());
    EXPECT_FALSE(pool->p2pOpened);
}

TEST_F(PoolTest, PeerManagersOpenAsTheAnswerAndTheSettingsAllow) {
    // force and protocols go into the selector's answer, engineDisablesRtmfp into the local
    // settings, and opened lists the expected types in opening order, RTMFP before WebSocket.
    struct Case {
        const char* name;
        std::string protocols;
        bool force;
        bool engineDisablesRtmfp;
        std::vector<int32_t> opened;
    };
    const std::vector<Case> cases = {
        {"both allowed",
         "{}",
         false,
         false,
         {protocol::base::kProtocolRtmfp, protocol::base::kProtocolWebsocket}},
        {"websocket disabled by the answer",
         R"({"websocket":{"disabled":true}})",
         false,
         false,
         {protocol::base::kProtocolRtmfp}},
        {"rtmfp disabled by the engine", "{}", false, true, {protocol::base::kProtocolWebsocket}},
        {"the answer forces past the engine",
         "{}",
         true,
         true,
         {protocol::base::kProtocolRtmfp, protocol::base::kProtocolWebsocket}},
        {"both disabled by the answer",
         R"({"rtmfp":{"disabled":true},"websocket":{"disabled":true}})",
         false,
         false,
         {}},
    };
    context.geo = "CN.2.3.4";
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The pool is reused without a close in between, so the fakes of the previous round are
        // dropped from the record. The size check below shows that open() leaves no old peer
        // managers in the pool either.
        made.clear();
        enviroment.protocolRtmfpDisabled = test.engineDisablesRtmfp;
        answerSelectorWith(
            R"({"result":"success","value":{"rtmfpId":"r","proxyId":"p","maxPeers":7,"force":)" +
            std::string(test.force ? "true" : "false") + R"(,"protocols":)" + test.protocols + "}}");
        ASSERT_TRUE(pool->open());
        // Becomes true even when the answer disables both protocols, so the last case ends here
        // too, with no manager opened.
        ASSERT_TRUE(runUntil([&] { return pool->p2pOpened; }));
        EXPECT_EQ(peerTypesOpened(), test.opened);
        for (const auto& manager : made) {
            EXPECT_EQ(manager->maxPeers, 7);
            EXPECT_EQ(manager->pool, pool.get());
        }
        EXPECT_EQ(pool->managers.size(), 1 + test.opened.size());
        EXPECT_TRUE(pool->managers.front()->isStable());
    }
}

TEST_F(PoolTest, OnAMobileNetworkPeersWaitForOpenP2p) {
    enviroment.setNetworkType(2);
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return pool->p2pEnabled(); }));
    EXPECT_FALSE(pool->p2pOpened);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(hits("/query"), 1u);
    // The change of network type opens nothing by itself; openP2p() has to be called, and it uses
    // the answer already received.
    enviroment.setNetworkType(1);
    ASSERT_TRUE(pool->openP2p());
    EXPECT_TRUE(pool->p2pOpened);
    // WebSocket is missing because the fixture's answer disables it.
    EXPECT_EQ(peerTypesOpened(), std::vector<int32_t>{protocol::base::kProtocolRtmfp});
    // Opened once per answer.
    ASSERT_TRUE(pool->openP2p());
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(PoolTest, ACdnDisabledByTheAnswerIsClosedButKept) {
    answerSelectorWith(R"({"result":"success","value":{"protocols":{"cdn":{"disabled":true}}}})");
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    // Taken before the answer arrives. Holding the old manager also keeps its address in use, so
    // the inequality with the new one below is meaningful.
    auto cdn = std::static_pointer_cast<protocol::cdn::Manager>(pool->cdnManager());
    ASSERT_TRUE(runUntil([&] { return pool->p2pOpened; }));
    EXPECT_FALSE(cdn->opened);
    EXPECT_EQ(pool->cdnManager(), cdn);
    ASSERT_TRUE(pool->reopenCdn());
    auto fresh = std::static_pointer_cast<protocol::cdn::Manager>(pool->cdnManager());
    EXPECT_NE(fresh, cdn);
    EXPECT_TRUE(fresh->opened);
    // The replacement takes the front place again, where the CDN manager is expected.
    EXPECT_EQ(pool->managers.front(), fresh);
}

TEST_F(PoolTest, ClosingAndReopeningPeers) {
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return pool->p2pOpened; }));
    ASSERT_EQ(made.size(), 1u);
    // An arbitrary non-zero value that makes the reset by closeP2pManagers() visible.
    context.rtmfpServerConnectedTime = 5;
    ASSERT_TRUE(pool->closeP2pManagers());
    EXPECT_EQ(made[0]->closes, 1);
    EXPECT_EQ(pool->managers.size(), 1u);
    EXPECT_FALSE(pool->p2pOpened);
    EXPECT_EQ(context.rtmfpServerConnectedTime, 0);

    ASSERT_TRUE(pool->reopenP2p());
    // Reopening discards the accepted answer, so the selector is asked a second time before a new
    // manager is made.
    EXPECT_FALSE(pool->p2pEnabled());
    ASSERT_TRUE(runUntil([&] { return pool->p2pOpened; }));
    EXPECT_EQ(hits("/query"), 2u);
    EXPECT_EQ(made.size(), 2u);

    ASSERT_TRUE(pool->close());
    // close() also removes the CDN manager, which closeP2pManagers() had left in place.
    EXPECT_TRUE(pool->managers.empty());
    EXPECT_EQ(made[1]->closes, 1);
    EXPECT_FALSE(pool->p2pEnabled());
}

TEST_F(PoolTest, AClosedPoolIgnoresItsTimer) {
    DevServer::Override unavailable;
    unavailable.status = 503;
    server.setOverride("/query", unavailable);
    context.geo = "CN.2.3.4";
    ASSERT_TRUE(pool->open());
    ASSERT_TRUE(runUntil([&] { return hits("/query") == 1; }));
    ASSERT_TRUE(pool->close());
    // Ten minutes, well past the longest selector wait of two minutes.
    advance(600'000'000);
    EXPECT_EQ(pool->selectorTries, 0);
    // The wait is gone from the clock, so close() cancelled it and did not just leave its handler
    // to do nothing.
    EXPECT_EQ(clock.pendingWaits(), 0u);
}

}  // namespace
