#include "stream/QVResolution.h"

#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "stream/QVOrvuStreamParser.h"
#include "tests/stream/StreamTestEnvironment.h"

namespace {

using R = QVResolution;

TEST(QVResolutionTest, IndexAndRawValueConvertBothWays) {
    for (int index = 0; index < qv_resolution::kLevelCount; ++index) {
        auto level = qv_resolution::fromIndex(index);
        ASSERT_TRUE(level);
        EXPECT_EQ(qv_resolution::index(*level), index);
        EXPECT_EQ(qv_resolution::rawValue(*level), index + 1);
        EXPECT_EQ(qv_resolution::fromRawValue(index + 1), level);
    }
    EXPECT_EQ(qv_resolution::fromRawValue(1), R::Low);
    EXPECT_EQ(qv_resolution::fromRawValue(5), R::Real);
    EXPECT_EQ(qv_resolution::fromIndex(4), R::Real);
    for (long outside : {0L, 6L, -1L}) {
        EXPECT_FALSE(qv_resolution::fromRawValue(outside)) << outside;
    }
    EXPECT_FALSE(qv_resolution::fromIndex(5));
    EXPECT_EQ(qv_resolution::displayName(R::Low), "流畅");
    EXPECT_EQ(qv_resolution::displayName(R::Real), "原画");
}

TEST(QVResolutionTest, StreamTypeMapsToRequestFeature) {
    EXPECT_EQ(featureForStreamType(StreamType::m3u8), QVFetchStreamFeature::Video);
    EXPECT_EQ(featureForStreamType(StreamType::mp4), QVFetchStreamFeature::Download);
}

TEST(QVResolutionTest, LevelOrderFollowsNetworkAndStoredPreference) {
    struct Case {
        int network;
        std::optional<long> stored;
        std::vector<R> order;
    };
    const std::vector<Case> cases{
        {ReachableViaWWAN, 5, {R::Low, R::Normal, R::High, R::Super, R::Real}},
        {ReachableViaWiFi, 3, {R::High, R::Normal, R::Low, R::Super, R::Real}},
        {ReachableViaWiFi, 1, {R::Low, R::Normal, R::High, R::Super, R::Real}},
        {ReachableViaWiFi, 5, {R::Real, R::Normal, R::Low, R::High, R::Super}},
        {ReachableViaWiFi, 2, {R::Normal, R::Low, R::High, R::Super, R::Real}},
        {ReachableViaWiFi, 0, {R::Normal, R::Low, R::High, R::Super, R::Real}},
        {ReachableViaWiFi, 6, {R::Normal, R::Low, R::High, R::Super, R::Real}},
        {ReachableViaWiFi, std::nullopt, {R::Normal, R::Low, R::High, R::Super, R::Real}},
        {NotReachable, 3, {R::High, R::Normal, R::Low, R::Super, R::Real}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preferredResolutionLevels(c.network, c.stored), c.order)
            << "network " << c.network << " stored " << c.stored.value_or(-1);
    }
}

TEST(QVResolutionTest, LevelOrderReadsUserDefaultsAndReachability) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setInteger(4, kPreferredResolutionKey);
    Reachability::setNetworkStatus(ReachableViaWiFi);
    EXPECT_EQ(preferredResolutionLevels(), (std::vector<R>{R::Super, R::Normal, R::Low, R::High, R::Real}));
    Reachability::setNetworkStatus(ReachableViaWWAN);
    EXPECT_EQ(preferredResolutionLevels().front(), R::Low);
    defaults->removeObjectForKey(kPreferredResolutionKey);
    stream_test::resetSettings();
}

}  // namespace

namespace {

TEST(QVOrvuStreamParserTest, PlayFailedMessageShowsTheAddressOrItsAbsence) {
    EXPECT_EQ(playFailedMessage(URL::URLWithString("http://127.0.0.1/a.m3u8")),
              "play http://127.0.0.1/a.m3u8 failured");
    EXPECT_EQ(playFailedMessage(std::nullopt), "play (null) failured");
}

}  // namespace
