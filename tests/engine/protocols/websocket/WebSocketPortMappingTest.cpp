// The share server's port opened on a home gateway: miniupnpd plays the gateway in network namespaces
// the test makes, and the manager runs in the client namespace with a tracker of the test's own there.

#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/websocket/WebSocketManager.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/protocols/SilentListener.h"
#include "tests/support/GatewayNamespaces.h"
#include "tests/support/IoLoop.h"
#include "tests/support/MissingTool.h"

namespace {

using testing_support::GatewayNamespaces;

class MappingEvents : public protocol_testing::SilentListener {
  public:
    void onProtocolPortMapped(const std::shared_ptr<protocol::base::Manager>&, int32_t code) override {
        codes.push_back(code);
    }

    std::vector<int32_t> codes;
};

// A tracker that answers every query with an empty group and keeps the queries it was sent.
class QueryLog {
  public:
    QueryLog() {
        server_.Get("/vrn", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            queries_.push_back(request.params);
            response.set_content(R"({"status":200,"host":")" + host_ + R"(","peerlist":[]})",
                                 "application/json");
        });
    }
    ~QueryLog() {
        server_.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // Binds in the calling thread's network namespace.
    std::string start(const std::string& address) {
        const int port = server_.bind_to_any_port(address);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        return address + ":" + std::to_string(port);
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_.size();
    }
    httplib::Params last() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_.back();
    }
    // The public address the tracker tells the device it sees.
    void setHost(const std::string& host) {
        std::lock_guard<std::mutex> lock(mutex_);
        host_ = host;
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<httplib::Params> queries_;
    std::string host_ = GatewayNamespaces::kExternalAddress;
};

std::string param(const httplib::Params& params, const std::string& key) {
    auto found = params.find(key);
    return found == params.end() ? std::string("(absent)") : found->second;
}

// What the test reads back once the manager in the client namespace has had its mapping result.
struct Outcome {
    std::vector<int32_t> codes;
    uint32_t sharePort = 0;
    int32_t mappedPort = 0;
    int32_t mapCount = 0;
    bool mapSuccess = false;
    int64_t mapCompleteTime = 0;
    int32_t mappedInPort = 0;
    int32_t mappedOutPort = 0;
    std::string mappedAddress;
    std::string peerId;
    // The tracker query made after the result.
    httplib::Params query;
    // Results after the tracker reported another public address.
    std::vector<int32_t> codesAfterMove;
    int32_t mapCountAfterMove = 0;
};

// Opens a manager whose share server listens on the client's LAN address, waits for its mapping result,
// then has it query the tracker once more; with `movePublicAddress`, the tracker then reports another
// public address.
Outcome openManagerInClient(const GatewayNamespaces& net, bool movePublicAddress = false) {
    Outcome out;
    net.runInClient([&] {
        QueryLog tracker;
        boost::asio::io_context io;
        core::tarnel::Enviroment enviroment;
        core::tarnel::Context context;
        core::tarnel::MetaData meta;
        MappingEvents events;
        enviroment.peerListenAddress = GatewayNamespaces::kClientAddress;
        context.trackerServerHost = tracker.start(GatewayNamespaces::kClientAddress);
        context.playType = "vod";
        context.moduleVersion = "VRN-1.0.22";
        context.p2pMaxPeers = 4;
        meta.channelName = "mapped";
        meta.p2pGroupId = "group-mapped";
        auto pool = std::make_shared<protocol::base::Pool>(enviroment, context, meta, io, &events,
                                                           protocol::base::Clock::steady());
        auto manager = std::make_shared<protocol::websocket::Manager>(io, *pool, &events);
        manager->sharePort = 0;
        manager->open();
        manager->setMaxPeers(context.p2pMaxPeers);
        // A search that no gateway answers takes 20 s, and NAT-PMP after it 22 s more.
        EXPECT_TRUE(testing_support::runIoUntil(
            io, [&] { return !events.codes.empty() && !manager->publicIp.empty(); },
            std::chrono::seconds(180)));
        const size_t asked = tracker.count();
        manager->queryTracker();
        EXPECT_TRUE(testing_support::runIoUntil(io, [&] { return tracker.count() > asked; }));
        out.codes = events.codes;
        out.sharePort = manager->sharePort;
        out.mappedPort = manager->mappedPort;
        out.mapCount = manager->mapCount;
        out.mapSuccess = context.upnpMapSuccess;
        out.mapCompleteTime = context.upnpMapCompleteTime;
        out.mappedInPort = context.upnpMappedInPort;
        out.mappedOutPort = context.upnpMappedOutPort;
        out.mappedAddress = context.upnpMappedAddress;
        out.peerId = manager->peerId;
        if (tracker.count() > 0) {
            out.query = tracker.last();
        }
        if (movePublicAddress) {
            tracker.setHost("11.22.33.45");
            manager->queryTracker();
            EXPECT_TRUE(
                testing_support::runIoUntil(io, [&] { return events.codes.size() > out.codes.size(); }));
            out.codesAfterMove.assign(events.codes.begin() + static_cast<long>(out.codes.size()),
                                      events.codes.end());
            out.mapCountAfterMove = manager->mapCount;
        }
        manager->close();
        io.restart();
        io.poll();
    });
    return out;
}

class WebSocketPortMapping : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string tool = testing_support::GatewayNamespaces::missingTool(); !tool.empty())
            SKIP_FOR_MISSING_TOOL() << tool << " is not installed";
        // Without the privilege to make namespaces the machine cannot run these, with every tool or not.
        if (const std::string why = net_.make(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        ASSERT_FALSE(HasFailure());
    }

    GatewayNamespaces net_;
};

