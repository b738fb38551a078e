// The side menu's channel list, the channel filter list with its cache and the location request, against
// the devserver.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "App/API/FliterListAPI.h"
#include "App/API/Models/FliterListResponse.h"
#include "App/API/Models/QVGetLocationReponse.h"
#include "App/API/Models/QVRootMenuResponse.h"
#include "App/API/QVGetLocationRequest.h"
#include "App/API/QVRootMenuRequest.h"
#include "App/API/QVSettings.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/App/API/ApiTestEnvironment.h"

namespace {

using api_test::server;

// One record per handler call. They are kept in a vector because the cached filter list can call
// its handler twice for one request, and the order matters.
struct Call {
    std::any model;
    std::shared_ptr<Error> error;
};

class ShellRequestsTest : public ::testing::Test {
  protected:
    // Both stores outlive a test. A filter list left in the cache would, for example, make the
    // test without a cache see a cached model before the error.
    void SetUp() override {
        server().clearOverrides();
        server().clearRequests();
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->removeObjectForKey(QVRootMenuRequest::kStoreKey);
        defaults->removeObjectForKey(FliterListAPI::kCacheKey);
    }
    // Undoes the short timeout set by failNextReplies, which would otherwise apply to the requests
    // of later tests.
    void TearDown() override { QVSettings::set(QVSettings::kGetRequestTimeout, std::nullopt); }

