#include "engine/transport/Enviroment.h"

#include <gtest/gtest.h>

#include "engine/front/common/Md5.h"
#include "tests/engine/transport/TransportTestSupport.h"

namespace core::tarnel {
namespace {

json::Value configWithApp(const char* id) {
    json::Value config(json::objectValue);
    config["core.envoriment.externalAppId"] = json::Value(id);
    return config;
}

TEST(EnviromentTest, AppIdDecidesMemoryOnlyStorage) {
    struct Case {
        const char* id;
        int value;
        bool live;
        bool vod;
    };
    const Case cases[] = {{"732", 732, false, false}, {"3", 3, true, true},   {"0", 1, true, true},
                          {"10", 10, false, false},   {"11", 11, true, true}, {"1000", 1000, true, false}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.id);
        Enviroment settings;
        settings.load(configWithApp(item.id));
        EXPECT_EQ(settings.externalAppIdValue, item.value);
        EXPECT_EQ(settings.liveStorageMemoryOnly, item.live);
        EXPECT_EQ(settings.vodStorageMemoryOnly, item.vod);
    }
}

TEST(EnviromentTest, ListenAddressDefaultsToLoopbackWhateverTheApp) {
    for (const char* id : {"732", "3"}) {
        Enviroment settings;
        settings.load(configWithApp(id));
        EXPECT_EQ(settings.listenAddress, "127.0.0.1");
    }
    Enviroment explicitAddress;
    json::Value config = configWithApp("732");
    config["core.envoriment.listenAddress"] = json::Value("0.0.0.0");
    explicitAddress.load(config);
    EXPECT_EQ(explicitAddress.listenAddress, "0.0.0.0");
}

TEST(EnviromentTest, PeerServersListenOnEveryAddressUnlessTold) {
    Enviroment settings;
    settings.load(configWithApp("732"));
    EXPECT_EQ(settings.peerListenAddress, "0.0.0.0");
    EXPECT_EQ(settings.listenAddress, "127.0.0.1");
    json::Value config = configWithApp("732");
    config["core.envoriment.peerListenAddress"] = json::Value("127.0.0.7");
    Enviroment told;
    told.load(config);
    EXPECT_EQ(told.peerListenAddress, "127.0.0.7");
    EXPECT_EQ(told.listenAddress, "127.0.0.1");
}

TEST(EnviromentTest, SwitchesReadTheIntegerValueOfTexts) {
    Enviroment settings;
    json::Value config(json::objectValue);
    config["core.envoriment.verifyPiece"] = json::Value("true");
    config["core.envoriment.testReport"] = json::Value("1");
    settings.load(config);
    EXPECT_FALSE(settings.verifyPiece);
    EXPECT_TRUE(settings.testReport);
}

// A change's wait for the state file is taken from its start text when it is a time a timer can hold:
// more than nothing, a day at most; anything else keeps the three seconds.
TEST(EnviromentTest, TheSaveWaitIsTakenWithinItsRange) {
    const struct {
        const char* text;
        int64_t expected;
    } cases[] = {{"60000", 60000}, {"1", 1},     {"86400000", 86400000}, {"86400001", 3000},
                 {"0", 3000},      {"-5", 3000}, {"soon", 3000}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        json::Value config(json::objectValue);
        config["core.envoriment.downloadSaveWait"] = json::Value(item.text);
        Enviroment settings;
        settings.load(config);
        EXPECT_EQ(settings.downloadSaveWait, item.expected);
    }
    Enviroment untold;
    untold.load(json::Value(json::objectValue));
    EXPECT_EQ(untold.downloadSaveWait, 3000);
}

TEST(EnviromentTest, NetworkTypeProxyAndDomainMapping) {
    Enviroment settings;
    settings.setNetworkType(2);
    EXPECT_FALSE(settings.p2pEnabled);
    settings.setNetworkType(8);
    EXPECT_EQ(settings.networkType, 2);
    settings.setNetworkType(3);
    EXPECT_TRUE(settings.p2pEnabled);

    settings.setGlobalProxy("http://proxy.example:3128/");
    EXPECT_EQ(settings.globalProxyUrl, "http://proxy.example:3128/");
    settings.setGlobalProxy("http://localhost:3128/");
    EXPECT_TRUE(settings.globalProxyUrl.empty());
    settings.setGlobalProxy("http://proxy.example:65535/");
    EXPECT_TRUE(settings.globalProxyUrl.empty());

    settings.load(json::Value(json::objectValue));
    // Test runs name a service host in the environment (VRN_SERVICE_HOST); these names are those without.
    settings.serviceHost.clear();
    EXPECT_EQ(settings.mapDomain(Enviroment::kVodGslbHost), Enviroment::kVodGslbHost);
    settings.rootDomain = Enviroment::kFirstPartnerDomain;
    EXPECT_NE(settings.mapDomain(Enviroment::kVodGslbHost), Enviroment::kVodGslbHost);
    EXPECT_EQ(settings.mapDomain("other.example"), "other.example");
    settings.rootDomain = "unknown";
    EXPECT_EQ(settings.mapDomain(Enviroment::kVodGslbHost), Enviroment::kVodGslbHost);
    EXPECT_NEAR(static_cast<double>(settings.serverTimeNow()), static_cast<double>(time(nullptr)), 2);
}

TEST(EnviromentTest, AServiceHostStandsInForEveryWellKnownServer) {
    Enviroment settings;
    json::Value config(json::objectValue);
    config["core.envoriment.serviceHost"] = "127.0.0.1:9";
    config["core.envoriment.rootDomain"] = Enviroment::kReportDomain;
    settings.load(config);
    for (const char* role : {Enviroment::kReportHost, Enviroment::kVodGslbHost, Enviroment::kLiveGslbHost,
                             Enviroment::kSelectorHost, Enviroment::kLogHost, Enviroment::kTrackerHost,
                             Enviroment::kAntiLeechHost, Enviroment::kSecondGslbHost})
        EXPECT_EQ(settings.mapDomain(role), "127.0.0.1:9") << role;
    // The root domain's own names stay; hosts a playlist or a start value names are not the service host's.
    EXPECT_EQ(settings.mapDomain(Enviroment::kFirstWebHost), "www.report.example");
    EXPECT_EQ(settings.mapDomain("cdn.example"), "cdn.example");
    EXPECT_EQ(settings.mapDomain("127.0.0.1:8080"), "127.0.0.1:8080");
}

TEST(EnviromentTest, ProxyCredentialsNeverReachTheLog) {
    transport_testing::LogCapture log;
    Enviroment settings;
    settings.setGlobalProxy("http://alice:s3cret@proxy.example:3128/");
    // The credentials name neither the host nor the port.
    EXPECT_EQ(settings.globalProxyUrl, "http://alice:s3cret@proxy.example:3128/");
    settings.setGlobalProxy("http://alice:s3cret@localhost:3128/");
    EXPECT_TRUE(settings.globalProxyUrl.empty());
    settings.setGlobalProxy("http://alice:s3cret@proxy.example:65535/");
    EXPECT_TRUE(settings.globalProxyUrl.empty());
    // The system proxy's form carries them in its query, base64 encoded ("s3cret").
    settings.setGlobalProxy("http://127.0.0.1:3128/proxy?enc=base64&username=YWxpY2U=&password=czNjcmV0");
    EXPECT_FALSE(settings.globalProxyUrl.empty());
    ASSERT_FALSE(log.records().empty());
    for (const auto& record : log.records()) {
        EXPECT_EQ(record.find("s3cret"), std::string::npos) << record;
        EXPECT_EQ(record.find("czNjcmV0"), std::string::npos) << record;
    }
}

TEST(EnviromentTest, KeyCacheDropsTheNewestAndSlotsWrapAround) {
    Enviroment settings;
    for (const char* key : {"A", "B", "C"})
        settings.cacheKeyData(key, key);
    // Store times set by hand: calls within one clock tick would otherwise tie.
    settings.keyDataCache["A"].first = 10;
    settings.keyDataCache["B"].first = 30;
    settings.keyDataCache["C"].first = 20;
    settings.cacheKeyData("D", "D");
    EXPECT_EQ(settings.keyDataCache.size(), 3u);
    EXPECT_EQ(settings.keyDataCache.count("B"), 0u);
    EXPECT_EQ(settings.keyDataCache["D"].second, "D");
    // On a tie the first entry in key order goes.
    for (auto& entry : settings.keyDataCache)
        entry.second.first = 5;
    settings.cacheKeyData("E", "E");
    EXPECT_EQ(settings.keyDataCache.count("A"), 0u);
    EXPECT_EQ(settings.keyDataCache.size(), 3u);

    std::string url = "http://127.0.0.1:6990/play?x=1";
    std::string id = core::common::md5Hex(url, false);
    int slot = settings.allocChannelState(id);
    EXPECT_EQ(settings.findChannelState(url), settings.getChannelState(slot));
    for (int i = 1; i < Enviroment::kChannelStateCount; ++i)
        settings.allocChannelState(std::string(32, 'a' + i % 26));
    EXPECT_EQ(settings.allocChannelState(std::string(32, 'z')), 0);
    EXPECT_EQ(settings.getChannelState(20), nullptr);
    EXPECT_TRUE(settings.freeChannelState(std::string(32, 'z')));
    EXPECT_EQ(settings.lookupChannelState("short"), nullptr);
}

}  // namespace
}  // namespace core::tarnel
