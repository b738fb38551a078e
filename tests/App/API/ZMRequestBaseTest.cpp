/*
 * Follows a request from its properties to the address, the query the server logs and the response
 * hook. StreamRequest supplies an extra parameter and records what the hook receives. Since the
 * answer arrives later, a test starts the request and then runs the main loop until the hook has
 * been called.
 */
#include "App/API/ZMRequestBase.h"

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "tests/App/API/ApiTestEnvironment.h"

namespace {

using api_test::server;

// The call count is what the tests wait on; text and error are set in the same call, so they can
// be read once it reaches 1.
class StreamRequest : public ZMRequestBase {
  public:
    std::optional<std::string> gvid;
    int calls = 0;
    std::optional<std::string> text;
    std::shared_ptr<Error> error;

    std::map<std::string, std::string> generateParamDict() const override {
        auto params = ZMRequestBase::generateParamDict();
        // An unset gvid adds no key, which differs from sending an empty one.
        if (gvid) {
            params["gvid"] = *gvid;
        }
        return params;
    }
    void dealWithResponseJson(const std::optional<std::string>& reply,
                              std::shared_ptr<Error> failure) override {
        ++calls;
        text = reply;
        error = std::move(failure);
    }
};

TEST(ZMRequestBase, QueryIsTheExportedPropertiesWithoutTheAddress) {
    server().clearOverrides();
    // The log is shared by the tests using this server, so it is emptied before exactly one
    // request is expected.
    server().clearRequests();
    auto request = std::make_shared<StreamRequest>();
    request->urlHead = server().baseURL() + "/tovik/legacy";
    request->gvid = "a b";
    EXPECT_EQ(request->generateFullUrl().rfind(server().baseURL() + "/tovik/legacy?", 0), 0u);
    request->startRequest();
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return request->calls == 1; }));
    auto logged = server().requestsFor("/tovik/legacy");
    ASSERT_EQ(logged.size(), 1u);
    auto query = api_test::decodeForm(logged[0].query);
    // Comparing the whole decoded map also proves that urlHead isn't sent as a parameter.
    EXPECT_EQ(query, (std::map<std::string, std::string>{
                         {"appfrom", "appstore"}, {"appv", "9.9.1"}, {"gvid", "a b"}, {"pl", "1000010"}}));
    EXPECT_TRUE(request->text);
    EXPECT_FALSE(request->error);
}

TEST(ZMRequestBase, NoAnswerGivesTheHookTheError) {
    // Nothing listens on the devserver's port once a fresh server there has stopped.
    DevServer closed;
    ASSERT_TRUE(closed.start(0));
    // The address is read while the server runs, as start(0) lets the system pick the port.
    auto address = closed.baseURL() + "/tovik/legacy";
    closed.stop();
    auto request = std::make_shared<StreamRequest>();
    request->urlHead = address;
    request->startRequest();
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return request->calls == 1; }));
    EXPECT_FALSE(request->text);
    EXPECT_TRUE(request->error);
}

TEST(ZMRequestBase, NoParametersMeansNoQuestionMark) {
    ZMRequestBase request;
    request.urlHead = "http://127.0.0.1:1/x";
    // All three preset parameters have to go; any one left would bring the "?" back.
    request.pl.reset();
    request.appv.reset();
    request.appfrom.reset();
    EXPECT_EQ(request.generateFullUrl(), "http://127.0.0.1:1/x");
}

}  // namespace
