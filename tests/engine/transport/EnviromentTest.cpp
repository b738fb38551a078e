#include "engine/transport/Enviroment.h"

#include <gtest/gtest.h>

#include "engine/front/common/Md5.h"
#include "engine/transport/Context.h"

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

TEST(EnviromentTest, SwitchesReadTheIntegerValueOfTexts) {
    Enviroment settings;
    json::Value config(json::objectValue);
    config["core.envoriment.verifyPiece"] = json::Value("true");
    config["core.envoriment.testReport"] = json::Value("1");
    settings.load(config);
    EXPECT_FALSE(settings.verifyPiece);
    EXPECT_TRUE(settings.testReport);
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
    EXPECT_EQ(settings.mapDomain(Enviroment::kVodGslbHost), Enviroment::kVodGslbHost);
    settings.rootDomain = Enviroment::kFirstPartnerDomain;
    EXPECT_NE(settings.mapDomain(Enviroment::kVodGslbHost), Enviroment::kVodGslbHost);
    EXPECT_EQ(settings.mapDomain("other.example"), "other.example");
    settings.rootDomain = "unknown";
    EXPECT_EQ(settings.mapDomain(Enviroment::kVodGslbHost), Enviroment::kVodGslbHost);
    EXPECT_NEAR(static_cast<double>(settings.serverTimeNow()), static_cast<double>(time(nullptr)), 2);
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

TEST(ContextTest, LoadsUrlParametersAndGslbReply) {
    Enviroment settings;
    Url url;
    url.parse("http://h/play?hwtype=iphone&p2=a+b&termid=2&platid=9");
    Context context;
    context.loadUrlParams(url, settings);
    EXPECT_EQ(context.deviceType, "IPHONE");
    EXPECT_EQ(context.terminalType, 2);
    EXPECT_EQ(context.platformId, "9");
    EXPECT_EQ(context.extraQuery, "p1=&p2=a%20b&p3=");
    EXPECT_EQ(context.playUrl.query.count("vtype"), 1u);

    json::Value reply(json::objectValue);
    reply["geo"] = json::Value("CN.1.2.3");
    reply["remote"] = json::Value("1.2.3.4");
    reply["nodelist"] = json::Value("old");
    reply["location"] = json::Value("http://g/x?qos=4");
    context.loadGslbResponse(reply, false);
    json::Value withoutLocation(json::objectValue);
    withoutLocation["geo"] = json::Value("US");
    Context other;
    other.loadGslbResponse(withoutLocation, false);
    EXPECT_FALSE(other.gslbResponse.isMember("location"));
    EXPECT_EQ(other.gslbResponse.size(), 1u);
    EXPECT_EQ(other.country, 'U' * 256 + 'S');
    EXPECT_EQ(other.province, 0);
    EXPECT_EQ(context.countryCode, "CN");
    EXPECT_EQ(context.country, 17230);
    EXPECT_EQ(context.isp, 3);
    EXPECT_EQ(context.qos, 4);
    json::Value second(json::objectValue);
    second["nodelist"] = json::Value("new");
    context.loadGslbResponse(second, true);
    EXPECT_EQ(context.gslbResponse["nodelist"].asString(), "old");

    settings.syncClientInfo(context);
    EXPECT_EQ(settings.clientIp, "");
    json::Value open(json::objectValue);
    open["ccdn"] = json::Value(5);
    context.applyOpenParams(open, json::Value(json::objectValue), {{"user-agent", "ua"}});
    EXPECT_EQ(context.cdnMultiMaxHost, 1);
    EXPECT_EQ(context.userAgent, "ua");
}

}  // namespace
}  // namespace core::tarnel
