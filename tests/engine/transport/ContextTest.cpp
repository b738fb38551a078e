#include "engine/transport/Context.h"

#include <gtest/gtest.h>

#include "engine/transport/Enviroment.h"

namespace core::tarnel {
namespace {

Context contextFor(const std::string& playUrl, const Enviroment& settings = Enviroment()) {
    Url url;
    url.parse(playUrl);
    Context context;
    context.loadUrlParams(url, settings);
    return context;
}

TEST(ContextTest, PlayUrlParameters) {
    Context context = contextFor("http://h/play?hwtype=iphone&p2=a+b&termid=2&platid=9");
    EXPECT_EQ(context.deviceType, "IPHONE");
    EXPECT_EQ(context.terminalType, 2);
    EXPECT_EQ(context.platformId, "9");
    EXPECT_EQ(context.extraQuery, "p1=&p2=a%20b&p3=");
    EXPECT_EQ(context.playUrl.query.count("vtype"), 1u);
    EXPECT_EQ(context.moduleVersion, "VRN-1.0.22");

    Context plain = contextFor("http://h/play?uid=u1");
    EXPECT_EQ(plain.terminalType, 1);
    EXPECT_EQ(plain.extraQuery, "");
    EXPECT_EQ(plain.uid, "u1");

    Enviroment configured;
    configured.deviceType = "tablet";
    EXPECT_EQ(contextFor("http://h/play?hwtype=iphone", configured).deviceType, "tablet");
}

TEST(ContextTest, GslbReplyGivesLocationAndKeepsTheNodeListWhenAsked) {
    Context context;
    json::Value reply(json::objectValue);
    reply["geo"] = json::Value("CN.1.2.3");
    reply["desc"] = json::Value("somewhere");
    reply["remote"] = json::Value("1.2.3.4");
    reply["nodelist"] = json::Value("old");
    reply["location"] = json::Value("http://g/x?qos=4");
    context.loadGslbResponse(reply, false);
    EXPECT_EQ(context.countryCode, "CN");
    EXPECT_EQ(context.country, 17230);
    EXPECT_EQ(context.province, 1);
    EXPECT_EQ(context.city, 2);
    EXPECT_EQ(context.isp, 3);
    EXPECT_EQ(context.qos, 4);
    EXPECT_EQ(context.geoName, "somewhere");
    EXPECT_EQ(context.clientIp, "1.2.3.4");

    json::Value second(json::objectValue);
    second["nodelist"] = json::Value("new");
    second["location"] = json::Value("http://g/x?qos=7");
    context.loadGslbResponse(second, true);
    EXPECT_EQ(context.gslbResponse["nodelist"].asString(), "old");
    // The first reply's quality level stays; a reply without a location leaves the default.
    EXPECT_EQ(context.qos, 4);
    json::Value withoutLocation(json::objectValue);
    withoutLocation["geo"] = json::Value("US");
    Context other;
    other.loadGslbResponse(withoutLocation, false);
    EXPECT_FALSE(other.gslbResponse.isMember("location"));
    EXPECT_EQ(other.country, 'U' * 256 + 'S');
    EXPECT_EQ(other.province, 0);
    EXPECT_EQ(other.qos, 0);
}

TEST(ContextTest, ClientInfoFlowsFromTheContextToTheSettingsAndBack) {
    Enviroment settings;
    Context located;
    located.geo = "CN.1.2.3";
    located.geoName = "somewhere";
    located.clientIp = "1.2.3.4";
    settings.syncClientInfo(located);
    EXPECT_EQ(settings.clientGeo, "CN.1.2.3");
    EXPECT_EQ(settings.clientGeoName, "somewhere");
    EXPECT_EQ(settings.clientIp, "1.2.3.4");

    // A context that has not been located yet takes what the settings know; its own values win.
    Context fresh;
    fresh.clientIp = "5.6.7.8";
    settings.syncClientInfo(fresh);
    EXPECT_EQ(fresh.geo, "CN.1.2.3");
    EXPECT_EQ(fresh.geoName, "somewhere");
    EXPECT_EQ(fresh.clientIp, "5.6.7.8");
    EXPECT_EQ(settings.clientIp, "5.6.7.8");
}

TEST(ContextTest, ProtectionParametersAreTakenOnceFromTheFirstUrlThatHasThem) {
    Context context;
    context.loadProtectionParams("http://h/play?x=1", "http://g/gslb?qlbv=b1&qldg=d1&qltm=t1");
    EXPECT_EQ(context.qlbv, "b1");
    EXPECT_EQ(context.qldg, "d1");
    EXPECT_EQ(context.qlst, "");
    EXPECT_EQ(context.qltm, "t1");
    context.loadProtectionParams("http://h/play?qlbv=b2&qldg=d2", "");
    EXPECT_EQ(context.qlbv, "b1");
    EXPECT_EQ(context.qldg, "d1");
}

TEST(ContextTest, OpenParametersAndResetOfP2pState) {
    Context context;
    json::Value open(json::objectValue);
    open["ccdn"] = json::Value(5);
    open["mcdn"] = json::Value(false);
    open["downloadPrimary"] = json::Value(3);
    json::Value custom(json::objectValue);
    custom["cdnMultiRequest"] = json::Value(true);
    context.applyOpenParams(open, custom, {{"user-agent", "ua"}, {"User-Agent", "other"}});
    EXPECT_EQ(context.cdnMultiMaxHost, 1);
    EXPECT_FALSE(context.cdnMultiRequest);
    EXPECT_EQ(context.downloadPrimary, 3);
    EXPECT_EQ(context.userAgent, "ua");

    context.p2pPeerId = "peer";
    context.trackerServerHost = "tracker";
    context.selectorConnectedTime = 5;
    context.resetP2pState();
    EXPECT_EQ(context.p2pPeerId, "");
    EXPECT_EQ(context.trackerServerHost, "");
    EXPECT_EQ(context.selectorConnectedTime, 0);
}

}  // namespace
}  // namespace core::tarnel
