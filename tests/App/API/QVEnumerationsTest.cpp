/*
 * Checks the conversion of raw values to enum values and back, and the hash. A raw value without a
 * member gives an empty optional, even where it lies between valid ones.
 */
#include "App/API/QVEnumerations.h"

#include <gtest/gtest.h>

TEST(QVEnumerations, FromRawValue) {
    EXPECT_FALSE(qvEnumFromRaw<QVRootMenuItemContentType>(5));
    EXPECT_FALSE(qvEnumFromRaw<QVRootMenuItemContentType>(17));
    EXPECT_EQ(qvEnumFromRaw<QVRootMenuItemContentType>(6), QVRootMenuItemContentType::Live);
    EXPECT_EQ(qvEnumFromRaw<ChannelID>(16), ChannelID::Record);
    EXPECT_FALSE(qvEnumFromRaw<ChannelID>(5));
    EXPECT_EQ(qvEnumFromRaw<ThirdPlatformTag>(-1), ThirdPlatformTag::ThirdPlatformTagDefault);
    EXPECT_FALSE(qvEnumFromRaw<ThirdPlatformTag>(0));
    EXPECT_EQ(qvEnumFromRaw<StatNotiName>("has_result"), StatNotiName::HAS_RESULT);
    // The raw text counts, not the enumerator's name, and case matters.
    EXPECT_FALSE(qvEnumFromRaw<StatNotiName>("HAS_RESULT"));
    EXPECT_EQ(qvEnumFromRaw<StreamType>(0), StreamType::m3u8);
    EXPECT_FALSE(qvEnumFromRaw<StreamType>(2));
}

TEST(QVEnumerations, RawValueAndHashByDeclarationPosition) {
    EXPECT_EQ(qvRawValue(ThirdPlatformTag::ThirdPlatformTagWeChatCircle), 5);
    // The hash is the zero-based position in the declaration, so the second member gives 1
    // although its raw value is 5.
    EXPECT_EQ(qvEnumHash(ThirdPlatformTag::ThirdPlatformTagWeChatCircle), 1u);
    EXPECT_EQ(qvRawValue(LogType::ENV), "env");
    EXPECT_EQ(qvRawValue(QVResolution::Real), 5);
    EXPECT_EQ(qvEnumHash(QVResolution::Real), 4u);
}
