/*
 * Exercises CacheBucket on a real folder under a temporary home, checking its answers against the
 * files it leaves there. The fixture builds the bucket unopened, and tests open it with the limits
 * they need: total bytes, item count and age in seconds, in that order. Items are files named by
 * their keys, and file times decide which go first, so the eviction tests set those times and then
 * write once more to trigger the trimming. Closing keeps the files, which lets a second bucket on
 * the same folder find them.
 */
#include "engine/front/storage/CacheBucket.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using core::storage::CacheBucket;

class CacheBucketTest : public ::testing::Test {
  protected:
    bool writeText(const std::string& key, const std::string& text) {
        return cache.write(key, text.data(), static_cast<int64_t>(text.size()));
    }

    // Turns a negative result into a visible marker, so that a failed read cannot pass for an
    // item's text.
    std::string readAll(const std::string& key) {
        std::string out;
        return cache.read(key, out) < 0 ? "<absent>" : out;
    }

    // Moves a file's modification time `seconds` into the future: the newest items are expired last.
    void ageAhead(const std::string& key, int seconds) {
        // utimes sets the access and modification times but stamps the change time with the
        // present. As an item's age counts from its latest time, a file cannot be made to look
        // older than now; order comes from moving files ahead by different amounts.
        struct timeval times[2];
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) + seconds;
        times[0].tv_usec = times[1].tv_usec = 0;
        // A failed ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_EQ(::utimes((folder / key).c_str(), times), 0);
    }

    // The order matters: folder is built from home and cache from folder, and destruction runs
    // backwards, so the bucket goes before its home does.
    testing_support::TempHome home{false};
    fs::path folder = home.path() / "vrn-dcaches";
    CacheBucket cache{folder.string()};
};

TEST_F(CacheBucketTest, OpenMakesTheFolderAndKeepsDefaultsForZeroLimits) {
    // Zero and negative limits alike leave the defaults: 50 MiB, 10000 items and 31 days of 86400
    // seconds.
    ASSERT_TRUE(cache.open(0, -1, 0));
    EXPECT_TRUE(cache.isOpened());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(cache.dataCapacity(), 52428800);
    EXPECT_EQ(cache.maxItemCount(), 10000);
    EXPECT_EQ(cache.maxReserveTime(), 2678400);
    EXPECT_TRUE(cache.close());
    EXPECT_FALSE(cache.isOpened());
}

