/*
 * Checks a key-value store that keeps its values in a JSON file: where the file lies, that values
 * outlive the process, how getters convert, and how a damaged file is handled. Tests reach the
 * store either through the shared standard instance, whose path follows the current home folder,
 * or through an instance built on an explicit path. The shared instance is process-wide state, so
 * the fixture resets it around each test and gives each test a temporary home.
 */
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/TestSupport.h"

namespace {

class UserDefaultsTest : public ::testing::Test {
  protected:
    // home_ is a member, so it is built before SetUp and destroyed after TearDown; both resets
    // therefore run while the temporary home is in place.
    void SetUp() override { UserDefaults::resetStandardUserDefaults(); }
    void TearDown() override { UserDefaults::resetStandardUserDefaults(); }
    testing_support::TempHome home_;
};

TEST_F(UserDefaultsTest, StandardInstanceLivesInTheHomesPreferences) {
    auto defaults = UserDefaults::standardUserDefaults();
    // The file is named after the bundle identifier; without one the expected name is just
    // ".json".
    auto identifier = Bundle::mainBundle()->bundleIdentifier().value_or("");
    EXPECT_EQ(defaults->path(), (home_.path() / "Library" / "Preferences" / (identifier + ".json")).string());
    EXPECT_EQ(UserDefaults::standardUserDefaults(), defaults);
}

// Nothing in the parent touches the standard instance between the reset in SetUp and the fork, so
// what it reads afterwards can only come from the file the child wrote.
TEST_F(UserDefaultsTest, ValuesSurviveAProcessRestart) {
    // The child process sets values and ends at once, without synchronize or destructors.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->setString("张三", "userinfo");
        defaults->setBool(true, "QVACCompleteKey");
        defaults->setInteger(3, "PreferredResolutionKey");
        defaults->setInt64(-9000000000LL, "big");
        defaults->setDouble(2.5, "ratio");
        defaults->setStringArray({"a", "b"}, "history");
        defaults->setIntegerArray({1, -2, 3}, "ids");
        // The braces build an object, {"nested": [1, 2]}, because the inner list is a pair that
        // starts with a string.
        defaults->setObject(nlohmann::json{{"nested", {1, 2}}}, "object");
        defaults->setString("gone", "removed");
        defaults->removeObjectForKey("removed");
        // _exit skips destructors and exit handlers, so only what the setters had already written
        // can reach the parent, and the child leaves the parent's fixture alone.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A crash in the child ends the test here instead of showing up below as missing values.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto reopened = UserDefaults::standardUserDefaults();
    EXPECT_EQ(reopened->stringForKey("userinfo"), "张三");
    EXPECT_TRUE(reopened->boolForKey("QVACCompleteKey"));
    EXPECT_EQ(reopened->integerForKey("PreferredResolutionKey"), 3);
    EXPECT_EQ(reopened->int64ForKey("big"), -9000000000LL);
    EXPECT_DOUBLE_EQ(reopened->doubleForKey("ratio"), 2.5);
    EXPECT_EQ(reopened->stringArrayForKey("history"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reopened->integerArrayForKey("ids"), (std::vector<std::int64_t>{1, -2, 3}));
    EXPECT_EQ(reopened->objectForKey("object"), (nlohmann::json{{"nested", {1, 2}}}));
    EXPECT_TRUE(reopened->objectForKey("removed").is_null());

    // The file is plain JSON that outside tools read, and no temporary file is left beside it.
    auto text = FileManager::defaultManager().contentsAtPath(reopened->path());
    ASSERT_TRUE(text);
    EXPECT_EQ(nlohmann::json::parse(*text).at("PreferredResolutionKey"), 3);
    auto folder = std::filesystem::path(reopened->path()).parent_path().string();
    EXPECT_EQ(FileManager::defaultManager().contentsOfDirectoryAtPath(folder).size(), 1u);
}

// Values are stored with one JSON type and read as another. The integer getter parses "12" as 12
// and cuts 7.9 to 7, while "YES" is true as a flag but 0 as an integer. A missing key or an array
// gives 0 and false.
TEST_F(UserDefaultsTest, GettersConvertLikeThePhone) {
    UserDefaults defaults((home_.path() / "d.json").string());
    defaults.setObject("12", "textNumber");
    defaults.setObject("YES", "textYes");
    defaults.setObject("NO", "textNo");
    defaults.setObject(7.9, "real");
    defaults.setObject(true, "flag");
    defaults.setObject(nlohmann::json::array({"a", 1}), "mixed");
    struct Case {
        const char* key;
        long integer;
        bool flag;
    };
    for (const Case& c :
         {Case{"textNumber", 12, true}, Case{"textYes", 0, true}, Case{"textNo", 0, false},
          Case{"real", 7, true}, Case{"flag", 1, true}, Case{"missing", 0, false}, Case{"mixed", 0, false}}) {
        EXPECT_EQ(defaults.integerForKey(c.key), c.integer) << c.key;
        EXPECT_EQ(defaults.boolForKey(c.key), c.flag) << c.key;
    }
    // A number can be read as text but a boolean cannot, and one element of the wrong type makes
    // the whole typed array unavailable rather than shortened.
    EXPECT_EQ(defaults.stringForKey("real"), "7.9");
    EXPECT_FALSE(defaults.stringForKey("flag"));
    EXPECT_FALSE(defaults.stringArrayForKey("mixed"));
    EXPECT_FALSE(defaults.integerArrayForKey("mixed"));
}

TEST_F(UserDefaultsTest, CorruptFileStartsEmptyAndIsReplacedWhole) {
    auto path = (home_.path() / "broken.json").string();
    // The text stops in the middle of an object, as a write that was cut short would leave it.
    testing_support::writeFile(path, "{\"half\": ");
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    defaults.setBool(true, "fresh");
    EXPECT_TRUE(defaults.synchronize());
    // A second instance on the same path shows what is on disk, not what the first one holds in
    // memory.
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.dictionaryRepresentation(), (nlohmann::json{{"fresh", true}}));
}

TEST_F(UserDefaultsTest, NewHomeGetsItsOwnStandardInstance) {
    auto first = UserDefaults::standardUserDefaults();
    first->setBool(true, "k");
    // No reset happens between the two lookups, so the standard instance has to follow the change
    // of home by itself.
    testing_support::TempHome other;
    auto second = UserDefaults::standardUserDefaults();
    EXPECT_NE(first->path(), second->path());
    EXPECT_FALSE(second->boolForKey("k"));
}

}  // namespace
