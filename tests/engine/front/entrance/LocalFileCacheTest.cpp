#include "engine/front/entrance/LocalFileCache.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using core::entrance::LocalFileCache;

// A file description as stat gives it, last changed a minute ago.
struct stat settledFile(off_t size) {
    struct stat info {};
    info.st_dev = 1;
    info.st_ino = 42;
    info.st_size = size;
    info.st_mtim.tv_sec = std::time(nullptr) - 60;
    info.st_ctim = info.st_mtim;
    return info;
}

std::shared_ptr<const std::string> bytes(size_t size, char fill = 'x') {
    return std::make_shared<const std::string>(size, fill);
}

TEST(LocalFileCacheTest, KeptContentsAreSharedWhileTheFileIsUnchanged) {
    LocalFileCache cache(16, 64);
    struct stat info = settledFile(8);
    auto contents = bytes(8);
    cache.store("/a.ts", info, contents);
    EXPECT_EQ(cache.find("/a.ts", info), contents);
    EXPECT_EQ(cache.find("/b.ts", info), nullptr);
}

TEST(LocalFileCacheTest, AnyChangeOfTheFileDropsItsContents) {
    struct Case {
        const char* what;
        void (*change)(struct stat&);
    };
    const Case cases[] = {
        {"size", [](struct stat& s) { s.st_size += 1; }},
        {"inode", [](struct stat& s) { s.st_ino += 1; }},
        {"device", [](struct stat& s) { s.st_dev += 1; }},
        {"modified seconds", [](struct stat& s) { s.st_mtim.tv_sec += 1; }},
        {"modified nanoseconds", [](struct stat& s) { s.st_mtim.tv_nsec += 1; }},
        {"changed", [](struct stat& s) { s.st_ctim.tv_nsec += 1; }},
    };
    for (const auto& c : cases) {
        LocalFileCache cache(16, 64);
        struct stat info = settledFile(8);
        cache.store("/a.ts", info, bytes(8));
        struct stat changed = info;
        c.change(changed);
        EXPECT_EQ(cache.find("/a.ts", changed), nullptr) << c.what;
        EXPECT_EQ(cache.totalBytes(), 0u) << c.what;
        // Dropped for good, not only hidden from the changed file.
        EXPECT_EQ(cache.find("/a.ts", info), nullptr) << c.what;
    }
}

TEST(LocalFileCacheTest, RecentlyChangedOrOversizedFilesAreNotKept) {
    LocalFileCache cache(16, 64);
    struct stat recent = settledFile(8);
    recent.st_mtim.tv_sec = std::time(nullptr);
    cache.store("/recent.ts", recent, bytes(8));
    EXPECT_EQ(cache.find("/recent.ts", recent), nullptr);

    struct stat touched = settledFile(8);
    touched.st_ctim.tv_sec = std::time(nullptr);
    cache.store("/touched.ts", touched, bytes(8));
    EXPECT_EQ(cache.find("/touched.ts", touched), nullptr);

    struct stat large = settledFile(17);
    cache.store("/large.ts", large, bytes(17));
    EXPECT_EQ(cache.find("/large.ts", large), nullptr);

    // Contents that do not match the size stat saw (the file changed while read) are not kept.
    struct stat shrunk = settledFile(8);
    cache.store("/shrunk.ts", shrunk, bytes(5));
    EXPECT_EQ(cache.find("/shrunk.ts", shrunk), nullptr);
    EXPECT_EQ(cache.totalBytes(), 0u);
}

TEST(LocalFileCacheTest, TheLeastRecentlyUsedFilesLeaveToStayWithinTheTotal) {
    LocalFileCache cache(16, 40);
    struct stat info = settledFile(16);
    cache.store("/a.ts", info, bytes(16, 'a'));
    cache.store("/b.ts", info, bytes(16, 'b'));
    ASSERT_NE(cache.find("/a.ts", info), nullptr);
    cache.store("/c.ts", info, bytes(16, 'c'));
    EXPECT_EQ(cache.totalBytes(), 32u);
    EXPECT_EQ(cache.find("/b.ts", info), nullptr);
    EXPECT_EQ(*cache.find("/a.ts", info), std::string(16, 'a'));
    EXPECT_EQ(*cache.find("/c.ts", info), std::string(16, 'c'));

    // Storing a path again replaces its contents instead of counting them twice.
    cache.store("/c.ts", info, bytes(16, 'C'));
    EXPECT_EQ(cache.totalBytes(), 32u);
    EXPECT_EQ(*cache.find("/c.ts", info), std::string(16, 'C'));
}

}  // namespace
