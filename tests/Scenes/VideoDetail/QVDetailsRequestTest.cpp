#include "Scenes/VideoDetail/QVDetailsRequest.h"

#include <gtest/gtest.h>

#include "App/API/TovikAPI.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

struct RejectedReply {
    const char* name;
    std::optional<std::string> text;
};

class RejectedReplies : public ::testing::TestWithParam<RejectedReply> {};

TEST_P(RejectedReplies, GiveNoAlbum) {
    EXPECT_EQ(QVDetailsRequest::albumFromReply(GetParam().text), nullptr);
    QVDetailsRequest request;
    EXPECT_FALSE(request.responseToModel(GetParam().text).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedReplies,
    ::testing::Values(RejectedReply{"no_text", std::nullopt}, RejectedReply{"not_json", "<html>busy</html>"},
                      RejectedReply{"json_array", R"([{"status":"200","item":{}}])"},
                      RejectedReply{"status_201", R"({"status":"201","item":{}})"},
                      RejectedReply{"empty_status", R"({"status":"","item":{}})"},
                      RejectedReply{"numeric_status", R"({"status":200,"item":{}})"},
                      RejectedReply{"no_status", R"({"item":{}})"},
                      RejectedReply{"no_item", R"({"status":"200"})"},
                      RejectedReply{"item_not_object", R"({"status":"200","item":[1]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QVDetailsRequestReply, EmptyAlbumTakesTheConversionDefaultsNotTheFreshOnes) {
    auto album = QVDetailsRequest::albumFromReply(R"({"status":"200","item":{}})");
    ASSERT_NE(album, nullptr);
    QVDetailsItemsModel fresh;
    EXPECT_EQ(fresh.playCount, "未知");
    EXPECT_EQ(fresh.episoNum, "1");
    EXPECT_EQ(fresh.isEnd, "1");
    for (const std::string* text :
         {&album->pageIndex, &album->publishDate, &album->playCount, &album->episoNum, &album->score,
          &album->subCategoryName, &album->categoryName, &album->playStatus, &album->isEnd, &album->publisher,
          &album->id, &album->title, &album->description, &album->areaName, &album->episoLatest,
          &album->source, &album->image}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_EQ(album->categoryId, 0);
    EXPECT_EQ(album->videoNum, 0);
    EXPECT_EQ(album->downloadFlag, 0);
    EXPECT_TRUE(album->videos.empty());
    EXPECT_TRUE(album->pageTitles.empty());
    EXPECT_TRUE(album->metadata.empty());
}

TEST(QVDetailsRequestReply, ReadsRenamedKeysTypedValuesAndEpisodesInOrder) {
    auto album = QVDetailsRequest::albumFromReply(R"({"status":"200","item":{
        "description":"简介", "represent":"ignored", "download_flag":1, "download_Flag":7,
        "category_id":"2", "video_num":130, "metadata":["导演：甲","主演：乙"], "page_titles":["1-60"],
        "videos":[{"order":"1","gvid":"g1","title":"t1","image":"i1"},{"gvid":"g2"},{"order":"3","gvid":"g3"}]}})");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->description, "简介");
    EXPECT_EQ(album->downloadFlag, 1);
    // A category given as text is not a number: the field stays absent.
    EXPECT_EQ(album->categoryId, 0);
    EXPECT_EQ(album->videoNum, 130);
    EXPECT_EQ(album->metadata, (std::vector<std::string>{"导演：甲", "主演：乙"}));
    EXPECT_EQ(album->pageTitles, std::vector<std::string>{"1-60"});
    ASSERT_EQ(album->videos.size(), 3u);
    EXPECT_EQ(album->videos[0]->order, "1");
    EXPECT_EQ(album->videos[0]->title, "t1");
    EXPECT_EQ(album->videos[0]->image, "i1");
    // Without "order" the episode's order is empty, not the fresh "-1".
    EXPECT_EQ(album->videos[1]->order, "");
    EXPECT_EQ(album->videos[1]->gvid, "g2");
    EXPECT_EQ(album->videos[2]->gvid, "g3");

    auto notList = QVDetailsRequest::albumFromReply(R"({"status":"200","item":{"videos":{"order":"1"}}})");
    ASSERT_NE(notList, nullptr);
    EXPECT_TRUE(notList->videos.empty());
}

TEST(QVDetailsRequestReply, CopySharesEpisodesButNotTheListOrTexts) {
    auto album = QVDetailsRequest::albumFromReply(
        R"({"status":"200","item":{"title":"A","videos":[{"order":"1","gvid":"g1"}]}})");
    ASSERT_NE(album, nullptr);
    auto copy = album->copy();
    copy->title = "B";
    copy->videos.push_back(std::make_shared<QVDetailsItemsVideosModel>());
    copy->videos[0]->title = "shared";
    EXPECT_EQ(album->title, "A");
    EXPECT_EQ(album->videos.size(), 1u);
    EXPECT_EQ(album->videos[0]->title, "shared");
}

class QVDetailsRequestOnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearRequests();
    }

    struct Outcome {
        int calls = 0;
        QVDetailsItemsModelPtr album;
        std::shared_ptr<Error> error;
    };

    Outcome load(const QVParams& parameters) {
        auto request = std::make_shared<QVDetailsRequest>();
        request->dynamicParameters = parameters;
        Outcome outcome;
        request->startRequest([&outcome](const std::any& model, std::shared_ptr<Error> error) {
            ++outcome.calls;
            if (model.has_value()) {
                outcome.album = std::any_cast<QVDetailsItemsModelPtr>(model);
            }
            outcome.error = std::move(error);
        });
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return outcome.calls > 0; }));
        return outcome;
    }

    std::map<std::string, std::string> lastQuery() {
        auto logged = detail_test::server().requestsFor("/tovik/detail");
        EXPECT_FALSE(logged.empty());
        return logged.empty() ? std::map<std::string, std::string>{}
                              : detail_test::decodeQuery(logged.back().query);
    }
};

