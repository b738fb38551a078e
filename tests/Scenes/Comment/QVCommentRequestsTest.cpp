/*
 * Tests the requests beneath the comment list, for pages, posts and likes, and how their answers
 * are read. The fixture's helpers start a request, run the main loop until its callback has fired
 * and return what it delivered, so each test reads as plain calls. The dev server records what was
 * sent, which the tests decode and compare field by field. It also keeps posted comments, so the
 * posting tests use video ids of their own.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "Scenes/Comment/QVAddCommentRequest1.h"
#include "Scenes/Comment/QVCommentContentRequest.h"
#include "Scenes/Comment/QVCommentLikeRequest.h"
#include "devserver/DevServer.h"
#include "devserver/VoiceSocketServer.h"
#include "platform/foundation/Error.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"

namespace {

using comment_test::decodeForm;
using comment_test::server;

// Runs each answer text through parsing and then through the reading of the outcome, so both steps
// are covered together.
TEST(CommentModel, AddCommentAnswersReadAsTheUserSeesThem) {
    struct Case {
        // No value stands for a request that brought no answer; the "<html>" case is an answer
        // that cannot be parsed. Both read as a plain failure.
        std::optional<std::string> text;
        bool accepted;
        std::string message;
    };
    // Only the string "0" is accepted; the number 0 is not. Code 900002 has a fixed message that
    // replaces the server's msg. Other failures show msg, even when the code is missing, unless it
    // is absent, empty or just white space, in which case the general failure text is used.
    const Case cases[] = {
        {std::nullopt, false, "发送失败"},
        {"<html>", false, "发送失败"},
        {R"({"code":"0","msg":"ignored"})", true, "发送成功"},
        {R"({"code":"900002","msg":"别的话"})", false, "您的内容不合法，请重新输入"},
        {R"({"code":"5","msg":"太频繁"})", false, "太频繁"},
        {R"({"code":"5"})", false, "发送失败"},
        {R"({"code":"5","msg":""})", false, "发送失败"},
        {R"({"code":"5","msg":" \n"})", false, "发送失败"},
        {R"({"msg":"没有代码"})", false, "没有代码"},
        {R"({"code":0})", false, "发送失败"},
    };
    for (const auto& c : cases) {
        auto outcome = QVAddCommentOutcome::read(addCommentReplyFromText(c.text));
        // Prints the answer text on failure, since the cases have no names to tell them apart.
        EXPECT_EQ(outcome.accepted, c.accepted) << c.text.value_or("(none)");
        EXPECT_EQ(outcome.message, c.message) << c.text.value_or("(none)");
    }
}

class CommentRequestsOnServer : public ::testing::Test {
  protected:
    // Overrides are not cleared here, so a test that sets one has to clear it before it ends.
    void SetUp() override { server().clearRequests(); }

    // Returns null when the request delivers no model, which is how callers recognise a failed or
    // unreadable page. The separate done flag is needed because null is also a valid result.
    std::shared_ptr<QVCommentContentRequest_Data> loadPage(const std::string& vid, bool more,
                                                           std::int64_t cursor) {
        auto request = std::make_shared<QVCommentContentRequest>();
        request->dynamicParameters = QVCommentContentRequest::pageParameters(vid, more, cursor);
        std::shared_ptr<QVCommentContentRequest_Data> data;
        bool done = false;
        request->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
            done = true;
            if (model.has_value()) {
                data = std::any_cast<std::shared_ptr<QVCommentContentRequest_Data>>(model);
            }
        });
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_TRUE(comment_test::runMainLoopUntil([&] { return done; }));
        return data;
    }

    // Hands back model and error together, since they tell different failures apart: a refusal by
    // the service still has a model with its code, while a lost connection gives a null model and
    // an error.
    std::pair<std::shared_ptr<QVAddCommentRequest_Item>, std::shared_ptr<Error>> post(
        const QVParams& parameters) {
        auto request = std::make_shared<QVAddCommentRequest1>();
        request->parameters = parameters;
        std::pair<std::shared_ptr<QVAddCommentRequest_Item>, std::shared_ptr<Error>> outcome;
        bool done = false;
        request->startRequest(
            [&](std::shared_ptr<QVAddCommentRequest_Item> model, std::shared_ptr<Error> error) {
                done = true;
                outcome = {model, error};
            });
        EXPECT_TRUE(comment_test::runMainLoopUntil([&] { return done; }));
        return outcome;
    }
};

TEST_F(CommentRequestsOnServer, PagesThroughHotAndLatestWithTheCursor) {
    auto first = loadPage("paging_v1", false, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->hotComments && first->comments);
    EXPECT_EQ(first->hotComments->size(), 3u);
    EXPECT_EQ(first->comments->size(), 10u);
    // The total covers the latest comments alone; the three hot ones are not in it.
    EXPECT_EQ(first->total, 23);
    // Markup in a comment arrives as the plain text it is.
    EXPECT_EQ((*first->hotComments)[1]->textKey, "<b>不是粗体</b> & 原样显示");
    EXPECT_EQ((*first->hotComments)[1]->commentTimeKey, 1450000200);
    EXPECT_EQ((*first->comments)[1]->layersKey->size(), 9u);

    // The id of the last listed comment is the cursor for the next page, which begins one id after
    // it.
    auto second = loadPage("paging_v1", true, *first->comments->back()->commentIdKey);
    ASSERT_NE(second, nullptr);
    // Only the first page asks for hot comments, with hot=1; later pages send hot=0 and get an
    // empty list, not a missing one.
    EXPECT_TRUE(second->hotComments->empty());
    ASSERT_EQ(second->comments->size(), 10u);
    EXPECT_EQ((*second->comments)[0]->commentIdKey, *first->comments->back()->commentIdKey + 1);

    auto sent = server().requestsFor("/tovik/getcomment");
    ASSERT_EQ(sent.size(), 2u);
    auto firstQuery = decodeForm(sent[0].query);
    EXPECT_EQ(firstQuery["vid"], "paging_v1");
    EXPECT_EQ(firstQuery["cursor"], "0");
    EXPECT_EQ(firstQuery["forward"], "-1");
    EXPECT_EQ(firstQuery["hot"], "1");
    EXPECT_EQ(firstQuery["channel"], "loopback");
    auto nextQuery = decodeForm(sent[1].query);
    EXPECT_EQ(nextQuery["cursor"], std::to_string(*first->comments->back()->commentIdKey));
    EXPECT_EQ(nextQuery["hot"], "0");
}

TEST_F(CommentRequestsOnServer, UnreadableOrFailedListsGiveNoData) {
    // Three kinds of answer are told apart: text that is not JSON and data of the wrong shape both
    // give null, while a video the server does not know gives a real page with no comments and a
    // total of 0.
    DevServer::Override notJson;
    notJson.body = "<html>busy</html>";
    server().setOverride("/tovik/getcomment", notJson);
    EXPECT_EQ(loadPage("orvu12_v1", false, 0), nullptr);
    DevServer::Override noData;
    // Valid JSON, but data is an array where the page needs an object.
    noData.body = R"({"data":[1,2]})";
    server().setOverride("/tovik/getcomment", noData);
    EXPECT_EQ(loadPage("orvu12_v1", false, 0), nullptr);
    // Needed before the next load, which must get the server's own answer.
    server().clearOverride("/tovik/getcomment");
    auto empty = loadPage("no_such_video", false, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->comments->empty());
    EXPECT_EQ(empty->total, 0);
}

TEST_F(CommentRequestsOnServer, PostsWrittenAndVoiceCommentsAsForms) {
    // The text holds a space and the characters & = ?, which have a meaning in forms. It must come
    // back whole both from the recorded body and from the listed page.
    auto [written, writtenError] = post({{"type", 0},
                                         {"vid", "post_v"},
                                         {"text", "好 看&=?"},
                                         {"toCommentId", 0},
                                         {"playTime", 12},
                                         {"source", "loopback"}});
    EXPECT_EQ(writtenError, nullptr);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->codeKey, "0");
    EXPECT_NE(written->dataKey, nullptr);

    auto [voice, voiceError] = post({{"token", "tok-1"},
                                     {"type", 1},
                                     {"vid", "post_v"},
                                     {"soundUrl", "id 1/2"},
                                     {"toCommentId", 0},
                                     {"playTime", 3},
                                     {"device", "dev"},
                                     {"soundSecond", 4},
                                     {"source", "loopback"}});
    // An id the voice service never gave is refused.
    ASSERT_NE(voice, nullptr);
    // The refusal arrives as a model with its own code, so a caller has to look at the code and
    // not just at whether a model is there.
    EXPECT_EQ(voice->codeKey, "100005");
    auto held = server().voiceStore()->add("#!AMR\n");
    auto [heldVoice, heldError] = post({{"token", "tok-1"},
                                        {"type", 1},
                                        {"vid", "post_v"},
                                        {"soundUrl", held},
                                        {"toCommentId", 0},
                                        {"soundSecond", 4}});
    ASSERT_NE(heldVoice, nullptr);
    EXPECT_EQ(heldVoice->codeKey, "0");

    auto sent = server().requestsFor("/tovik/addcomment");
    // The refused post counts as well, because the server records requests whatever it answers.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, "POST");
    auto form = decodeForm(sent[0].body);
    EXPECT_EQ(form["text"], "好 看&=?");
    EXPECT_EQ(form["toCommentId"], "0");
    EXPECT_EQ(form["playTime"], "12");
    // The parameters above hold no channel, so the request adds it by itself.
    EXPECT_EQ(form["channel"], "loopback");
    auto voiceForm = decodeForm(sent[1].body);
    EXPECT_EQ(voiceForm["token"], "tok-1");
    EXPECT_EQ(voiceForm["soundUrl"], "id 1/2");
    EXPECT_EQ(voiceForm["soundSecond"], "4");

    // The service lists them newest first.
    auto page = loadPage("post_v", false, 0);
    ASSERT_NE(page, nullptr);
    // Three posts but two comments: the refused voice was not stored.
    ASSERT_EQ(page->comments->size(), 2u);
    EXPECT_EQ((*page->comments)[0]->typeKey, 1);
    EXPECT_EQ((*page->comments)[0]->soundUrlKey, held);
    EXPECT_EQ((*page->comments)[1]->textKey, "好 看&=?");
}

TEST_F(CommentRequestsOnServer, RefusedAndUnreachablePostsFail) {
    auto [refused, refusedError] =
        post({{"type", 0}, {"vid", "post_r"}, {"text", "违禁词"}, {"toCommentId", 0}});
    EXPECT_EQ(QVAddCommentOutcome::read(refused).message, "您的内容不合法，请重新输入");
    // A reply to a comment id that the server does not hold is refused too.
    auto [unknownReply, unknownError] =
        post({{"type", 0}, {"vid", "post_r"}, {"text", "回复"}, {"toCommentId", 424242}});
    EXPECT_FALSE(QVAddCommentOutcome::read(unknownReply).accepted);

    DevServer::Override cut;
    // The connection ends before a single byte of the answer, so the accepting body set below
    // never arrives and the post counts as failed.
    cut.cutAfterBytes = 0;
    cut.body = R"({"code":"0"})";
    server().setOverride("/tovik/addcomment", cut);
    auto [lost, lostError] = post({{"type", 0}, {"vid", "post_r"}, {"text", "x"}, {"toCommentId", 0}});
    server().clearOverride("/tovik/addcomment");
    EXPECT_EQ(lost, nullptr);
    EXPECT_NE(lostError, nullptr);
    // A null model is valid input here and reads as the general failure.
    EXPECT_EQ(QVAddCommentOutcome::read(lost).message, "发送失败");
}

TEST_F(CommentRequestsOnServer, LikeHandsOverTheCode) {
    auto page = loadPage("orvu12_v1", false, 0);
    ASSERT_NE(page, nullptr);
    auto params = QVCommentLikeRequest::likeParameters(*(*page->hotComments)[0], "orvu12_v1", "src");
    ASSERT_TRUE(params.has_value());
    auto request = std::make_shared<QVCommentLikeRequest>();
    request->dynamicParameters = *params;
    std::optional<std::string> code;
    bool done = false;
    // The model of this request is just the code as a string, so the cast must name std::string
    // exactly; another type would throw.
    request->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
        done = true;
        if (model.has_value()) {
            code = std::any_cast<std::string>(model);
        }
    });
    ASSERT_TRUE(comment_test::runMainLoopUntil([&] { return done; }));
    EXPECT_EQ(code, "0");
    // at(0) throws if no like was sent, where an index into an empty vector would be undefined.
    auto query = decodeForm(server().requestsFor("/tovik/like").at(0).query);
    EXPECT_EQ(query["commentid"], "1");
    EXPECT_EQ(query["touid"], "2001");
    EXPECT_EQ(query["name"], "热评甲");

    QVCommentLikeRequest reader;
    // An answer without a code gives no model at all.
    EXPECT_FALSE(reader.responseToModel(std::string(R"({"msg":"x"})")).has_value());
    QVCommentContentRequest_Comments anonymous;
    // With nothing but an id set, the comment lacks the user id and name that a like sends, so no
    // parameters are made.
    anonymous.commentIdKey = 3;
    EXPECT_FALSE(QVCommentLikeRequest::likeParameters(anonymous, "v", "s").has_value());
}

}  // namespace
