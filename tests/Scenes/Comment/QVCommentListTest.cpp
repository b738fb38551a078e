/*
 * Drives a QVCommentList against the dev server and checks what the list shows, what it tells its
 * delegate and what it posts. A test loads a video, runs the main loop until the delegate hears of
 * a change, acts on the list, and waits for the new entry's stateKey to settle. Sections 0 and 1
 * are not comments; hot comments start at section 2 and the latest ones follow them, so a comment
 * just sent sits at hotCommentsCount + 2. The server is shared between tests and keeps the
 * comments posted to it, so the position of a listed comment is looked up by its id.
 */
#include "Scenes/Comment/QVCommentList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/API/QVUserSession.h"
#include "Scenes/Comment/QVVoiceCommentGetRequest.h"
#include "devserver/DevServer.h"
#include "devserver/VoiceSocketServer.h"
#include "platform/avfoundation/AmrWavConverter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/Scenes/Comment/VoiceServer.h"
#include "tests/support/TestSupport.h"

namespace {

using comment_test::decodeForm;
using comment_test::server;

// Counts and stores what the list reports, so that a test can wait on a counter and then look at
// the last message or title.
class RecordingListDelegate : public QVCommentListDelegate {
  public:
    void commentListChanged() override { ++changes; }
    void commentListMessage(const std::string& text) override { messages.push_back(text); }
    void commentListCountTitle(const std::string& title) override { countTitle = title; }
    void writtenCommentSettled(bool ok) override {
        ++settled;
        accepted += ok ? 1 : 0;
    }
    // The fraction is there to be dropped: 125.9 reaches the server as playTime "125", cut and not
    // rounded.
    double commentPlayTime() override { return 125.9; }
    std::string commentSource() override { return "orvu"; }

    int changes = 0;
    int accepted = 0;
    // Goes up for each settled written comment, whatever its outcome, while accepted counts just
    // the good ones; one success and two failures give 3 and 1.
    int settled = 0;
    std::vector<std::string> messages;
    // Starts with a text the list would not send, so a later check for an empty title proves that
    // the delegate was really called.
    std::string countTitle = "unset";
};

class CommentListOnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        QVUserSession::storeText(
            R"({"token":"tok-9","userNme":"我","userId":77,"imageUrl":"http://127.0.0.1/me.png"})");
        // Requests and overrides left by an earlier test would upset the request counts and
        // answers here. Comments posted earlier are not removed by this.
        server().clearRequests();
        server().clearOverrides();
        list = std::make_shared<QVCommentList>();
        delegate = std::make_shared<RecordingListDelegate>();
        list->delegate = delegate;
        // The outer braces list the elements, so this is an array holding one object with type and
        // content. Setting it here keeps the prompt text independent of the app's resources.
        list->promptList = nlohmann::json::array({{{"type", 0}, {"content", "快来抢沙发"}}});
    }

    // Notes the counter before the call, so a change reported during startVideo counts too. A
    // failed ASSERT leaves only this helper, and the calling test goes on. Use it for a video that
    // is not loaded yet, because starting the same one again does not reload.
    void loadVideo(const std::string& vid) {
        int before = delegate->changes;
        list->startVideo(vid);
        ASSERT_TRUE(comment_test::runMainLoopUntil([&] { return delegate->changes > before; }));
    }
    // Meant for a list whose footerEnded is still false: after the last page requestCommentData
    // sends nothing, so there is no new page to wait for.
    void loadMore() {
        int before = delegate->changes;
        list->requestCommentData(true);
        ASSERT_TRUE(comment_test::runMainLoopUntil([&] { return delegate->changes > before; }));
    }
    // Waits until the comment has left "being sent".
    void waitSettled(const QVCommentPtr& comment) {
        // From 1, stateKey goes to 0 when the comment was accepted or to 2 when it failed, so the
        // caller still has to check which one it got.
        ASSERT_TRUE(comment_test::runMainLoopUntil([&] { return comment->stateKey != 1; }));
    }
    // The section of the comment with that id (comments posted by other tests come first).
    long sectionOf(std::int64_t id) const {
        // Skips the two leading entries that are not comments and searches hot and latest comments
        // alike.
        for (std::size_t i = 2; i < list->commentContentArray.size(); ++i) {
            if (list->commentContentArray[i]->commentIdKey == id) {
                return static_cast<long>(i);
            }
        }
        // A missing id marks the test as failed without stopping it; the caller carries on with
        // section 0.
        ADD_FAILURE() << "no comment " << id;
        return 0;
    }
    // Gives the decoded form of the newest post. With no post at all the map is empty, so looking
    // up a field yields an empty string and the comparison fails, where back() on an empty vector
    // would be undefined.
    std::map<std::string, std::string> lastPost() {
        auto posts = server().requestsFor("/tovik/addcomment");
        return posts.empty() ? std::map<std::string, std::string>{} : decodeForm(posts.back().body);
    }