    // Sets only the body, leaving the rest of the override at its defaults, and stays in force for
    // the path until it is replaced or cleared.
    static void reply(const std::string& path, const std::string& body) {
        DevServer::Override change;
        change.body = body;
        server().setOverride(path, change);
    }
    // Provokes a failure by timeout: the server waits 5 seconds while the request gives up after
    // 0.3, so a test gets its error without the full delay. The timeout setting is shared, so it
    // affects later GET requests in the same test, not just this path.
    static void failNextReplies(const std::string& path) {
        QVSettings::set(QVSettings::kGetRequestTimeout, std::string("0.3"));
        DevServer::Override slow;
        slow.delaySeconds = 5;
        server().setOverride(path, slow);
    }
    // Accepts any request type whose startRequest takes this handler. The wait ends at or above
    // the expected count, so surplus calls delivered by then show up in the caller's exact size
    // check instead of as a timeout.
    template <class Request>
    static std::vector<Call> start(const std::shared_ptr<Request>& request, std::size_t expectedCalls = 1) {
        std::vector<Call> calls;
        request->startRequest([&](const std::any& model, std::shared_ptr<Error> error) {
            calls.push_back({model, std::move(error)});
        });
        EXPECT_TRUE(api_test::runMainLoopUntil([&] { return calls.size() >= expectedCalls; }));
        return calls;
    }
};

// The flag covers two effects at once: whether the handler receives a model and whether the reply
// replaces the stored list. The name becomes part of the test name, so it must be unique and use
// only letters, digits and underscores.
struct ChannelListCase {
    const char* name;
    const char* body;
    bool accepted;
};

class ChannelListReplyTest : public ShellRequestsTest,
                             public ::testing::WithParamInterface<ChannelListCase> {};

TEST_P(ChannelListReplyTest, OnlyAReplyWithStatusTextTwoHundredIsKept) {
    const auto& param = GetParam();
    auto defaults = UserDefaults::standardUserDefaults();
    const std::string goodList = R"({"status":"200","items":[{"title":"推荐","content_type":7,"cid":0}]})";
    // Stores a good list before the request. A refused reply has to leave it untouched, while an
    // accepted one must replace it with its own text, character for character.
    defaults->setString(goodList, QVRootMenuRequest::kStoreKey);
    reply("/tovik/channellist", param.body);

    auto calls = start(std::make_shared<QVRootMenuRequest>());

    ASSERT_EQ(calls.size(), 1u);
    // A refused reply is not reported as an error: the handler gets neither a model nor an error,
    // so callers must test the model.
    EXPECT_FALSE(calls[0].error);
    EXPECT_EQ(calls[0].model.has_value(), param.accepted);
    EXPECT_EQ(*defaults->stringForKey(QVRootMenuRequest::kStoreKey), param.accepted ? param.body : goodList);
    ASSERT_EQ(server().requestsFor("/tovik/channellist").size(), 1u);
}

// "+200" is accepted, so the status is not compared letter by letter, yet the JSON number 200 is
// refused because the status has to be text. An empty list with a good status is also accepted and
// replaces the stored one.
INSTANTIATE_TEST_SUITE_P(
    Replies, ChannelListReplyTest,
    ::testing::Values(
        ChannelListCase{"two_entries",
                        R"({"status":"200","message":"","items":[{"title":"推荐","content_type":7,"cid":0},)"
                        R"({"title":"直播","content_type":6}]})",
                        true},
        ChannelListCase{"signed_status", R"({"status":"+200","items":[{"title":"a","content_type":7}]})",
                        true},
        ChannelListCase{"empty_list", R"({"status":"200","message":"","items":[]})", true},
        ChannelListCase{"status_as_number", R"({"status":200,"items":[{"title":"a","content_type":7}]})",
                        false},
        ChannelListCase{"status_500", R"({"status":"500","items":[{"title":"a","content_type":7}]})", false},
        ChannelListCase{"not_json", "<html>busy</html>", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellRequestsTest, ChannelListEntriesMapWithTheirDefaults) {
    // The entries cover a content type of 17, no content type at all and a complete entry. The
    // first two both end as Suggest, so a menu entry always has a usable type here, while 10 gives
    // Line.
    reply("/tovik/channellist",
          R"({"status":"200","items":[{"title":"a","content_type":17},)"
          R"({"title":"b"},{"title":"c","content_type":10,"mini":true,"cid":5,"version":3}]})");
    auto calls = start(std::make_shared<QVRootMenuRequest>());
    ASSERT_EQ(calls.size(), 1u);
    // This form of any_cast throws when the model is empty or of another type, which fails the
    // test before anything is dereferenced.
    auto response = std::any_cast<std::shared_ptr<QVRootMenuResponse>>(calls[0].model);
    ASSERT_EQ(response->menuItems.size(), 3u);
    EXPECT_EQ(response->menuItems[0]->contentType, QVRootMenuItemContentType::Suggest);
    EXPECT_EQ(response->menuItems[1]->contentType, QVRootMenuItemContentType::Suggest);
    EXPECT_FALSE(response->menuItems[1]->mini);
    EXPECT_EQ(response->menuItems[2]->contentType, QVRootMenuItemContentType::Line);
    EXPECT_TRUE(response->menuItems[2]->mini);
    EXPECT_EQ(response->menuItems[2]->channelID, 5);
    EXPECT_EQ(response->menuItems[2]->suggestVersion, 3);
}

TEST_F(ShellRequestsTest, FilterListFailureWithoutCacheReportsTheErrorOnce) {
    // With the cache removed in SetUp there is nothing to fall back on, so the error must come
    // alone and nothing may be stored.
    failNextReplies("/tovik/filterlist");
    auto request = std::make_shared<FliterListAPI>();
    std::vector<Call> calls;
    request->startRequestWithCache([&](const std::any& model, std::shared_ptr<Error> error) {
        calls.push_back({model, error});
    });
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return !calls.empty(); }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].model.has_value());
    EXPECT_TRUE(calls[0].error);
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->stringForKey(FliterListAPI::kCacheKey));
}

