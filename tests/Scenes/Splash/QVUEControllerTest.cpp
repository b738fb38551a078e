// The launch-picture controller: the display window read from the stored upgrade reply, the address it
// takes (http or https), the picture fetched from the devserver into a file of its own, the pictures of
// older replies dropped, and a reply or file that is not a picture leaving the default start picture.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "App/API/Models/QVUpgradeRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/AppDelegate.h"
#include "App/UtilHelper.h"
#include "App/View/ImageLoader.h"
#include "Scenes/Splash/QVUEController.h"
#include "devserver/DevServer.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/platform/uikit/AllocationWatch.h"
#include "tests/platform/uikit/PictureBytes.h"
#include "tests/support/TestSupport.h"

namespace {

// The fraction of the second is dropped before scaling, so the result is a multiple of 1000: a
// clock at 1700000000999 ms gives 1700000000000. It stays a double because the window bounds are
// worked out from it by adding and subtracting.
double launchNowMs() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(since).count()) * 1000;
}

// The cast matters: std::to_string on the double itself would write "1700000000000.000000", and
// the reply's dates are meant to be plain digits.
std::string launchMsText(double ms) {
    return std::to_string(static_cast<long long>(ms));
}

// Wraps one launch object in a whole reply, so launchJson must be a complete JSON value. A parse
// failure is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value; the test then goes on with an empty reply.
QVUpgradeRequest_Item launchReply(const std::string& launchJson) {
    auto reply =
        QVMapper<QVUpgradeRequest_Item>::fromJSONString(R"({"status":"200","launch":)" + launchJson + "}");
    EXPECT_TRUE(reply) << launchJson;
    return reply ? *reply : QVUpgradeRequest_Item();
}

// Waits until the shared image loader has answered every question asked before this one: its answers come
// in the order asked.
void waitForTheImageLoader(const std::string& address) {
    bool answered = false;
    ImageLoader::sharedLoader()->imageForUrl(
        address, [&answered](UIImagePtr, const std::string&) { answered = true; });
    // ASSERT fits here since the function returns void, but a failure leaves only this helper; the
    // calling test carries on.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return answered; }));
}

// The controller is a shared instance, so what one test leaves could reach the next through the
// stored reply, the picture directory or the devserver's overrides. SetUp clears all three.
class LaunchPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        // Each test must begin with no kept picture. remove_all accepts a path that does not
        // exist, so the first run needs no special case.
        std::filesystem::remove_all(UtilHelper::getUEStartImgPath());
        UserDefaults::standardUserDefaults()->removeObjectForKey(AppDelegate::kUpgradeResponseKey);
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        UserDefaults::standardUserDefaults()->removeObjectForKey(AppDelegate::kUpgradeResponseKey);
    }
    // isUEStart and getStartImg take no reply as argument; a test has to put one here before
    // asking them. The reply goes through the mapper again, so the stored form is JSON text.
    static void store(const QVUpgradeRequest_Item& reply) {
        UserDefaults::standardUserDefaults()->setString(QVMapper<QVUpgradeRequest_Item>::toJSONString(reply),
                                                        AppDelegate::kUpgradeResponseKey);
    }
    // The name comes without its extension. A test that overrides the answer must use the same
    // "/startimg/<name>.png" path, or the fixture is served instead.
    static std::string pictureAddress(const std::string& name) {
        return detail_test::server().baseURL() + "/startimg/" + name + ".png";
    }
    QVUEController& controller = QVUEController::sharedInstance();
};

// Each case is stored and then asked for, replacing the one before. The two half-open cases
// differ: a missing start leaves the window open, while a missing end keeps it shut even when the
// start has passed.
TEST_F(LaunchPictureTest, TheWindowDecidesWhetherThePictureShows) {
    double now = launchNowMs();
    const double hour = 3600.0 * 1000;
    struct Case {
        const char* what;
        std::string launch;
        bool active;
    };
    // The trailing-space case proves its point through the answer: a start two hours ahead would
    // shut the window if it were read, so true means it was ignored and only the end, three hours
    // ahead, counted.
    const std::vector<Case> cases{
        {"a second either side",
         R"({"switch":1,"start_date":")" + launchMsText(now - 1000) + R"(","end_date":")" +
             launchMsText(now + 1000) + "\"}",
         true},
        {"an hour in the past",
         R"({"switch":1,"start_date":")" + launchMsText(now - 2 * hour) + R"(","end_date":")" +
             launchMsText(now - hour) + "\"}",
         false},
        {"only an end an hour on", R"({"switch":1,"end_date":")" + launchMsText(now + hour) + "\"}", true},
        {"only a start an hour ago", R"({"switch":1,"start_date":")" + launchMsText(now - hour) + "\"}",
         false},
        {"a start with a trailing space counts as none",
         R"({"switch":1,"start_date":")" + launchMsText(now + 2 * hour) + R"( ","end_date":")" +
             launchMsText(now + 3 * hour) + "\"}",
         true},
        {"switch 2", R"({"switch":2,"end_date":")" + launchMsText(now + hour) + "\"}", false},
        {"switch 0", R"({"switch":0,"end_date":")" + launchMsText(now + hour) + "\"}", false},
        {"no switch", R"({"end_date":")" + launchMsText(now + hour) + "\"}", false},
        {"no bounds", R"({"switch":1})", false},
    };
    for (const auto& c : cases) {
        store(launchReply(c.launch));
        EXPECT_EQ(controller.isUEStart(), c.active) << c.what;
    }
    // Written past store(), which can only produce valid JSON. Text that cannot be parsed has to
    // answer false.
    UserDefaults::standardUserDefaults()->setString("not json", AppDelegate::kUpgradeResponseKey);
    EXPECT_FALSE(controller.isUEStart());
}

