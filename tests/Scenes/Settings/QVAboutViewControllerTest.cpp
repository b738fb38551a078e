// The about page: the installed version under the logo, and the recommendation row whose chosen target is
// shared with that target's texts and the logo, at once for SMS and copy link, and even without the logo.
#include <gtest/gtest.h>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Settings/QVAboutViewController.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

class AboutPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        QVAuthorizeCoordinator::shareInstance().shares.clear();
        about = std::make_shared<QVAboutViewController>();
        navigation = UINavigationController::create(about);
        about->view();
    }
    void TearDown() override { detail_test::server().clearOverrides(); }
    static std::deque<QVShareRequest>& shares() { return QVAuthorizeCoordinator::shareInstance().shares; }

    std::shared_ptr<QVAboutViewController> about;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(AboutPageTest, ShowsTheBundleVersionUnchanged) {
    auto version = Bundle::mainBundle()->shortVersionString();
    ASSERT_TRUE(version);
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

TEST_F(AboutPageTest, SmsAndCopyLinkShareAtOnce) {
    about->chooseSharePlatform(6);
    about->chooseSharePlatform(7);
    ASSERT_EQ(shares().size(), 2u);
    EXPECT_EQ(shares()[0].type, 6);
    EXPECT_EQ(shares()[0].text, QVAboutViewController::kSmsText);
    EXPECT_EQ(shares()[0].url, QVAboutViewController::productPageAddress());
    EXPECT_FALSE(shares()[0].image);
    EXPECT_EQ(shares()[1].type, 7);
    EXPECT_EQ(shares()[1].text, "");
}

TEST_F(AboutPageTest, EachTargetGetsItsTextsAndTheLogo) {
    DevServer::Override logo;
    logo.body = testing_support::pngHeader(120, 120);
    logo.contentType = "image/png";
    detail_test::server().setOverride("/logo.png", logo);
    struct Case {
        int type;
        std::string title;
        std::string description;
    };
    const std::string shortText = QVAboutViewController::kShortText;
    const std::vector<Case> cases{
        {1, "Palvue", shortText}, {2, "Palvue", QVAboutViewController::weiboText()}, {5, "", shortText}};
    for (const auto& c : cases) {
        shares().clear();
        about->chooseSharePlatform(c.type);
        ASSERT_TRUE(detail_test::runMainLoopUntil([] { return !shares().empty(); })) << c.type;
        const auto& share = shares().back();
        EXPECT_EQ(share.type, c.type);
        EXPECT_EQ(share.text, c.title) << c.type;
        EXPECT_EQ(share.description, c.description) << c.type;
        EXPECT_EQ(share.url, QVAboutViewController::productPageAddress());
        EXPECT_TRUE(share.image) << c.type;
    }
}

TEST_F(AboutPageTest, AMissingLogoStillShares) {
    DevServer::Override missing;
    missing.status = 404;
    detail_test::server().setOverride("/logo.png", missing);
    about->chooseSharePlatform(3);
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return !shares().empty(); }));
    EXPECT_EQ(shares().back().type, 3);
    EXPECT_EQ(shares().back().description, QVAboutViewController::kShortText);
}

}  // namespace
