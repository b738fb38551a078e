// The segment files of an HLS download on a real folder: one "<id>.ts" per object, at most eight open,
// the least recently written closed first, nothing made by a look, nothing usable while closed; the
// writes go to the disk on the writer thread while reads see them at once.

#include "engine/download/FileBucket.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>

#include "engine/download/FileWorker.h"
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
    // Every write given is on the disk and the loop has heard of it.
    void settle() {
        bucket_.settle();
        loop_.restart();
        loop_.poll();
    }
    // Keeps the writer busy until the returned promise is set.
    std::promise<void> blockWriter() {
        std::promise<void> release;
        writer_.post([wait = release.get_future().share()] { wait.wait(); });
        return release;
    }

    testing_support::TempHome home_{false};
    boost::asio::io_context loop_;
    logic::download::FileWorker writer_{loop_};
    logic::download::FileBucket bucket_{writer_};
};

TEST_F(FileBucketTest, EachObjectIsOneFileNamedAfterItsLastPart) {
    put(17, "seventeen");
    settle();
    EXPECT_EQ(bucket_.pathOf(key(17)), fileOf(17).string());
    EXPECT_EQ(testing_support::readFile(fileOf(17)), "seventeen");
    // Pieces land at their offsets in any order; the file grows to hold them.
    ASSERT_TRUE(bucket_.write(key(18), 5, "world", 5));
    ASSERT_TRUE(bucket_.write(key(18), 0, "hello", 5));
    std::string back;
    EXPECT_EQ(bucket_.read(key(18), 0, back), 10);
    EXPECT_EQ(back, "helloworld");
    settle();
    EXPECT_EQ(testing_support::readFile(fileOf(18)), "helloworld");
}

// The loop never waits on the disk: a write returns while the writer is stuck, and reads of the
// object see its bytes (and a later write over them) before the file has any.
TEST_F(FileBucketTest, ReadsSeeWritesTheDiskDoesNotHoldYet) {
    put(1, "first");
    settle();
    std::promise<void> release = blockWriter();
    ASSERT_TRUE(bucket_.write(key(1), 5, "-second", 7));
    ASSERT_TRUE(bucket_.write(key(1), 0, "FIRST", 5));
    ASSERT_TRUE(bucket_.write(key(2), 0, "two", 3));
    EXPECT_EQ(bucket_.backlog(), 15);
    EXPECT_EQ(testing_support::readFile(fileOf(1)), "first");
    EXPECT_FALSE(fs::exists(fileOf(2)));
    // Not on the disk yet, yet there for the loop.
    EXPECT_TRUE(bucket_.exists(key(2)));
    std::string back;
    EXPECT_EQ(bucket_.read(key(1), 0, back), 12);
    EXPECT_EQ(back, "FIRST-second");
    EXPECT_EQ(bucket_.readRange(key(1), 3, 4, back), 4);
    EXPECT_EQ(back, "ST-s");
    EXPECT_EQ(bucket_.read(key(2), 0, back), 3);
    EXPECT_EQ(back, "two");

    bool caughtUp = false;
    bucket_.whenBacklogAtMost(0, [&] { caughtUp = true; });
    EXPECT_FALSE(caughtUp);
    // What follows the writes on the writer (an index save) finds them on the disk.
    std::string seenAfter;
    bucket_.whenWritten([&](bool intact) {
        if (intact)
            seenAfter = testing_support::readFile(fileOf(1)) + "|" + testing_support::readFile(fileOf(2));
    });
    release.set_value();
    settle();
    EXPECT_TRUE(caughtUp);
    EXPECT_EQ(seenAfter, "FIRST-second|two");
    EXPECT_EQ(bucket_.backlog(), 0);
    EXPECT_EQ(testing_support::readFile(fileOf(1)), "FIRST-second");
    EXPECT_EQ(testing_support::readFile(fileOf(2)), "two");
    EXPECT_EQ(bucket_.read(key(1), 0, back), 12);
    EXPECT_EQ(back, "FIRST-second");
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
    settle();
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
    settle();
    EXPECT_FALSE(fs::exists(fileOf(1)));
    EXPECT_FALSE(fs::exists(fileOf(2)));
    ASSERT_TRUE(bucket_.reserve(key(1), 4096));
    settle();
    EXPECT_EQ(fs::file_size(fileOf(1)), 4096u);
    EXPECT_TRUE(bucket_.exists(key(1)));
    EXPECT_TRUE(bucket_.remove(key(1)));
    settle();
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
    settle();
    // A write given before the close still reaches the disk.
    EXPECT_EQ(testing_support::readFile(fileOf(4)), "kept");
    EXPECT_FALSE(fs::exists(fileOf(5)));
    ASSERT_TRUE(bucket_.open());
    EXPECT_TRUE(bucket_.exists(key(4)));
}

