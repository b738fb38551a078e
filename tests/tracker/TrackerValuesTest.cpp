#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"
#include "tracker/TrackerTables.h"
#include "tracker/TrackerUtil.h"
#include "tracker/Version.h"

namespace tracker_test {
namespace {

TEST(TrackerValuesTest, VersionTextJoinsNumbersBuildAndTextWhenMajorIsSet) {
    struct Case {
        int major, minor, patch;
        const char* build;
        const char* text;
        const char* expected;
        bool required;
    } cases[] = {
        {1, 2, 3, "", "", "123", true},           {1, 2, 3, "b", "v", "123bv", true},
        {-1, -1, -1, "", "5.1.1", "5.1.1", true}, {2, -1, -1, "b7", "", "2-1-1b7", false},
        {-1, -1, -1, "", "", "", false},
    };
    for (const auto& c : cases) {
        orlis::Version version{c.major, c.minor, c.patch, c.build, c.text};
        EXPECT_EQ(version.toString(), c.expected);
        EXPECT_EQ(version.hasRequiredFields(), c.required) << c.expected;
        EXPECT_EQ(version.reportText(), c.required ? c.expected : "");
    }
}

TEST(TrackerValuesTest, TablesGiveTheirNamesAndNothingOutsideThem) {
    EXPECT_EQ(orlis::bitStreamName(46), "_180_marlin");
    EXPECT_EQ(orlis::bitStreamName(99), "_4k30m_3d_access");
    EXPECT_EQ(orlis::bitStreamName(112), "mp4_4k_h_h2h65");
    EXPECT_EQ(orlis::bitStreamName(113), "");
    EXPECT_EQ(orlis::failureCodeName(74), "999");
    EXPECT_EQ(orlis::eventIdName(68), "glide");
    EXPECT_EQ(orlis::networkModelName(0), "");
    EXPECT_TRUE(orlis::isReservedKey("searchEngine"));
    EXPECT_FALSE(orlis::isReservedKey("searchEgine"));
    EXPECT_TRUE(orlis::isReservedKey("source"));
    EXPECT_FALSE(orlis::isReservedKey("page"));
}

TEST(TrackerValuesTest, IdentifiersAreThirtyTwoUpperCaseHexDigits) {
    std::string uuid = orlis::newUuidString();
    ASSERT_EQ(uuid.size(), 36u);
    std::string id = orlis::replaceAll(uuid, "-", "");
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(orlis::newIdentifier(), orlis::newIdentifier());
    EXPECT_EQ(orlis::replaceAll("aaa", "aa", "b"), "ba");
}

TEST(TrackerValuesTest, MakeDirsCreatesEveryMissingFolder) {
    testing_support::TempHome home(false);
    std::string path = (home.path() / "a" / "b" / "c").string();
    orlis::makeDirs(path, 0755);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace tracker_test
