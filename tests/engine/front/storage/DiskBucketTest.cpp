/*
 * Runs DiskBucket on a temporary folder and compares what it reports with the files present there.
 * SetUp opens the bucket and lowers its capacity, so the eviction test can count on the 30 MiB
 * floor whatever the free space. A block is one file of raw bytes whose name is derived from the
 * key, and the helpers let tests check that entries and files come and go together. Blocks last
 * only while the bucket is open, since closing deletes the folder.
 */
#include "engine/front/storage/DiskBucket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using core::storage::DiskBucket;

constexpr int64_t kMiB = 1048576;
// A disk bucket takes a fifth of the free space, kept between 30 MiB and 1000 MiB.
constexpr int64_t kDiskCapacityFloor = 30 * kMiB;
constexpr int64_t kDiskCapacityCeiling = 1000 * kMiB;

class DiskBucketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bucket.open());
        // Checked separately because open also returns true for a bucket that has no folder and
        // stays closed.
        ASSERT_TRUE(bucket.isOpened());
        bucket.setCapacity(0);
    }

    bool writeText(const std::string& key, int64_t offset, const std::string& text) {
        return bucket.write(key, offset, text.data(), static_cast<int64_t>(text.size()));
    }

    std::string readAll(const std::string& key) {
        std::string out;
        return bucket.read(key, 0, out) < 0 ? "<absent>" : out;
    }

    size_t filesOnDisk() const {
        size_t count = 0;
        // Walks subfolders too and skips the folders themselves, so the count is of files at any
        // depth.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }

    testing_support::TempHome home{false};
    fs::path folder = home.path() / "vrn-buckets";
    DiskBucket bucket{folder.string()};
};

TEST_F(DiskBucketTest, OpensOnItsFolderWithADiskShareAsCapacity) {
    EXPECT_EQ(bucket.name(), "disk");
    EXPECT_EQ(bucket.maxReservedBlocks(), 120);
    EXPECT_TRUE(fs::is_directory(folder));
    // The fixture's bucket has had its capacity replaced in SetUp, so the share of the disk shows
    // only on a newly opened one.
    DiskBucket fresh{folder.string()};
    ASSERT_TRUE(fresh.open());
    EXPECT_GE(fresh.dataCapacity(), kDiskCapacityFloor);
    EXPECT_LE(fresh.dataCapacity(), kDiskCapacityCeiling);
}

TEST_F(DiskBucketTest, BlockFilesHoldTheRawBytesAtTheirOffsets) {
    ASSERT_TRUE(bucket.reserve("channel://c1/17", 8));
    ASSERT_TRUE(writeText("channel://c1/17", 3, "xyz"));
    // The size counts the 8 reserved bytes, not the 3 written; the gaps read as zeros in the
    // bucket and in the file.
    EXPECT_EQ(bucket.dataSize(), 8);
    EXPECT_EQ(readAll("channel://c1/17"), std::string("\0\0\0xyz\0\0", 8));

    fs::path file = folder / DiskBucket::blockFileName("channel://c1/17");
    EXPECT_EQ(file.extension(), ".block");
    EXPECT_EQ(file.parent_path(), folder);
    EXPECT_EQ(testing_support::readFile(file), std::string("\0\0\0xyz\0\0", 8));

    char buffer[4];
    // From offset 6 only 2 of the 8 bytes remain. A null buffer of length 0 copies nothing and
    // asks how many bytes are left, while -1 means that the key is absent.
    EXPECT_EQ(bucket.read("channel://c1/17", 6, buffer, sizeof buffer), 2);
    EXPECT_EQ(bucket.read("channel://c1/17", 6, nullptr, 0), 2);
    EXPECT_EQ(bucket.read("channel://c1/18", 0, nullptr, 0), -1);
}

TEST_F(DiskBucketTest, DistinctKeysNeverShareABlockFile) {
    // The pairs differ in characters that a file name cannot hold or that an encoding might merge.
    // "a-2Fb" spells the hexadecimal code of the slash, so a scheme that wrote "/" as "-2F" would
    // also have to encode "-" to keep it apart from "a/b".
    const std::pair<std::string, std::string> pairs[] = {{"channel://c1/17", "channel-//c1/17"},
                                                         {"a/b", "a\\b"},
                                                         {"a:b", "a;b"},
                                                         {"a*b", "a?b"},
                                                         {"a\"b", "a<b"},
                                                         {"a>b", "a|b"},
                                                         {"a&b", "a-b"},
                                                         {"a-b", "a/b"},
                                                         {"a-2Fb", "a/b"},
                                                         {"a-2Fb", "a-b"},
                                                         {std::string("a\0b", 3), "a"},
                                                         {"a\nb", "a-b"}};
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first + " / " + second);
        EXPECT_NE(DiskBucket::blockFileName(first), DiskBucket::blockFileName(second));
        ASSERT_TRUE(writeText(first, 0, "first"));
        ASSERT_TRUE(writeText(second, 0, "second"));
        // The previous pair was removed at the end of its pass, so exactly two files means that
        // this pair shares none.
        EXPECT_EQ(filesOnDisk(), 2u);
        EXPECT_EQ(readAll(first), "first");
        EXPECT_EQ(readAll(second), "second");
        // If both keys led to one file, removing the first would take the second's data away.
        ASSERT_TRUE(bucket.remove(first));
        EXPECT_EQ(readAll(second), "second");
        ASSERT_TRUE(bucket.remove(second));
        EXPECT_EQ(filesOnDisk(), 0u);
    }
}

