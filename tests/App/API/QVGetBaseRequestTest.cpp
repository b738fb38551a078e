/*
 * Sends GET requests to a local development server, and one to a server that drips its reply, then
 * checks the query that arrived and what the completion handler was given. A test sets up the
 * reply or a time-out, starts the request with a handler that records into an Outcome, and runs
 * the main loop until that handler has been called. Server overrides, logged requests, settings
 * and the user session are shared between tests, so the fixture resets the first two and the
 * session before each test and the time-outs after it.
 */
#include "App/API/QVGetBaseRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "App/API/QVGetIndexRequest.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserSession.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "tests/App/API/ApiTestEnvironment.h"
#include "tests/support/DripServer.h"

namespace {

using api_test::server;

struct IndexItem {
    std::optional<std::int64_t> index;
    static const QVKeyTable<IndexItem>& keyTable() {
        // Built once on first use and shared afterwards; the reference returned stays valid.
        static const auto table = QVKeyTable<IndexItem>().bind("index", &IndexItem::index);
        return table;
    }
};

struct IndexReply {
    std::optional<std::string> status;
    std::shared_ptr<IndexItem> item;
    static const QVKeyTable<IndexReply>& keyTable() {
        static const auto table =
            QVKeyTable<IndexReply>().bind("status", &IndexReply::status).bind("item", &IndexReply::item);
        return table;
    }
};

// A subclass in the shape of the index request: fixed parameters, and a model only for status "200".
class IndexRequest : public QVGetBaseRequest {
  public:
    IndexRequest() { urlHeader = TovikAPI::sharedInstance()._hosts->search + "/tovik/getindex"; }
    // Both keys are there to collide: "fixed" is set again by the dynamic parameters in the first
    // test, which must win over the 1 given here.
    QVParams specialParameters() const override { return {{"channel", "special"}, {"fixed", 1}}; }
    // An empty any means no model, and the handler then gets neither a model nor an error.
    std::any responseToModel(const std::optional<std::string>& text) override {
        if (!text) {
            return {};
        }
        auto reply = QVMapper<IndexReply>::fromJSONString(*text);
        // The tests run from left to right, so item is not followed while null. A missing status
        // is an empty optional, which also differs from "200".
        if (!reply || reply->status != "200" || !reply->item || !reply->item->index) {
            return {};
        }
        // Stored as std::int64_t; any_cast must name exactly this type.
        return *reply->item->index;
    }
};

// Counts the calls besides keeping the last result, so a test can tell a handler that was never
// called from one that was given nothing.
struct Outcome {
    int calls = 0;
    std::any model;
    std::shared_ptr<Error> error;
};

class QVGetBaseRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server().clearOverrides();
        server().clearRequests();
        QVUserSession::clear();
    }
    // Removes the overrides, so a short time-out from one test cannot end the requests of the
    // next.
    void TearDown() override {
        QVSettings::set(QVSettings::kGetRequestTimeout, std::nullopt);
        QVSettings::set(QVSettings::kRequestTotalTimeout, std::nullopt);
    }

    // The handler keeps a reference to the outcome, which must therefore live until the handler
    // has run or can no longer be called. This is why tests wait for their replies before they
    // return.
    static QVGetBaseRequest::CompletedHandler record(Outcome& outcome) {
        return [&outcome](const std::any& model, std::shared_ptr<Error> error) {
            ++outcome.calls;
            outcome.model = model;
            outcome.error = std::move(error);
        };
    }
};

