// Clearing the cache from settings: it empties only the image cache folder and the "stack-logs" entries of
// the temporary folder, never anything a link inside points at, and the row's size follows the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Scenes/Settings/QVImageDiskCache.h"
#include "Scenes/Settings/QVSetingViewController.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/TestSupport.h"

namespace {

namespace diskfs = std::filesystem;

// Creates missing parent folders first, since opening a file does not. The stream is a temporary
// that closes at the end of the statement, so the full size is on disk when the function returns.
void writeBytes(const diskfs::path& path, std::size_t bytes) {
    diskfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST(ImageDiskCacheSizeText, FormatsMegabytes) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Zero has a short form of its own, while a single byte already shows two decimals. The last
    // case checks rounding: 12949913 / 1048576 is about 12.3499994, which cutting off would turn
    // into 12.34.
    for (const auto& c : {Case{0, "0M"}, Case{1, "0.00M"}, Case{1048576, "1.00M"}, Case{1572864, "1.50M"},
                          Case{12949913, "12.35M"}}) {
        EXPECT_EQ(QVImageDiskCache::sizeText(c.bytes), c.text) << c.bytes;
    }
}

TEST(ImageDiskCacheClearing, RemovesOnlyTheCacheAndNeverALinksTarget) {
    // Gives the test a home folder of its own, so that clearing can't touch the files of other
    // tests.
    testing_support::TempHome home;
    diskfs::path cache = QVImageDiskCache::directory();
    diskfs::path outside = home.path() / "Documents" / "keep";
    // These two files make up 1048576 + 524288 = 1572864 bytes, or 1.50M. Following both links
    // below would add 4096 twice and give 1581056.
    writeBytes(cache / "a.img", 1048576);
    writeBytes(cache / "sub" / "b.img", 524288);
    writeBytes(outside / "download.mp4", 4096);
    diskfs::create_directory_symlink(outside, cache / "linked-folder");
    diskfs::create_symlink(outside / "download.mp4", cache / "linked-file");
    diskfs::path tmp = Sandbox::temporaryDirectory();
    // The name has "stack-logs" in its middle and the file lies one folder down, so both matching
    // by prefix and looking just at the top level would miss it.
    writeBytes(tmp / "deep" / "app-stack-logs.index", 10);
    writeBytes(tmp / "deep" / "other.txt", 10);
    // A neighbour of the image cache under the same caches folder, there to catch clearing that
    // reaches too high.
    writeBytes(diskfs::path(Sandbox::cachesDirectory()) / "engine" / "segment.ts", 100);

    EXPECT_EQ(QVImageDiskCache::diskSize(), 1572864u) << "links are not counted";
    EXPECT_EQ(QVSetingViewController::getCacheImageSize(), "1.50M");

    QVImageDiskCache::removeStackLogs();
    QVImageDiskCache::clearDisk();

    EXPECT_EQ(QVImageDiskCache::diskSize(), 0u);
    EXPECT_EQ(QVSetingViewController::getCacheImageSize(), "0M");
    // The folder itself stays and is merely emptied.
    EXPECT_TRUE(diskfs::is_directory(cache));
    EXPECT_TRUE(diskfs::is_empty(cache));
    EXPECT_EQ(diskfs::file_size(outside / "download.mp4"), 4096u) << "a link's target stays";
    EXPECT_FALSE(diskfs::exists(tmp / "deep" / "app-stack-logs.index"));
    EXPECT_TRUE(diskfs::exists(tmp / "deep" / "other.txt"));
    EXPECT_TRUE(diskfs::exists(diskfs::path(Sandbox::cachesDirectory()) / "engine" / "segment.ts"));
}

TEST(ImageDiskCacheClearing, ACacheFolderThatIsALinkIsLeftAlone) {
    testing_support::TempHome home;
    diskfs::path elsewhere = home.path() / "elsewhere";
    writeBytes(elsewhere / "precious.bin", 2048);
    // Creates just the parent, because the link needs the cache folder's own name to be free.
    diskfs::create_directories(diskfs::path(Sandbox::cachesDirectory()));
    diskfs::create_directory_symlink(elsewhere, QVImageDiskCache::directory());

    // The 2048 bytes behind the link are not counted, which matches the clearing below leaving
    // them alone.
    EXPECT_EQ(QVImageDiskCache::diskSize(), 0u);
    QVImageDiskCache::clearDisk();
    EXPECT_TRUE(diskfs::exists(elsewhere / "precious.bin"));
}

}  // namespace
