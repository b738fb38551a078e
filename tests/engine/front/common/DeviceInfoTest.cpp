// Memory, disk, host name and boot time of this machine, checked against other views of the same figures.

#include "engine/front/common/DeviceInfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/front/common/System.h"
#include "tests/support/TestSupport.h"

namespace core::common {
namespace {

TEST(DeviceInfoTest, MemoryMatchesThePhysicalPageCount) {
    MemoryInfo info;
    ASSERT_TRUE(System::getMemoryInfo(info));
    // The cast comes before the multiplication, so the product is worked out in 64 bits even where
    // long is narrower.
    EXPECT_EQ(info.totalBytes, static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE));
    EXPECT_GT(info.freeBytes, 0);
    EXPECT_GT(info.availableBytes, 0);
    EXPECT_LE(info.availableBytes, info.totalBytes);
    EXPECT_LE(info.freeBytes, info.totalBytes);
    EXPECT_GT(info.usagePercent, 0.0);
    EXPECT_LT(info.usagePercent, 100.0);
}

TEST(DeviceInfoTest, DiskSpaceMatchesDf) {
    testing_support::TempHome home(false);
    DiskSpace space;
    ASSERT_TRUE(getDiskSpace(home.path().string(), space));
    EXPECT_GT(space.totalBytes, 0);
    EXPECT_LE(space.freeBytes, space.totalBytes);
    // Blocks the file system reserves for the superuser count as free but not as available, hence
    // available <= free <= total.
    EXPECT_LE(space.availableBytes, space.freeBytes);
    EXPECT_GE(space.usedPercent, 0.0);
    EXPECT_LE(space.usedPercent, 100.0);
    if (!testing_support::findTool("df").empty()) {
        std::string out;
        // With -B1 df prints bytes, and tail drops its heading line. strtoll skips the padding
        // before the number and stops at the newline.
        ASSERT_EQ(
            testing_support::runCommand("df -B1 --output=size " + home.path().string() + " | tail -1", &out),
            0);
        EXPECT_EQ(space.totalBytes, std::strtoll(out.c_str(), nullptr, 10));
    }

    // 42 is a marker: a failed call has to leave the caller's struct as it was.
    DiskSpace untouched;
    untouched.usedPercent = 42;
    EXPECT_FALSE(getDiskSpace((home.path() / "no" / "such").string(), untouched));
    EXPECT_EQ(untouched.usedPercent, 42);
}

TEST(DeviceInfoTest, HostNameIsTheNodeName) {
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(getHostName(), std::string(names.nodename).substr(0, 128));
}

TEST(DeviceInfoTest, BootTimeAgreesWithProcStat) {
    std::ifstream in("/proc/stat");
    std::string word;
    int64_t btime = 0;
    while (in >> word) {
        // The number after the word btime is the boot time in seconds since the epoch. If the word
        // is not found, btime stays 0 and the assertion below ends the test.
        if (word == "btime") {
            in >> btime;
            break;
        }
    }
    ASSERT_GT(btime, 0);
    int64_t boot = getBootTime();
    // The two sources may round differently, so a gap of 2 seconds passes and one of 3 fails.
    EXPECT_LE(std::llabs(boot - btime), 2);
    EXPECT_LT(boot, static_cast<int64_t>(time(nullptr)));
}

TEST(DeviceInfoTest, SystemInfoIsEmptyOnThisPlatform) {
    // Filled with leftovers to show that the call succeeds and still clears each field.
    SystemInfo info{"left over", 7, 3};
    EXPECT_TRUE(getSystemInfo(info));
    EXPECT_TRUE(info.text.empty());
    EXPECT_EQ(info.value, 0u);
    EXPECT_EQ(info.count, 0);
}

}  // namespace
}  // namespace core::common
