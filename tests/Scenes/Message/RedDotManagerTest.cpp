// The new-message check against the devserver's user service: the token alone goes out, a reply with news
// raises the flag and posts each time, and only a reply of the expected shape counts.
#include <gtest/gtest.h>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Message/MsgRequst.h"
#include "Scenes/Message/RedDotManager.h"
#include "devserver/DevServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// The manager and the logged-in user are shared by the whole process, so both are reset before and
// after each test; a flag left raised would let a later check pass for the wrong reason.
class RedDotManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        detail_test::server().clearRequests();
        GlobalSingleton::setupUserinfo(nullptr);
        RedDotManager::sharedInstance().haveNews = false;
        // The handler captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        token = NotificationCenter::defaultCenter().addObserverForName(
            RedDotManager::kHaveNewsNotification, nullptr, [this](const auto&) { ++posts; });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(token);
        GlobalSingleton::setupUserinfo(nullptr);
        RedDotManager::sharedInstance().haveNews = false;
    }
    void logIn() {
        auto user = std::make_shared<QVUserinfoModel>();
        user->userId = 7;
        user->token = "dot-token";
        GlobalSingleton::setupUserinfo(user);
    }
    int posts = 0;
    NotificationCenter::Token token = 0;
};

TEST_F(RedDotManagerTest, NewsRaisesTheFlagAndPostsOnEveryCheck) {
    auto& manager = RedDotManager::sharedInstance();
    manager.update();  // nobody logged in: nothing goes out
    logIn();
    manager.update();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return posts == 1; }));
    EXPECT_TRUE(manager.haveNews);
    // The flag is already up here, so this second post shows that posting follows each reply with
    // news and not just a change of the flag.
    manager.update();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return posts == 2; }));

    auto sent = detail_test::server().requestsFor("/tovik/checkfeed");
    ASSERT_EQ(sent.size(), 2u) << "the check without a user sent nothing";
    EXPECT_EQ(sent[0].query, "token=dot-token") << "only the token, none of the common parameters";
}

// An empty optional means the reply said nothing usable, which is kept apart from a plain false.
// Numbers count as booleans, but the string "true" does not, nor does a flag outside "data".
TEST_F(RedDotManagerTest, OnlyTheExpectedShapeCounts) {
    struct Case {
        const char* body;
        std::optional<bool> flag;
    };
    const Case cases[] = {
        {R"({"data":{"isHasNews":true}})", true},
        {R"({"data":{"isHasNews":false}})", false},
        {R"({"data":{"isHasNews":1}})", true},
        {R"({"data":{"isHasNews":0}})", false},
        {R"({"data":{"isHasNews":"true"}})", std::nullopt},
        {R"({"isHasNews":true})", std::nullopt},
        {R"({"data":[true]})", std::nullopt},
        {R"([1])", std::nullopt},
        {"<html>", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MsgRequst::newsFlag(c.body), c.flag) << c.body;
    }
}

// Feeds results straight in, without the server. Of the two, only the true one posts, and the
// false one leaves the raised flag alone.
TEST_F(RedDotManagerTest, NoNewsAfterNewsKeepsTheFlag) {
    auto& manager = RedDotManager::sharedInstance();
    manager.receive(true);
    manager.receive(false);
    EXPECT_TRUE(manager.haveNews);
    EXPECT_EQ(posts, 1);
}

}  // namespace
