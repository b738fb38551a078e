/*
 * Checks path splitting, file reading and writing, locking, directory work and the mutex against
 * real files and real locks. Each test that touches the disk works in a temporary folder of its
 * own, so the tests can run in any order. Failures come back as false with the reason in errno,
 * which is why errno is compared straight after the failing call, before another call can change
 * it.
 */
#include "engine/front/common/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/front/common/Mutex.h"
#include "engine/front/common/ScopedLock.h"
#include "tests/support/TestSupport.h"

namespace {

using core::common::File;
using core::common::FileInfo;

TEST(FileTest, PathParts) {
    // Backslashes count as separators and come back as forward slashes. The directory of "/a" is
    // "/", while a bare name has none. Only the text after the last dot of the file name is the
    // extension, so a dot in a folder name or at the very end gives none.
    const struct {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    } cases[] = {
        {"/a", "/", "a", ""},       {"a", "", "a", ""},
        {"a/b/c", "a/b", "c", ""},  {"a\\b\\c.txt", "a/b", "c.txt", "txt"},
        {"a/b/", "a/b", "", ""},    {"dir.d/file", "dir.d", "file", ""},
        {"name.", "", "name.", ""}, {"a.tar.gz", "", "a.tar.gz", "gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(File::getDirectory(c.path), c.directory);
        EXPECT_EQ(File::getFileName(c.path), c.name);
        EXPECT_EQ(File::getExtension(c.path), c.extension);
    }
    std::string name = "a/b:c?d&e";
    // The name is changed in place and the result is the number of characters replaced: / : ? and
    // & make 4.
    EXPECT_EQ(File::sanitizeName(name, "_"), 4u);
    EXPECT_EQ(name, "a_b_c_d_e");
    EXPECT_EQ(File::sanitizedName("x|y", "--"), "x--y");
}

TEST(FileTest, OpenReadWriteAndErrors) {
    testing_support::TempHome home(false);
    std::string path = (home.path() / "data.bin").string();
    File file;
    // An object that was never opened answers like a missing file: close() fails with ENOENT and
    // tell() gives -1.
    EXPECT_FALSE(file.close());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(file.tell(), -1);

    ASSERT_TRUE(file.open(path, File::ModeWrite | File::ModeBinary));
    // Opening an object that is already open is refused and leaves the first file in use, as the
    // write below shows.
    EXPECT_FALSE(file.open(path, File::ModeRead));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(file.write("line one\nline two\n", 18, 4), 18);
    EXPECT_EQ(file.getSize(), 18);
    ASSERT_TRUE(file.close());

    // Read and write together keep the existing content; the reads below depend on it.
    ASSERT_TRUE(file.open(path, File::ModeRead | File::ModeWrite));
    std::string line;
    EXPECT_TRUE(file.readLine(line, 100));
    EXPECT_EQ(line, "line one\n");
    // The limit includes one place for the terminator, as with fgets, so 5 yields the four
    // characters "line".
    EXPECT_TRUE(file.readLine(line, 5));
    EXPECT_EQ(line, "line");
    EXPECT_TRUE(file.seek(5, 7));  // an unknown origin counts from the start
    EXPECT_EQ(file.tell(), 5);
    std::string text = "<";
    // read() appends to the string instead of replacing it. From offset 5 of 18 bytes, 13 are
    // left, and they follow the "<" already there.
    EXPECT_EQ(file.read(text, 100), 13);
    EXPECT_EQ(text, "<one\nline two\n");
    // At the end of the file readLine fails and also empties the string, so no old line is left in
    // it.
    EXPECT_FALSE(file.readLine(line, 100));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(file.truncate(4));
    EXPECT_EQ(file.getSize(), 4);
    file.close();

    EXPECT_FALSE(file.open((home.path() / "missing" / "x").string(), File::ModeRead));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileTest, LockFlagKeepsASecondOpenerOut) {
    testing_support::TempHome home(false);
    std::string path = (home.path() / "locked").string();
    testing_support::writeFile(path, "x");
    File first;
    ASSERT_TRUE(first.open(path, File::ModeRead | File::ModeWrite | File::ModeLock));
    File second;
    // Both objects live in one process, so the lock has to belong to the open file; a lock owned
    // by the process would let the second opener in.
    EXPECT_FALSE(second.open(path, File::ModeRead | File::ModeWrite | File::ModeLock));
    EXPECT_FALSE(second.isOpen());
    first.close();
    EXPECT_TRUE(second.open(path, File::ModeRead | File::ModeWrite | File::ModeLock));
}

TEST(FileTest, DirectoriesCopiesAndListings) {
    testing_support::TempHome home(false);
    std::string root = home.path().string();
    ASSERT_TRUE(File::createDirectories(root + "/x"));
    EXPECT_TRUE(File::createDirectories(root + "/x/y/z"));
    EXPECT_TRUE(File::getInfo(root + "/x/y/z").isDirectory);

    std::string source = root + "/x/source.txt";
    testing_support::writeFile(source, std::string(250000, 'q'));
    // The last argument allows overwriting, yet copying a file onto itself is still refused.
    EXPECT_FALSE(File::copy(source, source, true));
    EXPECT_EQ(errno, EEXIST);
    // Another spelling of the same file must not truncate it before it is read.
    EXPECT_FALSE(File::copy(source, root + "/x/../x/source.txt", true));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(File::getInfo(source).size, 250000);
    ASSERT_TRUE(File::copy(source, root + "/x/y/copy.txt"));
    EXPECT_EQ(testing_support::readFile(root + "/x/y/copy.txt").size(), 250000u);
    // Without the overwrite argument an existing target is an error.
    EXPECT_FALSE(File::copy(source, root + "/x/y/copy.txt"));
    EXPECT_EQ(errno, EEXIST);

    std::map<std::string, FileInfo> entries;
    ASSERT_TRUE(File::listDirectory(root + "/x", entries, true));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.begin()->first, "source.txt");
    EXPECT_EQ(entries["source.txt"].size, 250000);
    EXPECT_TRUE(entries["y"].isDirectory);
    // The map still holds two entries from the call above, so a size of 1 shows that the listing
    // replaces its content and stops at the limit. Without details asked for, the size stays -1.
    ASSERT_TRUE(File::listDirectory(root + "/x", entries, false, 1));
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->second.size, -1);
    EXPECT_FALSE(File::listDirectory(root + "/none", entries));

