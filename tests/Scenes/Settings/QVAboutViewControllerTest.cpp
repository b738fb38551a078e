// The about page: the installed version under the logo, and the recommendation row whose chosen target is
// shared with that target's texts and the logo, at once for SMS and copy link, and even without the logo.
#include <gtest/gtest.h>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Settings/QVAboutViewController.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "tests/Scenes/Share/ShareAppsTestSupport.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test gets its own page inside a navigation controller, with the pasteboard and the record
// of what outside apps received emptied beforehand.
class AboutPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        UIPasteboard::generalPasteboard().reset();
        share_apps_test::OutsideApps::fresh();
        about = std::make_shared<QVAboutViewController>();
        navigation = UINavigationController::create(about);
        // Asking for the view loads the page, so its header and table exist before a test reads
        // them.
        about->view();
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        UIPasteboard::generalPasteboard().reset();
    }

    share_apps_test::OutsideApps apps{"wxaboutshare", "1105550005", "3550005"};
    std::shared_ptr<QVAboutViewController> about;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(AboutPageTest, ShowsTheBundleVersionUnchanged) {
    auto version = Bundle::mainBundle()->shortVersionString();
    ASSERT_TRUE(version);
    // Searches the labels directly inside the header for the exact version text, so the test does
    // not depend on the label's position.
    bool shown = false;
    for (const auto& subview : about->tableHeaderView->subviews()) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(subview)) {
            shown = shown || label->text() == *version;
        }
    }
    EXPECT_TRUE(shown) << *version;
    EXPECT_EQ(about->title(), "关于我们");
    EXPECT_EQ(about->tableView->numberOfSections(), 4);
}

// Target 6 is the SMS and 7 the copied link. Neither check runs the main loop first, so a share
// that waited for the logo download would fail here.
TEST_F(AboutPageTest, SmsAndCopyLinkShareAtOnce) {
    about->chooseSharePlatform(6);
    EXPECT_EQ(share_apps_test::smsBodyShownBy(*about),
              QVAuthorizeCoordinator::smsBody(QVAboutViewController::kSmsText,
                                              QVAboutViewController::productPageAddress()));
    about->chooseSharePlatform(7);
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), QVAboutViewController::productPageAddress());
}

TEST_F(AboutPageTest, EachTargetGetsItsTextsAndTheLogo) {
    DevServer::Override logo;
    // The logo is served locally, so the download that precedes these shares has a known picture
    // to deliver.
    logo.body = testing_support::pngPicture(120, 120);
    logo.contentType = "image/png";
    detail_test::server().setOverride("/logo.png", logo);
    struct Case {
        int type;
        std::string title;
        std::string description;
    };
    // Target 2 gets its own longer text in place of this one, and target 5 gets it as its title
    // with an empty description.
    const std::string shortText = QVAboutViewController::kShortText;
    // Moments shows one line: the short text as the title.
    const std::vector<Case> cases{
        {1, "Palvue", shortText}, {2, "Palvue", QVAboutViewController::weiboText()}, {5, shortText, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Forgets what the previous target received, so the wait below cannot be met by an earlier
        // share.
        share_apps_test::OutsideApps::fresh();
        about->chooseSharePlatform(c.type);
        // The share is handed over some time after the choice, so the test waits for the receiving
        // side instead of checking at once.
        ASSERT_TRUE(detail_test::runMainLoopUntil(
            [&] { return share_apps_test::receivedByApp(c.type).has_value(); }));
        // The wait above has made sure there is a value to dereference. Its parts are the title,
        // the description and the link, in that order.
        auto received = *share_apps_test::receivedByApp(c.type);
        EXPECT_EQ(received[0], c.title);
        EXPECT_EQ(received[1], c.description);
        EXPECT_EQ(received[2], QVAboutViewController::productPageAddress());
        if (c.type != 2) {
            EXPECT_TRUE(share_apps_test::receivedByApp(c.type, true)) << "the logo went with it";
        }
    }
}

// The logo request is answered with 404, and the share must still go out with its text. If a
// failed download ended the share, the wait would run out.
TEST_F(AboutPageTest, AMissingLogoStillShares) {
    DevServer::Override missing;
    missing.status = 404;
    detail_test::server().setOverride("/logo.png", missing);
    about->chooseSharePlatform(3);
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return share_apps_test::receivedByApp(3).has_value(); }));
    EXPECT_EQ((*share_apps_test::receivedByApp(3))[1], QVAboutViewController::kShortText);
}

}  // namespace
