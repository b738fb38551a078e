#include "engine/front/common/LoopbackGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using core::common::LoopbackGuard;

// Sets the switch for one test and puts back what the environment held (CTest turns it on).
class GuardSwitch {
  public:
    explicit GuardSwitch(const char* value) {
        if (const char* before = std::getenv("PALVUE_LOOPBACK_ONLY"))
            before_ = before;
        had_ = std::getenv("PALVUE_LOOPBACK_ONLY") != nullptr;
        if (value)
            ::setenv("PALVUE_LOOPBACK_ONLY", value, 1);
        else
            ::unsetenv("PALVUE_LOOPBACK_ONLY");
    }
    ~GuardSwitch() {
        if (had_)
            ::setenv("PALVUE_LOOPBACK_ONLY", before_.c_str(), 1);
        else
            ::unsetenv("PALVUE_LOOPBACK_ONLY");
    }

  private:
    std::string before_;
    bool had_ = false;
};

TEST(LoopbackGuardTest, OnlyLoopbackNamesAndAddressesCount) {
    struct Case {
        const char* host;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.255.3.4", true},
        {"localhost", true},
        {"LocalHost.", true},
        {"cdn.localhost", true},
        {"::1", true},
        {"[::1]", true},
        {"::ffff:127.0.0.2", true},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"192.0.2.10", false},
        {"0.0.0.0", false},
        {"report.tovik.example", false},
        {"localhost.example", false},
        {"::ffff:10.0.0.1", false},
        {"2001:db8::1", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoopbackGuard::isLoopback(c.host), c.loopback) << c.host;
}

TEST(LoopbackGuardTest, UnderTheSwitchAnOutsideHostIsRefusedAndLogged) {
    GuardSwitch on("1");
    testing::internal::CaptureStderr();
    const bool outside = LoopbackGuard::allow("gslb.tovik.example", "test");
    const bool inside = LoopbackGuard::allow("127.0.0.1", "test");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(outside);
    EXPECT_TRUE(inside);
    EXPECT_EQ(logged, "loopback guard: refused gslb.tovik.example (test)\n");
}

TEST(LoopbackGuardTest, WithoutTheSwitchEveryHostIsAllowed) {
    for (const char* value : {static_cast<const char*>(nullptr), "", "0"}) {
        GuardSwitch off(value);
        EXPECT_FALSE(LoopbackGuard::enabled());
        EXPECT_TRUE(LoopbackGuard::allow("gslb.tovik.example", "test"));
    }
}

TEST(LoopbackGuardTest, ARangeNamedByTheSwitchIsAllowedToItsAddressesAlone) {
    GuardSwitch on("198.18.0.0/16");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoopbackGuard::enabled());
    EXPECT_TRUE(LoopbackGuard::allow("198.18.1.7", "test"));
    EXPECT_TRUE(LoopbackGuard::allow("127.0.0.1", "test"));
    // Multicast is not inside a unicast range.
    EXPECT_FALSE(LoopbackGuard::allow("239.255.255.250", "test"));
    EXPECT_FALSE(LoopbackGuard::allow("224.0.0.1", "test"));
    EXPECT_FALSE(LoopbackGuard::allow("198.19.0.1", "test"));
    EXPECT_FALSE(LoopbackGuard::allow("gslb.tovik.example", "test"));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("refused 198.19.0.1"), std::string::npos);
    EXPECT_NE(logged.find("refused 239.255.255.250"), std::string::npos);
    {
        // A multicast group is admitted where it is named, and only it.
        GuardSwitch both("198.18.0.0/16,239.255.255.250/32");
        EXPECT_TRUE(LoopbackGuard::inNamespaceRange("198.18.1.7"));
        EXPECT_TRUE(LoopbackGuard::inNamespaceRange("239.255.255.250"));
        EXPECT_FALSE(LoopbackGuard::inNamespaceRange("239.255.255.251"));
        EXPECT_FALSE(LoopbackGuard::inNamespaceRange("224.0.0.1"));
        EXPECT_FALSE(LoopbackGuard::inNamespaceRange("198.19.0.1"));
    }
    for (const char* value : {"198.18.0.0/x", "198.18.0.0/4", "a.b.c.d/16", "198.18.0.0/16x,", ",/16"}) {
        GuardSwitch odd(value);
        EXPECT_FALSE(LoopbackGuard::inNamespaceRange("198.18.1.7")) << value;
    }
}

}  // namespace
