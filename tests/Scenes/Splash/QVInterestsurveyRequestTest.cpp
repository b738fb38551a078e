// The interest survey's requests against the devserver: the survey asks the "rec" host with its fixed
// parameters and only a "200" reply becomes a model; the choice joins ids, category ids and content types
// in order and is sent even when nothing was chosen.
#include <gtest/gtest.h>

#include "Scenes/Splash/QVInterestsurveyRequest.h"
#include "devserver/DevServer.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Covers the survey's two requests in three steps: turning a reply into a model, turning chosen
// items into parameters, and sending both to the devserver. The first two call static functions
// and need no server. The last waits on the main loop for the answers and then reads the server's
// log to see what was really asked.
TEST(InterestSurveyReply, OnlyAStatusOf200MakesAModel) {
    struct Case {
        const char* reply;
        bool model;
        size_t items;
    };
    // The status must be the string "200"; the number 200 is refused like a missing one. A reply
    // without items is still a model with an empty list, and an empty object still counts as an
    // item.
    const std::vector<Case> cases{
        {R"({"status":"200","reid":"r","bucket":"b"})", true, 0},
        {R"({"status":"200","items":[{"id":"a"},{}]})", true, 2},
        {R"({"status":"201","items":[{"id":"a"}]})", false, 0},
        {R"({"status":200,"items":[{"id":"a"}]})", false, 0},
        {R"({"items":[{"id":"a"}]})", false, 0},
        {"not json", false, 0},
    };
    for (const auto& c : cases) {
        auto model = QVInterestsurveyRequest::modelFromReply(std::string(c.reply));
        // Stops at a mismatch, because the model is used right after.
        ASSERT_EQ(model != nullptr, c.model) << c.reply;
        if (model) {
            EXPECT_EQ(model->items.size(), c.items) << c.reply;
        }
    }
    // No reply at all, as opposed to an empty or unreadable one.
    EXPECT_FALSE(QVInterestsurveyRequest::modelFromReply(std::nullopt));

    auto model = QVInterestsurveyRequest::modelFromReply(
        std::string(R"({"status":"200","items":[{"id":"a","content_type":2}]})"));
    ASSERT_TRUE(model);
    // Missing texts become empty strings, so callers have no null to test for.
    EXPECT_EQ(model->reid, "");
    EXPECT_EQ(model->bucket, "");
    const auto& item = *model->items.at(0);
    EXPECT_EQ(item.id, "a");
    EXPECT_EQ(item.categoryId, 0) << "a missing category id is 0";
    EXPECT_EQ(item.contentType, 2);
    EXPECT_EQ(item.title, "");
}

TEST(InterestSurveyChoice, ListsJoinInOrderWithoutSpaces) {
    auto item = [](const char* id, std::int64_t category, std::int64_t type) {
        auto model = std::make_shared<QVInterestsurveyItemModel>();
        model->id = id;
        model->categoryId = category;
        model->contentType = type;
        return model;
    };
    auto two = QVSetinterestsurveyRequest::choiceParameters({item("x", 3, 1), item("", 12, 2)}, "b", "r");
    // The empty id keeps its place: "x," still has two positions, matching "3,12" and "1,2".
    // Dropping it would pair the ids with the wrong categories.
    EXPECT_EQ(two["id"], "x,");
    EXPECT_EQ(two["cid"], "3,12");
    EXPECT_EQ(two["type"], "1,2");
    EXPECT_EQ(two["bucket"], "b");
    EXPECT_EQ(two["seid"], "r");
    auto none = QVSetinterestsurveyRequest::choiceParameters({}, "b", "r");
    EXPECT_EQ(none["id"], "");
    EXPECT_EQ(none["cid"], "");
    EXPECT_EQ(none["type"], "");
}

TEST(InterestSurveyRequests, TheSurveyAndTheChoiceReachTheirHosts) {
    detail_test::useDetailBundle();
    // The server and its log are shared with other tests; the counts of exactly one request below
    // depend on starting empty.
    detail_test::server().clearRequests();
    auto survey = std::make_shared<QVInterestsurveyRequest>();
    QVInterestsurveyModelPtr model;
    bool answered = false;
    survey->startRequest([&](const std::any& reply, std::shared_ptr<Error> error) {
        answered = true;
        EXPECT_FALSE(error);
        // The pointer form of any_cast gives null for a reply of another type instead of throwing,
        // and the model then stays empty and fails the check below.
        if (const auto* found = std::any_cast<QVInterestsurveyModelPtr>(&reply)) {
            model = *found;
        }
    });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return answered; }));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->reid, "survey-reid-7");
    EXPECT_EQ(model->bucket, "b3");
    ASSERT_EQ(model->items.size(), 4u);
    EXPECT_EQ(model->items[2]->categoryId, 12);
    auto asked = detail_test::server().requestsFor("/tovik/interestsurvey");
    ASSERT_EQ(asked.size(), 1u);
    auto query = detail_test::decodeQuery(asked[0].query);
    EXPECT_EQ(query["area"], "rec_0701");
    EXPECT_EQ(query["num"], "20");

    auto choice = std::make_shared<QVSetinterestsurveyRequest>();
    // Parameters are set before startRequest(), which builds the query from them.
    choice->dynamicParameters = QVSetinterestsurveyRequest::choiceParameters({}, "b3", "survey-reid-7");
    bool sent = false;
    // Set on success and failure alike; that the choice arrived is proved by the server's log.
    choice->startRequest([&](const std::any&, std::shared_ptr<Error>) { sent = true; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return sent; }));
    auto chosen = detail_test::server().requestsFor("/tovik/setinterestsurvey");
    ASSERT_EQ(chosen.size(), 1u);
    auto sentQuery = detail_test::decodeQuery(chosen[0].query);
    EXPECT_EQ(sentQuery["bucket"], "b3");
    EXPECT_EQ(sentQuery["seid"], "survey-reid-7");
    // Asked with count(), since operator[] would insert the missing key. The survey's own fixed
    // parameters must not leak into the choice.
    EXPECT_EQ(sentQuery.count("area"), 0u);
}

}  // namespace
