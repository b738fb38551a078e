/*
 * Checks the tracker's plain value helpers by comparing their results with literal rows: version
 * text, code-to-name tables, reserved names, identifiers and folder making. The table tests loop
 * over their rows with EXPECT, so one wrong row is reported and the rest still run. The app tests
 * go further: they build an app through an initialiser, set its store or user id, then wrap its
 * data in an AppMsg to see whether a report would go out. There the order of calls matters, since
 * the flags raised and lowered on one app decide each later check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tracker/Facades.h"
#include "tracker/MsgKinds.h"
#include "tracker/TrackerTables.h"
#include "tracker/TrackerUtil.h"
#include "tracker/Version.h"

namespace tracker_test {
namespace {

TEST(TrackerValuesTest, VersionTextJoinsNumbersBuildAndTextWhenMajorIsSet) {
    // With major 2 and the other numbers -1 the text is "2-1-1b7": the numbers are joined without
    // a separator and a -1 is written as it stands. With major -1 all three numbers are left out,
    // so only "5.1.1" remains.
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
        // The report text is stricter than toString(): "2-1-1b7" lacks required fields, so it is
        // reported as an empty text.
        EXPECT_EQ(version.reportText(), c.required ? c.expected : "");
    }
}

TEST(TrackerValuesTest, TablesGiveTheirNamesAndNothingOutsideThem) {
    EXPECT_EQ(orlis::bitStreamName(46), "_180_marlin");
    EXPECT_EQ(orlis::bitStreamName(99), "_4k30m_3d_access");
    EXPECT_EQ(orlis::bitStreamName(112), "mp4_4k_h_h2h65");
    // Code 112 is the last row and 113 the first code past it, so a row added at the end fails the
    // next check until both are moved on.
    EXPECT_EQ(orlis::bitStreamName(113), "");
    EXPECT_EQ(orlis::failureCodeName(74), "999");
    EXPECT_EQ(orlis::eventIdName(68), "glide");
    EXPECT_EQ(orlis::networkModelName(0), "");
    EXPECT_TRUE(orlis::isReservedKey("searchEngine"));
    // One letter short of the reserved key above, so a near match must not count.
    EXPECT_FALSE(orlis::isReservedKey("searchEgine"));
    EXPECT_TRUE(orlis::isReservedKey("source"));
    EXPECT_FALSE(orlis::isReservedKey("page"));
}

// The app, system-app and store tables by their first, inner and last rows and past both ends; the
// reserved-name checks as the name-taking app initialiser applies them.
TEST(TrackerValuesTest, AppSystemAppAndStoreTablesGiveTheirNames) {
    struct Case {
        // The three lookups share one signature, so a plain function pointer lets one loop run
        // over rows of different tables.
        std::string (*lookup)(int);
        int code;
        const char* name;
    } cases[] = {
        {orlis::appName, 26, "Palvue"},
        {orlis::appName, 27, ""},
        {orlis::appName, -1, ""},
        {orlis::componentName, 0, "Desktop"},
        {orlis::componentName, 25, "SIMCardApp"},
        {orlis::componentName, 34, "OvStoreMobile"},
        {orlis::componentName, 36, "PackageInstaller"},
        {orlis::componentName, 37, ""},
        {orlis::appStoreName, 0, "360"},
        {orlis::appStoreName, 2, "wadoujia"},
        {orlis::appStoreName, 15, "3GAnroid"},
        {orlis::appStoreName, 22, "ovStore"},
        {orlis::appStoreName, 30, "htcstore"},
        {orlis::appStoreName, 31, ""},
        {orlis::appStoreName, -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lookup(c.code), c.name) << c.code;
    }
    // Codes 0 to 36 are all the system-app rows, as 37 gives an empty name above. Each name the
    // table can give must also be refused as an app's own name.
    for (int code = 0; code <= 36; ++code) {
        EXPECT_TRUE(orlis::isReservedComponentName(orlis::componentName(code))) << code;
    }
    // The check minds case: "Desktop" is row 0 and reserved, "desktop" is not.
    EXPECT_FALSE(orlis::isReservedComponentName("desktop"));
    for (const char* own : {"app_palvue", "app_ios_palvue"}) {
        EXPECT_FALSE(orlis::isReservedAppName(own)) << own;
        EXPECT_FALSE(orlis::isReservedComponentName(own)) << own;
        // A name that passes both reserved checks becomes the id unchanged.
        EXPECT_EQ(ORL_App::initAppwithStr(own)->getId(), own);
    }
    EXPECT_TRUE(orlis::isReservedAppName("Palvue"));
    // "Camera" is a system app's name, so taking it as text marks the id with "ERR:". The
    // initialiser that takes code 30 gives the same name without the mark.
    EXPECT_EQ(ORL_App::initAppwithStr("Camera")->getId(), "ERR:Camera");
    EXPECT_EQ(ORL_App::initAppwithOvUI(30)->getId(), "Camera");
    EXPECT_EQ(ORL_App::initAppwithEnum(26)->getId(), "Palvue");
    auto app = ORL_App::initAppwithStr("app_test");
    app->setAppStore(27);
    EXPECT_EQ(app->getAppStore(), "samsung");
    // Code 40 is past the last store row, 30, so the name becomes empty, yet the flag checked
    // below is still up. An empty store name therefore does not lower the flag by itself.
    app->setAppStore(40);
    EXPECT_EQ(app->getAppStore(), "");
    EXPECT_TRUE(app->getStoreHolder());
    // A store whose flag is taken back does not go out with the next report.
    app->setStoreHolder(false);
    EXPECT_FALSE(orlis::AppMsg(*app->mpapp(), 2, 1).isValid());
    // Setting the user id raises its flag. Lowering that again leaves the message invalid, as the
    // store flag is still down from above.
    app->setSignedUserId("42");
    EXPECT_TRUE(app->getUserHolder());
    app->setUserHolder(false);
    EXPECT_FALSE(orlis::AppMsg(*app->mpapp(), 2, 1).isValid());
    app->setUserHolder(true);
    // The id set earlier outlives the lowered flag, so raising the flag is enough to send it. Once
    // this message has been made the flag is down again, so a later report needs it raised anew.
    EXPECT_TRUE(orlis::AppMsg(*app->mpapp(), 2, 1).request().has_user_id());
    EXPECT_FALSE(app->getUserHolder());
}

// Every row against its code: the collector decodes a code by its row, so two rows trading places would
// name every report of either wrongly. The app rows are this tracker's own, the last one fixed.
TEST(TrackerValuesTest, EveryAppSystemAppAndStoreRowStandsAtItsCode) {
    const struct {
        const char* table;
        std::string (*lookup)(int);
        // A name's position in this list is its expected code, so a name put in the middle shifts
        // all that follow.
        std::vector<std::string> rows;
    } tables[] = {
        {"apps",
         orlis::appName,
         {"app_orvu_video",   "app_orvu_music",  "app_orvu_live",   "app_orvu_store",   "app_orvu_browser",
          "app_orvu_news",    "app_orvu_reader", "app_orvu_sports", "app_orvu_cloud",   "app_orvu_mail",
          "app_orvu_weather", "app_orvu_game",   "app_orvu_shop",   "app_orvu_tv",      "app_orvu_remote",
          "app_orvu_kids",    "app_orvu_photo",  "app_orvu_search", "app_orvu_account", "app_orvu_pay",
          "app_orvu_phone",   "app_orvu_tools",  "app_orvu_assist", "app_partner_map",  "app_partner_chat",
          "app_partner_car",  "Palvue"}},
        {"system apps", orlis::componentName, {"Desktop",         "Browser",       "FileManagement",
                                               "Message",         "Phone",         "Photo",
                                               "LockBar",         "NoticeBar",     "ControlCenter",
                                               "SystemSetting",   "AppManagement", "DialPanel",
                                               "Calendar",        "Notepaper",     "Calculator",
                                               "Weather",         "Map",           "Clock",
                                               "Email",           "Wallpaper",     "Recorder",
                                               "Video",           "Contacts",      "Telecontroller",
                                               "Music",           "SIMCardApp",    "Download",
                                               "Feedback",        "SystemUpgrade", "RecordMemo",
                                               "Camera",          "Calling",       "VoiceAssist",
                                               "Sports",          "OvStoreMobile", "Dezirid",
                                               "PackageInstaller"}},
        {"stores",
         orlis::appStoreName,
         {"360",         "baidu",       "wadoujia",     "AndroidMarket", "anzhi",   "googleplay",
          "91zhushou",   "xiaomi",      "tencentyyb",   "yingyonghui",   "jifeng",  "Nduo",
          "mobileMM",    "youyi",       "woshangcheng", "3GAnroid",      "mumayi",  "163App",
          "sogoumarket", "sogoutools",  "paojiao",      "taobao",        "ovStore", "nearme",
          "coolmart",    "gioneestore", "huawei",       "samsung",       "meizu",   "vivo",
          "htcstore"}},
    };
    for (const auto& t : tables) {
        // The loop below prints only the code on a failure; the trace adds which table it belongs
        // to.
        SCOPED_TRACE(t.table);
        for (size_t code = 0; code < t.rows.size(); ++code)
            EXPECT_EQ(t.lookup(static_cast<int>(code)), t.rows[code]) << code;
        // The first code past the list must be empty, so a row added to the table but not here is
        // noticed. For the apps, 27 names stand at codes 0 to 26 and 27 gives "".
        EXPECT_EQ(t.lookup(static_cast<int>(t.rows.size())), "");
    }
    // The initialisers that take a code read the same rows.
    EXPECT_EQ(ORL_App::initAppwithEnum(5)->getId(), "app_orvu_news");
    EXPECT_EQ(ORL_App::initAppwithOvUI(31)->getId(), "Calling");
    auto app = ORL_App::initAppwithStr("app_test");
    app->setAppStore(13);
    EXPECT_EQ(app->getAppStore(), "youyi");
}

TEST(TrackerValuesTest, IdentifiersAreThirtyTwoUpperCaseHexDigits) {
    std::string uuid = orlis::newUuidString();
    // 36 characters are 32 digits and 4 hyphens. A wrong length ends the test here, as the checks
    // on the digits would mean little after it.
    ASSERT_EQ(uuid.size(), 36u);
    std::string id = orlis::replaceAll(uuid, "-", "");
    ASSERT_EQ(id.size(), 32u);
    // npos means that no character falls outside the set, so a lower-case digit fails too.
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(orlis::newIdentifier(), orlis::newIdentifier());
    // The search goes from left to right and carries on after the text it put in: the first "aa"
    // becomes "b" and the single "a" left over stays, giving "ba" and not "ab".
    EXPECT_EQ(orlis::replaceAll("aaa", "aa", "b"), "ba");
}

TEST(TrackerValuesTest, MakeDirsCreatesEveryMissingFolder) {
    testing_support::TempHome home(false);
    // Only the innermost folder is named, so a and b have to be made on the way to c.
    std::string path = (home.path() / "a" / "b" / "c").string();
    orlis::makeDirs(path, 0755);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace tracker_test
