// The batch removal and list-page request objects of the favourites service, against the devserver.
#include "Scenes/Favorite/QVFavorRequests.h"

#include <gtest/gtest.h>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Favorite/QVFavorModel.h"
#include "Scenes/Favorite/QVFavorReplies.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Gives each test its own user and sends real request objects to the devserver. Tests look at both
// ends: the request as the server logged it and the model that the handler received.
class FavorRequestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        auto user = std::make_shared<QVUserinfoModel>();
        // A user of its own, so the devserver's favourites are the fixture's seed.
        user->userId = 31000 + ++serial_;
        // token() builds this text again from serial_, so the two must be changed together. The
        // first test has user 31001 and token "favreq1".
        user->token = "favreq" + std::to_string(serial_);
        GlobalSingleton::setupUserinfo(user);
        detail_test::openSession(*user->token, *user->userId);
    }
    void TearDown() override {
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
    }
    DevServer& server() { return detail_test::server(); }
    static void answer(const std::string& path, const std::string& body) { detail_test::answer(path, body); }
    static std::string token() { return "favreq" + std::to_string(serial_); }
    // Starts the request and waits for its handler's model.
    template <class Request>
    std::any send(const std::shared_ptr<Request>& request) {
        // The handler writes to these locals by reference, so the main loop is run until it has
        // been called. It also expects no error, which makes send() fit only for exchanges that
        // complete; a reply that cannot be converted counts as such and comes back as an empty
        // model.
        std::any model;
        bool done = false;
        request->startRequest([&](const std::any& m, std::shared_ptr<Error> error) {
            EXPECT_FALSE(error);
            model = m;
            done = true;
        });
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
        return model;
    }
    // Shared by all tests of the fixture, so that no two of them get the same user.
    static inline int serial_ = 0;
};

TEST_F(FavorRequestsTest, BatchRemovalPostsOneJSONObjectOfTextsWithTheCommonParameters) {
    auto request = std::make_shared<QVBatchDeleteFavorRequest>();
    EXPECT_EQ(request->urlHeader, server().baseURL() + "/tovik/batchcollection");
    // The braces make a list holding one object, with the fields type and relatedId.
    const nlohmann::json entries = {{{"type", 1}, {"relatedId", "orvu12"}}};
    // One value is a list and the other a number, to show that both are turned into text: 7
    // arrives as "7", and the list as a string that has to be parsed a second time below.
    request->dynamicParameters = {{"data", entries}, {"n", 7}};
    auto model = send(request);
    auto sent = server().requestsFor("/tovik/batchcollection");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // The common parameters, such as token and appv, travel in the JSON body for this request, so
    // the query stays empty.
    EXPECT_TRUE(sent[0].query.empty());
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    auto body = nlohmann::json::parse(sent[0].body);
    ASSERT_TRUE(body.is_object());
    for (const auto& [key, value] : body.items()) {
        EXPECT_TRUE(value.is_string()) << key;
    }
    EXPECT_EQ(body["token"], token());
    EXPECT_EQ(body["n"], "7");
    EXPECT_EQ(nlohmann::json::parse(body["data"].get<std::string>()), entries);
    EXPECT_EQ(body["appv"], TovikAPI::sharedInstance().params().at("appv"));
    // The service wants the entries as a list, not as text, and says so with its code.
    ASSERT_TRUE(std::any_cast<std::string>(&model));
    // A refusal by the service is not an error for the request. The handler gets the code as its
    // model, so the caller has to compare it to know whether the removal took place.
    EXPECT_EQ(std::any_cast<std::string>(model), "10001");
}

