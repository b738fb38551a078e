#include "App/API/QVRequestWithResponse.h"

#include <gtest/gtest.h>

#include "App/API/Models/QVFavoriteAddResponse.h"
#include "App/API/Models/QVFavoriteListResponse.h"
#include "App/API/Models/QVFavoriteSyncResponse.h"
#include "App/API/Models/QVHistoryAddResponse.h"
#include "App/API/Models/QVHistoryListResponse.h"
#include "App/API/Models/QVHistorySyncResponse.h"

#include "App/API/QVUserSession.h"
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

struct ResponseOutcome {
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
        QVUserSession::clear();
    }
    // Sends one request of reply type T with `body` as the reply of `path`; the mapped reply, or none when
    // the error handler was called (its error then in `error`).
    template <class T>
    std::shared_ptr<T> exchange(const std::string& path, const std::string& method, const std::string& body,
                                std::shared_ptr<Error>* error = nullptr) {
        server().clearRequests();
        server().setOverride(path, bodyOverride(body));
        std::shared_ptr<T> reply;
        std::shared_ptr<Error> failure;
        bool done = false;
        auto request = std::make_shared<QVRequestWithResponse<T>>();
        request->requestCompleteWithResponse = [&](std::shared_ptr<T> model) {
            reply = std::move(model);
            done = true;
        };
        request->errorProcesser = [&](std::shared_ptr<Error> e) {
            failure = std::move(e);
            done = true;
        };
        request->startRequest(method, QVParams{{"limit", 1}}, std::nullopt);
        EXPECT_TRUE(api_test::runMainLoopUntil([&] { return done; })) << path;
        auto logged = server().requestsFor(path);
        EXPECT_EQ(logged.size(), 1u) << path;
        if (!logged.empty()) {
            EXPECT_EQ(logged[0].method, method) << path;
        }
        if (error) {
            *error = failure;
        }
        return reply;
    }

    std::shared_ptr<QVRequestWithResponse<CodeReply>> make(ResponseOutcome& outcome) {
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
    ResponseOutcome outcome;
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
    ResponseOutcome outcome;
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
    ResponseOutcome outcome;
    auto request = make(outcome);
    request->startRequest("GET", QVParams{}, std::nullopt);
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.replies + outcome.errors == 1; }));
    EXPECT_EQ(outcome.replies, 0);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), "com.tovik.error");
}

TEST_F(QVRequestWithResponseTest, NewStartCancelsThePreviousWithItsFailureHandling) {
    server().setOverride("/tovik/typed", delayOverride(0.3));
    ResponseOutcome outcome;
    auto request = make(outcome);
    request->startRequest("GET", QVParams{}, std::nullopt);
    request->startRequest("GET", QVParams{}, std::nullopt);
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.replies + outcome.errors == 2; }));
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.replies, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is(URLErrorDomain, URLErrorCancelled)) << outcome.error->description();
}

// The favourites and the play history each add, synchronise and list through their own path and reply
// type.
TEST_F(QVRequestWithResponseTest, EachReplyTypeAsksItsOwnEndpoint) {
    auto favouriteAdd =
        exchange<QVFavoriteAddResponse>("/tovik/addcollection", "GET", R"({"code":"0","cost":3,"data":{}})");
    ASSERT_TRUE(favouriteAdd);
    EXPECT_EQ(favouriteAdd->cost, 3);
    auto favouriteSync =
        exchange<QVFavoriteSyncResponse>("/tovik/batchcollection", "POST", R"({"code":"0","msg":"synced"})");
    ASSERT_TRUE(favouriteSync);
    EXPECT_EQ(favouriteSync->msg, "synced");
    auto favouriteList =
        exchange<QVFavoriteListResponse>("/tovik/collectionlist", "GET", R"({"status":"0","data_count":2})");
    ASSERT_TRUE(favouriteList);
    EXPECT_EQ(favouriteList->data_count, 2);
    auto historyAdd =
        exchange<QVHistoryAddResponse>("/tovik/syncplayrecord", "GET", R"({"code":"0","data":"added"})");
    ASSERT_TRUE(historyAdd);
    EXPECT_EQ(historyAdd->data, "added");
    auto historySync = exchange<QVHistorySyncResponse>("/tovik/batchplayrecord", "POST",
                                                       R"({"code":"100004","data":"batch"})");
    ASSERT_TRUE(historySync);
    EXPECT_EQ(historySync->code, "100004");
    auto historyList =
        exchange<QVHistoryListResponse>("/tovik/playlist", "GET", R"({"items":[{"id":"h1"},{"id":"h2"}]})");
    ASSERT_TRUE(historyList);
    ASSERT_EQ(historyList->items.size(), 2u);
    EXPECT_EQ(historyList->items[1]->id, "h2");
}

// A reply nested deeper than the mapper reads is a failure for the caller, not a crash.
TEST_F(QVRequestWithResponseTest, ReplyNestedTooDeepReachesTheErrorHandler) {
    auto nested = [](int levels) {
        std::string text = R"({"code":"0","data":)";
        for (int i = 0; i < levels; ++i) {
            text += R"({"a":)";
        }
        text += "1" + std::string(levels, '}') + "}";
        return text;
    };
    auto fitting = exchange<QVFavoriteSyncResponse>("/tovik/batchcollection", "POST", nested(900));
    ASSERT_TRUE(fitting);
    EXPECT_TRUE(fitting->data && fitting->data->contains("a"));

    std::shared_ptr<Error> error;
    EXPECT_FALSE(exchange<QVFavoriteSyncResponse>("/tovik/batchcollection", "POST", nested(80000), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "com.tovik.error");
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
        QVUserSession::storeText(R"({"token":"t"})");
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
                        EXPECT_FALSE(QVUserSession::storedText());
                    }
                });
        }
        EXPECT_EQ(handleResponseCode(c.code), c.result) << c.code;
        if (c.logout) {
            // The same refusal arriving once the session is gone logs nobody out again.
            auto heardBefore = heard;
            EXPECT_FALSE(handleResponseCode(c.code)) << c.code;
            EXPECT_EQ(heard, heardBefore) << c.code;
        }
        NotificationCenter::defaultCenter().removeObserver(&token);
        if (c.logout) {
            EXPECT_EQ(heard, (std::vector<std::string>{"logout", "QVUserPostNotiName.Logout"})) << c.code;
            EXPECT_EQ(message, "服务异常，你的账号下线，请重新登");
            EXPECT_FALSE(QVUserSession::storedText());
        } else {
            EXPECT_TRUE(heard.empty()) << c.code;
            EXPECT_TRUE(QVUserSession::storedText());
        }
    }
}

}  // namespace
