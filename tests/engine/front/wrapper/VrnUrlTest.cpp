#include "engine/front/wrapper/VrnUrl.h"

#include <gtest/gtest.h>

#include "engine/front/wrapper/VrnNetBroadcastReceiver.h"
#include "platform/net/DeviceInfo.h"

namespace {

TEST(VrnUrlTest, EscapesEveryByteOutsideTheUnreservedSet) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"a b", "a%20b"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vrnEscapeUrl(c.text), c.escaped) << c.text;
}

TEST(VrnUrlTest, Base64OfTextAndOfNothing) {
    EXPECT_EQ(vrnBase64Text(""), "");
    EXPECT_EQ(vrnBase64Text("user:p?w"), "dXNlcjpwP3c=");
}

TEST(VrnUrlTest, DeviceParamsTravelInBase64) {
    EXPECT_EQ(VrnUrl::getDeviceParams(),
              vrnBase64Text("product=" + DeviceInfo::systemName() + "&platform=" + DeviceInfo::model() +
                            "&version=" + DeviceInfo::systemVersion()));
    DeviceInfo::setModel("iPad");
    DeviceInfo::setSystemVersion("8.4");
    EXPECT_EQ(VrnUrl::getDeviceParams1(),
              vrnBase64Text("model=iPad&version=8.4&mac=" + DeviceInfo::macAddress()));
    DeviceInfo::setModel("iPhone");
    DeviceInfo::setSystemVersion("9.3");
}

TEST(VrnUrlTest, PathsCarryTheEscapedSourceAndTheOtherText) {
    VrnUrl plain("http://h/a b?x=1&y=2", 6990, "");
    EXPECT_EQ(plain.play(), "http://127.0.0.1:6990/play?enc=raw&url=http%3A%2F%2Fh%2Fa%20b%3Fx%3D1%26y%3D2");
    VrnUrl extra("u", 7000, "x=1");
    EXPECT_EQ(extra.stop(), "http://127.0.0.1:7000/play/stop?enc=raw&url=u&x=1");
    EXPECT_EQ(extra.pause(), "http://127.0.0.1:7000/play/pause?enc=raw&url=u&x=1");
    EXPECT_EQ(extra.resume(), "http://127.0.0.1:7000/play/resume?enc=raw&url=u&x=1");
    EXPECT_EQ(extra.statePlay(), "http://127.0.0.1:7000/state/play?enc=raw&url=u&x=1");
    EXPECT_EQ(extra.reportError(), "http://127.0.0.1:7000/report/error?enc=raw&url=u&x=1");
}

TEST(VrnUrlTest, ReachabilityStatusMapsToEngineNetworkType) {
    const int expected[][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}};
    for (const auto& pair : expected)
        EXPECT_EQ(VrnNetBroadcastReceiver::engineNetworkType(pair[0]), pair[1]) << pair[0];
}

}  // namespace
