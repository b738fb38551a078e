/*
 * Opens Pool with different settings and checks which buckets it offers and what remains on disk
 * afterwards. A usable data directory makes the disk bucket the default, otherwise the memory
 * bucket takes that role, and a cache bucket exists only when enabled. Blocks last from open to
 * exit, while cached items stay for the next run. Settings are read on open, so the tests change
 * the configuration first and call exit before opening again with other values.
 */
#include "engine/front/storage/Pool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/json/Value.h"
#include "engine/front/storage/CacheBucket.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using core::storage::Pool;

constexpr int64_t kPoolMiB = 1048576;
// A bucket's capacity is never below 30 MiB.
constexpr int64_t kPoolCapacityFloor = 30 * kPoolMiB;

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::common::DiskSpace space;
        ASSERT_TRUE(core::common::getDiskSpace(home.path().string(), space));
        // A disk bucket's share is a fifth of the free space, so with about 150 MiB or less free
        // the tests that expect a disk bucket could not hold.
        if (space.availableBytes / 5 <= kPoolCapacityFloor) {
            GTEST_SKIP() << "the temporary folder's file system has too little free space for a disk bucket";
        }
        configuration["core.data.directory"] = home.path().string();
    }

    // This runs even if SetUp skipped the test, and also after tests that have already called
    // exit, so exit must accept a pool that is not open.
    void TearDown() override { pool.exit(); }

    // The pool is declared last and so destroyed first, while the folders of its buckets still
    // exist.
    testing_support::TempHome home{false};
    fs::path bucketFolder = home.path() / "vrn-buckets";
    json::Value configuration{json::objectValue};
    Pool pool;
};

TEST_F(PoolTest, ADataDirectoryMakesTheDiskBucketTheDefault) {
    ASSERT_TRUE(pool.open(configuration));
    ASSERT_NE(pool.getDefaultBucket(), nullptr);
    EXPECT_EQ(pool.getDefaultBucket()->name(), "disk");
    EXPECT_EQ(pool.getMemoryBucket()->name(), "memory");
    EXPECT_TRUE(pool.getMemoryBucket()->isOpened());
    EXPECT_TRUE(fs::is_directory(bucketFolder));
    // Without the cache setting there is no bucket object at all, so callers must check the
    // pointer for null before use.
    EXPECT_EQ(pool.getCacheBucket(), nullptr);
}

TEST_F(PoolTest, BlocksNeverOutliveARun) {
    fs::create_directories(bucketFolder);
    // Stands for a block left by a run that ended without exit; open has to clear it, because no
    // entry would ever refer to it.
    testing_support::writeFile(bucketFolder / "stale.block", "old run");
    ASSERT_TRUE(pool.open(configuration));
    EXPECT_FALSE(fs::exists(bucketFolder / "stale.block"));

    auto bucket = pool.getDefaultBucket();
    ASSERT_TRUE(bucket->write("channel://c1/1", 0, "data", 4));
    EXPECT_FALSE(fs::is_empty(bucketFolder));
    EXPECT_TRUE(pool.exit());
    EXPECT_FALSE(fs::exists(bucketFolder));
    // The handle taken before exit can still be asked, but its block is gone.
    EXPECT_FALSE(bucket->exists("channel://c1/1"));

    ASSERT_TRUE(pool.open(configuration));
    EXPECT_TRUE(fs::is_directory(bucketFolder));
    EXPECT_TRUE(fs::is_empty(bucketFolder));
    EXPECT_FALSE(pool.getDefaultBucket()->exists("channel://c1/1"));
}

TEST_F(PoolTest, WithoutAUsableDataDirectoryTheMemoryBucketIsTheDefault) {
    // A directory that does not exist is not created. The pool opens all the same and hands out
    // the memory bucket in both roles.
    for (const std::string& directory :
         std::vector<std::string>{std::string(), (home.path() / "missing").string()}) {
        SCOPED_TRACE(directory);
        configuration["core.data.directory"] = directory;
        ASSERT_TRUE(pool.open(configuration));
        EXPECT_EQ(pool.getDefaultBucket(), pool.getMemoryBucket());
        EXPECT_EQ(pool.getDefaultBucket()->name(), "memory");
        EXPECT_FALSE(fs::exists(home.path() / "missing"));
        pool.exit();
    }
}

TEST_F(PoolTest, MemoryCapacitySettingIsInMebibytesAndClamped) {
    struct Case {
        const char* setting;
        int64_t expected;  // 0: the memory bucket's ceiling
    };
    // Counted in MiB, the last value exceeds 64 bits once multiplied by 1048576, so it has to be
    // clamped to the ceiling rather than wrap round. Zero and negative values end at the floor.
    for (Case c : {Case{"0", kPoolCapacityFloor}, Case{"-3", kPoolCapacityFloor}, Case{"31", 31 * kPoolMiB},
                   Case{"99999999999999", 0}}) {
        SCOPED_TRACE(c.setting);
        configuration["core.storage.maxMemoryDataSize"] = c.setting;
        ASSERT_TRUE(pool.open(configuration));
        auto memory = pool.getMemoryBucket();
        EXPECT_EQ(memory->dataCapacity(), c.expected == 0 ? memory->capacityCeiling() : c.expected);
        pool.exit();
    }
}

