// The defaults of a manager without an outside app behind it, each manager's own instance, and the login
// attempt bookkeeping the managers share.
#include "Scenes/Login/QVAuthorizeBaseManager.h"

#include <gtest/gtest.h>

#include "App/API/Models/QVUserinfoModel.h"
#include "Scenes/Login/QVQQAuthorizeManager.h"
#include "Scenes/Login/QVSinaAuthorizeManager.h"
#include "Scenes/Login/QVWeChatAuthorizeManager.h"

namespace {

// A manager that starts attempts of its own, to show how answers are matched to them.
class AttemptingManager : public QVAuthorizeBaseManager {
  public:
    std::string start() { return beginAttempt(); }
    bool take(const std::optional<std::string>& state) { return takeAttempt(state); }
};

TEST(QVAuthorizeBaseManagerTest, TheBaseStoresTheCompletionAndHasNoApp) {
    EXPECT_FALSE(QVAuthorizeBaseManager::appInstalled());
    EXPECT_FALSE(QVAuthorizeBaseManager::appSupportApi());
    auto base = QVAuthorizeBaseManager::shareInstance();
    EXPECT_EQ(base, QVAuthorizeBaseManager::shareInstance());
    EXPECT_NE(static_cast<void*>(base.get()),
              static_cast<void*>(QVWeChatAuthorizeManager::shareInstance().get()));
    int calls = 0;
    base->authorize([&](const std::shared_ptr<QVUserinfoModel>&) { ++calls; });
    ASSERT_TRUE(base->myUserinfo);
    base->registerApp();
    EXPECT_FALSE(base->handleOpenURL("wxpalvue://oauth?code=1"));
    base->getUserinfo();
    base->logout();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(base->pendingState());
    base->myUserinfo = nullptr;
}

TEST(QVAuthorizeBaseManagerTest, AnAnswerCountsOnceAndOnlyForTheLatestAttempt) {
    AttemptingManager manager;
    EXPECT_FALSE(manager.take(std::string("anything"))) << "no attempt waiting";
    auto first = manager.start();
    auto second = manager.start();
    EXPECT_EQ(second.size(), 32u);
    EXPECT_NE(first, second);
    EXPECT_FALSE(manager.take(first)) << "an older attempt";
    EXPECT_FALSE(manager.take(std::nullopt));
    EXPECT_TRUE(manager.take(second));
    EXPECT_FALSE(manager.take(second)) << "a replay";
}

}  // namespace