    std::shared_ptr<QVCommentList> list;
    std::shared_ptr<RecordingListDelegate> delegate;
};

// The video has 3 hot comments and 23 latest ones, which arrive as pages of 10, 10 and 3. The
// title counts the latest comments alone.
TEST_F(CommentListOnServer, PagesUntilTheTotalIsListed) {
    loadVideo("paging_v1");
    EXPECT_EQ(list->hotCommentsCount, 3);
    EXPECT_EQ(list->numberOfSections(), 2 + 3 + 10);
    EXPECT_EQ(delegate->countTitle, "23");
    EXPECT_FALSE(list->footerEnded);
    EXPECT_EQ(list->cursorId, 109);
    loadMore();
    // The hot comments come with the first page only, so a further page adds just its ten latest
    // ones.
    EXPECT_EQ(list->numberOfSections(), 2 + 3 + 20);
    loadMore();
    EXPECT_EQ(list->numberOfSections(), 2 + 3 + 23);
    // The footer ends because 10 + 10 + 3 reaches the total of 23.
    EXPECT_TRUE(list->footerEnded);
    EXPECT_EQ(list->hotCommentsCount, 3);
    // Once the last page is in, pulling asks for nothing more.
    auto asked = server().requestsFor("/tovik/getcomment").size();
    // Called directly and not through loadMore, which would wait for a change that no request
    // brings.
    list->requestCommentData(true);
    EXPECT_EQ(server().requestsFor("/tovik/getcomment").size(), asked);
    // The same video again does not reload.
    list->startVideo("paging_v1");
    EXPECT_EQ(server().requestsFor("/tovik/getcomment").size(), asked);
}

TEST_F(CommentListOnServer, FoldsLongChainsUntilOpened) {
    loadVideo("orvu12_v1");
    // The second latest comment quotes nine floors, the first hot comment three, the second two.
    long nine = sectionOf(101);
    // Nine floors fold into four rows: the first two floors, a row that stands for the hidden ones
    // and has no floor index, and the last floor, index 8. Chains of two or three floors are shown
    // whole.
    EXPECT_EQ(list->numberOfRows(nine), 4);
    EXPECT_EQ(list->floorIndexForRow(nine, 1), 1);
    EXPECT_EQ(list->floorIndexForRow(nine, 2), std::nullopt);
    EXPECT_EQ(list->floorIndexForRow(nine, 3), 8);
    EXPECT_EQ(list->numberOfRows(sectionOf(2)), 2);
    EXPECT_EQ(list->numberOfRows(2), 3);
    // Once opened, each floor has its own row, so row 3 is floor 3 and no longer floor 8.
    list->openFloors(nine);
    EXPECT_EQ(list->numberOfRows(nine), 9);
    EXPECT_EQ(list->floorIndexForRow(nine, 3), 3);
}

