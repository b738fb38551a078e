/*
 * Checks how the replies of the rank index and of a single rank list turn into models, and how a
 * rank picks its badge. Most tests hand reply text straight to responseToModel and need no server;
 * the two helpers unwrap the result, so a null pointer stands for "no model". The last test sends
 * both requests to the development server and waits on the main loop for both models.
 */
#include <gtest/gtest.h>

#include "Scenes/RankDetail/QVRankDetailsRequest.h"
#include "Scenes/RankDetail/QVRankRequest.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

std::shared_ptr<QVRankRankList> rankListOf(const std::any& model) {
    // The pointer form of any_cast gives null for an empty value or another type, where the
    // reference form would throw.
    auto found = std::any_cast<std::shared_ptr<QVRankRankList>>(&model);
    return found ? *found : nullptr;
}

std::shared_ptr<QVRankDetailsModel> rankDetailsOf(const std::any& model) {
    auto found = std::any_cast<std::shared_ptr<QVRankDetailsModel>>(&model);
    return found ? *found : nullptr;
}

TEST(RankListRequest, MapsEntriesWhateverTheStatus) {
    QVRankRequest request;
    EXPECT_EQ(rankListOf(request.responseToModel(std::nullopt)), nullptr);
    EXPECT_EQ(rankListOf(request.responseToModel(std::string("null"))), nullptr);
    // An object without items is a valid reply with an empty list, unlike the JSON null above,
    // which gives no list at all.
    auto none = rankListOf(request.responseToModel(std::string("{}")));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // Status 500 does not stop the mapping. The first entry has only a rid, so its other fields
    // must come out empty instead of the entry being dropped.
    auto list = rankListOf(request.responseToModel(std::string(R"({"status":"500","items":[
        {"rid":"r"},
        {"rid":"s","title":"T","play_count":"9","image":"p","label":"l","items":["a","b","c","d"]}]})")));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->rid, "r");
    EXPECT_EQ((*list)[0]->title, "");
    EXPECT_TRUE((*list)[0]->items.empty());
    EXPECT_EQ((*list)[1]->image, "p");
    EXPECT_EQ((*list)[1]->items, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(RankUtils, BadgeBackgroundAndTextPlaceFollowTheRank) {
    struct Case {
        const char* rank;
        const char* background;
        CGRect textRect;
    };
    const CGRect origin{0, 0, 30, 20};
    const CGRect inset{2, 3.5, 30, 20};
    // The background follows the rank read as a number, the text place follows the exact text. So
    // "01" and "+1" share the background of "1" but not its place at the origin. From 4 on the
    // other small background is used, and what is no positive whole number, such as "4x", "0" or
    // an empty text, gets the one of 2 and 3.
    const Case cases[] = {
        {"1", "2-3 排行榜大图项Rectangle", origin},     {"01", "2-3 排行榜大图项Rectangle", inset},
        {"+1", "2-3 排行榜大图项Rectangle", inset},     {"2", "2-4 排行榜小图项Rectangle", inset},
        {"3", "2-4 排行榜小图项Rectangle", inset},      {"0", "2-4 排行榜小图项Rectangle", inset},
        {"-7", "2-4 排行榜小图项Rectangle", inset},     {"abc", "2-4 排行榜小图项Rectangle", inset},
        {"", "2-4 排行榜小图项Rectangle", inset},       {"4", "2-4 排行榜小图项hei_Rectangle", inset},
        {"10", "2-4 排行榜小图项hei_Rectangle", inset}, {"4x", "2-4 排行榜小图项Rectangle", inset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        EXPECT_EQ(QVRankUtils::getRankImgPath(c.rank), c.background);
        EXPECT_EQ(QVRankUtils::rankTextRect(c.rank), c.textRect);
    }
    auto badge = QVRankUtils::rankImageWithRank("4", 13);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->size().width, 38);
    EXPECT_EQ(badge->size().height, 24);
    // The same rank and second argument give back the same image object, which the page tests rely
    // on when they compare badges; changing either one gives another object.
    EXPECT_EQ(QVRankUtils::rankImageWithRank("4", 13), badge);
    EXPECT_NE(QVRankUtils::rankImageWithRank("5", 13), badge);
    EXPECT_NE(QVRankUtils::rankImageWithRank("4", 18), badge);
}

TEST(RankDetailsRequest, CopiesStatusAndKeepsEntryOrder) {
    QVRankDetailsRequest request;
    EXPECT_EQ(rankDetailsOf(request.responseToModel(std::nullopt)), nullptr);
    // JSON null, an array and text that is not JSON all give no model, so the caller can tell them
    // from an empty list.
    for (const char* text : {"null", "[]", "<html>"}) {
        EXPECT_EQ(rankDetailsOf(request.responseToModel(std::string(text))), nullptr) << text;
    }
    auto empty =
        rankDetailsOf(request.responseToModel(std::string(R"({"status":"200","title":"T","items":[]})")));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, "200");
    EXPECT_EQ(empty->title, "T");
    EXPECT_EQ(empty->image, "");
    EXPECT_TRUE(empty->items.empty());
    // A numeric status is not turned into text: the model is still made, but its status is empty
    // and so does not equal "200".
    auto numeric = rankDetailsOf(request.responseToModel(std::string(R"({"status":200})")));
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->status, "");
    // Types are taken strictly and per field. The text "4" gives category 0 while the number 4
    // gives 4, and the numeric play count gives an empty text. The subtitle comes from
    // description, so the "no" in sub_title must not appear. Z before A shows that entries are not
    // sorted.
    auto model = rankDetailsOf(request.responseToModel(std::string(R"({"items":[
        {"title":"Z","description":"d","sub_title":"no","category_id":"4","play_count":5},
        {"title":"A","category_id":4,"gaid":"g","source":"s","videos":[{"gvid":"v","url":"u","title":"t"}]}]})")));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->items.size(), 2u);
    EXPECT_EQ(model->items[0]->title, "Z");
    EXPECT_EQ(model->items[0]->subTitle, "d");
    EXPECT_EQ(model->items[0]->categoryId, 0);
    EXPECT_EQ(model->items[0]->playCount, "");
    EXPECT_EQ(model->items[0]->idx, -1);
    EXPECT_TRUE(model->items[0]->videos.empty());
    EXPECT_EQ(model->items[1]->categoryId, 4);
    ASSERT_EQ(model->items[1]->videos.size(), 1u);
    EXPECT_EQ(model->items[1]->videos[0]->url, "u");
}

TEST(RankRequests, GoToTheBackHost) {
    detail_test::useDetailBundle();
    auto index = std::make_shared<QVRankRequest>();
    std::shared_ptr<QVRankRankList> ranks;
    // The callback writes to a local variable by reference, so the test has to stay in this scope
    // until the reply is in; the wait below sees to that.
    index->startRequest([&](const std::any& model, std::shared_ptr<Error>) { ranks = rankListOf(model); });
    auto details = std::make_shared<QVRankDetailsRequest>();
    details->dynamicParameters = {{"rid", "r1"}, {"area", "rec_0703"}, {"platform", "3"}};
    std::shared_ptr<QVRankDetailsModel> rank;
    details->startRequest(
        [&](const std::any& model, std::shared_ptr<Error>) { rank = rankDetailsOf(model); });
    // Waits for both models at once, since either reply may come first.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return ranks && rank; }));
    ASSERT_EQ(ranks->size(), 3u);
    EXPECT_EQ(ranks->front()->title, "热播排行榜");
    EXPECT_EQ(rank->status, "200");
    ASSERT_EQ(rank->items.size(), 12u);
    EXPECT_EQ(rank->items[0]->gaid, "a130");
}

}  // namespace