// The 2x address comes first and the 3x one is used only when 2x is absent. A 2x address with
// another scheme gives no address at all, even beside a usable 3x one, as the ftp case shows.
TEST_F(LaunchPictureTest, AddressesAreWebOnesAndNamesDoNotCollide) {
    struct Case {
        const char* launch;
        std::optional<std::string> address;
    };
    const std::vector<Case> cases{
        {R"({"image_2x":"https://cdn/a.png","image_3x":"http://cdn/b.png"})", "https://cdn/a.png"},
        {R"({"image_3x":"http://cdn/b.png"})", "http://cdn/b.png"},
        {R"({"image_2x":"ftp://cdn/a.png","image_3x":"http://cdn/b.png"})", std::nullopt},
        {R"({"image_2x":"file:///etc/passwd"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QVUEController::startImgAddress(launchReply(c.launch)), c.address) << c.launch;
    }
    // Dropping "/" and "." gave these one file.
    EXPECT_NE(QVUEController::fileNameForAddress("http://a.b/c"),
              QVUEController::fileNameForAddress("http://ab/c"));
    // A slash in the name would turn it into a path through a subdirectory when it is joined to
    // the picture directory.
    EXPECT_EQ(QVUEController::fileNameForAddress("http://ab/c").find('/'), std::string::npos);
    // The name must not grow with the address: 5000 characters still give fewer than 100, well
    // under the 255 that common file systems allow for one name.
    EXPECT_LT(QVUEController::fileNameForAddress(std::string(5000, 'x')).size(), 100u);
}

// The steps build on each other: the second reply needs the first one's file on disk, the damaged
// file stands in the second one's place, and the switched-off reply needs a file left to drop.
TEST_F(LaunchPictureTest, ThePictureIsFetchedOnceAndOlderPicturesAreDropped) {
    auto first = launchReply(R"({"switch":1,"image_2x":")" + pictureAddress("launch") + "\"}");
    store(first);
    EXPECT_FALSE(controller.isUEStartImgFileExsit());
    // Widths tell the pictures apart throughout this test: launch.png is 75 by 133 and
    // interest.png is 32 wide, so anything but 75 here cannot be the launch picture.
    EXPECT_NE(controller.getStartImg()->size().width, 75) << "the default picture until the download";
    controller.downloadUEStartImg(first);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return controller.isUEStartImgFileExsit(); }));
    auto picture = controller.getStartImg();
    EXPECT_EQ(picture->size().width, 75);
    EXPECT_EQ(picture->size().height, 133);
    auto path = QVUEController::startImgPath(QVUEController::startImgAddress(first));
    // The bytes are compared, not just the size, so the file must hold the download as received
    // and not a re-encoded picture.
    EXPECT_EQ(testing_support::readFile(path),
              testing_support::readFile(DevServer::defaultFixturesDir() / "startimg" / "launch.png"));

    // SetUp does not clear the request log, so the count is taken now and compared later instead
    // of being tested against a fixed number.
    auto asked = detail_test::server().requestsFor("/startimg/launch.png").size();
    controller.downloadUEStartImg(first);
    detail_test::drainMainQueue();
    EXPECT_EQ(detail_test::server().requestsFor("/startimg/launch.png").size(), asked) << "kept file";

    auto second = launchReply(R"({"switch":1,"image_2x":")" + pictureAddress("interest") + "\"}");
    store(second);
    controller.downloadUEStartImg(second);
    // Checked straight after the call, before the main loop runs again: the old file goes at once,
    // without waiting for the new picture to arrive.
    EXPECT_FALSE(std::filesystem::exists(path)) << "the earlier reply's picture is dropped";
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return controller.isUEStartImgFileExsit(); }));
    EXPECT_EQ(controller.getStartImg()->size().width, 32);

    // The file exists both before and after the new fetch, so its presence cannot signal the end.
    // The wait asks for the decoded width instead.
    testing_support::writeFile(QVUEController::startImgPath(QVUEController::startImgAddress(second)),
                               "cut short");
    controller.downloadUEStartImg(second);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return controller.getStartImg()->size().width == 32; }))
        << "a file that is not a picture is fetched again";

    // This reply is only passed in, never stored. With switch 0 it clears the directory although
    // it names a picture, and is_empty would throw if the directory itself were missing.
    auto off = launchReply(R"({"switch":0,"image_2x":")" + pictureAddress("launch") + "\"}");
    controller.downloadUEStartImg(off);
    EXPECT_TRUE(std::filesystem::is_empty(UtilHelper::getUEStartImgPath()));
}

