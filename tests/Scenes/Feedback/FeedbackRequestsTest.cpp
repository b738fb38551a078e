// The feedback requests against the devserver: what goes over the wire, and which replies count.
#include <gtest/gtest.h>

#include "App/API/Models/QVFeedbackConfigDetail.h"
#include "App/API/Models/QVFeedbackConfigResponse.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/Models/QVFeedbackResponse.h"
#include "App/API/Models/QVFeedbackSendResponse.h"
#include "App/API/Models/QVResponseQuestionType.h"
#include "App/API/QVMapper.h"
#include "Scenes/Feedback/QVFeedbackItemConvertable.h"
#include "Scenes/Feedback/QVFeedbackRequests.h"
#include "devserver/DevServer.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Runs real request objects against the local server. Overrides and the request log belong to the
// shared server, so both are cleared before a test and the overrides again after it.
class FeedbackRequestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        detail_test::server().clearRequests();
        // A version left by an earlier test would be sent in place of "0".
        UserDefaults::standardUserDefaults()->removeObjectForKey(QVFeedbackConfigVersionKey);
    }
    void TearDown() override { detail_test::server().clearOverrides(); }
    // Starts the request and runs the main loop until its completion has been called, then hands
    // back the reply. An empty result is how the tests recognise a refused reply; the error
    // argument is ignored. The completion writes to local variables by reference, so the wait must
    // stay inside this method.
    template <class Request>
    std::any run(const std::shared_ptr<Request>& request) {
        std::any model;
        bool done = false;
        request->startRequest([&](const std::any& reply, std::shared_ptr<Error>) {
            model = reply;
            done = true;
        });
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
        return model;
    }
    static void answer(const std::string& path, const std::string& body) { detail_test::answer(path, body); }
};

TEST_F(FeedbackRequestsTest, ConfigurationSendsTheStoredVersionOrZero) {
    auto model = run(std::make_shared<QVFeedbackConfigRequest>());
    // The pointer form of any_cast yields null for an empty or differently typed value instead of
    // throwing, so the assertion checks first the cast and then the shared pointer inside.
    auto config = std::any_cast<std::shared_ptr<QVFeedbackConfigResponse>>(&model);
    ASSERT_TRUE(config && *config);
    EXPECT_EQ((*config)->version, 3);
    ASSERT_TRUE((*config)->data && (*config)->data->faq);
    EXPECT_EQ((*config)->data->faq->size(), 2u);
    // The reply carries the version as the number 3, while the defaults hold it as text, and it
    // goes out again as text.
    UserDefaults::standardUserDefaults()->setString("3", QVFeedbackConfigVersionKey);
    run(std::make_shared<QVFeedbackConfigRequest>());
    auto sent = detail_test::server().requestsFor("/tovik/feedconf");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(detail_test::decodeQuery(sent[0].query)["version"], "0");
    EXPECT_EQ(detail_test::decodeQuery(sent[1].query)["version"], "3");
}

TEST_F(FeedbackRequestsTest, ConfigurationNeedsTheStatusText200) {
    struct Case {
        const char* body;
        bool accepted;
    };
    // Acceptance depends on the status being the text "200". The number 200 is refused, as are
    // "2OO" with two letters O, an object without a status, and an array in place of an object.
    const Case cases[] = {{R"({"status":"200"})", true},  {R"({"status":200})", false},
                          {R"({"status":"404"})", false}, {R"({"status":"2OO"})", false},
                          {R"({"version":3})", false},    {"[]", false}};
    for (const auto& c : cases) {
        answer("/tovik/feedconf", c.body);
        auto model = run(std::make_shared<QVFeedbackConfigRequest>());
        EXPECT_EQ(model.has_value(), c.accepted) << c.body;
    }
}

TEST_F(FeedbackRequestsTest, SendPostsTheTextAsFormFieldsAndNeedsCodeTextZero) {
    auto request = std::make_shared<QVFeedbackSendRequest>();
    // An ampersand separates form fields, so this text comes back whole only if it was escaped in
    // the body. The Chinese characters test the same for bytes outside ASCII.
    request->messageText = "hi & 你好";
    auto model = run(request);
    auto reply = std::any_cast<std::shared_ptr<QVFeedbackSendResponse>>(&model);
    ASSERT_TRUE(reply && *reply && (*reply)->data);
    EXPECT_EQ((*reply)->data->id, 5);
    auto sent = detail_test::server().requestsFor("/tovik/addsuggestion");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    auto fields = detail_test::decodeQuery(sent[0].body);
    EXPECT_EQ(fields["type"], "0");
    EXPECT_EQ(fields["content"], "hi & 你好");
    EXPECT_EQ(fields["seconds"], "0");

    // The parameters are read straight from the object here, without sending it: an audio item
    // with no text set has no content field at all, not an empty one.
    auto audio = std::make_shared<QVFeedbackSendRequest>();
    audio->type = FeedbackDetailItemType::Audio;
    EXPECT_EQ(audio->parameters().count("content"), 0u);
    EXPECT_EQ(audio->parameters().at("type"), "1");

    // The code must be text that reads as zero. "-0" passes, so this is not a plain comparison
    // with "0", yet the empty text does not count as zero and the number 0 is refused for its
    // type.
    const std::pair<const char*, bool> codes[] = {{R"({"code":"0"})", true},  {R"({"code":"-0"})", true},
                                                  {R"({"code":"2"})", false}, {R"({"code":0})", false},
                                                  {R"({"msg":"ok"})", false}, {R"({"code":""})", false}};
    for (const auto& [body, accepted] : codes) {
        answer("/tovik/addsuggestion", body);
        EXPECT_EQ(run(std::make_shared<QVFeedbackSendRequest>()).has_value(), accepted) << body;
    }
}

