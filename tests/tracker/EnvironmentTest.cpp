// The environment message written from a full record (every property in its place, the version rule, the
// SIM fields, the battery the device reports) and the device identifier kept in the keychain stand-in.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceInfo.h"
#include "platform/security/SecureStore.h"
#include "tests/tracker/TrackerFixture.h"
#include "tracker/Environment.h"
#include "tracker/MsgKinds.h"

namespace tracker_test {
namespace {

std::vector<std::pair<std::string, std::string>> envProps(const msg::EnvironmentRequest& request) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& prop : request.props()) {
        out.emplace_back(prop.key(),
                         prop.has_intvalue() ? "#" + std::to_string(prop.intvalue()) : prop.value());
    }
    return out;
}

using EnvironmentTest = TrackerFixture;

TEST_F(EnvironmentTest, AFullRecordWritesEveryFigureInItsPlace) {
    orlis::Environment env;
    env.startId = "ID_1";
    env.bootTime = 77;
    auto& hw = env.hardware;
    hw.vendor.name = "Orvu";
    hw.vendor.version.major = 2;
    hw.vendor.version.minor = 0;
    hw.vendor.version.patch = 1;
    hw.version.setVersion("A1");
    hw.version.major = 9;
    hw.cpu = {"armv8", 4, "2400000"};
    hw.storage.memoryCapacity = "2048";
    hw.storage.inner = {"64000", "1000"};
    hw.storage.externals = {{"", "5"}, {"32000", ""}};
    hw.screens = {{"", "1334"}, {"750", "1334"}};
    hw.cameras = {{"back", "1200"}};
    hw.model = "iPhone";
    hw.battery = {"31.5", 2, true};
    env.os.rooted = true;
    env.os.version.setVersion("9.3");
    env.os.cpVersion = "cp1";
    env.os.releaseBranch = "main";
    env.network = {1, "127.0.0.2", "00:11", "home"};
    env.cards = {{"CMCC", "LTE", "IMEI1", "F1", "138"}, {}};
    env.userId = "u7";
    orlis::EnvMsg holder(env, 2, 0);
    const auto& request = holder.request();
    EXPECT_EQ(request.product_vendor(), "Orvu");
    EXPECT_EQ(request.build_version().major(), 2u);
    EXPECT_EQ(request.build_version().patch(), 1u);
    EXPECT_FALSE(request.build_version().has_build());
    EXPECT_FALSE(request.build_version().has_version());
    EXPECT_TRUE(logged("fn_BuildVer:2,0,1"));
    EXPECT_EQ(request.hardware_version().version(), "A1");
    EXPECT_FALSE(request.hardware_version().has_major()) << "a text wins over the numbers";
    EXPECT_FALSE(request.has_kernel_version());
    EXPECT_TRUE(request.is_root());
    EXPECT_EQ(request.cp_version(), "cp1");
    EXPECT_EQ(request.mac_address(), "00:11");
    EXPECT_EQ(request.ip_address(), "127.0.0.2");
    EXPECT_EQ(request.network_type(), "WIFI");
    EXPECT_EQ(request.start_time(), 77u);
    EXPECT_EQ(request.battery_status(), 2u);
    ASSERT_EQ(request.cards_size(), 2);
    EXPECT_EQ(request.cards(0).carrier_operator(), "CMCC");
    EXPECT_EQ(request.cards(0).network_type(), "LTE");
    EXPECT_EQ(request.cards(0).number(), "138");
    EXPECT_EQ(request.cards(0).imei(), "IMEI1");
    ASSERT_EQ(request.cards(0).props_size(), 1);
    EXPECT_EQ(request.cards(0).props(0).key(), "fimei");
    EXPECT_EQ(request.cards(0).props(0).value(), "F1");
    EXPECT_EQ(request.cards(1).ByteSizeLong(), 0u) << "an empty card is an entry without fields";
    using Props = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(envProps(request), (Props{{"release_branch", "main"},
                                        {"wifi_ssid", "home"},
                                        {"orvu_uid", "u7"},
                                        {"cpu_version", "armv8"},
                                        {"cpu_cores", "#4"},
                                        {"cpu_maxFrequency", "2400000KHz"},
                                        {"screen_0_heightPixel", "1334"},
                                        {"screen_1_widthPixel", "750"},
                                        {"screen_1_heightPixel", "1334"},
                                        {"memory_capacity", "2048KB"},
                                        {"InnerStorage_capacit", "64000KB"},
                                        {"InnerStorage_totalUsed", "1000KB"},
                                        {"externalStorage_0totalUsed", "5KB"},
                                        {"externalStorage_1_capacity", "32000KB"},
                                        {"camera_0_Loc", "back"},
                                        {"camera_0_Pixel", "1200WPixel"},
                                        {"battery_temperature", "31.5"},
                                        {"battery_charging", "true"},
                                        {"app_info", ""}}));
    orlis::EnvMsg again(env, 2, 0);
    EXPECT_EQ(again.request().SerializeAsString(), request.SerializeAsString());
}

