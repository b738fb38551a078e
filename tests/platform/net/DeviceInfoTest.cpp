/*
 * Checks the device facts the program reports: a vendor identifier kept in a file, settable model
 * and system names, and the battery state and hardware address read from folders laid out like
 * Linux's sysfs. The folder readers take their root as an argument, so the tests build small fake
 * trees under a temporary home and compare the result with a table of cases. Missing or malformed
 * input must give an "unknown" value, not a failure.
 */
#include "platform/net/DeviceInfo.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

namespace ts = testing_support;

TEST(DeviceInfoTest, VendorIdentifierIsMadeOnceAndKeptInTheSandbox) {
    ts::TempHome home;
    std::string first = DeviceInfo::identifierForVendor();
    // The pattern is an upper-case version 4 UUID: the third group starts with 4 and the fourth
    // with 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(
        first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first;
    EXPECT_EQ(DeviceInfo::identifierForVendor(), first);

    // What a restarted process sees: the stored file, not memory.
    auto stored = home.path() / "Library" / "Preferences" / "identifierForVendor";
    ASSERT_EQ(ts::readFile(stored), first);
    // This value is well formed, so it must be handed out as it stands; that also proves the file
    // is read again after the first call.
    ts::writeFile(stored, "0A1B2C3D-0000-4000-8000-00000000000F");
    EXPECT_EQ(DeviceInfo::identifierForVendor(), "0A1B2C3D-0000-4000-8000-00000000000F");

    // A damaged file is replaced rather than handed out.
    ts::writeFile(stored, "garbage");
    std::string replaced = DeviceInfo::identifierForVendor();
    EXPECT_NE(replaced, "garbage");
    EXPECT_EQ(ts::readFile(stored), replaced);

    // A new home has no stored identifier, so another one has to be made.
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

// The temperature file holds tenths of a degree, so "315" becomes "31.5". The "-5" case guards the
// sign: integer division gives -5 / 10 == 0, which would lose the minus of "-0.5". Text that is
// not a plain number, or is too large for 64 bits, gives an empty temperature while the status is
// still reported.
TEST(DeviceInfoTest, TheBatteryIsReadFromThePowerSupplyFolderAndOddValuesAreUnknown) {
    struct Case {
        const char* what;
        std::string status;
        std::string temp;
        int expectedStatus;
        std::string expectedTemperature;
    };
    const std::vector<Case> cases{
        {"charging and warm", "Charging", "315", 2, "31.5"},
        {"full", "Full", "250", 5, "25.0"},
        {"below zero", "Discharging", "-125", 3, "-12.5"},
        {"just below zero", "Not charging", "-5", 4, "-0.5"},
        {"a driver that cannot tell", "Unknown", "-", 1, ""},
        {"two signs", "Discharging", "--5", 3, ""},
        {"a sign inside", "Discharging", "31-5", 3, ""},
        {"no value", "Discharging", "", 3, ""},
        {"too many digits", "Discharging", "99999999999999999999", 3, ""},
    };
    for (const auto& c : cases) {
        ts::TempHome home;
        auto folder = home.path() / "power_supply";
        // The mains supply sorts before the battery and has no status file, so the reader must
        // choose by the content of "type", not take the first folder.
        ts::writeFile(folder / "AC" / "type", "Mains\n");
        ts::writeFile(folder / "BAT0" / "type", "Battery\n");
        // Each value ends in a newline that must not reach the comparison or the number.
        ts::writeFile(folder / "BAT0" / "status", c.status + "\n");
        ts::writeFile(folder / "BAT0" / "temp", c.temp + "\n");
        auto battery = DeviceInfo::batteryInFolder(folder.string());
        EXPECT_EQ(battery.status, c.expectedStatus) << c.what;
        // Only status 2 counts as charging; a full battery (5) does not.
        EXPECT_EQ(battery.charging, c.expectedStatus == 2) << c.what;
        EXPECT_EQ(battery.temperature, c.expectedTemperature) << c.what;
    }
    ts::TempHome empty;
    // -1 stands for no battery at all, apart from 1, which is a battery whose state is unknown.
    EXPECT_EQ(DeviceInfo::batteryInFolder((empty.path() / "none").string()).status, -1) << "no battery";
}

// Interfaces are taken in name order, so eth1 wins although wlan0 is written first. An all-zero,
// empty, short or dash-separated address is passed over, and the chosen one keeps its letter case.
TEST(DeviceInfoTest, TheHardwareAddressIsTheFirstInterfacesThatHasOne) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> interfaces;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"loopback has none",
         {{"lo", "00:00:00:00:00:00"}, {"eth0", "02:42:ac:11:00:02"}},
         "02:42:ac:11:00:02"},
        {"first by name",
         {{"wlan0", "aa:bb:cc:dd:ee:ff"}, {"eth1", "02:00:00:00:00:01"}},
         "02:00:00:00:00:01"},
        {"odd texts are skipped",
         {{"a", "02:42"}, {"b", "02-42-ac-11-00-02"}, {"c", "0A:0B:0C:0D:0E:0F"}},
         "0A:0B:0C:0D:0E:0F"},
        {"none has one", {{"lo", "00:00:00:00:00:00"}, {"tun0", ""}}, ""},
    };
    for (const auto& c : cases) {
        // A fresh home for each case keeps the interfaces of one case out of the next.
        ts::TempHome home;
        auto folder = home.path() / "net";
        for (const auto& [name, address] : c.interfaces) {
            ts::writeFile(folder / name / "address", address + "\n");
        }
        EXPECT_EQ(DeviceInfo::macAddressInFolder(folder.string()), c.expected) << c.what;
    }
    ts::TempHome empty;
    EXPECT_EQ(DeviceInfo::macAddressInFolder((empty.path() / "none").string()), "") << "no folder";
}

}  // namespace
