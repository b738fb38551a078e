/*
 * Checks SecureStore on real files under a temporary home: their modes, what a second instance
 * reads, and recovery from a damaged file. Each test creates its TempHome before asking for the
 * store, because the store's path lies beneath it.
 */
#include "platform/security/SecureStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"

namespace {

// Keeps the permission bits only. If stat fails, that is reported and the zeroed struct gives mode
// 0.
unsigned modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(SecureStore, SecretsAreReadableByTheOwnerOnly) {
    testing_support::TempHome home;
    // A permissive umask must not leak into the file's mode.
    auto old = ::umask(0);
    auto store = SecureStore::standard();
    ASSERT_TRUE(store->setString("{\"token\":\"t\"}", "userinfo"));
    ::umask(old);
    EXPECT_EQ(store->path(), (home.path() / "Library" / "Keychain" / "secure-store.json").string());
    EXPECT_EQ(modeOf(store->path()), 0600u);
    EXPECT_EQ(modeOf(std::filesystem::path(store->path()).parent_path().string()), 0700u);
}

TEST(SecureStore, ValuesSurviveANewInstanceAndRemovalClearsThem) {
    testing_support::TempHome home;
    auto store = SecureStore::standard();
    ASSERT_TRUE(store->setString("a", "one"));
    ASSERT_TRUE(store->setString("b", "two"));
    SecureStore reopened(store->path());
    EXPECT_EQ(reopened.stringForKey("one"), "a");
    EXPECT_TRUE(reopened.removeObjectForKey("one"));
    // `store` was opened before the removal made through `reopened`, so it must not answer from
    // values it read earlier.
    EXPECT_FALSE(store->stringForKey("one"));
    EXPECT_EQ(store->stringForKey("two"), "b");
    EXPECT_TRUE(store->removeAll());
    EXPECT_FALSE(store->stringForKey("two"));
    EXPECT_FALSE(std::filesystem::exists(store->path()));
}

TEST(SecureStore, ADamagedFileReadsAsEmpty) {
    testing_support::TempHome home;
    auto store = SecureStore::standard();
    ASSERT_TRUE(store->setString("a", "one"));
    std::ofstream(store->path(), std::ios::trunc) << "{not json";
    EXPECT_FALSE(store->stringForKey("one"));
    // Damage does not block writing: the next set replaces the unreadable content.
    ASSERT_TRUE(store->setString("b", "two"));
    EXPECT_EQ(store->stringForKey("two"), "b");
}

}  // namespace
