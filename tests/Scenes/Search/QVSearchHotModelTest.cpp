/*
 * Sends hot-list requests to the development server and checks the words they leave in the shared
 * model. A helper installs an optional canned reply, runs the main loop until the handler has been
 * called and returns whether the request succeeded. The words outlive a request, and the first
 * test uses that to tell a replaced list from a kept one.
 */
#include "Scenes/Search/QVSearchHotModel.h"

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Sends one hot-list request with the reply `body` (the fixture when none) and waits for its handler.
bool hotListLoadedWith(const std::optional<std::string>& body, const std::optional<std::string>& city) {
    auto& server = detail_test::server();
    // Forget earlier requests, so that a test can expect exactly one logged entry for its own.
    server.clearRequests();
    if (body) {
        DevServer::Override reply;
        reply.body = *body;
        server.setOverride("/tovik/toplist", reply);
    }
    QVSearchHotListRequest request;
    request.city = city;
    bool done = false;
    bool failed = false;
    request.startRequest([&](std::shared_ptr<Error> error) {
        failed = error != nullptr;
        done = true;
    });
    EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
    // Take the canned reply away again, or later requests without a body would not get the
    // fixture.
    server.clearOverride("/tovik/toplist");
    return !failed;
}

TEST(SearchHotList, EachJsonReplyReplacesTheWordsWhateverItsStatus) {
    detail_test::useDetailBundle();
    using Words = std::vector<std::string>;
    // Held by reference, so each check below sees the list as the latest request left it.
    auto& words = QVSearchHotModel::shared().hotListArray;
    ASSERT_TRUE(hotListLoadedWith(R"({"status":"200","items":[{"title":"A"},{"title":"B"}]})", std::nullopt));
    EXPECT_EQ(words, (Words{"A", "B"}));
    ASSERT_TRUE(hotListLoadedWith(R"({"status":"500","items":[{"title":"C"}]})", std::nullopt));
    EXPECT_EQ(words, (Words{"C"}));
    // A reply that is not JSON is a failure and keeps the words.
    EXPECT_FALSE(hotListLoadedWith("<html>", std::nullopt));
    EXPECT_EQ(words, (Words{"C"}));
    // JSON without items counts as an empty list, so the words are cleared here and not kept as
    // after the HTML reply.
    ASSERT_TRUE(hotListLoadedWith(R"({"status":"200"})", std::nullopt));
    EXPECT_TRUE(words.empty());
}

TEST(SearchHotList, OnlyTheFirstWordsOfALongReplyAreKept) {
    detail_test::useDetailBundle();
    std::string items;
    // Builds the titles w0 to w7999, with a comma before each object but the first.
    for (int i = 0; i < 8000; ++i) {
        items += (i ? ",{\"title\":\"w" : "{\"title\":\"w") + std::to_string(i) + "\"}";
    }
    ASSERT_TRUE(hotListLoadedWith(R"({"status":"200","items":[)" + items + "]}", std::nullopt));
    auto& words = QVSearchHotModel::shared().hotListArray;
    ASSERT_EQ(words.size(), QVSearchHotModel::kMaxWords);
    EXPECT_EQ(words.front(), "w0");
    EXPECT_EQ(words.back(), "w" + std::to_string(QVSearchHotModel::kMaxWords - 1));
}

TEST(SearchHotList, ASetCityReplacesTheCommonOne) {
    detail_test::useDetailBundle();
    ASSERT_TRUE(hotListLoadedWith(std::nullopt, std::string("杭州 & 上海")));
    EXPECT_EQ(QVSearchHotModel::shared().hotListArray.size(), 6u);
    auto sent = detail_test::server().requestsFor("/tovik/toplist");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(detail_test::decodeQuery(sent[0].query)["city"], "杭州 & 上海");
    // The & inside the city has to travel as %26; sent bare, it would end the value and begin
    // another parameter.
    EXPECT_NE(sent[0].query.find("city=%E6%9D%AD%E5%B7%9E%20%26%20%E4%B8%8A%E6%B5%B7"), std::string::npos);
}

}  // namespace