TEST_F(CommentListOnServer, TheAppShipsNineWrittenPromptsThatTheListReads) {
    auto shipped = testing_support::sourceDir() / "App" / "Resources";
    // The main bundle is global, so the old one is put back straight after the load, ahead of the
    // first ASSERT that could leave the test.
    auto previous = Bundle::mainBundle();
    Bundle::setMainBundle(std::make_shared<Bundle>(shipped.string()));
    // Drops the prompt set in SetUp; with no list set, the list reads the one in the main bundle.
    list->promptList.reset();
    loadVideo("silent_video");
    Bundle::setMainBundle(previous);
    ASSERT_EQ(list->numberOfSections(), 3);
    auto prompt = list->commentContentArray[2];
    ASSERT_TRUE(list->promptList && list->promptList->is_array()) << "read from commentPrompt.plist";
    // Also guards the search at the end, where begin() + 9 is valid only with nine entries or
    // more.
    ASSERT_GE(list->promptList->size(), 9u);
    std::vector<std::string> texts;
    for (const auto& entry : *list->promptList) {
        // The default of -1 makes an entry without a type fail the check, as a default of 0 would
        // hide it.
        EXPECT_EQ(entry.value("type", -1), 0);
        texts.push_back(entry.value("content", std::string()));
        EXPECT_FALSE(texts.back().empty());
    }
    EXPECT_TRUE(prompt->defaultKey);
    EXPECT_EQ(prompt->nameKey, "Palvue");
    EXPECT_EQ(prompt->typeKey, 0);
    ASSERT_TRUE(prompt->textKey);
    // std::find returns the end of the range when nothing matches, so this holds only if the shown
    // text is one of the first nine prompts.
    EXPECT_NE(std::find(texts.begin(), texts.begin() + 9, *prompt->textKey), texts.begin() + 9);
}

TEST_F(CommentListOnServer, VideoWithoutCommentsShowsThePromptAndStopsPaging) {
    loadVideo("silent_video");
    ASSERT_EQ(list->numberOfSections(), 3);
    auto prompt = list->commentContentArray[2];
    EXPECT_TRUE(prompt->defaultKey);
    EXPECT_EQ(prompt->nameKey, "Palvue");
    EXPECT_EQ(prompt->textKey, "快来抢沙发");
    EXPECT_FALSE(list->footerAttached);
    EXPECT_TRUE(list->footerEnded);
    // The delegate's title began as "unset", so the empty text was set by the list.
    EXPECT_EQ(delegate->countTitle, "");
    // The prompt cannot be answered, and the first comment written replaces it.
    EXPECT_FALSE(list->replyTo(2, 0, true));
    ASSERT_TRUE(list->sendWrittenComment("第一条"));
    // Two leading sections plus one comment: the count stays at 3 because the prompt goes as the
    // comment comes, and with no hot comments the new entry takes index 2.
    EXPECT_EQ(list->numberOfSections(), 3);
    EXPECT_EQ(list->commentContentArray[2]->textKey, "第一条");
    waitSettled(list->commentContentArray[2]);
}

// A comment page far longer than the service sends fails as too long, and the list shows what it shows for
// a video without comments; the comment at the end of the page, past the bound, is never read.
TEST_F(CommentListOnServer, AFiftyMegabytePageShowsTheEmptyList) {
    DevServer::Override huge;
    // The padding is white space inside the array, so the page is valid JSON and its one comment
    // would be listed if it were read whole. Only the length can make it fail.
    huge.body = R"({"code":"0","data":{"total":1,"comments":[)" + std::string(50 * 1000 * 1000, ' ') +
                R"({"commentId":5,"name":"far","text":"past the bound"}]}})";
    server().setOverride("/tovik/getcomment", huge);
    loadVideo("orvu12_v1");
    ASSERT_EQ(list->numberOfSections(), 3);
    EXPECT_TRUE(list->commentContentArray[2]->defaultKey);
    EXPECT_TRUE(list->footerEnded);
    EXPECT_EQ(delegate->countTitle, "");
}

TEST_F(CommentListOnServer, WithoutAPromptAnEmptyListKeepsASectionForTheEmptyView) {
    list->promptList = nlohmann::json::array();
    // Uses a video other than silent_video, to which another test posts a comment that the server
    // keeps.
    loadVideo("silent_video_2");
    EXPECT_TRUE(list->onlyPlaceholders());
    EXPECT_EQ(list->numberOfSections(), 3);
    // The section is there for the empty view to have a place, but it has no rows because there is
    // no prompt to show.
    EXPECT_EQ(list->numberOfRows(2), 0);
}

