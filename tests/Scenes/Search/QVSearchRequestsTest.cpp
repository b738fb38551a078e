/*
 * Checks how the search result and suggestion requests turn reply text into models, and which
 * query they send to the development server. Mapping is tested without a network by handing text
 * to responseToModel, which returns the model inside a std::any that two helpers unwrap. The
 * sending tests start a request, run the main loop until the awaited handler has been called and
 * then look at the raw query the server logged.
 */
#include <gtest/gtest.h>

#include "App/API/Models/QVFeedResponse.h"
#include "App/API/QVMapper.h"
#include "Scenes/Search/QVSearchResultRequest.h"
#include "Scenes/Search/QVSearchSuggestRequest.h"
#include "devserver/DevServer.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// The pointer form of any_cast gives null for an empty std::any or another held type instead of
// throwing, so a reply without a model comes out as nullptr.
std::shared_ptr<QVSearchResultModel> searchModelOf(const std::any& model) {
    auto reply = std::any_cast<std::shared_ptr<QVSearchResultModel>>(&model);
    return reply ? *reply : nullptr;
}

// Unwraps in the same way. An empty suggestion list is still a non-null pointer, which keeps it
// apart from no model.
std::shared_ptr<QVSearchSuggestItems> suggestModelOf(const std::any& model) {
    auto reply = std::any_cast<std::shared_ptr<QVSearchSuggestItems>>(&model);
    return reply ? *reply : nullptr;
}

// The raw query of the last request to `path` with its common parameters, as the server logged it.
std::string lastQueryOf(const std::string& path) {
    auto sent = detail_test::server().requestsFor(path);
    // With nothing logged this gives an empty string, so the searches in it fail as ordinary
    // expectations instead of calling back() on an empty list.
    return sent.empty() ? std::string() : sent.back().query;
}