TEST_F(DiskBucketTest, BlockFileNamesStayInsideTheFolder) {
    // Unlike CacheBucket, which refuses keys such as "../x", this bucket accepts them and must
    // give them a name inside its folder. The long keys exceed what one file name can hold on
    // common file systems, 255 bytes, so they cannot be used as they are.
    for (const std::string& key :
         std::vector<std::string>{"..", "../x", "/etc/x", std::string(600, 'k'), std::string(450, '/')}) {
        SCOPED_TRACE(key.substr(0, 20));
        const std::string name = DiskBucket::blockFileName(key);
        for (const auto& part : fs::path(name)) {
            EXPECT_NE(part, "..");
            EXPECT_LE(part.string().size(), 255u);
        }
        ASSERT_TRUE(writeText(key, 0, "data"));
        EXPECT_EQ(readAll(key), "data");
        EXPECT_TRUE(fs::exists(folder / name));
    }
    // This is where "../x" would land if it were used as a relative path.
    EXPECT_FALSE(fs::exists(home.path() / "x"));
}

TEST_F(DiskBucketTest, WriteEvictsTheLeastRecentlyWrittenBlockAndItsFile) {
    const std::string piece(12 * kMiB, 'p');
    ASSERT_TRUE(writeText("k1", 0, piece));
    ASSERT_TRUE(writeText("k2", 0, piece));
    // Two blocks take 24 of the 30 MiB. Rewriting one byte keeps k1 at its full length but makes
    // k2 the least recently written, so k3, which would bring the sum to 36 MiB, pushes out k2 and
    // leaves 24.
    ASSERT_TRUE(writeText("k1", 0, "x"));
    ASSERT_TRUE(writeText("k3", 0, piece));

    EXPECT_TRUE(bucket.exists("k1"));
    EXPECT_FALSE(bucket.exists("k2"));
    EXPECT_TRUE(bucket.exists("k3"));
    EXPECT_FALSE(fs::exists(folder / DiskBucket::blockFileName("k2")));
    EXPECT_EQ(bucket.dataSize(), 24 * kMiB);
}

TEST_F(DiskBucketTest, BlockCountIsTrimmedToMaxReservedBlocks) {
    char key[8];
    // This makes 121 blocks, k000 to k120, one more than the limit. At one byte each they stay far
    // below the capacity, so only the count can evict, and the first block written is the one that
    // goes.
    for (int i = 0; i <= 120; ++i) {
        std::snprintf(key, sizeof key, "k%03d", i);
        ASSERT_TRUE(writeText(key, 0, "d"));
    }
    EXPECT_EQ(bucket.blockCount(), 120u);
    EXPECT_FALSE(bucket.exists("k000"));
    EXPECT_TRUE(bucket.exists("k120"));
    EXPECT_EQ(filesOnDisk(), 120u);
    EXPECT_EQ(bucket.dataSize(), 120);
}

TEST_F(DiskBucketTest, BlockGrowthFromUntrustedSizesIsRefused) {
    const int64_t limit = bucket.maxBlockSize();
    EXPECT_FALSE(bucket.reserve("k", limit + 1));
    // A single byte at offset limit would make the block limit + 1 long. A refusal must come
    // before anything is created, so neither an entry nor a file may remain.
    EXPECT_FALSE(bucket.write("k", limit, "x", 1));
    EXPECT_FALSE(bucket.write("k", -1, "x", 1));
    EXPECT_FALSE(bucket.exists("k"));
    EXPECT_EQ(filesOnDisk(), 0u);
    EXPECT_EQ(bucket.dataSize(), 0);
}

TEST_F(DiskBucketTest, ABlockThatCannotBeOpenedLeavesNoEntry) {
    // A folder where the block file should be makes opening it fail.
    fs::create_directories(folder / DiskBucket::blockFileName("k"));
    // Neither write nor reserve may leave a block counted that has no file behind it.
    EXPECT_FALSE(writeText("k", 0, "data"));
    EXPECT_FALSE(bucket.reserve("k", 4));
    EXPECT_FALSE(bucket.exists("k"));
    EXPECT_EQ(bucket.blockCount(), 0u);
    EXPECT_EQ(bucket.dataSize(), 0);
}

TEST_F(DiskBucketTest, CloseDeletesTheFolder) {
    ASSERT_TRUE(writeText("k", 0, "data"));
    EXPECT_TRUE(bucket.close());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(bucket.exists("k"));
    EXPECT_EQ(bucket.dataSize(), 0);
}

TEST(DiskBucketDisabledTest, WithoutAFolderItStaysClosedAndStoresNothing) {
    DiskBucket bucket{""};
    // Having no folder turns the bucket off rather than counting as an error, so callers must look
    // at isOpened and not at this result.
    EXPECT_TRUE(bucket.open());
    EXPECT_FALSE(bucket.isOpened());
    EXPECT_FALSE(bucket.write("k", 0, "x", 1));
    EXPECT_FALSE(bucket.reserve("k", 1));
    EXPECT_FALSE(bucket.exists("k"));
    EXPECT_EQ(bucket.blockCount(), 0u);
}

}  // namespace