TEST_F(CommentListOnServer, BlankTextIsNeverSent) {
    loadVideo("orvu12_v1");
    auto sections = list->numberOfSections();
    // The text that does get sent must come last: it adds a section, and the comparison with the
    // count taken before the loop would fail for a blank text after it.
    for (const char* blank : {"", " ", " \t\n　"}) {
        // The ideographic space is not ASCII white space: it is sent.
        bool sent = list->sendWrittenComment(blank);
        if (std::string(blank).find("　") != std::string::npos) {
            EXPECT_TRUE(sent);
            waitSettled(list->commentContentArray[list->hotCommentsCount + 2]);
            continue;
        }
        EXPECT_FALSE(sent) << "'" << blank << "'";
        EXPECT_EQ(list->numberOfSections(), sections);
    }
    // The one post is the text with the ideographic space; the other two never reached the server.
    EXPECT_EQ(server().requestsFor("/tovik/addcomment").size(), 1u);
}

TEST_F(CommentListOnServer, AcceptedCommentsLetTheBarDropItsTextAndFailedOnesKeepIt) {
    loadVideo("orvu12_v1");
    ASSERT_TRUE(list->sendWrittenComment("好看"));
    auto sent = list->commentContentArray[list->hotCommentsCount + 2];
    // The entry is listed as being sent as soon as the call returns, before the server's answer
    // has been handled.
    EXPECT_EQ(sent->stateKey, 1);
    waitSettled(sent);
    EXPECT_EQ(sent->stateKey, 0);
    EXPECT_EQ(delegate->accepted, 1);
    EXPECT_EQ(delegate->messages.back(), "发送成功");
    auto form = lastPost();
    EXPECT_EQ(form["type"], "0");
    // A comment that answers nobody is posted with the id 0.
    EXPECT_EQ(form["toCommentId"], "0");
    EXPECT_EQ(form["playTime"], "125");
    EXPECT_EQ(form["source"], "orvu");

    ASSERT_TRUE(list->sendWrittenComment("违禁的话"));
    auto refused = list->commentContentArray[list->hotCommentsCount + 2];
    waitSettled(refused);
    EXPECT_EQ(refused->stateKey, 2);
    EXPECT_EQ(delegate->messages.back(), "您的内容不合法，请重新输入");
    // A refusal settles the comment without accepting it, which is what tells the bar to keep its
    // text.
    EXPECT_EQ(delegate->accepted, 1);

    DevServer::Override down;
    down.status = 503;
    down.body = "busy";
    server().setOverride("/tovik/addcomment", down);
    ASSERT_TRUE(list->sendWrittenComment("再来"));
    auto failed = list->commentContentArray[list->hotCommentsCount + 2];
    waitSettled(failed);
    EXPECT_EQ(failed->stateKey, 2);
    EXPECT_EQ(delegate->messages.back(), "发送失败");
    EXPECT_EQ(delegate->accepted, 1);
    // One accepted, one refused and one failed at the server: each was reported exactly once.
    EXPECT_EQ(delegate->settled, 3);

    // Sent again once the service is back, it lands on its own entry.
    server().clearOverride("/tovik/addcomment");
    // Resending adds no entry, so the index and the pointer held in failed still name the same
    // comment. The wait below depends on stateKey going back to 1 during this call; a leftover 2
    // would end it at once.
    ASSERT_TRUE(list->resendComment(list->hotCommentsCount + 2));
    waitSettled(failed);
    EXPECT_EQ(failed->stateKey, 0);
    EXPECT_EQ(lastPost()["text"], "再来");
}