TEST_F(LaunchPictureTest, AReplyThatIsNotAPictureWritesNothingAndABrokenFileShowsTheDefault) {
    struct Case {
        const char* name;
        std::string body;
        const char* type;
    };
    // A page, and a picture's header alone: it reads as a size but holds no pixels.
    std::string launch =
        testing_support::readFile(DevServer::defaultFixturesDir() / "startimg" / "launch.png");
    // The first 33 bytes of a PNG are its 8-byte signature and the 25-byte IHDR chunk (4 length, 4
    // type, 13 data, 4 checksum). The size is readable from them, but no pixel data follows.
    const Case cases[] = {
        {"page", "<html>not a picture</html>", "text/html"},
        {"header", launch.substr(0, 33), "image/png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevServer::Override broken;
        broken.body = c.body;
        broken.contentType = c.type;
        detail_test::server().setOverride("/startimg/" + std::string(c.name) + ".png", broken);
        auto reply = launchReply(R"({"switch":1,"image_2x":")" + pictureAddress(c.name) + "\"}");
        store(reply);
        controller.downloadUEStartImg(reply);
        auto address = *QVUEController::startImgAddress(reply);
        // The loader caches an entry even for an answer that is no picture, so the entry marks the
        // end of the download. The extra question that follows lets the controller's own callback
        // run first; otherwise the missing file could merely mean that it had not acted yet.
        ASSERT_TRUE(detail_test::runMainLoopUntil(
            [&] { return ImageLoader::sharedLoader()->cache.objectForKey(address).has_value(); }));
        waitForTheImageLoader(address);
        EXPECT_FALSE(controller.isUEStartImgFileExsit());

        // Kept by an earlier version: the default picture shows instead.
        testing_support::writeFile(QVUEController::startImgPath(address), c.body);
        // The existence check looks at presence alone, so it is true even for these bytes. Whether
        // they make a picture is settled in getStartImg, which falls back to the default.
        EXPECT_TRUE(controller.isUEStartImgFileExsit());
        auto shown = controller.getStartImg();
        ASSERT_TRUE(shown);
        EXPECT_NE(shown->name(), QVUEController::fileNameForAddress(address));
        std::filesystem::remove(QVUEController::startImgPath(address));
    }
}

TEST_F(LaunchPictureTest, APictureClaimingTooManyPixelsIsNeitherKeptNorDecoded) {
    // A real 8 by 8 picture whose header claims 20000 by 20000. The body stays small, so only a
    // check of the declared size can turn it away before decoding.
    std::string huge = picture_bytes::declaring(picture_bytes::png(8, 8), 20000, 20000);
    DevServer::Override override;
    override.body = huge;
    override.contentType = "image/png";
    detail_test::server().setOverride("/startimg/huge.png", override);
    auto reply = launchReply(R"({"switch":1,"image_2x":")" + pictureAddress("huge") + "\"}");
    store(reply);
    auto address = *QVUEController::startImgAddress(reply);
    // Created before the download so that it covers all three ways to the pixels: the fetch, the
    // direct read and the background read.
    AllocationWatch watch;
    controller.downloadUEStartImg(reply);
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return ImageLoader::sharedLoader()->cache.objectForKey(address).has_value(); }));
    waitForTheImageLoader(address);
    EXPECT_FALSE(controller.isUEStartImgFileExsit()) << "such a picture is not kept for the next start";

    // Kept by an earlier version: every start would decode it.
    testing_support::writeFile(QVUEController::startImgPath(address), huge);
    auto shown = controller.getStartImg();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->name(), QVUEController::fileNameForAddress(address)) << "the default picture";
    UIImagePtr read;
    // The callback fills read later, so the loop waits for a non-null picture. The background path
    // has to fall back to the default just as getStartImg does.
    controller.startImgInBackground([&read](UIImagePtr image) { read = image; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return read != nullptr; }));
    EXPECT_NE(read->name(), QVUEController::fileNameForAddress(address)) << "the default picture";
    // The bitmap the header asks for is 1.6 GB.
    if (watch.watching())
        EXPECT_LT(watch.largest(), 16u << 20);
}

}  // namespace
