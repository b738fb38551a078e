// Processor load read from the real /proc of this machine.

#include "engine/front/common/System.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace core::common {
namespace {

int cpuLinesInProcStat() {
    std::ifstream in("/proc/stat");
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.size() > 3 && line.compare(0, 3, "cpu") == 0 &&
            isdigit(static_cast<unsigned char>(line[3]))) {
            ++count;
        }
    }
    return count;
}

TEST(SystemTest, StartsEmptyWithOneCore) {
    System plain;
    EXPECT_EQ(plain.coreCount, 1);
    EXPECT_EQ(plain.totalTicks(), 0);
    EXPECT_FALSE(plain.cores.has_value());
    System perCore(true);
    ASSERT_TRUE(perCore.cores.has_value());
    EXPECT_TRUE(perCore.cores->empty());
}

TEST(SystemTest, UpdateReadsTicksAndLoadSinceBoot) {
    System system(true);
    ASSERT_TRUE(system.update());
    EXPECT_EQ(system.coreCount, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_GT(system.userTime + system.systemTime, 0);
    EXPECT_GT(system.idleTime, 0);
    EXPECT_EQ(system.totalTicks(), system.userTime + system.niceTime + system.systemTime + system.idleTime +
                                       system.ioWaitTime + system.irqTime + system.softIrqTime);
    EXPECT_GT(system.usagePercent, 0.0);
    EXPECT_LE(system.usagePercent, 100.0);
    ASSERT_TRUE(system.cores.has_value());
    EXPECT_EQ(static_cast<int>(system.cores->size()), cpuLinesInProcStat());

    const int64_t before = system.totalTicks();
    // Burn some processor time so the counters move between the two reads.
    volatile uint64_t sink = 0;
    for (uint64_t i = 0; i < 50000000; ++i) {
        sink = sink + i;
    }
    ASSERT_TRUE(system.updateCpuUsage());
    EXPECT_GE(system.totalTicks(), before);
    EXPECT_GE(system.usagePercent, 0.0);
    EXPECT_LE(system.usagePercent, 100.0);
    for (const auto& core : *system.cores) {
        EXPECT_GE(core.usagePercent, 0.0);
        EXPECT_LE(core.usagePercent, 100.0);
    }
}

}  // namespace
}  // namespace core::common