TEST(SearchResultRequest, MapsOnlyObjectsWhoseStatusReads200) {
    struct Case {
        const char* text;
        bool givesModel;
        const char* status;
    };
    // Leading zeros in the status do not matter, so "0200" passes, but "200x" and "" do not. A
    // status that is missing or sent as a number passes too, and leaves the model's status empty.
    const Case cases[] = {
        {R"({"status":"200","items":[]})", true, "200"},
        {R"({"status":"0200"})", true, "0200"},
        {R"({"items":[]})", true, ""},
        // A number where a string is expected counts as absent.
        {R"({"status":200})", true, ""},
        {R"({"status":"500","items":[{"id":"x"}]})", false, ""},
        {R"({"status":"200x"})", false, ""},
        {R"({"status":""})", false, ""},
        {R"([{"status":"200"}])", false, ""},
        {"not json", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVSearchResultRequest request;
        auto model = searchModelOf(request.responseToModel(std::string(c.text)));
        ASSERT_EQ(model != nullptr, c.givesModel);
        if (model) {
            EXPECT_EQ(model->status, c.status);
            EXPECT_TRUE(model->items.empty());
            EXPECT_EQ(model->illegalFlag, 0);
            EXPECT_EQ(model->bucket, "");
        }
    }
    QVSearchResultRequest request;
    // No reply text at all is treated like text that cannot be mapped.
    EXPECT_EQ(searchModelOf(request.responseToModel(std::nullopt)), nullptr);
}

TEST(SearchResultRequest, FieldsOfTheWrongKindOrMissingKeepTheirDefaults) {
    QVSearchResultRequest request;
    auto model = searchModelOf(request.responseToModel(std::string(R"({"status":"200","illegal_flag":"1",
        "correct_flag":"1","correct_word":"长歌","search_word":"常歌","reid":"r7","bucket":3,"items":[
        {"id":"a1","title":"\u0001长\u0002歌","play_count":"12","category_id":2,"category_name":"剧",
         "image":"i.jpg","content_type":3,"source":"s","videos":[{"gvid":"g1","title":"t1","url":"u1"},
         {"gvid":5}]},
        {"id":"a2","category_id":"2","content_type":"3"}]})")));
    ASSERT_NE(model, nullptr);
    // The text "1" is not read as a number, so the flag keeps its default of 0.
    EXPECT_EQ(model->illegalFlag, 0);
    // The number 3 is turned into text here, unlike the number 5 sent as a gvid below, which
    // leaves that field empty.
    EXPECT_EQ(model->bucket, "3");
    EXPECT_EQ(model->reid, "r7");
    EXPECT_EQ(model->correctWord, "长歌");
    EXPECT_EQ(model->searchWord, "常歌");
    ASSERT_EQ(model->items.size(), 2u);
    const auto& first = *model->items[0];
    EXPECT_EQ(first.title, "\x01长\x02歌");
    EXPECT_EQ(first.playCount, "12");
    EXPECT_EQ(first.categoryId, 2);
    EXPECT_EQ(first.contentType, 3);
    // The reply carries neither index nor hasResult, so these are the values a fresh item starts
    // with.
    EXPECT_EQ(first.index, -1);
    EXPECT_FALSE(first.hasResult);
    ASSERT_EQ(first.videos.size(), 2u);
    EXPECT_EQ(first.videos[0]->url, "u1");
    // A video whose gvid has the wrong type stays in the list with an empty id; it is not dropped.
    EXPECT_EQ(first.videos[1]->gvid, "");
    const auto& second = *model->items[1];
    // Text in these numeric fields leaves the defaults, which differ: 0 for the category and 1 for
    // the content type.
    EXPECT_EQ(second.categoryId, 0);
    EXPECT_EQ(second.contentType, 1);
    EXPECT_TRUE(second.videos.empty());
}

TEST(SearchResultRequest, RecommendationRowsTakeTheFeedItemsAsRecommendations) {
    auto feed =
        QVMapper<QVFeedResponse>::fromJSONString(R"({"status":"200","items":[{"id":"f1","title":"远山",
        "play_count":"9","image":"p.jpg","category_id":4,"category_name":"动漫","source":"src","content_type":5,
        "videos":[{"gvid":"v1","title":"第1集","url":"http://h/1"}]}]})");
    ASSERT_NE(feed, nullptr);
    auto rows = searchItemsFromFeed(*feed);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->id, "f1");
    EXPECT_EQ(rows[0]->playCount, "9");
    EXPECT_EQ(rows[0]->categoryId, 4);
    EXPECT_EQ(rows[0]->categoryName, "动漫");
    // The feed item says 5, yet the row reads 1: the feed's content type is not carried over.
    EXPECT_EQ(rows[0]->contentType, 1);
    EXPECT_FALSE(rows[0]->hasResult);
    ASSERT_EQ(rows[0]->videos.size(), 1u);
    EXPECT_EQ(rows[0]->videos[0]->gvid, "v1");
    EXPECT_EQ(rows[0]->videos[0]->url, "http://h/1");
}

TEST(SearchResultRequest, SendsKeywordPageAndSizeWithTheQueryEncoding) {
    detail_test::useDetailBundle();
    struct Case {
        const char* keyword;
        int page;
        const char* encoded;
        std::size_t items;
    };
    // The first keyword has 13 rows at 10 per page, so pages 1, 2 and 3 give 10, 3 and 0. In the
    // encoded column # and & are escaped, because bare they would begin the fragment or the next
    // parameter, while ? may stand as it is inside a query.
    const Case cases[] = {
        {"长歌", 1, "wd=%E9%95%BF%E6%AD%8C", 10},
        {"长歌", 2, "wd=%E9%95%BF%E6%AD%8C", 3},
        {"长歌", 3, "wd=%E9%95%BF%E6%AD%8C", 0},
        {" & ", 1, "wd=%20%26%20", 1},
        {"#1?", 1, "wd=%231?", 1},
        {"🎤", 1, "wd=%F0%9F%8E%A4", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        auto request = std::make_shared<QVSearchResultRequest>();
        EXPECT_EQ(request->urlHeader.value_or(""), detail_test::server().baseURL() + "/tovik/search");
        // The page goes in as a number and the size as text; both must arrive as plain digits.
        request->dynamicParameters = {{"wd", c.keyword}, {"pn", c.page}, {"ps", "10"}};
        std::shared_ptr<QVSearchResultModel> reply;
        bool done = false;
        request->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
            reply = searchModelOf(model);
            done = true;
        });
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->items.size(), c.items);
        auto query = lastQueryOf("/tovik/search");
        // Putting & around both the query and the expected pair makes only a whole parameter
        // match, wherever it stands. A search for &ps=10& would not be satisfied by ps=100, for
        // example.
        EXPECT_NE(("&" + query + "&").find("&" + std::string(c.encoded) + "&"), std::string::npos) << query;
        EXPECT_NE(("&" + query + "&").find("&pn=" + std::to_string(c.page) + "&"), std::string::npos)
            << query;
        EXPECT_NE(("&" + query + "&").find("&ps=10&"), std::string::npos) << query;
    }
}