TEST_F(EnvironmentTest, TheCollectorTakesTheBatteryAndTheIdentifierFromTheDevice) {
    DeviceInfo::setBattery(DeviceBattery{"28.0", 5, false});
    orlis::Environment env;
    env.collect(0);
    DeviceInfo::setBattery(std::nullopt);
    EXPECT_EQ(env.hardware.battery.status, 5);
    EXPECT_EQ(env.hardware.battery.temperature, "28.0");
    orlis::EnvMsg holder(env, 2, 0);
    EXPECT_EQ(holder.request().battery_status(), 5u);
    EXPECT_EQ(holder.request().network_type(), "MOBILE");

    auto kept = SecureStore::standard()->stringForKey(std::string(orlis::kDeviceIdService) + "/" +
                                                      orlis::kDeviceIdAccount);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 36u);
    std::string plain = *kept;
    plain.erase(std::remove(plain.begin(), plain.end(), '-'), plain.end());
    ASSERT_EQ(env.cards.size(), 1u);
    EXPECT_EQ(env.cards[0].imei, plain);
    EXPECT_EQ(orlis::deviceIdentifier(), plain) << "the same identifier on every call";
    EXPECT_EQ(env.startId.rfind(plain + "_", 0), 0u);

    // The keychain item gone: a new identifier, stored again.
    SecureStore::standard()->removeObjectForKey(std::string(orlis::kDeviceIdService) + "/" +
                                                orlis::kDeviceIdAccount);
    auto fresh = orlis::deviceIdentifier();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, plain);
    EXPECT_EQ(orlis::deviceIdentifier(), fresh);
}

// Whether this start is the first since the device booted, from the boot time the last first start
// stored: within 3000 ms of it (or before it) is the same boot, whose stored time the start id keeps.
TEST_F(EnvironmentTest, OnlyTheFirstStartAfterABootCountsAsOne) {
    auto defaults = UserDefaults::standardUserDefaults();
    orlis::Environment first;
    first.collect(1);
    ASSERT_GT(first.bootTime, 3001) << "the kernel's boot time";
    const int64_t booted = first.bootTime;
    EXPECT_TRUE(first.isFirstStart) << "nothing stored yet";
    EXPECT_EQ(defaults->int64ForKey("bootuptime"), booted);
    EXPECT_TRUE(logged("boot up time:" + std::to_string(booted)));
    struct Case {
        const char* name;
        int64_t stored;
        bool firstStart;
        int64_t startTime;
    };
    const Case cases[] = {
        {"the same boot", booted, false, booted},
        {"3000 ms before it", booted - 3000, false, booted - 3000},
        {"later than the boot", booted + 60000, false, booted + 60000},
        {"a restart 3001 ms later", booted - 3001, true, booted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->setInt64(c.stored, "bootuptime");
        orlis::Environment env;
        env.collect(1);
        EXPECT_EQ(env.isFirstStart, c.firstStart);
        EXPECT_EQ(env.bootTime, c.startTime);
        EXPECT_EQ(env.startId, orlis::deviceIdentifier() + "_" + std::to_string(c.startTime));
        EXPECT_EQ(defaults->int64ForKey("bootuptime"), c.firstStart ? booted : c.stored);
    }
}

}  // namespace
}  // namespace tracker_test
