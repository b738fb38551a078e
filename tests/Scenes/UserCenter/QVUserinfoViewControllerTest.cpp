// The profile page: what it shows of the stored record, and a logout that ends the session on this device
// even when the user service cannot be reached.
#include "Scenes/UserCenter/QVUserinfoViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecureStore.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/support/TestSupport.h"

namespace {

bool showsText(const std::shared_ptr<UIView>& view, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && label->text() == text) {
        return true;
    }
    for (const auto& child : view->subviews()) {
        if (showsText(child, text)) {
            return true;
        }
    }
    return false;
}

class QVUserinfoViewControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().bindToCurrentThread();
        UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        for (auto token : tokens) {
            NotificationCenter::defaultCenter().removeObserver(token);
        }
        UserDefaults::resetStandardUserDefaults();
    }
    void watch(const char* name) {
        tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
            name, {}, [this, name](const Notification&) {
                posted.push_back(std::string(name) + (QVUserSession::isLoggedIn() ? " (logged in)" : ""));
            }));
    }

    testing_support::TempHome home;
    std::vector<NotificationCenter::Token> tokens;
    std::vector<std::string> posted;
};

TEST_F(QVUserinfoViewControllerTest, RowsShowTheStoredRecord) {
    QVUserSession::storeText(R"({"token":"t","userNme":"小明","gender":"女","age":"1990"})");
    auto page = std::make_shared<QVUserinfoViewController>();
    auto navigation = UINavigationController::create(page);
    page->view();
    page->viewWillAppear(false);
    page->tableView->layoutIfNeeded();
    EXPECT_TRUE(showsText(page->view(), "小明"));
    EXPECT_TRUE(showsText(page->view(), "女"));
    EXPECT_TRUE(showsText(page->view(), "90后"));
}

TEST_F(QVUserinfoViewControllerTest, LogoutWithoutANetworkStillEndsTheSession) {
    // No user host is configured here, so the logout request cannot reach any server.
    QVUserSession::storeText(R"({"token":"t","userNme":"小明"})");
    QVUserSession::setSecret("weibo-token", QVUserSession::kSinaTokenKey);
    watch(QVWillLogoutNotification);
    watch(QVUserPostNotiName::Logout);
    watch(QVLogoutNotification);

    auto root = std::make_shared<UIViewController>();
    auto navigation = UINavigationController::create(root);
    auto page = std::make_shared<QVUserinfoViewController>();
    navigation->pushViewController(page, false);
    page->view();
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath::indexPathForRow(0, 2));

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return navigation->topViewController() == root; }, 60));
    EXPECT_EQ(posted,
              (std::vector<std::string>{"willLogout (logged in)", "QVUserPostNotiName.Logout", "logout"}));
    EXPECT_FALSE(QVUserSession::isLoggedIn());
    // What the next launch reads: a store opened afresh on the same file.
    SecureStore reopened(SecureStore::standard()->path());
    EXPECT_FALSE(reopened.stringForKey(QVUserSession::kUserinfoKey));
    EXPECT_FALSE(reopened.stringForKey(QVUserSession::kSinaTokenKey));
}

}  // namespace
