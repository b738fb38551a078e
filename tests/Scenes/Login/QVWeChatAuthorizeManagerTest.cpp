// A WeChat login against the devserver's WeChat open API: the answer of the attempt under way completes
// it; an answer carrying another attempt's state, another app's link or a replayed answer does nothing.
#include "Scenes/Login/QVWeChatAuthorizeManager.h"

#include <gtest/gtest.h>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVSettings.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "devserver/DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/WXApi.h"

namespace {

// The devserver's test values (devserver/fixtures/user/secrets.json).
constexpr const char* kAppId = "wxpalvuetest";
constexpr const char* kSecret = "00112233445566778899aabbccddeeff";
constexpr const char* kAuthCode = "wx-test-code";

// Each test has its own server, so request counts start at zero, while the manager is the shared
// instance and has to be cleaned up by hand.
class QVWeChatAuthorizeManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests run the main loop themselves with runUntil, so it is bound to the thread they
        // run on before anything can post to it.
        RunLoop::main().bindToCurrentThread();
        // The server has to be running before its address is read on the next line. If it fails to
        // start, the test body is skipped.
        ASSERT_TRUE(server.start());
        QVSettings::set(QVWeChatAuthorizeManager::kApiHostSetting, server.baseURL());
        QVSettings::set("PALVUE_WECHAT_APPID", std::string(kAppId));
        QVSettings::set("PALVUE_WECHAT_SECRET", std::string(kSecret));
        WXApi::reset();
        WXApi::setInstalled(true);
        manager->registerApp();
        QVAuthorizeCoordinator::shareInstance().handleType = QVAuthorizeCoordinator::Login;
    }
    void TearDown() override {
        // The handler from start() captures this fixture, and the shared manager outlives it.
        manager->myUserinfo = nullptr;
        WXApi::reset();
        for (const char* name :
             {QVWeChatAuthorizeManager::kApiHostSetting, "PALVUE_WECHAT_APPID", "PALVUE_WECHAT_SECRET"}) {
            QVSettings::set(name, std::nullopt);
        }
    }
    void start() {
        manager->authorize([this](const std::shared_ptr<QVUserinfoModel>& user) { users.push_back(user); });
    }

    DevServer server;
    std::shared_ptr<QVWeChatAuthorizeManager> manager = QVWeChatAuthorizeManager::shareInstance();
    std::vector<std::shared_ptr<QVUserinfoModel>> users;
};

// The answer holds only a code. The manager exchanges it at the server for token and openid, and
// the profile then reaches the handler through the main loop.
TEST_F(QVWeChatAuthorizeManagerTest, TheAnswerOfTheAttemptUnderWayGivesTheProfile) {
    start();
    ASSERT_EQ(WXApi::authRequests().size(), 1u);
    EXPECT_EQ(WXApi::authRequests()[0].scope, "snsapi_userinfo");
    auto answer = WXApi::authAnswerURL(kAuthCode);
    ASSERT_TRUE(answer);
    manager->handleOpenURL(*answer);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !users.empty(); }, 60));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]->openId, "wx-test-openid");
    EXPECT_EQ(users[0]->accessToken, "wx-test-access-token");
    EXPECT_EQ(users[0]->userName, "微信小明");
    EXPECT_EQ(users[0]->gender, "男");
    auto token = server.requestsFor("/sns/oauth2/access_token");
    ASSERT_EQ(token.size(), 1u);
}

// Neither attempt is answered: two requests in a row must already carry different states of at
// least 32 characters, since the state is what ties an answer to its attempt.
TEST_F(QVWeChatAuthorizeManagerTest, EveryAttemptHasItsOwnState) {
    start();
    start();
    auto requests = WXApi::authRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GE(requests[0].state.size(), 32u);
    EXPECT_NE(requests[0].state, requests[1].state);
}

TEST_F(QVWeChatAuthorizeManagerTest, AnswersOfAnotherAttemptOrAppOrAReplayAreIgnored) {
    start();
    // Has to be built before the second start(), while the first attempt is still the waiting one.
    auto stale = *WXApi::authAnswerURL(kAuthCode);
    start();
    auto current = *WXApi::authAnswerURL(kAuthCode);
    manager->handleOpenURL(stale);
    std::string otherApp = current;
    otherApp.replace(0, std::string("wx").size() + std::string(kAppId).size(), "wxsomeoneelse");
    manager->handleOpenURL(otherApp);
    // Neither link may lead to a token request; an empty users list alone would not show that one
    // had been sent.
    EXPECT_TRUE(server.requestsFor("/sns/oauth2/access_token").empty());

    manager->handleOpenURL(current);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !users.empty(); }, 60));
    manager->handleOpenURL(current);
    // The first use of the answer consumed the state, so the replay finds no attempt to complete.
    EXPECT_FALSE(manager->pendingState());
    // A later attempt completes as the only other one: the replay started nothing.
    start();
    manager->handleOpenURL(*WXApi::authAnswerURL(kAuthCode));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return users.size() >= 2; }, 60));
    // One exchange for each completed login. Had the replay started another, there would be three.
    EXPECT_EQ(server.requestsFor("/sns/oauth2/access_token").size(), 2u);
    EXPECT_EQ(users.size(), 2u);
}

TEST_F(QVWeChatAuthorizeManagerTest, ARefusalEndsTheAttemptWithoutAnyRequest) {
    start();
    // An empty code with error -4 stands for the refusal. It clears the pending state within this
    // call, so the checks below need no run of the loop.
    manager->handleOpenURL(*WXApi::authAnswerURL("", -4));
    EXPECT_FALSE(manager->pendingState());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(users.empty());
}

}  // namespace