    // The target exists, so this rename relies on its overwrite argument.
    EXPECT_TRUE(File::rename(root + "/x/y/copy.txt", source, true));
    EXPECT_FALSE(File::exists(root + "/x/y/copy.txt"));
    FileInfo missing;
    EXPECT_FALSE(File::getInfo(root + "/none", missing));
    EXPECT_EQ(missing.size, -1);
}

TEST(FileTest, RecursiveRemovalDoesNotFollowLinks) {
    testing_support::TempHome home(false);
    std::string root = home.path().string();
    ASSERT_TRUE(File::createDirectories(root + "/keep"));
    testing_support::writeFile(root + "/keep/precious", "p");
    ASSERT_TRUE(File::createDirectories(root + "/tree/sub"));
    testing_support::writeFile(root + "/tree/sub/file", "f");
    // The link leads out of the tree. Removal has to delete the link itself; following it would
    // destroy the file in keep.
    ASSERT_EQ(symlink((root + "/keep").c_str(), (root + "/tree/link").c_str()), 0);

    // Without recursion a folder that is not empty is refused and stays for the next call.
    EXPECT_FALSE(File::removeDirectory(root + "/tree", false));
    EXPECT_TRUE(File::removeDirectory(root + "/tree", true));
    EXPECT_FALSE(File::exists(root + "/tree"));
    EXPECT_TRUE(File::exists(root + "/keep/precious"));
}

TEST(MutexTest, ErrorCheckingLockRefusesASecondLockFromItsOwner) {
    core::common::Mutex mutex;
    EXPECT_TRUE(mutex.isCreated());
    // The constructor has already created the mutex, so creating it again fails.
    EXPECT_FALSE(mutex.create());
    EXPECT_EQ(errno, EEXIST);
    {
        core::common::ScopedLock lock(mutex);
        EXPECT_TRUE(lock.isLocked());
        // The owner gets a refusal here, where a plain mutex could block its own thread for good.
        EXPECT_FALSE(mutex.lock());
        core::common::ScopedLock notLocked(mutex, false);
        EXPECT_FALSE(notLocked.isLocked());
    }
    // This works only because the scoped lock gave the mutex back at the brace above.
    EXPECT_TRUE(mutex.lock());
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.destroy());
    EXPECT_FALSE(mutex.lock());
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
