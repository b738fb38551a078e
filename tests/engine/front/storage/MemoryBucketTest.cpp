/*
 * Checks how MemoryBucket stores, grows, evicts and removes blocks, and where the bytes of large
 * blocks live. SetUp opens the bucket and lowers its capacity to the 30 MiB floor, so tests can
 * work out evictions in whole MiB whatever memory the machine has. Writing enforces that capacity
 * by dropping the least recently written other blocks, whereas reserving may exceed it. The data
 * size follows block lengths, so reserved bytes count before they are written.
 */
#include "engine/front/storage/MemoryBucket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

namespace {

using core::storage::Bucket;
using core::storage::MemoryBucket;

constexpr int64_t kMemoryMiB = 1048576;
// A bucket's capacity is never below 30 MiB; its ceiling is at most 1000 MiB.
constexpr int64_t kMemoryCapacityFloor = 30 * kMemoryMiB;
constexpr int64_t kMemoryCapacityCeiling = 1000 * kMemoryMiB;

class MemoryBucketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bucket.open());
        bucket.setCapacity(0);
        // The eviction tests rest on this exact figure; a failure here stops the test before its
        // body runs.
        ASSERT_EQ(bucket.dataCapacity(), kMemoryCapacityFloor);
    }

    bool writeFilled(const std::string& key, int64_t offset, int64_t length, char fill) {
        std::string data(static_cast<size_t>(length), fill);
        return bucket.write(key, offset, data.data(), length);
    }

    MemoryBucket bucket;
};

// Whether some mapping of this process begins exactly at `address`.
bool mappingStartsAt(const void* address) {
    // This file exists on Linux. If it cannot be opened, the loop never runs and the answer is
    // false.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // A line starts with an address range such as "7f00a000-7f00b000", in hexadecimal without
        // a prefix, so the text before the dash is the start of the mapping.
        if (std::stoull(line.substr(0, line.find('-')), nullptr, 16) == reinterpret_cast<uintptr_t>(address))
            return true;
    }
    return false;
}

TEST_F(MemoryBucketTest, OpenDropsBlocksAndTakesAShareOfMemory) {
    ASSERT_TRUE(bucket.write("k", 0, "abc", 3));
    // Opening an open bucket starts afresh: its blocks go, and the capacity that SetUp lowered is
    // worked out again.
    ASSERT_TRUE(bucket.open());
    EXPECT_FALSE(bucket.exists("k"));
    EXPECT_EQ(bucket.dataSize(), 0);
    EXPECT_TRUE(bucket.isOpened());
    EXPECT_GE(bucket.dataCapacity(), 30 * kMemoryMiB);
    EXPECT_LE(bucket.dataCapacity(), 60 * kMemoryMiB);
    EXPECT_GE(bucket.capacityCeiling(), bucket.dataCapacity());
    // Memory counts as low exactly when the ceiling has come down to the floor, which leaves the
    // capacity no room to grow.
    EXPECT_EQ(bucket.lowMemory(), bucket.capacityCeiling() == 30 * kMemoryMiB);
}