TEST_F(CacheBucketTest, WriteReplacesReadReturnsWholeFilesAndRemoveDeletes) {
    ASSERT_TRUE(cache.open(0, 0, 0));
    ASSERT_TRUE(writeText("seg", "first version"));
    ASSERT_TRUE(writeText("seg", "second"));
    EXPECT_TRUE(cache.exists("seg"));
    EXPECT_EQ(readAll("seg"), "second");
    EXPECT_EQ(testing_support::readFile(folder / "seg"), "second");

    char buffer[3];
    // A buffer shorter than the file is filled and the rest left out: 3 of the 6 bytes of
    // "second".
    EXPECT_EQ(cache.read("seg", buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "sec");

    EXPECT_TRUE(cache.remove("seg"));
    EXPECT_FALSE(cache.exists("seg"));
    EXPECT_EQ(readAll("seg"), "<absent>");
    EXPECT_FALSE(cache.remove("seg"));
}

TEST_F(CacheBucketTest, AZeroByteWriteFailsAndLeavesNoFile) {
    ASSERT_TRUE(cache.open(0, 0, 0));
    ASSERT_TRUE(writeText("seg", "data"));
    // The earlier item does not survive the failed write, so false here does not mean that "data"
    // is still stored.
    EXPECT_FALSE(cache.write("seg", "", 0));
    EXPECT_FALSE(fs::exists(folder / "seg"));
    EXPECT_FALSE(cache.exists("seg"));
}

TEST_F(CacheBucketTest, KeysThatCouldLeaveTheFolderAreRefused) {
    ASSERT_TRUE(cache.open(0, 0, 0));
    // From the bucket's folder, "../x" and "a/../../x" would both reach this file, so its
    // unchanged text shows that neither write nor remove followed them.
    testing_support::writeFile(home.path() / "x", "outside");
    // Backslashes separate parts just as slashes do, so the same escapes are tried with both. The
    // explicit length keeps the zero byte inside the last key; as a C string it would end after
    // "x".
    for (const std::string& key :
         std::vector<std::string>{"", "../x", "..", ".", "a/../../x", "/x", "..\\x", "a\\..\\..\\x", "a//x",
                                  "./x", "x/", "a/./x", std::string("x\0y", 3)}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(writeText(key, "payload"));
        EXPECT_FALSE(cache.exists(key));
        EXPECT_EQ(readAll(key), "<absent>");
        char buffer[4];
        EXPECT_EQ(cache.read(key, buffer, sizeof buffer), -1);
        EXPECT_FALSE(cache.remove(key));
    }
    EXPECT_EQ(testing_support::readFile(home.path() / "x"), "outside");
    EXPECT_TRUE(fs::is_empty(folder));
    // The two entries are the file "x" and the bucket's own folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 2);
}

TEST_F(CacheBucketTest, SlashesAndBackslashesNameFilesInSubFolders) {
    ASSERT_TRUE(cache.open(0, 0, 0));
    ASSERT_TRUE(writeText("video\\17.ts", "data"));
    EXPECT_EQ(testing_support::readFile(folder / "video" / "17.ts"), "data");
    EXPECT_EQ(readAll("video/17.ts"), "data");
    // A folder is not an item, even when it lies on the path of one.
    EXPECT_FALSE(cache.exists("video"));
    EXPECT_TRUE(cache.remove("video/17.ts"));
    // Removing the last file of a subfolder removes the subfolder as well.
    EXPECT_FALSE(fs::exists(folder / "video"));
}

TEST_F(CacheBucketTest, FilesInSubFoldersCountTowardTheLimits) {
    ASSERT_TRUE(cache.open(0, 3, 0));
    ASSERT_TRUE(writeText("a/1", "1"));
    ASSERT_TRUE(writeText("a/2", "22"));
    ASSERT_TRUE(writeText("b/3", "333"));
    ageAhead("a/1", 30);
    ageAhead("a/2", 20);
    ageAhead("b/3", 10);

    // The item being written is the oldest but is kept; the next oldest goes with its emptied folder.
    ASSERT_TRUE(writeText("c/4", "4444"));
    EXPECT_FALSE(fs::exists(folder / "b"));
    EXPECT_TRUE(cache.exists("a/1"));
    EXPECT_TRUE(cache.exists("a/2"));
    EXPECT_TRUE(cache.exists("c/4"));
    EXPECT_EQ(cache.itemCount(), 3);
    // What stays is 1 + 2 + 4 bytes.
    EXPECT_EQ(cache.totalSize(), 7);
}

TEST_F(CacheBucketTest, SizeLimitRemovesOldestFirstButNeverTheItemBeingWritten) {
    ASSERT_TRUE(cache.open(10, 0, 0));
    ASSERT_TRUE(writeText("old", "12345"));
    ASSERT_TRUE(writeText("new", "1234"));
    ageAhead("new", 10);
    // The first two items hold 9 of the 10 bytes allowed. This one brings the sum to 29, and
    // dropping both others still leaves 20, which is accepted because the item being written is
    // exempt.
    ASSERT_TRUE(writeText("huge", std::string(20, 'h')));
    EXPECT_FALSE(cache.exists("old"));
    EXPECT_FALSE(cache.exists("new"));
    EXPECT_EQ(readAll("huge"), std::string(20, 'h'));
    EXPECT_EQ(cache.itemCount(), 1);
    EXPECT_EQ(cache.totalSize(), 20);
}

TEST_F(CacheBucketTest, WholeFileReadsStopAt64MiB) {
    ASSERT_TRUE(cache.open(0, 0, 0));
    testing_support::writeFile(folder / "big", "head");
    constexpr int64_t k64MiB = 67108864;
    // One byte over the limit makes the whole-file read fail, while the read into a caller's
    // buffer still works, being bounded by the buffer. At exactly 64 MiB the whole-file read
    // succeeds.
    fs::resize_file(folder / "big", k64MiB + 1);
    std::string out = "untouched";
    EXPECT_EQ(cache.read("big", out), -1);
    char buffer[4];
    ASSERT_EQ(cache.read("big", buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "head");

    fs::resize_file(folder / "big", k64MiB);
    EXPECT_EQ(cache.read("big", out), k64MiB);
}

TEST_F(CacheBucketTest, ItemsOutliveTheBucketAndExpireByAge) {
    ASSERT_TRUE(cache.open(0, 0, 0));
    ASSERT_TRUE(writeText("v/seg", "kept"));
    ASSERT_TRUE(cache.close());

    CacheBucket reopened{folder.string()};
    ASSERT_TRUE(reopened.open(0, 0, 0));
    std::string out;
    ASSERT_EQ(reopened.read("v/seg", out), 4);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(reopened.itemCount(), 1);

    // Item ages are whole seconds of the latest of its three file times; two seconds make it older than one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    CacheBucket strict{folder.string()};
    ASSERT_TRUE(strict.open(0, 0, 1));
    // By now the item has expired, and its folder "v" has gone with it, or the bucket's folder
    // would not be empty.
    EXPECT_FALSE(strict.exists("v/seg"));
    EXPECT_EQ(strict.itemCount(), 0);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(CacheBucketTest, LinkedFoldersAreNeitherWalkedNorEmptied) {
    fs::create_directories(home.path() / "elsewhere");
    testing_support::writeFile(home.path() / "elsewhere" / "precious", "keep me");
    fs::create_directories(folder);
    fs::create_directory_symlink(home.path() / "elsewhere", folder / "link");
    // With limits of one byte, one item and one second, the linked file would be evicted if the
    // walk followed the link and counted it.
    ASSERT_TRUE(cache.open(1, 1, 1));
    ASSERT_TRUE(writeText("seg", "data"));
    EXPECT_EQ(testing_support::readFile(home.path() / "elsewhere" / "precious"), "keep me");
}

TEST(CacheBucketWithoutFolderTest, RefusesEveryKey) {
    CacheBucket cache{""};
    // open reports success although the bucket stays closed, so only isOpened tells whether it can
    // store.
    EXPECT_TRUE(cache.open(0, 0, 0));
    EXPECT_FALSE(cache.isOpened());
    // If the key were simply joined to a missing folder with a slash, it would become this
    // absolute path under /tmp.
    EXPECT_FALSE(cache.write("tmp/palvue-cache-probe", "x", 1));
    EXPECT_FALSE(fs::exists("/tmp/palvue-cache-probe"));
    EXPECT_FALSE(cache.exists("tmp"));
}

}  // namespace