TEST_F(CommentListOnServer, RepliesQuoteTheFloorsUpToTheAnsweredOne) {
    loadVideo("orvu12_v1");
    long nine = sectionOf(101);
    // The 3 is a floor index and not a row. In the folded chain row 3 shows floor 8, yet the reply
    // quotes four floors, 0 to 3, and answers the id of floor 3, which is 504.
    ASSERT_TRUE(list->replyTo(nine, 3, false));
    EXPECT_EQ(list->replyCommentType, ReplyCommentState::StoreyFloor);
    ASSERT_TRUE(list->sendWrittenComment("回复四楼"));
    auto reply = list->commentContentArray[list->hotCommentsCount + 2];
    ASSERT_TRUE(reply->layersKey.has_value());
    EXPECT_EQ(reply->layersKey->size(), 4u);
    EXPECT_EQ(reply->superCommentId, 504);
    // Sending ends the reply, so the next text written is a plain comment unless replyTo is called
    // again.
    EXPECT_EQ(list->replyCommentType, ReplyCommentState::DirectComment);
    waitSettled(reply);
    EXPECT_EQ(reply->stateKey, 0);
    EXPECT_EQ(lastPost()["toCommentId"], "504");

    // Answering a comment quotes its floors and the comment itself.
    ASSERT_TRUE(list->replyTo(sectionOf(2), 0, true));
    ASSERT_TRUE(list->sendWrittenComment("回复热评"));
    auto hostReply = list->commentContentArray[list->hotCommentsCount + 2];
    // Two floors of the answered comment plus that comment itself, which goes last.
    EXPECT_EQ(hostReply->layersKey->size(), 3u);
    EXPECT_EQ(hostReply->layersKey->back()->commentIdKey, 2);
    waitSettled(hostReply);
    EXPECT_EQ(lastPost()["toCommentId"], "2");
}

TEST_F(CommentListOnServer, VoiceCommentIsPostedWithTheIdTheVoiceServiceGave) {
    // The devserver adds only voices its service holds.
    auto held = server().voiceStore()->add("#!AMR\n");
    // This server answers the upload with the id just stored, so the post that follows names a
    // voice the dev server knows.
    comment_test::VoiceServer voice(comment_test::VoiceServer::Behaviour::Answer, held);
    list->voiceHost = "127.0.0.1";
    list->voicePort = voice.port();
    loadVideo("orvu12_v1");
    testing_support::TempHome scratch(false);
    auto file = scratch.path() / "0.amr";
    testing_support::writeFile(file, "#!AMR\n" + std::string(320, '\x3c'));
    ASSERT_TRUE(list->sendVoiceComment({"file://" + file.string(), 3.2}));
    auto comment = list->commentContentArray[list->hotCommentsCount + 2];
    EXPECT_EQ(comment->typeKey, 1);
    // The length is posted in whole seconds and goes up, so 3.2 becomes 4.
    EXPECT_EQ(comment->soundSecondKey, 4);
    waitSettled(comment);
    EXPECT_EQ(comment->stateKey, 0);
    ASSERT_EQ(voice.uploads().size(), 1u);
    EXPECT_NE(voice.uploads()[0].find("#!AMR\n"), std::string::npos);
    auto form = lastPost();
    EXPECT_EQ(form["type"], "1");
    // The form carries the id from the upload and not the path of the local file.
    EXPECT_EQ(form["soundUrl"], held);
    EXPECT_EQ(form["soundSecond"], "4");
}

TEST_F(CommentListOnServer, FailedVoiceUploadSaysSoAndCanBeSentAgain) {
    std::uint16_t closedPort;
    {
        // Opening a server and letting it go out of scope gives a port number on which nothing
        // listens any more, so the upload cannot connect.
        comment_test::VoiceServer gone(comment_test::VoiceServer::Behaviour::Answer);
        closedPort = gone.port();
    }
    list->voiceHost = "127.0.0.1";
    list->voicePort = closedPort;
    loadVideo("orvu12_v1");
    testing_support::TempHome scratch(false);
    auto file = scratch.path() / "1.amr";
    testing_support::writeFile(file, "#!AMR\n\x3c");
    list->sendVoiceComment({"file://" + file.string(), 1.0});
    auto comment = list->commentContentArray[list->hotCommentsCount + 2];
    waitSettled(comment);
    EXPECT_EQ(comment->stateKey, 2);
    EXPECT_EQ(delegate->messages.back(), "发送失败");
    // The upload comes first, and without an id from it no comment is posted.
    EXPECT_TRUE(server().requestsFor("/tovik/addcomment").empty());

    auto held = server().voiceStore()->add("#!AMR\n");
    comment_test::VoiceServer voice(comment_test::VoiceServer::Behaviour::Answer, held);
    list->voicePort = voice.port();
    // Clears the seconds so that resending has to fill them in again; the recording of 1.0 is then
    // posted with 2.
    comment->soundSecondKey.reset();
    ASSERT_TRUE(list->resendComment(list->hotCommentsCount + 2));
    waitSettled(comment);
    EXPECT_EQ(comment->stateKey, 0);
    EXPECT_EQ(lastPost()["soundUrl"], held);
    EXPECT_EQ(lastPost()["soundSecond"], "2");
}