TEST_F(QVGetBaseRequestTest, SendsCommonThenFixedThenDynamicParametersWithEmptyValuesDropped) {
    auto request = std::make_shared<IndexRequest>();
    // "fixed" collides with a fixed parameter. The empty "appv" and "city" must be dropped before
    // merging, or the empty "appv" would wipe out the common value.
    request->dynamicParameters = {
        {"gaid", "a b&c"}, {"gvid", 7}, {"fixed", "dyn"}, {"appv", ""}, {"city", ""}};
    Outcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));

    auto common = TovikAPI::sharedInstance().params();
    // Repeats the merge in the order expected of the request: common values that are not empty,
    // then fixed, then dynamic, with later ones replacing earlier ones.
    std::map<std::string, std::string> expected;
    for (const auto& [key, value] : common) {
        if (!value.empty()) {
            expected[key] = value;
        }
    }
    expected["channel"] = "special";
    expected["fixed"] = "dyn";
    expected["gaid"] = "a b&c";
    expected["gvid"] = "7";

    auto logged = server().requestsFor("/tovik/getindex");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, "GET");
    // Compares the whole map, so a parameter too many fails just like a missing one.
    EXPECT_EQ(api_test::decodeForm(logged[0].query), expected);
    // Escaped once: the blank and the ampersand of a value are encoded, and nothing twice.
    EXPECT_NE(logged[0].query.find("gaid=a%20b%26c"), std::string::npos);
    // A logged-out user sends no token; no city is known; "appv" keeps the bundle's version.
    EXPECT_FALSE(expected.count("token"));
    EXPECT_FALSE(expected.count("city"));
    EXPECT_EQ(expected["appv"], "9.9.1");
    EXPECT_EQ(request->parameters().count("gvid"), 1u);
}

TEST_F(QVGetBaseRequestTest, TokenOfTheStoredUserIsSent) {
    // SetUp cleared the session, so the token can only come from this text.
    QVUserSession::storeText(R"({"token":"secret-token","userNme":"u"})");
    auto request = std::make_shared<IndexRequest>();
    Outcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    auto logged = server().requestsFor("/tovik/getindex");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(api_test::decodeForm(logged[0].query)["token"], "secret-token");
}

struct ReplyCase {
    const char* name;
    // An unset status or body leaves that part of the server's own reply in place; the first case
    // sets neither and gets index 3 from the fixture.
    std::optional<int> status;
    std::optional<std::string> body;
    std::optional<std::int64_t> index;  // the model expected; none: (nothing, nothing)
};

class GetReplies : public QVGetBaseRequestTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(GetReplies, HandlerGetsModelOrNothing) {
    DevServer::Override change;
    change.status = GetParam().status;
    change.body = GetParam().body;
    server().setOverride("/tovik/getindex", change);
    // The program's own index request is used here, not the look-alike subclass above.
    auto request = std::make_shared<QVGetIndexRequest>();
    Outcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    // A reply that cannot be used is no error: the handler is still called, with both arguments
    // empty.
    EXPECT_FALSE(outcome.error);
    if (GetParam().index) {
        ASSERT_TRUE(outcome.model.has_value());
        EXPECT_EQ(std::any_cast<std::int64_t>(outcome.model), *GetParam().index);
    } else {
        EXPECT_FALSE(outcome.model.has_value());
    }
}

// The status inside the JSON decides, and it must be the text "200": the number 200 gives no
// model. The HTTP status does not count, so a 500 with a valid body still gives index 5. The case
// names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetReplies,
    ::testing::Values(
        ReplyCase{"fixture_status_200", std::nullopt, std::nullopt, 3},
        ReplyCase{"status_text_other_than_200", std::nullopt, R"({"status":"500","item":{"index":1}})",
                  std::nullopt},
        ReplyCase{"status_as_number", std::nullopt, R"({"status":200,"item":{"index":1}})", std::nullopt},
        ReplyCase{"not_json", std::nullopt, "<html>busy</html>", std::nullopt},
        ReplyCase{"no_item", std::nullopt, R"({"status":"200"})", std::nullopt},
        ReplyCase{"http_error_with_valid_body", 500, R"({"status":"200","item":{"index":5}})", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QVGetBaseRequestTest, TimeOutGivesTheClientsError) {
    // Settings hold the seconds as text. 0.3 runs out long before the reply, which is held back
    // for 5 seconds.
    QVSettings::set(QVSettings::kGetRequestTimeout, std::string("0.3"));
    DevServer::Override slow;
    slow.delaySeconds = 5;
    server().setOverride("/tovik/getindex", slow);
    auto request = std::make_shared<IndexRequest>();
    Outcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.model.has_value());
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is(URLErrorDomain, URLErrorTimedOut));
}

