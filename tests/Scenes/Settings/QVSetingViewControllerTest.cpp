// The settings page's part in the feedback chat: it stores the editors' replies once each, however often
// the page is opened, raises the unread flag, and its row opens the chat.
#include <gtest/gtest.h>

#include "App/API/Models/FeedbackItem.h"
#include "Scenes/Feedback/QVFeedbackController.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"
#include "Scenes/Settings/QVSetingViewController.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class SettingsFeedbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("SettingsFeedback.sqlite"));
        CoreDataStack::defaultContext()->truncateAll<FeedbackItem>();
        CoreDataStack::defaultContext()->saveAndWait();
        UserDefaults::standardUserDefaults()->setBool(false, QVHasUnreadFeedbackKey);
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        CoreDataStack::cleanUp();
    }
    static void replies(const std::string& feeds) {
        DevServer::Override o;
        o.body = R"({"code":"0","data":{"feeds":[)" + feeds + "]}}";
        detail_test::server().setOverride("/tovik/getsuggestion", o);
    }
    static std::size_t rows() { return QVFeedbackItemStore::loadHistory().size(); }
};

TEST_F(SettingsFeedbackTest, EachEditorReplyIsStoredOnceAndRaisesTheUnreadFlag) {
    const std::string first = R"({"content":"已修复","time":1765940400000})";
    replies(first);
    auto settings = std::make_shared<QVSetingViewController>();
    settings->view();
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return rows() == 1; }));
    EXPECT_TRUE(UserDefaults::standardUserDefaults()->boolForKey(QVHasUnreadFeedbackKey));

    replies(first + R"(,{"content":"还有问题吗？","time":1765940500000})");
    auto again = std::make_shared<QVSetingViewController>();
    again->view();
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return rows() >= 2; }));
    auto history = QVFeedbackItemStore::loadHistory();
    ASSERT_EQ(history.size(), 2u) << "the reply seen before is not stored a second time";
    EXPECT_EQ(history[1]->message, "还有问题吗？");
    EXPECT_EQ(history[0]->userRaw, 1);
}

TEST_F(SettingsFeedbackTest, TheRowOpensTheChatAndLowersTheUnreadFlag) {
    UserDefaults::standardUserDefaults()->setBool(true, QVHasUnreadFeedbackKey);
    auto settings = std::make_shared<QVSetingViewController>();
    auto navigation = UINavigationController::create(settings);
    settings->view();
    settings->openFeedback();
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->boolForKey(QVHasUnreadFeedbackKey));
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return std::dynamic_pointer_cast<QVFeedbackController>(navigation->topViewController()) != nullptr;
    }));
}

}  // namespace