TEST_F(CommentListOnServer, ANewVoiceUploadLeavesTheOneItEndedUnsent) {
    comment_test::VoiceServer silent(comment_test::VoiceServer::Behaviour::Garbage);
    comment_test::VoiceServer answering(comment_test::VoiceServer::Behaviour::Answer,
                                        server().voiceStore()->add("#!AMR\n"));
    list->voiceHost = "127.0.0.1";
    list->voicePort = silent.port();
    loadVideo("orvu12_v1");
    testing_support::TempHome scratch(false);
    auto file = scratch.path() / "2.amr";
    testing_support::writeFile(file, "#!AMR\n\x3c");
    list->sendVoiceComment({"file://" + file.string(), 1.0});
    // Keep this pointer: after the second send the same index names the second comment.
    auto first = list->commentContentArray[list->hotCommentsCount + 2];
    // Makes sure the first upload has reached its server before the second begins, so that there
    // is one under way to end.
    ASSERT_TRUE(testing_support::pollUntil([&] { return !silent.uploads().empty(); }));
    list->voicePort = answering.port();
    list->sendVoiceComment({"file://" + file.string(), 1.0});
    auto second = list->commentContentArray[list->hotCommentsCount + 2];
    waitSettled(second);
    EXPECT_EQ(second->stateKey, 0);
    // Starting the second upload ends the first, which fails and so can be sent again; it has
    // settled by the time the second one has.
    EXPECT_EQ(first->stateKey, 2);
}

// Follows one recording all the way round: upload, the id in the posted form, the fetch by that
// id, and the decoded samples.
TEST_F(CommentListOnServer, TheDevserversVoiceServiceKeepsWhatItTakesForTheAudioFetch) {
    ASSERT_NE(server().voicePort(), 0);
    list->voiceHost = "127.0.0.1";
    list->voicePort = static_cast<std::uint16_t>(server().voicePort());
    loadVideo("orvu12_v1");
    auto recording = DevServer::defaultFixturesDir() / "comment" / "audio" / "orvu12-voice-1.amr";
    ASSERT_TRUE(list->sendVoiceComment({"file://" + recording.string(), 2.42}));
    auto comment = list->commentContentArray[list->hotCommentsCount + 2];
    waitSettled(comment);
    ASSERT_EQ(comment->stateKey, 0);
    auto id = lastPost()["soundUrl"];
    ASSERT_FALSE(id.empty());

    auto fetch = std::make_shared<QVVoiceCommentGetRequest>();
    fetch->audioID = id;
    std::optional<std::string> wav;
    bool done = false;
    // The block writes to locals by reference, so the test must stay in this scope until done is
    // set.
    fetch->startWithCompleteBlock([&](std::optional<std::string> filePath, std::shared_ptr<Error>) {
        done = true;
        wav = filePath;
    });
    ASSERT_TRUE(comment_test::runMainLoopUntil([&] { return done; }));
    ASSERT_TRUE(wav.has_value());
    auto samples = AmrWavConverter::readWav(testing_support::readFile(wav->substr(7)));
    ASSERT_TRUE(samples.has_value());
    // An AMR narrowband frame is 20 ms, or 160 samples at 8 kHz. 121 frames make 19360 samples,
    // the 2.42 seconds given when sending.
    EXPECT_EQ(samples->size(), 121u * 160);

    // What is not AMR is refused, and the comment says so.
    testing_support::TempHome scratch(false);
    // The file lacks the "#!AMR\n" header that the other recordings start with.
    testing_support::writeFile(scratch.path() / "3.amr", "RIFF not amr");
    list->sendVoiceComment({"file://" + (scratch.path() / "3.amr").string(), 1.0});
    auto refused = list->commentContentArray[list->hotCommentsCount + 2];
    waitSettled(refused);
    EXPECT_EQ(refused->stateKey, 2);
    // The voice service did answer here, so the message is the upload's own and not the general
    // one shown when it cannot be reached.
    EXPECT_EQ(delegate->messages.back(), "语音上传失败（1）");
}

}  // namespace