TEST(SearchSuggestRequest, GivesTheItemsOnlyWhenTheStatusReads200) {
    struct Case {
        const char* text;
        int items;  // -1: no model
    };
    // Stricter than the search results: a missing status or the number 200 gives no model here. A
    // missing items list with a good status still gives a model, with 0 entries.
    const Case cases[] = {
        {R"({"status":"200","items":[{"title":"\u0001长\u0002歌","keyword":"长歌"},{"title":3}]})", 2},
        {R"({"status":"200","items":[]})", 0},
        {R"({"status":"0200","message":7})", 0},
        {R"({"status":"201","items":[{"title":"a"}]})", -1},
        {R"({"items":[{"title":"a"}]})", -1},
        {R"({"status":200,"items":[{"title":"a"}]})", -1},
        {"[]", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVSearchSuggestRequest request;
        auto items = suggestModelOf(request.responseToModel(std::string(c.text)));
        ASSERT_EQ(items ? static_cast<int>(items->size()) : -1, c.items);
        if (c.items == 2) {
            EXPECT_EQ((*items)[0]->title, "\x01长\x02歌");
            EXPECT_EQ((*items)[0]->keyword, "长歌");
            EXPECT_EQ((*items)[0]->index, -1);
            // The number 3 is not taken as a title, but its entry still counts towards the two.
            EXPECT_EQ((*items)[1]->title, "");
        }
    }
}

TEST(SearchSuggestRequest, ACancelledRequestNeverReachesItsHandler) {
    detail_test::useDetailBundle();
    auto& server = detail_test::server();
    server.clearRequests();
    auto first = std::make_shared<QVSearchSuggestRequest>();
    EXPECT_EQ(first->urlHeader.value_or(""), server.baseURL() + "/tovik/suggest");
    first->dynamicParameters = {{"q", "长"}};
    bool firstCalled = false;
    first->startRequest([&](const std::any&, std::shared_ptr<Error>) { firstCalled = true; });
    first->cancelRequest();
    auto second = std::make_shared<QVSearchSuggestRequest>();
    second->dynamicParameters = {{"q", "长歌 "}};
    std::shared_ptr<QVSearchSuggestItems> items;
    second->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
        items = suggestModelOf(model);
        // A failing ASSERT_NE returns from this lambda only, so the wait below needs its own
        // assertion to end the test.
        ASSERT_NE(items, nullptr);
    });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return items != nullptr; }));
    // The second reply alone does not show that the first handler stayed silent, so work still
    // waiting on the main queue gets its turn before the flag is checked.
    detail_test::drainMainQueue();
    EXPECT_FALSE(firstCalled);
    EXPECT_EQ(items->size(), 10u);
    // The blank typed after the word is part of the query and is sent as %20, not trimmed.
    EXPECT_NE(lastQueryOf("/tovik/suggest").find("q=%E9%95%BF%E6%AD%8C%20"), std::string::npos);
}

}  // namespace
