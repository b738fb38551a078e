// Figures of this test process and the process list, read from the real /proc.

#include "engine/front/common/ProcessInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/front/common/System.h"

namespace core::common {
namespace {

TEST(ProcessInfoTest, UpdateDescribesThisProcess) {
    ProcessInfo baseline;
    ASSERT_TRUE(baseline.update());
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [&] { return release; });
        });
    }

    ProcessInfo info;
    info.usagePercent = -1;
    ASSERT_TRUE(System::getProcessInfo(info));
    EXPECT_EQ(info.id, getpid());
    EXPECT_EQ(info.parentId, getppid());
    EXPECT_EQ(info.threadCount, baseline.threadCount + 3);
    EXPECT_GT(info.virtualMemorySize, info.physicalMemorySize);
    EXPECT_GT(info.physicalMemorySize, 0);
    EXPECT_GE(info.usagePercent, 0.0);
    EXPECT_FALSE(info.zombie);
    EXPECT_NE(info.binaryPath.find("engine_front_tests"), std::string::npos);
    EXPECT_NE(info.commandLine.find("engine_front_tests"), std::string::npos);
    EXPECT_FALSE(info.workingPath.empty());
    EXPECT_GT(info.creationTime, 0);

    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    cv.notify_all();
    for (auto& thread : threads) {
        thread.join();
    }

    const int64_t cpuBefore = info.userTime + info.kernelTime;
    volatile uint64_t sink = 0;
    for (uint64_t i = 0; i < 100000000; ++i) {
        sink = sink + i;
    }
    ASSERT_TRUE(info.update());
    EXPECT_GT(info.userTime + info.kernelTime, cpuBefore);
    EXPECT_GT(info.usagePercent, 0.0);
    EXPECT_EQ(info.threadCount, baseline.threadCount);
}

TEST(ProcessInfoTest, ProcessNameIsCommandLineBeforeColon) {
    std::string name = getProcessName();
    EXPECT_NE(name.find("engine_front_tests"), std::string::npos);
    EXPECT_EQ(name.find(':'), std::string::npos);
}

TEST(ProcessInfoTest, ProcessListHoldsThisProcessAndItsParent) {
    std::vector<ProcessInfo> list;
    ASSERT_TRUE(System::getProcessList(list));
    auto self = std::find_if(list.begin(), list.end(), [](const ProcessInfo& p) { return p.id == getpid(); });
    ASSERT_NE(self, list.end());
    EXPECT_EQ(self->parentId, getppid());
    auto parent =
        std::find_if(list.begin(), list.end(), [](const ProcessInfo& p) { return p.id == getppid(); });
    EXPECT_NE(parent, list.end());
}

}  // namespace
}  // namespace core::common
