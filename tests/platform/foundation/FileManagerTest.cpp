/*
 * Exercises the sandbox folders and the file manager on a real but temporary home folder. The file
 * manager is a shared object, so the tests stay apart by giving each one its own home and building
 * all paths below it. Results are read back through the file manager itself, and failures are
 * checked both by return value and by the error handed out.
 */
#include "platform/foundation/FileManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Error.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(SandboxTest, FoldersLiveUnderTheHomeFromTheEnvironment) {
    testing_support::TempHome home;
    const auto& root = home.path();
    EXPECT_EQ(Sandbox::homeDirectory(), root.string());
    EXPECT_EQ(Sandbox::documentsDirectory(), (root / "Documents").string());
    EXPECT_EQ(Sandbox::libraryDirectory(), (root / "Library").string());
    EXPECT_EQ(Sandbox::cachesDirectory(), (root / "Library" / "Caches").string());
    EXPECT_EQ(Sandbox::temporaryDirectory(), (root / "tmp").string());
    // The test creates none of these itself, so they must be there by the time the accessors have
    // been called.
    for (const char* folder : {"Documents", "Library/Caches", "tmp"}) {
        EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
    }
}

// GoogleTest builds a new fixture for each test, so each starts with a new home even though the
// manager is shared.
class FileManagerTest : public ::testing::Test {
  protected:
    FileManager& files = FileManager::defaultManager();
    testing_support::TempHome home;
    // Turns a path relative to the temporary home into the absolute string the manager takes.
    std::string at(const std::string& relative) { return (home.path() / relative).string(); }
};

TEST_F(FileManagerTest, ExistenceKindsSizesAndListings) {
    ASSERT_TRUE(files.createDirectoryAtPath(at("a/b/c"), true));
    ASSERT_TRUE(files.writeToFile(at("a/one.txt"), "12345"));
    ASSERT_TRUE(files.writeToFile(at("a/b/c/two.bin"), std::string(10, '\0')));

    bool isDirectory = false;
    EXPECT_TRUE(files.fileExistsAtPath(at("a/b"), &isDirectory));
    EXPECT_TRUE(isDirectory);
    // The flag is still true from the folder above, so a false afterwards proves that the call
    // writes it for files too.
    EXPECT_TRUE(files.fileExistsAtPath(at("a/one.txt"), &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(files.fileExistsAtPath(at("nothing"), &isDirectory));

    EXPECT_EQ(files.fileSizeAtPath(at("a/one.txt")), 5u);
    // A folder has no file size: the result is empty, not zero.
    EXPECT_FALSE(files.fileSizeAtPath(at("a/b")));
    // 5 bytes in one.txt plus 10 in two.bin; the folders add nothing.
    EXPECT_EQ(files.totalSizeAtPath(at("a")), 15u);
    // The listing holds direct children only, in name order. The subpaths below go all the way
    // down, with each folder ahead of its contents.
    EXPECT_EQ(files.contentsOfDirectoryAtPath(at("a")), (std::vector<std::string>{"b", "one.txt"}));
    EXPECT_EQ(files.subpathsAtPath(at("a")),
              (std::vector<std::string>{"b", "b/c", "b/c/two.bin", "one.txt"}));
    EXPECT_EQ(files.contentsAtPath(at("a/b/c/two.bin")), std::string(10, '\0'));
}

TEST_F(FileManagerTest, FailuresAreReportedWithAnError) {
    std::shared_ptr<Error> error;
    // The parent x doesn't exist and the flag forbids making it, so the call has to fail.
    EXPECT_FALSE(files.createDirectoryAtPath(at("x/y"), false, &error));
    ASSERT_TRUE(error);
    // Cleared so that the next assertion can't pass on the error left by the previous call.
    error.reset();
    EXPECT_FALSE(files.removeItemAtPath(at("missing"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), CocoaErrorFileNoSuchFile);
    EXPECT_FALSE(files.contentsAtPath(at("missing")));
    // Writing doesn't create missing parent folders.
    EXPECT_FALSE(files.writeToFile(at("no/such/folder/f"), "x", true, &error));
}

TEST_F(FileManagerTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    auto path = at("Documents/final_extract.js");
    files.createDirectoryAtPath(at("Documents"), true);
    ASSERT_TRUE(files.writeToFile(path, std::string(100000, 'a')));
    // Five bytes over 100000: leftovers of the longer content would show in the read below.
    ASSERT_TRUE(files.writeToFile(path, "short"));
    EXPECT_EQ(files.contentsAtPath(path), "short");
    // The listing is compared whole, so a leftover temporary file under another name would fail
    // it.
    EXPECT_EQ(files.contentsOfDirectoryAtPath(at("Documents")),
              (std::vector<std::string>{"final_extract.js"}));
}

TEST_F(FileManagerTest, RemoveTakesWholeTreesAndMoveNeverOverwrites) {
    files.createDirectoryAtPath(at("tree/sub"), true);
    files.writeToFile(at("tree/sub/f"), "x");
    files.writeToFile(at("other"), "y");
    // The target exists, so the move is refused. Both files survive: the target still reads "x",
    // and the source can be moved in the next step.
    EXPECT_FALSE(files.moveItemAtPath(at("other"), at("tree/sub/f")));
    EXPECT_EQ(files.contentsAtPath(at("tree/sub/f")), "x");
    EXPECT_TRUE(files.moveItemAtPath(at("other"), at("moved")));
    EXPECT_EQ(files.contentsAtPath(at("moved")), "y");
    EXPECT_TRUE(files.removeItemAtPath(at("tree")));
    EXPECT_FALSE(files.fileExistsAtPath(at("tree")));
}

}  // namespace
