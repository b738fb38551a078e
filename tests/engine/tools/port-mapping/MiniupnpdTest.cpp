// Port mapping against miniupnpd, run by the test in network namespaces of its own; the engine's
// clients run in the client namespace. Searches and NAT-PMP never leave these namespaces.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>

#include "engine/tools/port-mapping/MapService.h"
#include "tests/support/GatewayNamespaces.h"
#include "tests/support/MissingTool.h"

using namespace tools::upnp;

namespace {

// The service reports only how a mapping ended: every result counts.
struct Collected : MapEventListener {
    void onMapResult(const MapInfo& info, bool success) override {
        finals.push_back(info);
        successes.push_back(success);
    }
    std::vector<MapInfo> finals;
    std::vector<bool> successes;
};

class Miniupnpd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string tool = testing_support::GatewayNamespaces::missingTool(); !tool.empty())
            SKIP_FOR_MISSING_TOOL() << tool << " is not installed";
        // Without the privilege to make namespaces the machine cannot run these, with every tool or not.
        if (const std::string why = net_.make(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(net_.startMiniupnpd());
    }

    // Runs a mapping request in the client namespace, on a thread of its own, until a final result.
    Collected mapInClientNamespace(const MapSettings& settings, const MapInfo& request) {
        Collected collected;
        net_.runInClient([&] {
            boost::asio::io_context io;
            auto service = std::make_shared<MapService>(io, &collected, settings);
            service->map(request);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (collected.finals.empty() && std::chrono::steady_clock::now() < deadline) {
                io.restart();
                io.run_for(std::chrono::milliseconds(20));
            }
            service->stop();
        });
        return collected;
    }

    std::string listMappings() { return net_.listMappings(); }

    testing_support::GatewayNamespaces net_;
};

MapInfo request(uint16_t port) {
    MapInfo info;
    info.internalPort = port;
    info.externalPort = port;
    info.leaseDuration = 43200;
    return info;
}

}  // namespace

TEST_F(Miniupnpd, UpnpMappingIsListedByTheGateway) {
    MapSettings settings;
    settings.gatewayAddress = "192.168.77.1";
    const Collected result = mapInClientNamespace(settings, request(45678));
    ASSERT_EQ(result.finals.size(), 1u);
    EXPECT_TRUE(result.successes[0]) << "status " << result.finals[0].status;
    const MapInfo& info = result.finals[0];
    EXPECT_EQ(info.description, "VRN-UPNP");
    EXPECT_EQ(info.externalPort, 45678);
    EXPECT_EQ(info.internalClient, "192.168.77.2");
    EXPECT_EQ(info.externalAddress, "11.22.33.44");
    const std::string listing = listMappings();
    EXPECT_NE(listing.find("TCP 45678->192.168.77.2:45678 'VRN-UPNP'"), std::string::npos) << listing;

    // Asking again finds the gateway's entry instead of adding one.
    const Collected again = mapInClientNamespace(settings, request(45678));
    ASSERT_EQ(again.finals.size(), 1u);
    EXPECT_TRUE(again.successes[0]);
    EXPECT_EQ(again.finals[0].externalPort, 45678);
}

TEST_F(Miniupnpd, NatPmpTakesOverWhenNoUpnpGatewayAnswers) {
    MapSettings settings;
    // Searches go to a port where nothing answers, so UPnP gives up and NAT-PMP is asked.
    settings.ssdpAddress = "192.168.77.1";
    settings.ssdpPort = 1;
    settings.natPmpGateway = "192.168.77.1";
    const Collected result = mapInClientNamespace(settings, request(46789));
    ASSERT_EQ(result.finals.size(), 1u);
    EXPECT_TRUE(result.successes[0]);
    EXPECT_EQ(result.finals[0].description, "VRN-NAT-PMP");
    EXPECT_EQ(result.finals[0].externalAddress, "11.22.33.44");
    const std::string listing = listMappings();
    EXPECT_NE(listing.find("46789->192.168.77.2:46789"), std::string::npos) << listing;
}
