/*
 * Drives the login, SMS code, logout, profile and head picture requests against the devserver and
 * checks both the model each one hands back and the query or upload the server logged. Requests
 * finish asynchronously, so a test starts one, runs the main loop until the completion handler has
 * counted a call, and only then reads the outcome. Some replies come from the devserver's own
 * account logic, others from overrides that fix the body for a path. Overrides, the request log,
 * the session and the salt setting outlive a single test, so the fixture resets them.
 */
#include "App/API/QVUserRequests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/Models/QVServerTokenRequest_Item.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUploadUserHeadRequest.h"
#include "App/API/QVUserSession.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "tests/App/API/ApiTestEnvironment.h"

namespace {

using api_test::server;

// The model stays a std::any because its type depends on the request: a std::string for the SMS
// code and logout, a shared item for login, a QVUpdataUserinfoModel for the profile. A request
// that yields no model leaves it empty.
struct UserOutcome {
    int calls = 0;
    std::any model;
    std::shared_ptr<Error> error;
};

// The handler keeps a reference to the outcome, so the outcome has to stay alive until the request
// has completed.
QVGetBaseRequest::CompletedHandler record(UserOutcome& outcome) {
    return [&outcome](const std::any& model, std::shared_ptr<Error> error) {
        ++outcome.calls;
        outcome.model = model;
        outcome.error = std::move(error);
    };
}

// The handler writes into a local here, which is why the main loop runs until the call has been
// counted before the outcome is returned.
UserOutcome send(const std::shared_ptr<QVGetBaseRequest>& request, QVParams parameters) {
    UserOutcome outcome;
    request->dynamicParameters = std::move(parameters);
    request->startRequest(record(outcome));
    EXPECT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    return outcome;
}

// What the phone would receive: the code the devserver issued for a number.
std::string issuedCode(const std::string& phone) {
    // Stays empty when the request brings no body. The parse below then sees "{}", finds no code
    // and the function returns an empty string.
    std::optional<std::string> text;
    bool done = false;
    QVHTTPClient::defaultClient().request("GET", server().baseURL() + "/dev/sms/code",
                                          {{"phone_number", phone}}, QVHTTPClient::ParameterEncoding::URL, {},
                                          10, [&](const std::optional<std::string>& body, auto, auto) {
                                              text = body;
                                              done = true;
                                          });
    EXPECT_TRUE(api_test::runMainLoopUntil([&] { return done; }));
    // With exceptions turned off, malformed text parses to a discarded value instead of throwing.
    // That is not an object, so it also ends as an empty string.
    auto reply = nlohmann::json::parse(text.value_or("{}"), nullptr, false);
    return reply.is_object() ? reply.value("code", "") : "";
}

// The pointer form of any_cast gives null on an empty model or another type instead of throwing,
// so both cases come back as a null item.
std::shared_ptr<QVServerTokenRequest_Item> loginReply(const UserOutcome& outcome) {
    auto reply = std::any_cast<std::shared_ptr<QVServerTokenRequest_Item>>(&outcome.model);
    return reply ? *reply : nullptr;
}

class QVUserRequestsTest : public ::testing::Test {
  protected:
    // Tests count logged requests exactly, so the log has to start empty, and an override left by
    // an earlier test would replace the devserver's own answer.
    void SetUp() override {
        server().clearOverrides();
        server().clearRequests();
        QVUserSession::clear();
    }
    // One test sets the salt. Removing it here keeps the setting from reaching later tests, and
    // the signature test begins by expecting that none is set.
    void TearDown() override { QVSettings::set(QVLoginRequest::kLoginSaltSetting, std::nullopt); }
};

TEST_F(QVUserRequestsTest, PhoneLoginWithTheIssuedCodeSucceedsAndCarriesTheDeviceIds) {
    const std::string phone = "13800138000";
    // The code has to be requested first: issuedCode only looks up what the devserver issued for
    // this number.
    auto sms = send(std::make_shared<QVSmsCodeRequest>(), {{"phone_number", phone}, {"area", "86"}});
    EXPECT_EQ(std::any_cast<std::string>(sms.model), "0");
    auto code = issuedCode(phone);
    // An empty result from issuedCode stops the test here, before a login with a meaningless code
    // could blur the cause.
    ASSERT_EQ(code.size(), 6u);

    auto login = send(std::make_shared<QVLoginRequest>(),
                      {{"type", 0}, {"phone_number", phone}, {"area", "86"}, {"sm_code", code}});
    // These checks have to end the test on failure, because the lines after them dereference the
    // reply and its dataKey.
    ASSERT_TRUE(QVLoginRequest::succeeded(login.model));
    auto reply = loginReply(login);
    ASSERT_TRUE(reply->dataKey);
    EXPECT_TRUE(reply->dataKey->tokenKey && !reply->dataKey->tokenKey->empty());

    auto logged = server().requestsFor("/tovik/login");
    ASSERT_EQ(logged.size(), 1u);
    // Decoding turns the query back into plain text, so the number 0 passed as type is compared as
    // "0".
    auto query = api_test::decodeForm(logged[0].query);
    // The common parameters use other names than the login query: the value under "pl" travels as
    // productid and the one under "lc" as uuid.
    auto common = TovikAPI::sharedInstance().params();
    EXPECT_EQ(query["productid"], common["pl"]);
    EXPECT_EQ(query["uuid"], common["lc"]);
    EXPECT_EQ(query["type"], "0");
    EXPECT_EQ(query["sm_code"], code);
}

TEST_F(QVUserRequestsTest, AWrongOrExpiredCodeIsRefusedWithTheServersMessage) {
    const std::string phone = "13900139000";
    send(std::make_shared<QVSmsCodeRequest>(), {{"phone_number", phone}, {"area", "86"}});
    auto code = issuedCode(phone);
    // The guess must differ from the issued code. It is "000000" unless that happens to be the
    // issued one, in which case "111111" is sent.
    auto wrong =
        send(std::make_shared<QVLoginRequest>(),
             {{"type", 0}, {"phone_number", phone}, {"sm_code", code == "000000" ? "111111" : "000000"}});
    EXPECT_FALSE(QVLoginRequest::succeeded(wrong.model));
    // A refused login still delivers a model, which is where the server's message is read from.
    EXPECT_EQ(loginReply(wrong)->msgKey, "验证码错误");

    api_test::server().clearRequests();
    UserOutcome expire;
    // Expires the code on the server. The login after it sends the code that was really issued, so
    // expiry is the only reason left for the refusal, and the different message tells it apart
    // from a wrong code.
    QVHTTPClient::defaultClient().request("GET", server().baseURL() + "/dev/sms/expire",
                                          {{"phone_number", phone}}, QVHTTPClient::ParameterEncoding::URL, {},
                                          10, [&](auto, auto, auto) { ++expire.calls; });
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return expire.calls == 1; }));
    auto expired =
        send(std::make_shared<QVLoginRequest>(), {{"type", 0}, {"phone_number", phone}, {"sm_code", code}});
    EXPECT_FALSE(QVLoginRequest::succeeded(expired.model));
    EXPECT_EQ(loginReply(expired)->msgKey, "验证码已失效");
}

