/*
 * Checks how the two topic requests turn a reply body into models, and which path and query they
 * send. The first two tests hand literal JSON straight to responseToModel, so they need no server.
 * The last one sends both requests to the devserver and pumps the main loop until both callbacks
 * have stored a model. The helpers unwrap the std::any that a request yields and give null for
 * other content, which lets a test tell a refused body from an empty model.
 */
#include <gtest/gtest.h>

#include "Scenes/TopicDetail/QVSubjectDetailsRequest.h"
#include "Scenes/TopicDetail/QVSubjectRequest.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so an empty
// std::any and one holding another type both come back as a null model.
std::shared_ptr<QVSubjectDetailsModel> topicModelOf(const std::any& model) {
    auto found = std::any_cast<std::shared_ptr<QVSubjectDetailsModel>>(&model);
    return found ? *found : nullptr;
}

std::shared_ptr<QVSubjectItemsList> topicListOf(const std::any& model) {
    auto found = std::any_cast<std::shared_ptr<QVSubjectItemsList>>(&model);
    return found ? *found : nullptr;
}

TEST(TopicDetailsRequest, MapsAnyObjectAndFillsWhatIsAbsent) {
    QVSubjectDetailsRequest request;
    EXPECT_EQ(topicModelOf(request.responseToModel(std::nullopt)), nullptr);
    // Text that does not parse and valid JSON whose top level is not an object must both yield no
    // model.
    for (const char* text : {"not json", "[]", "null", R"("x")"}) {
        EXPECT_EQ(topicModelOf(request.responseToModel(std::string(text))), nullptr) << text;
    }
    // An object is enough for a model: neither 500 here nor 404 below stops it, and absent members
    // become 0, empty text or an empty list.
    auto bare = topicModelOf(request.responseToModel(std::string(R"({"status":"500"})")));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, "500");
    EXPECT_EQ(bare->totals, 0);
    EXPECT_EQ(bare->title, "");
    EXPECT_TRUE(bare->items.empty());

    // The body carries bucket and seid, yet the model is expected to leave both empty. The bare 5
    // in items is not an object and is dropped, so three entries give two models.
    auto full = topicModelOf(request.responseToModel(std::string(R"({
        "status":"404","totals":2,"title":"T","description":"topic text","image":"i","source":"s",
        "bucket":"b","seid":"e",
        "items":[{"title":"A","play_count":"1万","gaid":"g","description":"album text","sub_title":"no",
                  "category_id":"7","videos":[{"gvid":"v1","url":"u1"},{"gvid":"v2"}]},
                 {"gaid":"h","category_id":3}, 5]})")));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->description, "topic text");
    EXPECT_EQ(full->bucket, "");
    EXPECT_EQ(full->seid, "");
    ASSERT_EQ(full->items.size(), 2u);
    const auto& first = *full->items[0];
    // The album's subtitle is taken from description; the "no" under sub_title must not show up.
    EXPECT_EQ(first.subTitle, "album text");
    EXPECT_EQ(first.categoryId, 0) << "a category sent as text is absent";
    ASSERT_EQ(first.videos.size(), 2u);
    EXPECT_EQ(first.videos[0]->url, "u1");
    EXPECT_EQ(first.videos[1]->gvid, "v2");
    EXPECT_EQ(first.videos[1]->url, "");
    EXPECT_EQ(full->items[1]->categoryId, 3);
    EXPECT_TRUE(full->items[1]->videos.empty());
}

TEST(TopicListRequest, EveryObjectGivesAListAndMistypedFieldsStayEmpty) {
    QVSubjectRequest request;
    EXPECT_EQ(topicListOf(request.responseToModel(std::nullopt)), nullptr);
    EXPECT_EQ(topicListOf(request.responseToModel(std::string("[1]"))), nullptr);
    auto none = topicListOf(request.responseToModel(std::string(R"({"status":"500"})")));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // The second entry has play_count as a number and data_count as text, the reverse of what the
    // model takes, so they end as empty text and 0. The third has them the right way round and
    // keeps both.
    auto list = topicListOf(request.responseToModel(std::string(R"({"status":"500","items":[
        {"tid":"9"},
        {"tid":"10","title":"T","play_count":12,"data_count":"12","description":"d","image":"i","label":"l"},
        {"tid":"11","play_count":"3.4万","data_count":12}]})")));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0]->tid, "9");
    EXPECT_EQ((*list)[0]->title, "");
    EXPECT_EQ((*list)[1]->playCount, "");
    EXPECT_EQ((*list)[1]->dataCount, 0);
    EXPECT_EQ((*list)[1]->description, "d");
    EXPECT_EQ((*list)[1]->label, "l");
    EXPECT_EQ((*list)[2]->playCount, "3.4万");
    EXPECT_EQ((*list)[2]->dataCount, 12);
}

TEST(TopicRequests, GoToTheBackHostWithTheirKeys) {
    detail_test::useDetailBundle();
    // The server object is shared, so what it recorded earlier is dropped before back() below
    // picks the latest request of a path.
    detail_test::server().clearRequests();
    auto details = std::make_shared<QVSubjectDetailsRequest>();
    details->dynamicParameters = {{"tid", "42"}};
    std::shared_ptr<QVSubjectDetailsModel> topic;
    details->startRequest(
        [&](const std::any& model, std::shared_ptr<Error>) { topic = topicModelOf(model); });
    auto list = std::make_shared<QVSubjectRequest>();
    list->dynamicParameters = {{"start", 2}, {"limit", 20}};
    std::shared_ptr<QVSubjectItemsList> topics;
    list->startRequest([&](const std::any& model, std::shared_ptr<Error>) { topics = topicListOf(model); });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return topic && topics; }));
    EXPECT_EQ(topic->title, "长歌专题");
    ASSERT_EQ(topic->items.size(), 3u);
    EXPECT_EQ(topic->items[0]->videos[0]->gvid, "a130_v001");
    ASSERT_EQ(topics->size(), 5u);
    EXPECT_EQ(topics->front()->tid, "62");
    auto query = detail_test::decodeQuery(detail_test::server().requestsFor("/tovik/topiclist").back().query);
    // The parameters were set as numbers and arrive as decimal text.
    EXPECT_EQ(query["start"], "2");
    EXPECT_EQ(query["limit"], "20");
    EXPECT_EQ(detail_test::decodeQuery(detail_test::server().requestsFor("/tovik/topic").back().query)["tid"],
              "42");
}

}  // namespace