// Calls the conversion directly, without an exchange. Only a "code" that is text is handed over:
// {"code":0} gives an empty model just like a missing code, an array, unreadable text or no text
// at all.
TEST_F(FavorRequestsTest, BatchRemovalHandsOverTheRepliesCode) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> code;
    };
    QVBatchDeleteFavorRequest request;
    for (const auto& c :
         {Case{R"({"code":"0","cost":1,"data":2})", "0"}, Case{R"({"code":"100005"})", "100005"},
          Case{R"({"cost":1})", std::nullopt}, Case{R"({"code":0})", std::nullopt},
          Case{"not json", std::nullopt}, Case{"[]", std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        auto model = request.responseToModel(c.text);
        // The pointer form of any_cast gives null for an empty or differently typed model instead
        // of throwing, so the cases without a code can go through the same lines.
        const auto* code = std::any_cast<std::string>(&model);
        EXPECT_EQ(model.has_value(), c.code.has_value());
        if (c.code) {
            ASSERT_TRUE(code);
            EXPECT_EQ(*code, *c.code);
        }
    }
}

// The caller sets only the start; the limit of 20 comes from the request itself.
TEST_F(FavorRequestsTest, ListPageAsksForTwentyFromWhereTheCallerSays) {
    auto request = std::make_shared<QVCollectionlistRequest>();
    EXPECT_EQ(request->urlHeader, server().baseURL() + "/tovik/collectionlist");
    // The start counts from 0. The user has three favourites, so starting at 1 skips the first and
    // leaves two items, while data_count still reports 3.
    request->dynamicParameters = {{"start", 1}};
    auto model = send(request);
    auto sent = server().requestsFor("/tovik/collectionlist");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    auto query = detail_test::decodeQuery(sent[0].query);
    EXPECT_EQ(query["limit"], "20");
    EXPECT_EQ(query["start"], "1");
    EXPECT_EQ(query["token"], token());
    const auto* page = std::any_cast<QVFavorItemModel>(&model);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->data_count, 3) << "all the user's favourites";
    EXPECT_EQ(page->status, "") << "the service's \"status\" is not the page's \"code\"";
    ASSERT_EQ(page->items.size(), 2u) << "the seed from the second on";
    EXPECT_EQ(page->items[0].favorId, "orvu14_v1");
    EXPECT_EQ(page->items[0].contentType, QVFeedItemContentType::Video);
    EXPECT_EQ(page->items[1].favorId, "film2");
    EXPECT_EQ(page->items[1].contentType, QVFeedItemContentType::Album);
}

// Any JSON object gives a page, even an empty one. Fields of the wrong type are treated as
// missing: a numeric code, a textual count and an object in place of the list end as "", 0 and no
// items.
TEST_F(FavorRequestsTest, ListPageConvertsTheReplyOrGivesNone) {
    struct Case {
        const char* text;
        bool maps;
        std::string status;
        std::int64_t count;
        std::size_t items;
    };
    const Case cases[] = {
        {R"({"code":"0","data_count":9,"items":[{"id":"x","content_type":9},{}]})", true, "0", 9, 2},
        {"{}", true, "", 0, 0},
        {R"({"code":0,"data_count":"9","items":{}})", true, "", 0, 0},
        {"not json", false, "", 0, 0},
        {"[1]", false, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        answer("/tovik/collectionlist", c.text);
        auto model = send(std::make_shared<QVCollectionlistRequest>());
        const auto* page = std::any_cast<QVFavorItemModel>(&model);
        // Stops the test on a mismatch, so the page is read below only when there is one. Cases
        // that must not map end at the `continue`.
        ASSERT_EQ(page != nullptr, c.maps);
        EXPECT_EQ(model.has_value(), c.maps);
        if (!page) {
            continue;
        }
        EXPECT_EQ(page->status, c.status);
        EXPECT_EQ(page->data_count, c.count);
        ASSERT_EQ(page->items.size(), c.items);
        // Only the first case has two items, one with an unknown kind and one that is blank.
        if (c.items == 2) {
            EXPECT_EQ(page->items[0].contentType, QVFeedItemContentType::Album) << "a kind outside 1 to 6";
            EXPECT_EQ(page->items[1].contentType, QVFeedItemContentType::Video) << "no kind";
            EXPECT_EQ(page->items[1].categoryId, 1);
            EXPECT_EQ(page->items[1].isFinished, 1);
        }
    }
}

TEST_F(FavorRequestsTest, EveryRequestIsThePathAloneWithoutAUserHost) {
    auto& api = TovikAPI::sharedInstance();
    auto before = api._hosts;
    api._hosts->user.clear();
    // The requests are built after the host was cleared. With an empty host the address is the
    // bare path, with no scheme or slash in front.
    EXPECT_EQ(QVBatchDeleteFavorRequest().urlHeader, "/tovik/batchcollection");
    EXPECT_EQ(QVCollectionlistRequest().urlHeader, "/tovik/collectionlist");
    // The API object is shared by the whole process, so the hosts are put back for the tests that
    // run after this one.
    api._hosts = before;
}

// The request is only assigned and never started; the test is about reset() letting go of the
// model's pointer.
TEST_F(FavorRequestsTest, TheFavourModelForgetsItsBatchRemovalOnReset) {
    auto& model = QVFavorModel::shared();
    model.batchDeleteFavorRequest = std::make_shared<QVBatchDeleteFavorRequest>();
    model.reset();
    EXPECT_FALSE(model.batchDeleteFavorRequest);
}

}  // namespace