// A reply that drips a byte at a time never falls silent for five seconds; the overall setting ends it, so
// the screen gets its error view.
TEST_F(QVGetBaseRequestTest, AReplyThatDripsEndsAtTheOverallTimeOut) {
    testing_support::DripServer drip;
    ASSERT_NE(drip.port(), 0);
    // One second for the whole exchange, however steadily bytes arrive.
    QVSettings::set(QVSettings::kRequestTotalTimeout, std::string("1"));
    auto request = std::make_shared<QVGetBaseRequest>();
    request->urlHeader = drip.baseURL() + "/tovik/feed";
    Outcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.model.has_value());
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is(URLErrorDomain, URLErrorTimedOut));

    // With the setting removed, the next request must carry the default overall time-out again.
    QVSettings::set(QVSettings::kRequestTotalTimeout, std::nullopt);
    auto plain = std::make_shared<IndexRequest>();
    Outcome reply;
    plain->startRequest(record(reply));
    // The task exists as soon as startRequest returns, so its time-out can be read without waiting
    // for the reply.
    ASSERT_TRUE(plain->request);
    EXPECT_EQ(plain->request->originalRequest().totalTimeoutInterval(),
              QVSettings::kDefaultRequestTotalTimeout);
    // The handler refers to the local outcome, so the reply is awaited before the test ends.
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return reply.calls == 1; }));
}

// The time-out a sent request really runs with: its own, or else its session's.
TEST_F(QVGetBaseRequestTest, SentRequestRunsWithFiveSecondsUnlessTheSettingShortensIt) {
    // Returns 0.0 without a task, because the ASSERT macros cannot be used in a function that
    // returns a value; the EXPECT before it has then recorded the failure.
    auto sentTimeout = [](const std::shared_ptr<QVGetBaseRequest>& request) {
        EXPECT_TRUE(request->request);
        if (!request->request) {
            return 0.0;
        }
        auto session = QVGetBaseRequest::sharedClient().session();
        return request->request->originalRequest().timeoutInterval().value_or(
            session->configuration().timeoutIntervalForRequest);
    };
    Outcome plain, shortened;
    auto request = std::make_shared<IndexRequest>();
    request->startRequest(record(plain));
    EXPECT_EQ(sentTimeout(request), 5.0);

    // Set after the first request was started, so only the second one is affected.
    QVSettings::set(QVSettings::kGetRequestTimeout, std::string("2.5"));
    auto other = std::make_shared<IndexRequest>();
    other->startRequest(record(shortened));
    EXPECT_EQ(sentTimeout(other), 2.5);
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return plain.calls == 1 && shortened.calls == 1; }));
}

TEST_F(QVGetBaseRequestTest, CancelledOrReleasedRequestCallsNoHandler) {
    DevServer::Override slow;
    // Long enough for both requests to be still under way when one is cancelled and the other
    // released.
    slow.delaySeconds = 0.3;
    server().setOverride("/tovik/getindex", slow);
    auto cancelled = std::make_shared<IndexRequest>();
    auto released = std::make_shared<IndexRequest>();
    Outcome cancelledOutcome, releasedOutcome, sentinel;
    cancelled->startRequest(record(cancelledOutcome));
    released->startRequest(record(releasedOutcome));
    cancelled->cancelRequest();
    // Drops the test's only reference; the running exchange must not call the handler for a
    // request object that is gone.
    released.reset();

    // A later, slower reply on another path shows that the two earlier ones had their chance.
    DevServer::Override slower;
    // 0.8 seconds against 0.3, so this reply comes well after the time at which the other two were
    // due.
    slower.delaySeconds = 0.8;
    server().setOverride("/tovik/other", slower);
    auto base = std::make_shared<QVGetBaseRequest>();
    base->urlHeader = server().baseURL() + "/tovik/other";
    base->startRequest(record(sentinel));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return sentinel.calls == 1; }));
    EXPECT_EQ(cancelledOutcome.calls, 0);
    EXPECT_EQ(releasedOutcome.calls, 0);
}

TEST_F(QVGetBaseRequestTest, BaseClassHandsOnTheReplyText) {
    DevServer::Override reply;
    reply.body = "plain text";
    server().setOverride("/tovik/other", reply);
    auto base = std::make_shared<QVGetBaseRequest>();
    base->urlHeader = server().baseURL() + "/tovik/other";
    Outcome outcome;
    base->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    // Without an override of responseToModel the model is the reply text itself, held as
    // std::string and not parsed.
    EXPECT_EQ(std::any_cast<std::string>(outcome.model), "plain text");
    EXPECT_FALSE(outcome.error);
}

}  // namespace
