#include "App/API/QVPostBaseRequest.h"

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "tests/App/API/ApiTestEnvironment.h"

namespace {

using api_test::server;

class FormRequest : public QVPostBaseRequest {
  public:
    FormRequest() { urlHeader = TovikAPI::sharedInstance()._hosts->feedback + "/tovik/post"; }
    QVParams specialParameters() const override { return {{"channel", "special"}, {"kind", "s"}}; }
};

class JSONRequest : public FormRequest {
  public:
    QVHTTPClient::ParameterEncoding parameterEncoding() const override {
        return QVHTTPClient::ParameterEncoding::JSON;
    }
};

struct PostOutcome {
    int calls = 0;
    std::any model;
    std::shared_ptr<Error> error;
};

class QVPostBaseRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server().clearOverrides();
        server().clearRequests();
    }
    static QVPostBaseRequest::CompletedHandler record(PostOutcome& outcome) {
        return [&outcome](const std::any& model, std::shared_ptr<Error> error) {
            ++outcome.calls;
            outcome.model = model;
            outcome.error = std::move(error);
        };
    }
    static std::map<std::string, std::string> expectedParams() {
        std::map<std::string, std::string> expected;
        for (const auto& [key, value] : TovikAPI::sharedInstance().params()) {
            if (!value.empty()) {
                expected[key] = value;
            }
        }
        expected["channel"] = "special";
        expected["kind"] = "dyn";
        expected["q"] = "a b";
        expected["n"] = "7";
        return expected;
    }
};

TEST_F(QVPostBaseRequestTest, FormBodyCarriesMergedParametersEscapedOnce) {
    auto request = std::make_shared<FormRequest>();
    request->dynamicParameters = {{"q", "a b"}, {"kind", "dyn"}, {"n", 7}, {"channel", ""}};
    PostOutcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    auto logged = server().requestsFor("/tovik/post");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, "POST");
    EXPECT_TRUE(logged[0].query.empty());
    EXPECT_NE(logged[0].header("Content-Type").find("application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_NE(logged[0].body.find("q=a%20b"), std::string::npos);
    EXPECT_EQ(api_test::decodeForm(logged[0].body), expectedParams());
    EXPECT_FALSE(outcome.error);
}

TEST_F(QVPostBaseRequestTest, JSONEncodingSendsOneObjectOfTexts) {
    auto request = std::make_shared<JSONRequest>();
    request->dynamicParameters = {{"q", "a b"}, {"kind", "dyn"}, {"n", 7}};
    PostOutcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    auto logged = server().requestsFor("/tovik/post");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].header("Content-Type"), "application/json");
    auto body = nlohmann::json::parse(logged[0].body);
    auto sent = body.get<std::map<std::string, std::string>>();
    EXPECT_EQ(sent, expectedParams());
}

TEST_F(QVPostBaseRequestTest, JSONEncodingSendsBrokenUTF8Replaced) {
    auto request = std::make_shared<JSONRequest>();
    request->dynamicParameters = {{"q", std::string("a\xff")}, {"kind", std::string("\xe4\xbd")}};
    PostOutcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.error);
    auto logged = server().requestsFor("/tovik/post");
    ASSERT_EQ(logged.size(), 1u);
    auto body = nlohmann::json::parse(logged[0].body);
    EXPECT_EQ(body["q"], "a\xEF\xBF\xBD");
    EXPECT_EQ(body["kind"], "\xEF\xBF\xBD");
    EXPECT_EQ(body["channel"], "special");
}

TEST_F(QVPostBaseRequestTest, PostDataIsTheWholeBody) {
    auto request = std::make_shared<FormRequest>();
    request->dynamicParameters = {{"q", "a b"}};
    request->postData = nlohmann::json{{"items", {1, 2}}, {"name", "x y"}};
    PostOutcome outcome;
    request->startRequest(record(outcome));
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    auto logged = server().requestsFor("/tovik/post");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].body, R"({"items":[1,2],"name":"x y"})");
    EXPECT_EQ(logged[0].header("Content-Type"), "application/json");
    EXPECT_TRUE(logged[0].query.empty());
}

TEST_F(QVPostBaseRequestTest, CancelCallsTheHandlerOnceWithTheCancellationError) {
    DevServer::Override slow;
    slow.delaySeconds = 2;
    server().setOverride("/tovik/post", slow);
    auto request = std::make_shared<FormRequest>();
    PostOutcome outcome;
    request->startRequest(record(outcome));
    request->cancelRequest();
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.model.has_value());
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is(URLErrorDomain, URLErrorCancelled));
    // The handler stays set but nothing else arrives for the cancelled request.
    EXPECT_TRUE(request->completedHandler);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
}

}  // namespace