TEST_F(PoolTest, CacheIsEnabledByANonZeroNumberOnly) {
    struct Case {
        const char* setting;
        bool enabled;
    };
    // The setting is read as a number, so the word "true" does not enable the cache, while a
    // number other than 0, such as 2, does.
    for (Case c : {Case{"1", true}, Case{"2", true}, Case{"true", false}, Case{"0", false}}) {
        SCOPED_TRACE(c.setting);
        configuration["core.data.cacheEnabled"] = c.setting;
        ASSERT_TRUE(pool.open(configuration));
        EXPECT_EQ(pool.getCacheBucket() != nullptr, c.enabled);
        pool.exit();
    }
}

TEST_F(PoolTest, CacheTakesItsFolderAndLimitsFromTheConfiguration) {
    configuration["core.data.cacheEnabled"] = "1";
    ASSERT_TRUE(pool.open(configuration));
    auto cache = pool.getCacheBucket();
    ASSERT_NE(cache, nullptr);
    // Unless configured, the cache sits in the data directory beside the block folder, which exit
    // deletes, and not inside it.
    EXPECT_EQ(cache->directory(), (home.path() / "vrn-dcaches").string());
    EXPECT_EQ(cache->dataCapacity(), 50 * kPoolMiB);
    EXPECT_EQ(cache->maxItemCount(), 10000);
    EXPECT_EQ(cache->maxReserveTime(), 31 * 86400);
    pool.exit();

    // Blanks, tabs and line ends around the path are stripped, or the folder's name would contain
    // them.
    configuration["core.data.cacheDirectory"] = " \t" + (home.path() / "segments").string() + " \n";
    // The capacity is given in MiB, the item limit as a plain count and the age in days, so 3
    // becomes 259200 seconds.
    configuration["core.data.cacheDataCapacity"] = "2";
    configuration["core.data.cacheMaxItemCount"] = "7";
    configuration["core.data.cacheMaxReserveTime"] = "3";
    ASSERT_TRUE(pool.open(configuration));
    // Opening again builds the cache from the new settings, so the bucket has to be fetched anew.
    cache = pool.getCacheBucket();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->directory(), (home.path() / "segments").string());
    EXPECT_TRUE(fs::is_directory(home.path() / "segments"));
    EXPECT_EQ(cache->dataCapacity(), 2 * kPoolMiB);
    EXPECT_EQ(cache->maxItemCount(), 7);
    EXPECT_EQ(cache->maxReserveTime(), 3 * 86400);
}

TEST_F(PoolTest, CachedSegmentsSurviveAnEngineRestart) {
    configuration["core.data.cacheEnabled"] = "1";
    ASSERT_TRUE(pool.open(configuration));
    ASSERT_TRUE(pool.getCacheBucket()->write("v1/seg-3.ts", "segment", 7));
    EXPECT_TRUE(pool.exit());
    EXPECT_TRUE(fs::exists(home.path() / "vrn-dcaches" / "v1" / "seg-3.ts"));

    // A separate Pool shares no memory with the first, so what it reads can only come from the
    // files.
    Pool restarted;
    ASSERT_TRUE(restarted.open(configuration));
    std::string out;
    ASSERT_EQ(restarted.getCacheBucket()->read("v1/seg-3.ts", out), 7);
    EXPECT_EQ(out, "segment");
    restarted.exit();
}

TEST_F(PoolTest, ACacheFolderThatCannotBeMadeLeavesThePoolWithoutCache) {
    // A plain file in the middle of the path makes it impossible to create the folder below it.
    testing_support::writeFile(home.path() / "plain-file", "x");
    configuration["core.data.cacheEnabled"] = "1";
    configuration["core.data.cacheDirectory"] = (home.path() / "plain-file" / "cache").string();
    // A failed cache does not fail the pool: open still succeeds, and only the cache bucket is
    // missing.
    ASSERT_TRUE(pool.open(configuration));
    EXPECT_EQ(pool.getCacheBucket(), nullptr);
    EXPECT_EQ(pool.getDefaultBucket()->name(), "disk");
}

TEST(PoolSingletonTest, TheEngineCreatesAndDestroysOneInstance) {
    testing_support::TempHome home{false};
    // The instance belongs to the whole process, so this holds only if no earlier test has left
    // one behind.
    ASSERT_EQ(Pool::getInstance(), nullptr);
    Pool* pool = Pool::createInstance();
    ASSERT_NE(pool, nullptr);
    // A second call returns the existing instance and does not replace it, so pointers already
    // handed out stay valid.
    EXPECT_EQ(Pool::createInstance(), pool);
    json::Value configuration{json::objectValue};
    configuration["core.data.directory"] = home.path().string();
    ASSERT_TRUE(pool->open(configuration));
    EXPECT_TRUE(pool->exit());
    Pool::destroyInstance();
    EXPECT_EQ(Pool::getInstance(), nullptr);
}

}  // namespace