TEST_F(WebSocketPortMapping, TheShareServerPortIsMappedOnTheGateway) {
    ASSERT_TRUE(net_.startMiniupnpd());
    const Outcome out = openManagerInClient(net_, true);
    ASSERT_EQ(out.codes, std::vector<int32_t>{0});
    ASSERT_GT(out.sharePort, 0u);
    EXPECT_EQ(out.mapCount, 1);
    EXPECT_TRUE(out.mapSuccess);
    EXPECT_GT(out.mapCompleteTime, 0);
    EXPECT_EQ(out.mappedInPort, static_cast<int32_t>(out.sharePort));
    EXPECT_EQ(out.mappedOutPort, static_cast<int32_t>(out.sharePort));
    EXPECT_EQ(out.mappedPort, static_cast<int32_t>(out.sharePort));
    EXPECT_EQ(out.mappedAddress, GatewayNamespaces::kExternalAddress);

    const std::string port = std::to_string(out.sharePort);
    const std::string listing = net_.listMappings();
    EXPECT_NE(
        listing.find("TCP " + port + "->" + GatewayNamespaces::kClientAddress + ":" + port + " 'VRN-UPNP'"),
        std::string::npos)
        << listing;

    // The tracker learns where the gateway forwards from.
    EXPECT_EQ(param(out.query, "outip"), GatewayNamespaces::kExternalAddress);
    EXPECT_EQ(param(out.query, "inip"), GatewayNamespaces::kClientAddress);
    EXPECT_EQ(param(out.query, "pid"), "33-" + out.peerId + "-" + port + "-" + port);

    // A new public address asks for the mapping again; the gateway still has it.
    EXPECT_EQ(out.codesAfterMove, std::vector<int32_t>{0});
    EXPECT_EQ(out.mapCountAfterMove, 2);
}

TEST_F(WebSocketPortMapping, WithoutAGatewayTheMappingFails) {
    // The namespaces are there, but nothing answers UPnP or NAT-PMP on the gateway.
    const Outcome out = openManagerInClient(net_);
    ASSERT_EQ(out.codes, std::vector<int32_t>{3});
    ASSERT_GT(out.sharePort, 0u);
    EXPECT_EQ(out.mapCount, 1);
    EXPECT_FALSE(out.mapSuccess);
    EXPECT_GT(out.mapCompleteTime, 0);
    EXPECT_EQ(out.mappedPort, 0);
    EXPECT_TRUE(out.mappedAddress.empty());
    const std::string port = std::to_string(out.sharePort);
    EXPECT_EQ(param(out.query, "outip"), "(absent)");
    EXPECT_EQ(param(out.query, "pid"), "33-" + out.peerId + "-" + port + "-" + port);
}

}  // namespace