TEST_F(FeedbackRequestsTest, FetchReadsRepliesWithMillisecondTimes) {
    // The two entries differ on purpose: one time is a number, the other is text, and the second
    // type is not a known one.
    answer(
        "/tovik/getsuggestion",
        R"({"code":"0","data":{"feeds":[{"content":"x","time":5000,"type":1},{"time":"5000","type":7}]}})");
    auto model = run(std::make_shared<QVFetchFeedbackRequest>());
    auto reply = std::any_cast<std::shared_ptr<QVFeedbackResponse>>(&model);
    ASSERT_TRUE(reply && *reply && (*reply)->data && (*reply)->data->feeds);
    auto& feeds = *(*reply)->data->feeds;
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_EQ(feeds[0]->type, FeedbackDetailItemType::Audio);
    // 5000 milliseconds become 5.0 seconds, whichever of the two JSON forms carried them.
    EXPECT_EQ(qvSecondsSince1970(*feeds[0]->time), 5.0);
    EXPECT_EQ(qvSecondsSince1970(*feeds[1]->time), 5.0);
    // An unknown type leaves the field empty; the entry itself stays in the list, as the count of
    // 2 shows.
    EXPECT_FALSE(feeds[1]->type);
}

TEST_F(FeedbackRequestsTest, ConfigurationBecomesAGreetingAndOneListPerType) {
    // Three groups cover the gaps a configuration can have: a question without an answer, a group
    // without questions, and a group without a type name.
    auto detail = QVMapper<QVFeedbackConfigDetail>::fromJSONString(R"({"faq":[
        {"type":"播放问题?为什么?","type_id":4,"questions":[{"question":"q1","answer":"a1"},{"question":"q2"}]},
        {"type":"下载问题？","type_id":5},
        {"type_id":6,"questions":[]}]})");
    auto greeting = convertToFeedbackItem(*detail);
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->headerText, kFeedbackGreetingHeader);
    EXPECT_EQ(greeting->footerText, kFeedbackListFooter);
    // The greeting has a time and no type, while the list made from a single group below has a
    // type and no time. FeedbackStoreTest shows what follows: an untimed item with a type goes to
    // the cache, a timed one to the history.
    EXPECT_TRUE(greeting->timeStamp);
    EXPECT_FALSE(greeting->typeId);
    ASSERT_EQ(greeting->questionAndAnswers->size(), 3u);
    // In the greeting a group is represented by its first question, here "q1", stored in the
    // answer field. A group with no questions gives an empty text instead.
    EXPECT_EQ((*greeting->questionAndAnswers)[0]->answer, "q1");
    EXPECT_EQ((*greeting->questionAndAnswers)[0]->typeId, 4);
    EXPECT_EQ((*greeting->questionAndAnswers)[1]->answer, "");
    EXPECT_FALSE((*greeting->questionAndAnswers)[2]->question);

    auto first = convertToFeedbackItem(*(*detail->faq)[0]);
    EXPECT_EQ(first->headerText, "播放问题如下，请查阅：为什么?") << "only the first ASCII ? is replaced";
    EXPECT_EQ(first->typeId, 4);
    EXPECT_FALSE(first->timeStamp);
    ASSERT_EQ(first->questionAndAnswers->size(), 2u);
    // Unlike in the greeting, a missing answer stays unset here and does not turn into an empty
    // text.
    EXPECT_FALSE((*first->questionAndAnswers)[1]->answer);
    // The full-width question mark is not matched, so it stays and the phrase is appended after
    // it.
    EXPECT_EQ(convertToFeedbackItem(*(*detail->faq)[1])->headerText, "下载问题？如下，请查阅：");
    // A group without the questions key gives no list at all, which callers must tell apart from
    // an empty list.
    EXPECT_FALSE(convertToFeedbackItem(*(*detail->faq)[1])->questionAndAnswers);
    EXPECT_FALSE(convertToFeedbackItem(*(*detail->faq)[2])->headerText);

    // Without any faq there is nothing to greet with, so the result is null and must be checked
    // before use.
    auto none = QVMapper<QVFeedbackConfigDetail>::fromJSONString(R"({"reply":["x"]})");
    EXPECT_FALSE(convertToFeedbackItem(*none));
}

}  // namespace