// A write the disk refuses is told on the loop with its object and error number, and what runs on the
// writer after it hears that the bytes before it are not all on the disk, until the loop has been told.
TEST_F(FileBucketTest, AFailedWriteIsReportedWithItsObjectAndErrorNumber) {
    std::string failedKey;
    int reported = 0;
    bucket_.onWriteFailed = [&](const std::string& object, int error) {
        failedKey = object;
        reported = error;
    };
    put(6, "fits");
    settle();
    EXPECT_EQ(reported, 0);
    std::promise<bool> first;
    bucket_.whenWritten([&](bool intact) { first.set_value(intact); });
    EXPECT_TRUE(first.get_future().get());

    // A segment file that is the full device: every write of it fails as on a full disk.
    fs::create_symlink("/dev/full", fileOf(9));
    ASSERT_TRUE(bucket_.write(key(9), 0, "lost", 4));
    std::promise<bool> before;
    bucket_.whenWritten([&](bool intact) { before.set_value(intact); });
    EXPECT_FALSE(before.get_future().get());
    EXPECT_EQ(reported, 0);
    settle();
    EXPECT_EQ(failedKey, key(9));
    EXPECT_EQ(reported, ENOSPC);
    std::promise<bool> after;
    bucket_.whenWritten([&](bool intact) { after.set_value(intact); });
    EXPECT_TRUE(after.get_future().get());
}

// An object that arrives in one write takes its file's name only once all its bytes are on the disk, and
// a reserve does not size its file first: a write cut short (here by the file size limit, as a kill cuts
// one) leaves nothing there that a restart could take for whole. Other objects are written in place.
TEST_F(FileBucketTest, AnObjectThatArrivesWholeReachesItsNameOnlyWhole) {
    bucket_.arrivesWhole = [](const std::string& object) { return object != key(5); };
    int reported = 0;
    bucket_.onWriteFailed = [&](const std::string&, int error) { reported = error; };
    const std::string data(10000, 'w');
    put(3, data);
    settle();
    EXPECT_EQ(testing_support::readFile(fileOf(3)), data);
    const fs::path incoming = folder() / logic::download::FileBucket::kIncomingName;
    EXPECT_FALSE(fs::exists(incoming));

    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = 4096;
    auto* const handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ASSERT_TRUE(bucket_.reserve(key(4), static_cast<int64_t>(data.size())));
    put(4, data);
    settle();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(reported, EFBIG);
    EXPECT_FALSE(fs::exists(fileOf(4)));
    EXPECT_FALSE(fs::exists(incoming));

    // What a kill left aside is gone once the bucket opens again; a file sized first is filled in place.
    testing_support::writeFile(incoming, "half");
    ASSERT_TRUE(bucket_.open());
    ASSERT_TRUE(bucket_.reserve(key(5), 8));
    ASSERT_TRUE(bucket_.write(key(5), 4, "tail", 4));
    settle();
    EXPECT_FALSE(fs::exists(incoming));
    EXPECT_EQ(testing_support::readFile(fileOf(5)), std::string(4, '\0') + "tail");
}

}  // namespace
