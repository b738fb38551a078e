/*
 * Checks how the feed request turns reply text into a model and what it sends to the server. The
 * parsing tests hand text straight to responseToModel, while one test sends a real request to the
 * development server and reads back the recorded query. Some tests change shared singletons, such
 * as the city and the host list, and put them back afterwards.
 */
#include "Scenes/Feed/QVFeedRequest.h"

#include <gtest/gtest.h>

#include "App/API/FliterListAPI.h"
#include "App/API/Models/QVFeedResponse.h"
#include "App/API/QVLocationManager.h"
#include "devserver/DevServer.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// The pointer form of any_cast gives null for an empty value or another type instead of throwing,
// so a rejected reply reads as a null model. The stored type has to be exactly this shared
// pointer.
std::shared_ptr<QVFeedResponse> feedModelOf(const std::any& model) {
    auto reply = std::any_cast<std::shared_ptr<QVFeedResponse>>(&model);
    return reply ? *reply : nullptr;
}

TEST(FeedRequest, ReadsTheReplyOnlyWhenItsStatusIs200) {
    struct Case {
        const char* text;
        bool feedGivesModel;
        bool filterGivesModel;
    };
    // The feed takes 200 as a string or a number but refuses "200x", so a matching prefix is not
    // enough. The filter request accepts any of these objects whatever the status, and fails only
    // on text that is not JSON. The second row has no items key and still has to give an empty
    // list.
    const Case cases[] = {
        {R"({"status":"200","reid":"r9","bucket":"b9","items":[]})", true, true},
        {R"({"status":200,"reid":"r9","bucket":"b9"})", true, true},
        {R"({"status":"500","reid":"r9","bucket":"b9","items":[]})", false, true},
        {R"({"status":"200x","reid":"r9","bucket":"b9"})", false, true},
        {R"({"reid":"r9","bucket":"b9"})", false, true},
        {"not json", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVFeedRequest feed;
        auto model = feedModelOf(feed.responseToModel(std::string(c.text)));
        EXPECT_EQ(model != nullptr, c.feedGivesModel);
        if (model) {
            EXPECT_EQ(model->reid, "r9");
            EXPECT_EQ(model->bucket, "b9");
            EXPECT_TRUE(model->items.empty());
        }
        FliterResultAPI filter;
        EXPECT_EQ(feedModelOf(filter.responseToModel(std::string(c.text))) != nullptr, c.filterGivesModel);
    }
    QVFeedRequest feed;
    EXPECT_EQ(feedModelOf(feed.responseToModel(std::nullopt)), nullptr);
}

TEST(FeedRequest, SkipsItemsThatAreNotObjectsAndDefaultsFieldsOfTheWrongKind) {
    QVFeedRequest feed;
    // Of the six entries only the two objects survive. In the second, the title 42 becomes an
    // empty string, the category "two" becomes 0 and the videos text becomes an empty list.
    auto model = feedModelOf(feed.responseToModel(std::string(R"({"status":"200","items":[
        {"id":"a1","title":"一","category_id":2,"videos":[{"gvid":"v1"}]},
        7, "text", null, [],
        {"id":"a2","title":42,"category_id":"two","videos":"none","tags":["x"]}]})")));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->items.size(), 2u);
    EXPECT_EQ(model->items[0]->title, "一");
    EXPECT_EQ(model->items[0]->categoryId, 2);
    ASSERT_EQ(model->items[0]->videos.size(), 1u);
    EXPECT_EQ(model->items[0]->videos[0]->id, "v1");
    EXPECT_EQ(model->items[1]->id, "a2");
    EXPECT_EQ(model->items[1]->title, "");
    EXPECT_EQ(model->items[1]->categoryId, 0);
    EXPECT_TRUE(model->items[1]->videos.empty());
    EXPECT_EQ(model->items[1]->charactersIntro, "");
}

TEST(FeedRequest, SendsTheScreenWidthTheChannelAndTheCityToTheRecommendationHost) {
    detail_test::useDetailBundle();
    auto& server = detail_test::server();
    // Drops requests recorded earlier, so the count of one below covers this request alone.
    server.clearRequests();
    QVLocationManager::sharedInstance().setCity("杭州");
    auto request = std::make_shared<QVFeedRequest>();
    EXPECT_EQ(request->urlHeader.value_or(""), server.baseURL() + "/tovik/rec");
    request->dynamicParameters = {{"cid", 3}, {"area", "rec_0703"}};
    std::shared_ptr<QVFeedResponse> reply;
    bool done = false;
    // The block writes to locals by reference, so the test has to wait for it before reading them.
    request->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
        reply = feedModelOf(model);
        done = true;
    });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
    // The city lives in a shared object, so it is cleared before the assertions on the reply,
    // which may end the test early.
    QVLocationManager::sharedInstance().setCity("");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->items.size(), 10u);
    auto sent = server.requestsFor("/tovik/rec");
    ASSERT_EQ(sent.size(), 1u);
    auto query = detail_test::decodeQuery(sent[0].query);
    // The stand-in screen is 375 points wide at scale 2.
    EXPECT_EQ(query["width"], "750");
    // The number 3 was set as an integer and arrives as text.
    EXPECT_EQ(query["cid"], "3");
    EXPECT_EQ(query["area"], "rec_0703");
    EXPECT_EQ(query["city"], "杭州");
}

TEST(FeedRequest, WidthIsThePartOfTheResolutionBeforeTheSeparator) {
    EXPECT_EQ(QVFeedRequest::screenResolution(), "750_1334");
    QVFeedRequest request;
    // The resolution "750_1334" is cut at the underscore, which leaves "750".
    auto width = request.specialParameters().at("width");
    EXPECT_EQ(width, "750");
}

TEST(FeedRequest, EmptyRecommendationHostLeavesThePathAlone) {
    auto& api = TovikAPI::sharedInstance();
    ASSERT_TRUE(api._hosts.has_value());
    auto saved = api._hosts->recommand;
    api._hosts->recommand.clear();
    QVFeedRequest request;
    // The host is restored before the check, so the expected bare path also shows that the address
    // was fixed when the request was constructed.
    api._hosts->recommand = saved;
    EXPECT_EQ(request.urlHeader.value_or(""), "/tovik/rec");
}

}  // namespace
