// The CDN manager of a real-time stream makes RTMP sessions: the primary one plays the channel's own
// stream location, the general ones the node list's addresses.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/cdn/CdnManager.h"
#include "engine/protocols/cdn/CdnSession.h"
#include "engine/protocols/rtmp/RtlSession.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/protocols/SilentListener.h"

namespace {

// Collects the sessions reported as open. Its shared pointers also keep those sessions alive as
// long as the listener, so a test can count them after the service loop has run.
class RtlOpenListener : public protocol_testing::SilentListener {
  public:
    void onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>& session) override {
        opened.push_back(session);
    }
    std::vector<std::shared_ptr<protocol::base::Session>> opened;
};

json::Value rtlNode(const std::string& name, const std::string& location) {
    json::Value node(json::objectValue);
    node["name"] = json::Value(name);
    node["location"] = json::Value(location);
    return node;
}

class RtlCdnManagerTest : public ::testing::Test {
  protected:
    // Fills the context and the meta data before the pool is built from them. The tests set
    // playType later and read cdnTotalNodeCount back from the same context, so they count on the
    // pool working with this object.
    void SetUp() override {
        // The play address is the GSLB service's; the stream is where its answer points.
        meta.sourceUrl = "http://127.0.0.1:9/live/cam1?stream_id=cam1&scheme=rtmp";
        meta.metaUrl = "rtmp://127.0.0.1:9/live/cam1";
        context.cdnMultiRequest = true;
        // The node list below has four entries against this limit of three, so the last one,
        // "over", must get no session.
        context.cdnMultiMaxHost = 3;
        context.gslbResponse = json::Value(json::objectValue);
        auto& nodes = context.gslbResponse["nodelist"] = json::Value(json::arrayValue);
        nodes.append(rtlNode("origin", meta.metaUrl));
        nodes.append(rtlNode("second", "rtmp://127.0.0.2:9/live/cam1"));
        nodes.append(rtlNode("third", "rtmp://127.0.0.3:9/live/cam1"));
        nodes.append(rtlNode("over", "rtmp://127.0.0.4:9/live/cam1"));
        pool = std::make_shared<protocol::base::Pool>(enviroment, context, meta, io, &listener, clock);
    }
    void TearDown() override {
        // The manager is closed while the pool, the listener and the service are still there. What
        // closing leaves ready on the loop then runs here, before the members go.
        if (manager)
            manager->close();
        // A service that ran out of work stays stopped, and poll would return at once without this
        // restart. Poll runs just the handlers that are ready and doesn't wait for others.
        io.restart();
        io.poll();
    }

    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Enviroment enviroment;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    RtlOpenListener listener;
    std::shared_ptr<protocol::base::Pool> pool;
    // Declared last, so it is destroyed first, before the pool, listener and service it was made
    // with.
    std::shared_ptr<protocol::cdn::Manager> manager;
};

TEST_F(RtlCdnManagerTest, StreamChannelsGetOnePrimaryAndTheNodeListsRtmpSessions) {
    context.playType = "stream";
    manager = std::make_shared<protocol::cdn::Manager>(io, *pool, &listener);
    ASSERT_TRUE(manager->open());
    // The primary session counts towards the limit, and the node that repeats its address gets no
    // second session: origin, second and third make 3.
    ASSERT_EQ(manager->sessions.size(), 3u);
    std::vector<std::string> urls;
    std::vector<std::string> names;
    for (const auto& session : manager->sessions) {
        auto rtl = std::dynamic_pointer_cast<protocol::cdn::RtlSession>(session);
        // A fatal check, so the next line never reads through a null pointer.
        ASSERT_NE(rtl, nullptr);
        urls.push_back(rtl->url);
        names.push_back(session->description);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<protocol::cdn::RtlSession>(manager->sessions.front())->primary);
    EXPECT_EQ(urls, (std::vector<std::string>{meta.metaUrl, "rtmp://127.0.0.2:9/live/cam1",
                                              "rtmp://127.0.0.3:9/live/cam1"}));
    // The primary session goes by the name of the node whose location equals metaUrl, here
    // "origin".
    EXPECT_EQ(names, (std::vector<std::string>{"origin", "second", "third"}));
    EXPECT_EQ(context.cdnTotalNodeCount, 3);
    // Each session tells the channel it is open, from the service loop.
    EXPECT_TRUE(listener.opened.empty());
    io.restart();
    io.poll();
    EXPECT_EQ(listener.opened.size(), 3u);
}

// With a play type other than "stream" and multiple requests off, the same four nodes lead to one
// session, and it must be a cdn Session.
TEST_F(RtlCdnManagerTest, OtherPlayTypesKeepTheirHttpSessions) {
    context.playType = "live";
    context.cdnMultiRequest = false;
    manager = std::make_shared<protocol::cdn::Manager>(io, *pool, &listener);
    ASSERT_TRUE(manager->open());
    ASSERT_EQ(manager->sessions.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<protocol::cdn::Session>(manager->sessions.front()), nullptr);
}

}  // namespace