TEST_F(MemoryBucketTest, ReservedRangesReadAsZerosAndAbsentKeysAsMinusOne) {
    ASSERT_TRUE(bucket.reserve("k", 10));
    ASSERT_TRUE(bucket.write("k", 2, "abc", 3));
    EXPECT_EQ(bucket.dataSize(), 10);

    std::string out;
    ASSERT_EQ(bucket.read("k", 0, out), 10);
    EXPECT_EQ(out, std::string("\0\0abc\0\0\0\0\0", 10));
    // Two of the ten bytes lie past offset 8, and they replace the earlier contents of out instead
    // of being appended.
    ASSERT_EQ(bucket.read("k", 8, out), 2);
    EXPECT_EQ(out, std::string(2, '\0'));
    // An offset beyond the end gives 0, not -1, which tells a block read to its end from a key
    // that is absent.
    EXPECT_EQ(bucket.read("k", 20, out), 0);
    // With a null buffer of length 0 the result is the number of bytes left, 10 - 3 = 7.
    EXPECT_EQ(bucket.read("k", 3, nullptr, 0), 7);

    char buffer[2];
    EXPECT_EQ(bucket.read("k", 3, buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");

    EXPECT_FALSE(bucket.exists("absent"));
    EXPECT_EQ(bucket.read("absent", 0, out), -1);
    EXPECT_EQ(bucket.read("absent", 0, buffer, sizeof buffer), -1);
}

TEST_F(MemoryBucketTest, ReserveKeepsALongerBlockAndEvictsNothing) {
    ASSERT_TRUE(writeFilled("a", 0, 20 * kMemoryMiB, 'a'));
    // Together the blocks reach 40 MiB against a capacity of 30, yet "a" stays, because only a
    // write evicts.
    ASSERT_TRUE(bucket.reserve("b", 20 * kMemoryMiB));
    EXPECT_TRUE(bucket.exists("a"));
    EXPECT_EQ(bucket.dataSize(), 40 * kMemoryMiB);
    // A reservation is a minimum length: asking for 5 bytes does not cut the 20 MiB block.
    ASSERT_TRUE(bucket.reserve("a", 5));
    EXPECT_EQ(bucket.read("a", 0, nullptr, 0), 20 * kMemoryMiB);
}

TEST_F(MemoryBucketTest, WriteEvictsTheLeastRecentlyWrittenOtherBlock) {
    ASSERT_TRUE(writeFilled("k1", 0, 12 * kMemoryMiB, '1'));
    ASSERT_TRUE(writeFilled("k2", 0, 12 * kMemoryMiB, '2'));
    // Rewriting a piece of k1 makes k2 the least recently written.
    ASSERT_TRUE(bucket.write("k1", 0, "x", 1));
    // A third block would bring the sum to 36 MiB, so k2 goes and 24 MiB remain.
    ASSERT_TRUE(writeFilled("k3", 0, 12 * kMemoryMiB, '3'));

    EXPECT_TRUE(bucket.exists("k1"));
    EXPECT_FALSE(bucket.exists("k2"));
    EXPECT_TRUE(bucket.exists("k3"));
    EXPECT_EQ(bucket.dataSize(), 24 * kMemoryMiB);
}

TEST_F(MemoryBucketTest, OversizedWriteEvictsEveryOtherBlockButNeverItself) {
    ASSERT_TRUE(writeFilled("a", 0, 10 * kMemoryMiB, 'a'));
    ASSERT_TRUE(writeFilled("b", 0, 10 * kMemoryMiB, 'b'));
    // At 31 MiB the block exceeds the capacity on its own. Both others are dropped, and it is kept
    // all the same, since a write never evicts its own block.
    ASSERT_TRUE(writeFilled("big", 0, 31 * kMemoryMiB, 'x'));
    EXPECT_FALSE(bucket.exists("a"));
    EXPECT_FALSE(bucket.exists("b"));
    EXPECT_EQ(bucket.dataSize(), 31 * kMemoryMiB);

    // Starting where the block ends, this extends it to 32 MiB; the first and last bytes show that
    // the old data stayed in place.
    ASSERT_TRUE(writeFilled("big", 31 * kMemoryMiB, kMemoryMiB, 'y'));
    std::string out;
    ASSERT_EQ(bucket.read("big", 0, out), 32 * kMemoryMiB);
    EXPECT_EQ(out.front(), 'x');
    EXPECT_EQ(out.back(), 'y');
    EXPECT_EQ(bucket.dataSize(), 32 * kMemoryMiB);
}

TEST_F(MemoryBucketTest, BlockGrowthFromUntrustedSizesIsRefused) {
    const int64_t limit = bucket.maxBlockSize();
    ASSERT_GE(limit, kMemoryCapacityFloor);
    ASSERT_LE(limit, kMemoryCapacityCeiling);

    struct Case {
        int64_t offset;
        int64_t length;
    };
    const char byte = 'x';
    // The first case ends one byte past the limit. In the second, offset plus length does not fit
    // in 64 bits, so the bounds check has to refuse it without relying on that sum.
    for (Case c : {Case{limit, 1}, Case{std::numeric_limits<int64_t>::max(), 1}, Case{-1, 1}, Case{0, -1}}) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        EXPECT_FALSE(bucket.write("k", c.offset, &byte, c.length));
    }
    for (int64_t size : {limit + 1, std::numeric_limits<int64_t>::max(), int64_t{-1}}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(bucket.reserve("k", size));
    }
    EXPECT_FALSE(bucket.exists("k"));
    EXPECT_EQ(bucket.dataSize(), 0);

    ASSERT_TRUE(bucket.write("k", 0, "abc", 3));
    std::string out;
    // A negative offset gives -1 even though the key exists, the same answer as for an absent key.
    EXPECT_EQ(bucket.read("k", -1, out), -1);
}

TEST_F(MemoryBucketTest, SetCapacityStaysBetweenFloorAndCeiling) {
    const int64_t ceiling = bucket.capacityCeiling();
    // The cases need a value strictly between floor and ceiling, here floor + 1, and there is none
    // when the two lie this close.
    if (ceiling <= kMemoryCapacityFloor + 1) {
        GTEST_SKIP() << "the machine has too little available memory for a ceiling above the floor";
    }
    struct Case {
        int64_t requested;
        int64_t expected;
    };
    for (Case c : {Case{0, kMemoryCapacityFloor}, Case{-5, kMemoryCapacityFloor},
                   Case{kMemoryCapacityFloor, kMemoryCapacityFloor},
                   Case{kMemoryCapacityFloor + 1, kMemoryCapacityFloor + 1}, Case{ceiling, ceiling},
                   Case{ceiling + 1, ceiling}}) {
        SCOPED_TRACE(c.requested);
        const int64_t before = bucket.dataCapacity();
        // setCapacity returns the capacity that was in force before the call, not the one it has
        // just set.
        EXPECT_EQ(bucket.setCapacity(c.requested), before);
        EXPECT_EQ(bucket.dataCapacity(), c.expected);
    }
}

TEST_F(MemoryBucketTest, CountBlocksBelowMatchesPatternAndNumericLastPart) {
    for (const char* key : {"channel://c1/1", "channel://c1/5", "channel://c2/3", "channel://c1/x", "7"}) {
        ASSERT_TRUE(bucket.reserve(key, 1));
    }
    struct Case {
        const char* pattern;
        int limit;
        int expected;
    };
    // The limit itself is excluded. For "c1" below 5 only segment 1 counts, as 5 is not below 5
    // and "x" is not a number; a limit of 6 brings in segment 5 and gives 2.
    for (Case c :
         {Case{"c1", 5, 1}, Case{"c1", 6, 2}, Case{"", 10, 4}, Case{"c2", 3, 0}, Case{"none", 100, 0}}) {
        SCOPED_TRACE(std::string(c.pattern) + " below " + std::to_string(c.limit));
        EXPECT_EQ(bucket.countBlocksBelow(c.pattern, c.limit), c.expected);
    }
}

TEST_F(MemoryBucketTest, MarkAndRemove) {
    // Marking an absent key fails and does not create a block.
    EXPECT_FALSE(bucket.mark("k", true));
    ASSERT_TRUE(bucket.write("k", 0, "abcd", 4));
    ASSERT_TRUE(bucket.mark("k", true));
    EXPECT_TRUE(bucket.isMarked("k"));
    // The result tells whether the block was found, not the new state of the mark, so clearing a
    // mark returns true as well.
    ASSERT_TRUE(bucket.mark("k", false));
    EXPECT_FALSE(bucket.isMarked("k"));

    EXPECT_TRUE(bucket.remove("k"));
    EXPECT_FALSE(bucket.remove("k"));
    EXPECT_FALSE(bucket.exists("k"));
    EXPECT_EQ(bucket.dataSize(), 0);
}

// A channel's segments go in one walk, and only they: not another channel's whose name the first one
// begins, nor a key below the channel's that is not a segment number.
TEST_F(MemoryBucketTest, RemoveNumberedTakesOnlyTheSegmentsOfOneChannel) {
    for (const char* key : {"channel://c1/1", "channel://c1/25", "channel://c1/x", "channel://c1/2/3",
                            "channel://c1/", "channel://c10/4", "channel://c2/1", "channel://c1"}) {
        ASSERT_TRUE(bucket.write(key, 0, "abcd", 4)) << key;
    }
    EXPECT_EQ(bucket.removeNumbered("channel://c1/"), 2);
    EXPECT_FALSE(bucket.exists("channel://c1/1"));
    EXPECT_FALSE(bucket.exists("channel://c1/25"));
    for (const char* key : {"channel://c1/x", "channel://c1/2/3", "channel://c1/", "channel://c10/4",
                            "channel://c2/1", "channel://c1"})
        EXPECT_TRUE(bucket.exists(key)) << key;
    EXPECT_EQ(bucket.dataSize(), 6 * 4);
    EXPECT_EQ(bucket.removeNumbered("channel://none/"), 0);
}

TEST_F(MemoryBucketTest, CloseDropsEverything) {
    ASSERT_TRUE(bucket.write("k", 0, "abcd", 4));
    EXPECT_TRUE(bucket.close());
    EXPECT_FALSE(bucket.isOpened());
    EXPECT_FALSE(bucket.exists("k"));
    EXPECT_EQ(bucket.dataSize(), 0);
}

}  // namespace

