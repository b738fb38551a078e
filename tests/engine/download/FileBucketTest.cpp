// The segment files of an HLS download on a real folder: one "<id>.ts" per object, at most eight open,
// the least recently written closed first, nothing made by a look, nothing usable while closed.

#include "engine/download/FileBucket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string key(int id) {
    return "channel://task/" + std::to_string(id);
}

class FileBucketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bucket_.setup(0, "task", folder().string());
        ASSERT_TRUE(bucket_.open());
    }
    fs::path folder() const { return home_.path() / "item"; }
    fs::path fileOf(int id) const { return folder() / (std::to_string(id) + ".ts"); }
    void put(int id, const std::string& data) {
        ASSERT_TRUE(bucket_.write(key(id), 0, data.data(), data.size()));
    }

    testing_support::TempHome home_{false};
    logic::download::FileBucket bucket_;
};

TEST_F(FileBucketTest, EachObjectIsOneFileNamedAfterItsLastPart) {
    put(17, "seventeen");
    EXPECT_EQ(bucket_.pathOf(key(17)), fileOf(17).string());
    EXPECT_EQ(testing_support::readFile(fileOf(17)), "seventeen");
    // Pieces land at their offsets in any order; the file grows to hold them.
    ASSERT_TRUE(bucket_.write(key(18), 5, "world", 5));
    ASSERT_TRUE(bucket_.write(key(18), 0, "hello", 5));
    std::string back;
    EXPECT_EQ(bucket_.read(key(18), 0, back), 10);
    EXPECT_EQ(back, "helloworld");
}

TEST_F(FileBucketTest, ANinthBlockClosesTheLeastRecentlyWrittenOne) {
    for (int id = 0; id < logic::download::FileBucket::kOpenBlocks; ++id)
        put(id, "segment " + std::to_string(id));
    // Block 3 is now the one written longest ago.
    for (int id = 0; id < logic::download::FileBucket::kOpenBlocks; ++id) {
        if (id != 3)
            put(id, "segment " + std::to_string(id));
    }
    put(8, "segment 8");
    EXPECT_EQ(bucket_.openBlocks(), static_cast<size_t>(logic::download::FileBucket::kOpenBlocks));
    std::string back;
    // An open block reads what it holds; a reopened one knows no size until written, so reads nothing.
    EXPECT_EQ(bucket_.read(key(8), 0, back), 9);
    EXPECT_EQ(bucket_.read(key(5), 0, back), 9);
    EXPECT_EQ(bucket_.read(key(3), 0, back), 0);
    // The closed block's file stayed whole on disk.
    EXPECT_EQ(testing_support::readFile(fileOf(3)), "segment 3");
}

TEST_F(FileBucketTest, LookingCreatesNothingWritingAndReservingCreateTheFile) {
    EXPECT_FALSE(bucket_.exists(key(1)));
    EXPECT_FALSE(bucket_.isMarked(key(1)));
    char buffer[4];
    EXPECT_EQ(bucket_.read(key(1), 0, buffer, sizeof buffer), -1);
    EXPECT_FALSE(bucket_.remove(key(2)));
    EXPECT_FALSE(bucket_.mark(key(2), true));
    EXPECT_FALSE(fs::exists(fileOf(1)));
    EXPECT_FALSE(fs::exists(fileOf(2)));
    ASSERT_TRUE(bucket_.reserve(key(1), 4096));
    EXPECT_EQ(fs::file_size(fileOf(1)), 4096u);
    EXPECT_TRUE(bucket_.exists(key(1)));
    EXPECT_TRUE(bucket_.remove(key(1)));
    EXPECT_FALSE(fs::exists(fileOf(1)));
}

TEST_F(FileBucketTest, AClosedBucketRefusesEverythingAndKeepsItsFiles) {
    put(4, "kept");
    ASSERT_TRUE(bucket_.close());
    EXPECT_FALSE(bucket_.exists(key(4)));
    EXPECT_FALSE(bucket_.write(key(5), 0, "x", 1));
    EXPECT_FALSE(bucket_.reserve(key(5), 10));
    char buffer[4];
    EXPECT_EQ(bucket_.read(key(4), 0, buffer, sizeof buffer), -1);
    EXPECT_EQ(testing_support::readFile(fileOf(4)), "kept");
    EXPECT_FALSE(fs::exists(fileOf(5)));
    ASSERT_TRUE(bucket_.open());
    EXPECT_TRUE(bucket_.exists(key(4)));
}

TEST_F(FileBucketTest, AFailedWriteIsReportedWithItsErrorNumber) {
    int reported = 0;
    bucket_.onWriteFailed = [&](int error) { reported = error; };
    put(6, "fits");
    EXPECT_EQ(reported, 0);
    // A segment file that is the full device: every write of it fails as on a full disk.
    fs::create_symlink("/dev/full", fileOf(9));
    EXPECT_FALSE(bucket_.write(key(9), 0, "lost", 4));
    EXPECT_NE(reported, 0);
}

}  // namespace
