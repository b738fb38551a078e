#include "App/API/QVRequestWithResponse.h"

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/App/API/ApiTestEnvironment.h"

namespace {

using api_test::server;

DevServer::Override bodyOverride(const std::string& body) {
    DevServer::Override change;
    change.body = body;
    return change;
}

DevServer::Override delayOverride(double seconds) {
    DevServer::Override change;
    change.delaySeconds = seconds;
    return change;
}

struct CodeReply {
    std::optional<std::string> code;
    static const QVKeyTable<CodeReply>& keyTable() {
        static const auto table = QVKeyTable<CodeReply>().bind("code", &CodeReply::code);
        return table;
    }
};

}  // namespace

template <>
struct QVResponseEndpoint<CodeReply> {
    static constexpr const char* path = "/tovik/typed";
};

namespace {

struct Outcome {
    int replies = 0;
    int errors = 0;
    std::shared_ptr<CodeReply> reply;
    std::shared_ptr<Error> error;
};

class QVRequestWithResponseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server().clearOverrides();
        server().clearRequests();
        UserDefaults::standardUserDefaults()->removeObjectForKey("userinfo");
    }
    std::shared_ptr<QVRequestWithResponse<CodeReply>> make(Outcome& outcome) {
        auto request = std::make_shared<QVRequestWithResponse<CodeReply>>();
        request->requestCompleteWithResponse = [&outcome](std::shared_ptr<CodeReply> reply) {
            ++outcome.replies;
            outcome.reply = std::move(reply);
        };
        request->errorProcesser = [&outcome](std::shared_ptr<Error> error) {
            ++outcome.errors;
            outcome.error = std::move(error);
        };
        return request;
    }
};

TEST_F(QVRequestWithResponseTest, GetMergesCommonAndCallerParametersInTheQuery) {
    Outcome outcome;
    auto request = make(outcome);
    request->startRequest("GET", QVParams{{"page", 3}, {"channel", "mine"}}, std::nullopt);
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.replies + outcome.errors == 1; }));
    auto logged = server().requestsFor("/tovik/typed");
    ASSERT_EQ(logged.size(), 1u);
    auto query = api_test::decodeForm(logged[0].query);
    EXPECT_EQ(query["page"], "3");
    EXPECT_EQ(query["channel"], "mine");
    EXPECT_FALSE(query.count("token"));
}

TEST_F(QVRequestWithResponseTest, PostWritesEveryCommonParameterOverTheCallersAsJSON) {
    server().setOverride("/tovik/typed", bodyOverride(R"({"code":"0"})"));
    Outcome outcome;
    auto request = make(outcome);
    // The batch uploads send their records as a "data" array of objects: it must arrive as one.
    nlohmann::json records = nlohmann::json::array({{{"type", 1}, {"relatedId", "a1"}, {"action", 1}}});
    request->startRequest("POST", QVParams{{"token", "caller"}, {"data", records}, {"limit", 50}},
                          std::nullopt);
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.replies + outcome.errors == 1; }));
    auto logged = server().requestsFor("/tovik/typed");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].header("Content-Type"), "application/json");
    auto body = nlohmann::json::parse(logged[0].body);
    EXPECT_EQ(body["token"], "");
    EXPECT_EQ(body["imei"], "");
    EXPECT_EQ(body["data"], records);
    EXPECT_EQ(body["limit"], 50);
    EXPECT_EQ(body["appv"], "9.9.1");
    ASSERT_EQ(outcome.replies, 1);
    EXPECT_EQ(outcome.reply->code, "0");
}

TEST_F(QVRequestWithResponseTest, ReplyThatDoesNotMapStillReachesTheErrorHandler) {
    server().setOverride("/tovik/typed", bodyOverride("<html>oops</html>"));
    Outcome outcome;
    auto request = make(outcome);
    request->startRequest("GET", QVParams{}, std::nullopt);
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.replies + outcome.errors == 1; }));
    EXPECT_EQ(outcome.replies, 0);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), "com.tovik.error");
}

TEST_F(QVRequestWithResponseTest, NewStartCancelsThePreviousWithItsFailureHandling) {
    server().setOverride("/tovik/typed", delayOverride(0.3));
    Outcome outcome;
    auto request = make(outcome);
    request->startRequest("GET", QVParams{}, std::nullopt);
    request->startRequest("GET", QVParams{}, std::nullopt);
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.replies + outcome.errors == 2; }));
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.replies, 1);
}

TEST(HandleResponseCode, ServerEndedLoginLogsOut) {
    struct CodeCase {
        std::int64_t code;
        bool result;
        bool logout;
    };
    for (auto c :
         {CodeCase{0, true, false}, CodeCase{100003, false, false}, CodeCase{100004, false, true},
          CodeCase{100005, false, true}, CodeCase{100006, false, true}, CodeCase{100007, false, false}}) {
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->setString(R"({"token":"t"})", "userinfo");
        std::vector<std::string> heard;
        std::string message;
        int token = 0;
        for (const char* name : {QVLogoutNotification, QVUserPostNotiName::Logout}) {
            NotificationCenter::defaultCenter().addObserver(
                &token, name, nullptr, [&](const Notification& n) {
                    heard.push_back(n.name());
                    if (n.name() == QVLogoutNotification) {
                        message = n.userInfo().value("message", "");
                        // Observers already find the user gone.
                        EXPECT_FALSE(UserDefaults::standardUserDefaults()->stringForKey("userinfo"));
                    }
                });
        }
        EXPECT_EQ(handleResponseCode(c.code), c.result) << c.code;
        NotificationCenter::defaultCenter().removeObserver(&token);
        if (c.logout) {
            EXPECT_EQ(heard, (std::vector<std::string>{"logout", "QVUserPostNotiName.Logout"})) << c.code;
            EXPECT_EQ(message, "服务异常，你的账号下线，请重新登");
            EXPECT_FALSE(defaults->stringForKey("userinfo"));
        } else {
            EXPECT_TRUE(heard.empty()) << c.code;
            EXPECT_TRUE(defaults->stringForKey("userinfo"));
        }
    }
}

}  // namespace