TEST_F(QVDetailsRequestOnServer, AddressIsTheSearchHostsDetailPath) {
    QVDetailsRequest request;
    EXPECT_EQ(request.urlHeader, detail_test::server().baseURL() + "/tovik/detail");
    EXPECT_TRUE(request.dynamicParameters.empty());
    EXPECT_TRUE(request.specialParameters().empty());
}

TEST_F(QVDetailsRequestOnServer, LoadsEachPageOfTheLongAlbumWithTheCommonParameters) {
    struct PageCase {
        QVParams parameters;
        size_t episodes;
        std::string firstOrder;
    };
    for (const auto& c : {PageCase{{{"id", "a130"}, {"cid", 1}, {"pn", "0"}}, 60, "1"},
                          PageCase{{{"id", "a130"}, {"cid", 1}, {"pn", "1"}}, 60, "61"},
                          PageCase{{{"id", "a130"}, {"cid", 1}, {"pn", "2"}}, 10, "121"},
                          PageCase{{{"id", "a130"}, {"cid", 1}, {"index", 75}}, 60, "61"}}) {
        auto outcome = load(c.parameters);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.error, nullptr);
        ASSERT_NE(outcome.album, nullptr);
        EXPECT_EQ(outcome.album->id, "a130");
        EXPECT_EQ(outcome.album->categoryId, 1);
        EXPECT_EQ(outcome.album->videoNum, 130);
        EXPECT_EQ(outcome.album->pageTitles.size(), 3u);
        ASSERT_EQ(outcome.album->videos.size(), c.episodes);
        EXPECT_EQ(outcome.album->videos.front()->order, c.firstOrder);

        auto query = lastQuery();
        EXPECT_EQ(query["id"], "a130");
        EXPECT_EQ(query["cid"], "1");
        for (const auto& [key, value] : c.parameters) {
            EXPECT_EQ(query[key], value.is_string() ? value.get<std::string>() : value.dump()) << key;
        }
        EXPECT_EQ(query["channel"], "loopback");
        EXPECT_EQ(query["num"], "12");
        for (const auto& [key, value] : TovikAPI::commonParams()) {
            if (!value.empty()) {
                EXPECT_TRUE(query.count(key)) << key;
            }
        }
    }
}

TEST_F(QVDetailsRequestOnServer, VarietyAlbumPagesByTen) {
    auto outcome = load({{"id", "z25"}, {"cid", 4}, {"index", "12"}});
    ASSERT_NE(outcome.album, nullptr);
    EXPECT_EQ(outcome.album->categoryId, 4);
    ASSERT_EQ(outcome.album->videos.size(), 10u);
    EXPECT_EQ(outcome.album->videos.front()->order, "11");
    EXPECT_EQ(lastQuery()["index"], "12");
}

TEST_F(QVDetailsRequestOnServer, FailingAlbumGivesNeitherAlbumNorError) {
    auto outcome = load({{"id", "broken"}, {"cid", 2}, {"index", "0"}});
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.album, nullptr);
    EXPECT_EQ(outcome.error, nullptr);
}

TEST_F(QVDetailsRequestOnServer, CancelledRequestNeverCallsItsHandler) {
    DevServer::Override slow;
    slow.delaySeconds = 0.5;
    detail_test::server().setOverride("/tovik/detail", slow);
    auto request = std::make_shared<QVDetailsRequest>();
    request->dynamicParameters = {{"id", "a130"}, {"cid", 1}, {"pn", "0"}};
    int calls = 0;
    request->startRequest([&calls](const std::any&, std::shared_ptr<Error>) { ++calls; });
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [] { return !detail_test::server().requestsFor("/tovik/detail").empty(); }));
    request->cancelRequest();
    // A second request sent after the cancelled one completes; the first handler still never runs.
    auto outcome = load({{"id", "a130"}, {"cid", 1}, {"pn", "0"}});
    detail_test::server().clearOverrides();
    EXPECT_NE(outcome.album, nullptr);
    EXPECT_EQ(calls, 0);
}

}  // namespace