TEST_F(ShellRequestsTest, FilterListFailureAfterAGoodReplyReportsTheCachedModelThenTheError) {
    // Three stages with a new request object each: a good reply fills the cache, an unusable one
    // must not touch it, and a timeout must bring it back. Their order matters, since the last
    // stage proves what the first two left behind.
    auto first = std::make_shared<FliterListAPI>();
    std::vector<Call> calls;
    first->startRequestWithCache([&](const std::any& model, std::shared_ptr<Error> error) {
        calls.push_back({model, error});
    });
    // No override is set yet, so this is the devserver's own filter list, the copy expected again
    // in the last stage.
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return calls.size() == 1; }));
    ASSERT_TRUE(calls[0].model.has_value());

    // A reply that does not map must not replace the good copy.
    reply("/tovik/filterlist", "<html>gateway</html>");
    calls.clear();
    auto broken = std::make_shared<FliterListAPI>();
    broken->startRequestWithCache([&](const std::any& model, std::shared_ptr<Error> error) {
        calls.push_back({model, error});
    });
    // A reply that arrives but cannot be mapped gives one call with neither model nor error. The
    // cached copy is not offered in this case, only after a failed request.
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return calls.size() == 1; }));
    EXPECT_FALSE(calls[0].model.has_value());
    EXPECT_FALSE(calls[0].error);

    failNextReplies("/tovik/filterlist");
    calls.clear();
    auto offline = std::make_shared<FliterListAPI>();
    offline->startRequestWithCache([&](const std::any& model, std::shared_ptr<Error> error) {
        calls.push_back({model, error});
    });
    // Two calls are due: the cached model without an error, then the error without a model. A
    // caller can show the old list first and still learn of the failure.
    ASSERT_TRUE(api_test::runMainLoopUntil([&] { return calls.size() == 2; }));
    auto cached = std::any_cast<std::shared_ptr<FliterListResponse>>(calls[0].model);
    ASSERT_TRUE(cached->items);
    ASSERT_FALSE(cached->items->empty());
    EXPECT_EQ((*cached->items)[0]->category, "类型");
    EXPECT_FALSE(calls[0].error);
    EXPECT_FALSE(calls[1].model.has_value());
    EXPECT_TRUE(calls[1].error);
}

TEST_F(ShellRequestsTest, FilterResultCarriesPageChannelAndReid) {
    auto request = std::make_shared<FliterResultAPI>();
    // The numbers are passed as integers and compared below as the text they become in the query.
    request->dynamicParameters = {{"pn", 2}, {"cid", 101}, {"reid", "r-1"}};
    auto calls = start(request);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].model.has_value());
    auto sent = server().requestsFor("/tovik/filter");
    ASSERT_EQ(sent.size(), 1u);
    auto query = api_test::decodeForm(sent[0].query);
    EXPECT_EQ(query["pn"], "2");
    EXPECT_EQ(query["cid"], "101");
    EXPECT_EQ(query["reid"], "r-1");
}

struct LocationCase {
    const char* name;
    const char* body;
    // Empty when the reply must give no model at all.
    std::optional<std::string> city;
};

class LocationReplyTest : public ShellRequestsTest, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(LocationReplyTest, OnlyStatusTwoHundredGivesACity) {
    reply("/tovik/location", GetParam().body);
    auto request = std::make_shared<QVGetLocationRequest>();
    // Each coordinate is written with six decimals and in the order given, so 39.9 and 116.4
    // become "39.900000,116.400000". The check at the end decodes the query first, so it does not
    // depend on how the comma is escaped.
    request->dynamicParameters = {{"location", QVGetLocationRequest::locationParameter(39.9, 116.4)}};
    auto calls = start(request);
    ASSERT_EQ(calls.size(), 1u);
    if (GetParam().city) {
        auto model = std::any_cast<std::shared_ptr<QVGetLocationReponse>>(calls[0].model);
        EXPECT_EQ(model->city, *GetParam().city);
    } else {
        EXPECT_FALSE(calls[0].model.has_value());
    }
    auto sent = server().requestsFor("/tovik/location");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(api_test::decodeForm(sent[0].query)["location"], "39.900000,116.400000");
}

// A city without a status is refused just like status 500 or text that is not JSON, so the
// presence of a city alone is not enough.
INSTANTIATE_TEST_SUITE_P(Replies, LocationReplyTest,
                         ::testing::Values(LocationCase{"ok", R"({"status":"200","city":"北京"})", "北京"},
                                           LocationCase{"server_error", R"({"status":"500","msg":"x"})", {}},
                                           LocationCase{"no_status", R"({"city":"北京"})", {}},
                                           LocationCase{"not_json", "busy", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