TEST_F(QVUserRequestsTest, OnlyTheTextZeroIsASuccessfulLogin) {
    struct Case {
        // The accepted body holds the code as the text "0". The number 0, the text "00", a missing
        // code and a body that is not JSON must all count as failed logins.
        const char* body;
        bool success;
    } cases[] = {{R"({"code":"0","data":{}})", true},
                 {R"({"code":0,"data":{}})", false},
                 {R"({"code":"00","data":{}})", false},
                 {R"({"data":{}})", false},
                 {"not json", false}};
    for (const auto& c : cases) {
        DevServer::Override reply;
        reply.body = c.body;
        server().setOverride("/tovik/login", reply);
        // The override answers for the path, so the login needs no parameters here.
        EXPECT_EQ(QVLoginRequest::succeeded(send(std::make_shared<QVLoginRequest>(), {}).model), c.success)
            << c.body;
    }
}

TEST_F(QVUserRequestsTest, TheOutsideAccountSignatureNeedsTheSaltSetting) {
    // Without the salt there is no signature at all, rather than one computed from an empty salt.
    EXPECT_FALSE(QVLoginRequest::signature("openid-1"));
    // The devserver's test salt (devserver/fixtures/user/secrets.json).
    QVSettings::set(QVLoginRequest::kLoginSaltSetting, std::string("Pv7Salt"));
    auto signature = QVLoginRequest::signature("openid-1");
    ASSERT_TRUE(signature);
    auto login = send(std::make_shared<QVLoginRequest>(), {{"type", 2},
                                                           {"openid", "openid-1"},
                                                           {"user_name", "q"},
                                                           {"signature", *signature},
                                                           {"img_url", ""},
                                                           {"sex", 1}});
    EXPECT_TRUE(QVLoginRequest::succeeded(login.model));
    // Reuses the signature made for openid-1 with openid-2. The refusal shows that a signature is
    // bound to the account it was computed for.
    auto forged = send(std::make_shared<QVLoginRequest>(),
                       {{"type", 2}, {"openid", "openid-2"}, {"signature", *signature}});
    EXPECT_FALSE(QVLoginRequest::succeeded(forged.model));
}

