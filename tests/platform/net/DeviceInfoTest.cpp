#include "platform/net/DeviceInfo.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/TestSupport.h"

namespace {

namespace ts = testing_support;

TEST(DeviceInfoTest, VendorIdentifierIsMadeOnceAndKeptInTheSandbox) {
    ts::TempHome home;
    std::string first = DeviceInfo::identifierForVendor();
    EXPECT_TRUE(std::regex_match(
        first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first;
    EXPECT_EQ(DeviceInfo::identifierForVendor(), first);

    // What a restarted process sees: the stored file, not memory.
    auto stored = home.path() / "Library" / "Preferences" / "identifierForVendor";
    ASSERT_EQ(ts::readFile(stored), first);
    ts::writeFile(stored, "0A1B2C3D-0000-4000-8000-00000000000F");
    EXPECT_EQ(DeviceInfo::identifierForVendor(), "0A1B2C3D-0000-4000-8000-00000000000F");

    // A damaged file is replaced rather than handed out.
    ts::writeFile(stored, "garbage");
    std::string replaced = DeviceInfo::identifierForVendor();
    EXPECT_NE(replaced, "garbage");
    EXPECT_EQ(ts::readFile(stored), replaced);

    ts::TempHome other;
    EXPECT_NE(DeviceInfo::identifierForVendor(), replaced);
}

TEST(DeviceInfoTest, FactsAreSettable) {
    EXPECT_EQ(DeviceInfo::model(), "iPhone");
    EXPECT_FALSE(DeviceInfo::machine().empty());
    DeviceInfo::setMachine("iPhone7,2");
    DeviceInfo::setSystemName("iPhone OS");
    DeviceInfo::setSystemVersion("8.4");
    EXPECT_EQ(DeviceInfo::machine(), "iPhone7,2");
    EXPECT_EQ(DeviceInfo::systemName() + DeviceInfo::systemVersion(), "iPhone OS8.4");
}

}  // namespace