TEST_F(MemoryBucketTest, RangeReadsTakeOnlyWhatTheBlockHolds) {
    ASSERT_TRUE(bucket.write("k", 0, "0123456789", 10));
    // A range that runs past the end is cut: 100 bytes from offset 8 of 10 give 2. Starting at or
    // beyond the end gives 0, and a negative offset or length gives -1.
    const struct {
        const char* key;
        int64_t offset;
        int64_t length;
        int64_t result;
        const char* out;
    } cases[] = {
        {"k", 0, 10, 10, "0123456789"},
        {"k", 3, 4, 4, "3456"},
        {"k", 8, 100, 2, "89"},
        {"k", 10, 5, 0, ""},
        {"k", 20, 5, 0, ""},
        {"k", 2, 0, 0, ""},
        {"k", -1, 5, -1, ""},
        {"k", 0, -1, -1, ""},
        {"absent", 0, 5, -1, ""},
    };
    for (const auto& c : cases) {
        // The old text must be gone in every case, failures included, so callers never see bytes
        // of an earlier read.
        std::string out = "stale";
        EXPECT_EQ(bucket.readRange(c.key, c.offset, c.length, out), c.result) << c.key << " " << c.offset;
        EXPECT_EQ(out, c.out) << c.key << " " << c.offset << "+" << c.length;
        // The general path every bucket shares gives the same answer.
        std::string general = "stale";
        // The qualified name switches off virtual dispatch, so the base class's version runs on
        // the same block.
        EXPECT_EQ(bucket.Bucket::readRange(c.key, c.offset, c.length, general), c.result) << c.key;
        EXPECT_EQ(general, c.out) << c.key << " " << c.offset << "+" << c.length;
    }
}