TEST_F(QVUserRequestsTest, LogoutReadsTheCodeAsTextAndSendsTheDeviceId) {
    struct Case {
        const char* body;
        // Empty means that the handler gets no string: a reply without a code and an empty body
        // both end that way.
        std::optional<std::string> code;
    } cases[] = {{R"({"code":"0"})", "0"},
                 {R"({"code":"100005"})", "100005"},
                 {R"({"msg":"x"})", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) {
        DevServer::Override reply;
        reply.body = c.body;
        server().setOverride("/tovik/logout", reply);
        auto outcome = send(std::make_shared<QVLogoutRequest>(), {});
        // Null when the model holds no string, which the next line turns into an empty optional so
        // that both sides compare directly.
        auto code = std::any_cast<std::string>(&outcome.model);
        EXPECT_EQ(code ? std::optional<std::string>(*code) : std::nullopt, c.code) << c.body;
    }
    // The loop has logged a request for each case. Looking at the first is enough, as all were
    // sent with the same empty parameters.
    auto logged = server().requestsFor("/tovik/logout");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(api_test::decodeForm(logged[0].query)["uuid"], TovikAPI::sharedInstance().params()["lc"]);
}

TEST_F(QVUserRequestsTest, AProfileReplyWithoutCodeIsNotASuccess) {
    struct Case {
        const char* body;
        // Here the code must be a JSON number, the reverse of login: {"code":"0"} succeeds there
        // but yields no model here. A non-zero code such as 100005 still gives a model, so callers
        // have to look at the code itself.
        std::optional<std::int64_t> code;
        std::string msg;
    } cases[] = {{R"({"code":0})", 0, ""},
                 {R"({"code":100005,"msg":"登录已失效"})", 100005, "登录已失效"},
                 {R"({"cost":3})", std::nullopt, ""},
                 {R"({"code":"0"})", std::nullopt, ""},
                 {"not json", std::nullopt, ""}};
    for (const auto& c : cases) {
        DevServer::Override reply;
        reply.body = c.body;
        server().setOverride("/tovik/modifyuser", reply);
        auto outcome = send(std::make_shared<QVUpdataUserinfoRequest>(), {{"nick_name", "名字"}});
        auto model = std::any_cast<QVUpdataUserinfoModel>(&outcome.model);
        // Checks both directions, a model where a code is expected and none where it is not. The
        // field checks below then run only when there is a model.
        ASSERT_EQ(model != nullptr, c.code.has_value()) << c.body;
        if (model) {
            EXPECT_EQ(model->code, *c.code);
            EXPECT_EQ(model->msg, c.msg);
        }
    }
}

// The upload handler passes an optional file address instead of a std::any, so it needs an outcome
// type of its own.
struct UploadOutcome {
    int calls = 0;
    std::optional<std::string> file;
    std::shared_ptr<Error> error;
};

TEST_F(QVUserRequestsTest, TheHeadPictureGoesUpAsAJPEGPartOfAMultipartPost) {
    auto upload = std::make_shared<QVUploadUserHeadRequest>();
    // Four leading bytes, 1000 filler bytes and two closing bytes make 1006, the size expected in
    // the returned address below. Changing the picture means changing that number too.
    upload->userHeaderImage = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(1000, 'j') + "\xFF\xD9";
    UploadOutcome outcome;
    upload->startRequest([&](const std::optional<std::string>& file, std::shared_ptr<Error> error) {
        ++outcome.calls;
        outcome.file = file;
        outcome.error = std::move(error);
    });
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.file);
    // The devserver answers a file only for a part "upload" of type image/jpeg holding JPEG bytes; the
    // address names the size it received.
    EXPECT_NE(outcome.file->find("/dev/bytes/1006"), std::string::npos);
    auto logged = server().requestsFor("/tovik/fileupload");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, "POST");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The boundary after it is left out of the comparison.
    EXPECT_EQ(logged[0].header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
}

TEST_F(QVUserRequestsTest, AnOversizedPictureIsRefusedWithoutSending) {
    auto upload = std::make_shared<QVUploadUserHeadRequest>();
    // One byte past the limit, the smallest size that has to be refused.
    upload->userHeaderImage = std::string(QVUploadUserHeadRequest::kMaxBytes + 1, 'x');
    UploadOutcome outcome;
    upload->startRequest([&](const std::optional<std::string>& file, std::shared_ptr<Error> error) {
        ++outcome.calls;
        outcome.file = file;
        outcome.error = std::move(error);
    });
    // The refusal still arrives through the completion handler, as an error with its own code. The
    // empty log afterwards shows that nothing reached the server.
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), QVUploadUserHeadRequest::kTooLargeCode);
    EXPECT_TRUE(server().requestsFor("/tovik/fileupload").empty());
}

TEST(QVUploadUserHeadRequestName, IsTheSecondsSince1970WithTheirFraction) {
    // Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so five decimals survive. Formatting
    // with the default six significant digits would lose them.
    EXPECT_EQ(QVUploadUserHeadRequest::fileName(1700000000.12345), "1700000000.12345.jpg");
}

}  // namespace
