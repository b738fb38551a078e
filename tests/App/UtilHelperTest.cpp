/*
 * Exercises the general helpers: shared instances, time text, file names made from addresses, the
 * start picture, the first-start flag, the settings jump and the fade, plus two error
 * constructors. Several of these read process-wide state such as the main bundle, user defaults,
 * the application object or the run loop. Those tests swap or reset that state and put it back, so
 * their order does not matter to the others.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "App/Error+QV.h"
#include "App/UtilHelper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "tests/App/ImageTestServer.h"
#include "tests/support/TestSupport.h"

namespace ts = testing_support;

// Each accessor returns the same object on every call, but the two accessors do not share one.
// State stored through one is therefore not seen through the other.
TEST(UtilHelper, TwoIndependentSharedInstances) {
    EXPECT_EQ(UtilHelper::shared(), UtilHelper::shared());
    EXPECT_EQ(UtilHelper::sharedInstance(), UtilHelper::sharedInstance());
    EXPECT_NE(UtilHelper::shared(), UtilHelper::sharedInstance());
}

// Fifteen significant digits leave two decimals after a 13-digit millisecond count, so
// 1700000000123.4567 becomes 1700000000123.46. A whole number still gets ".0", and zero gives
// "0.0".
TEST(UtilHelper, TimeTextKeepsFifteenDigitsAndMarksWholeNumbers) {
    struct Case {
        double milliseconds;
        const char* text;
    };
    for (const Case& c :
         {Case{1700000000123.0, "1700000000123.0"}, Case{1700000000123.25, "1700000000123.25"},
          Case{1700000000123.4567, "1700000000123.46"}, Case{0, "0.0"}}) {
        EXPECT_EQ(UtilHelper::timeText(c.milliseconds), c.text);
    }
    double now = std::stod(UtilHelper::curTime());
    // The bound of 1.6e12 shows that the text counts milliseconds: a time in seconds would be
    // about a thousand times smaller.
    EXPECT_GT(now, 1.6e12);
}

// Colons, question marks, equals signs and non-ASCII characters stay. The dot before the extension
// goes too, so "d.jpg" ends as "djpg".
TEST(UtilHelper, ValidFilePathDropsSlashesAndDotsOnly) {
    EXPECT_EQ(UtilHelper::convertToValidFilePath("a/b.c/d.jpg"), "abcdjpg");
    EXPECT_EQ(UtilHelper::convertToValidFilePath("http://x.cn/p/启动.png?v=1"), "http:xcnp启动png?v=1");
}

TEST(UtilHelper, StartPictureFromTheStoredFileElseTheDefault) {
    ts::TempHome home;
    auto resources = home.path() / "Resources";
    ts::writeFile(resources / (std::string(UtilHelper::kDefaultStartImageName) + "@2x.png"),
                  ImageTestServer::pngBytes(750, 1334));
    // The suite's bundle points the app at the devserver; the tests after this one need it back.
    struct BundleBack {
        std::shared_ptr<Bundle> previous = Bundle::mainBundle();
        ~BundleBack() { Bundle::setMainBundle(previous); }
    } bundleBack;
    Bundle::setMainBundle(std::make_shared<Bundle>(resources.string()));

    EXPECT_EQ(UtilHelper::getUEStartImgPath(), UtilHelper::getDocumentPath() + "/startImg");
    const std::string address = "http://cdn.example/start/a.png";
    auto fallback = UtilHelper::imageWithPath(address);
    ASSERT_TRUE(fallback);
    // No stored file exists yet, so the bundled default is used. Its 750 x 1334 pixels at the
    // "@2x" scale are 375 x 667 points.
    EXPECT_EQ(fallback->size(), (CGSize{375, 667}));

    // The stored name is the whole address without slashes and dots, as convertToValidFilePath
    // makes it. Having no "@2x" in its name, the file gives one point per pixel, 320 x 480, which
    // tells it from the default.
    ts::writeFile(std::filesystem::path(UtilHelper::getUEStartImgPath()) / "http:cdnexamplestartapng",
                  ImageTestServer::pngBytes(320, 480));
    auto stored = UtilHelper::imageWithPath(address);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), (CGSize{320, 480}));
}

TEST(UtilHelper, FirstStartupUntilTheFlagIsSet) {
    ts::TempHome home;
    // Drops the shared defaults object so that values held from an earlier test cannot answer for
    // the new, empty home. The same call at the end keeps the flag set here from later tests.
    UserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(UtilHelper::isAppFirstStartup());
    UserDefaults::standardUserDefaults()->setBool(true, UtilHelper::kStartupFlagKey);
    EXPECT_FALSE(UtilHelper::isAppFirstStartup());
    UserDefaults::resetStandardUserDefaults();
}

TEST(UtilHelper, SettingsJumpOpensThePrefsAddressOfTheBundle) {
    UIApplication::sharedApplication().reset();
    UtilHelper::jumpToAppSetting();
    ASSERT_EQ(UIApplication::sharedApplication().openedURLs().size(), 1u);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs()[0],
              "prefs:root=" + *Bundle::mainBundle()->bundleIdentifier());
    UIApplication::sharedApplication().reset();
}

TEST(UtilHelper, FadeRunsItsBlockAtTheEndAndLeavesTheLayersOpacity) {
    RunLoop::main().setManualClock(true);
    auto layer = std::make_shared<CALayer>();
    // A value that is neither end of the fade, so a change of the layer's own opacity would show.
    layer->opacity = 0.8;
    int calls = 0;
    UtilHelper::beginAnimation(
        layer, 0, 1, [&calls] { ++calls; }, 0.5);
    auto fade =
        std::dynamic_pointer_cast<CABasicAnimation>(layer->animationForKey(UtilHelper::kFadeAnimationKey));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->keyPath, "opacity");
    EXPECT_EQ(fade->fromValue, 0);
    EXPECT_EQ(fade->toValue, 1);
    ASSERT_TRUE(fade->timingFunction);
    EXPECT_EQ(fade->timingFunction->name(), kCAMediaTimingFunctionEaseIn);
    RunLoop::main().advance(0.4);
    // At 0.4 seconds the 0.5 second fade is still running; the next step takes the clock to 0.6
    // and the block runs once.
    EXPECT_EQ(calls, 0);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(layer->opacity, 0.8);
    RunLoop::main().reset();
}

TEST(ErrorQV, GeneralAndNotLoggedInErrors) {
    auto general = initWithMsg("no stream");
    EXPECT_EQ(general->domain(), "com.tovik.error");
    EXPECT_EQ(general->code(), 0);
    // The message travels in the user info under "info", while the code stays 0, so callers tell
    // general errors apart by the text.
    EXPECT_EQ(general->userInfo(), (nlohmann::json{{"info", "no stream"}}));

    auto notLogin = QVNotLoginError();
    EXPECT_EQ(notLogin->domain(), "QVErrorDomain");
    EXPECT_EQ(notLogin->code(), -10001);
    EXPECT_TRUE(notLogin->userInfo().empty());
}
