/*
 * Runs Bundle against throwaway folders that each test fills itself, covering resource lookup, the
 * info dictionary and the replaceable main bundle. Expected paths are built from the same root the
 * bundle gets, so they compare as plain strings. The first two tests touch only their own folder,
 * while the last one changes state shared by the whole process.
 */
#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/PropertyListSerialization.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(BundleTest, FindsResourcesWithScaleVariants) {
    testing_support::TempHome folder(false);
    const auto& root = folder.path();
    testing_support::writeFile(root / "menu.json", "[]");
    // There is no plain logo.png or icon.png, so a lookup by bare name can only succeed through a
    // scale suffix.
    testing_support::writeFile(root / "logo@2x.png", "2");
    testing_support::writeFile(root / "logo@3x.png", "3");
    testing_support::writeFile(root / "icon@3x.png", "3");
    testing_support::writeFile(root / "bridge_code.js", "js");
    std::filesystem::create_directories(root / "sub");
    testing_support::writeFile(root / "sub" / "x.txt", "x");
    Bundle bundle(root.string());

    EXPECT_EQ(bundle.pathForResource("menu", "json"), (root / "menu.json").string());
    // With both variants present @2x wins; icon below has only @3x and falls through to that.
    EXPECT_EQ(bundle.pathForResource("logo", "png"), (root / "logo@2x.png").string());
    EXPECT_EQ(bundle.pathForResource("logo@3x", "png"), (root / "logo@3x.png").string());
    EXPECT_EQ(bundle.pathForResource("icon", "png"), (root / "icon@3x.png").string());
    EXPECT_EQ(bundle.pathForResource("bridge_code.js", ""), (root / "bridge_code.js").string());
    EXPECT_EQ(bundle.pathForResource("x", "txt", "sub"), (root / "sub" / "x.txt").string());
    EXPECT_FALSE(bundle.pathForResource("final_extract", "js"));
    // menu.json does exist one level above sub, so this shows that a name may not climb out of the
    // folder.
    EXPECT_FALSE(bundle.pathForResource("../menu", "json", "sub"));
}

TEST(BundleTest, InfoDictionaryTakesInfoPlistOverTheDefaults) {
    testing_support::TempHome folder(false);
    Bundle plain(folder.path().string());
    EXPECT_EQ(plain.shortVersionString(), "1.0");
    EXPECT_EQ(plain.bundleIdentifier(), "com.palvue.app");

    std::string data;
    ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList(
        {{"CFBundleShortVersionString", "2.1.0"}, {"Extra", 5}}, PropertyListFormat::XML, data));
    testing_support::writeFile(folder.path() / "Info.plist", data);
    Bundle withInfo(folder.path().string());
    EXPECT_EQ(withInfo.shortVersionString(), "2.1.0");
    // The plist has no identifier, so the default shows through: file values replace defaults key
    // by key, not as a whole.
    EXPECT_EQ(withInfo.bundleIdentifier(), "com.palvue.app");
    EXPECT_EQ(withInfo.infoDictionary().at("Extra"), 5);
    // Null takes the value away altogether; the default does not come back.
    withInfo.setInfoDictionaryValue("CFBundleIdentifier", nullptr);
    EXPECT_FALSE(withInfo.bundleIdentifier());
}

TEST(BundleTest, MainBundleIsSettable) {
    testing_support::TempHome folder(false);
    auto mine = std::make_shared<Bundle>(folder.path().string());
    // Kept so that it can be put back: the main bundle outlives this test, but its folder does
    // not.
    auto previous = Bundle::mainBundle();
    Bundle::setMainBundle(mine);
    EXPECT_EQ(Bundle::mainBundle(), mine);
    Bundle::setMainBundle(previous);
}

}  // namespace