namespace {

// A vod's segments pass through the bucket for as long as it plays; held among the heap's short-lived
// buffers they left holes that grew the process with the vod's length.
TEST_F(MemoryBucketTest, SegmentSizedBlocksLiveInPagesOfTheirOwn) {
    core::storage::BlockBytes segment(300000, 'x');
    // The data pointer itself must begin a mapping, so nothing, not even an allocator's header,
    // may lie in front of the bytes. Small blocks stay on the ordinary heap.
    EXPECT_TRUE(mappingStartsAt(segment.data()));
    core::storage::BlockBytes small(100, 'x');
    EXPECT_FALSE(mappingStartsAt(small.data()));

    // A segment written piece by piece into a reserved block reads back whole and by range, and its
    // pages go when it is evicted.
    const int64_t size = 3 * 131072 + 5;
    ASSERT_TRUE(bucket.reserve("s", size));
    std::string bytes(static_cast<size_t>(size), '\0');
    // The pattern repeats every 251 bytes, which does not divide the piece size, so a piece stored
    // at the wrong multiple of 131072 would not match.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    for (int64_t offset = 0; offset < size; offset += 131072)
        ASSERT_TRUE(
            bucket.write("s", offset, bytes.data() + offset, std::min<int64_t>(131072, size - offset)));
    std::string whole;
    EXPECT_EQ(bucket.read("s", 0, whole), size);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of almost 400 KB.
    EXPECT_TRUE(whole == bytes);
    std::string part;
    EXPECT_EQ(bucket.readRange("s", 200000, 10, part), 10);
    EXPECT_EQ(part, bytes.substr(200000, 10));
    // This block fills the 30 MiB exactly, so it fits only once "s" is gone.
    ASSERT_TRUE(writeFilled("big", 0, kMemoryCapacityFloor, 'b'));
    EXPECT_FALSE(bucket.exists("s"));
    EXPECT_EQ(bucket.dataSize(), kMemoryCapacityFloor);
}

}  // namespace
