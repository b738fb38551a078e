// The download folder's fence: what a request or a stored task may name, and what may be removed.

#include "engine/download/DownloadRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(DownloadRootTest, ConfinesEveryPathToTheFolder) {
    testing_support::TempHome home(false);
    fs::path root = home.path() / "downloads";
    fs::create_directories(root / "inside");
    fs::create_directories(home.path() / "outside");
    // The link lies inside the folder but its target does not, so a check on the path's text alone
    // would pass both link-out cases below.
    fs::create_symlink(home.path() / "outside", root / "link-out");
    logic::download::DownloadRoot fence(root.string());
    struct Case {
        std::string path;
        bool inside;
    };
    // A relative path is taken from the fence's folder, not the working directory, and nothing
    // need exist yet: new/deep/c is never created. Two ".." after inside climb first to the root,
    // then out of it. The last case gives its length, 3, to keep the zero byte; without it the
    // string would end at "a".
    const Case cases[] = {
        {(root / "inside" / "a.mp4").string(), true},
        {"relative/b.mp4", true},
        {(root / "new" / "deep" / "c").string(), true},
        {root.string(), false},
        {(root / "..").string(), false},
        {(root / "inside" / ".." / ".." / "outside" / "x").string(), false},
        {"../outside/x", false},
        {"/etc/cron.d/x", false},
        {(root / "link-out" / "x").string(), false},
        {(root / "link-out").string(), false},
        {"", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fence.contains(c.path), c.inside) << c.path;
    // With no folder named, nothing is inside, not even an absolute path.
    EXPECT_FALSE(logic::download::DownloadRoot("").contains((root / "a").string()));
}

TEST(DownloadRootTest, RemovesTreesOnlyInsideAndNeverFollowsLinks) {
    testing_support::TempHome home(false);
    fs::path root = home.path() / "downloads";
    fs::create_directories(root / "item");
    fs::create_directories(home.path() / "outside");
    testing_support::writeFile(home.path() / "outside" / "keep", "x");
    testing_support::writeFile(root / "item" / "0.ts", "x");
    // Removing item must delete this link alone; the file keep behind it shows whether the removal
    // went through.
    fs::create_symlink(home.path() / "outside", root / "item" / "link");
    fs::create_symlink(home.path() / "outside", root / "link-out");
    logic::download::DownloadRoot fence(root.string());

    // The refused calls come first, so the existence checks at the end cover them too.
    EXPECT_FALSE(fence.removeTree(root.string()));
    EXPECT_FALSE(fence.removeTree((root / "link-out").string()));
    EXPECT_FALSE(fence.removeTree((root / "..").string()));
    EXPECT_TRUE(fence.removeTree((root / "item").string()));
    EXPECT_FALSE(fs::exists(root / "item"));
    EXPECT_TRUE(fs::exists(home.path() / "outside" / "keep"));
    EXPECT_TRUE(fs::exists(root));
}

}  // namespace
