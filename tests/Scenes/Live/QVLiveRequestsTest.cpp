/*
 * Sends the live section's commands to a local server and checks the request, the completion
 * notification and the parsed reply, then tests the display helpers without any network.
 * liveRunCommand carries a command from enqueueing to its single notification and returns the
 * object that was posted. On success that is the command itself with its results filled in, on
 * failure a copy with status -1. The error field is set only when the transfer broke down, not
 * when the server gave a bad answer. Replies set as overrides live on the shared server, so the
 * fixture clears them before and after each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "App/API/Models/QVLiveFeedResponse.h"
#include "App/API/Models/QVLiveListChannelResponse.h"
#include "App/API/Models/QVLiveListResponse.h"
#include "App/API/Models/QVLiveStreamResponse.h"
#include "App/API/TovikAPI.h"
#include "Scenes/Live/QVFetchLiveListCommand.h"
#include "Scenes/Live/QVFetchLiveStreamCommand.h"
#include "Scenes/Live/QVLiveDisplay.h"
#include "Scenes/Live/QVLiveFeedCommand.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Enqueues the command and waits for the completion notification of that very command (or its copy).
template <class Command>
std::shared_ptr<Command> liveRunCommand(const std::shared_ptr<Command>& command) {
    std::shared_ptr<Command> answer;
    int posts = 0;
    int marker = 0;
    // The request id is compared instead of the pointer, because a failed command is announced
    // through a copy.
    auto id = command->requestId;
    // The address of marker only serves to identify this listener, so that it can be removed again
    // below.
    command->listenForMyCompletion(&marker, [&answer, &posts, id](const Notification& notification) {
        auto posted = std::dynamic_pointer_cast<Command>(notification.objectAs<BaseCommand>());
        if (posted && posted->requestId == id) {
            // The result is handed over through the main loop, so answer and posts change only
            // there, whichever thread the notification comes in on.
            RunLoop::main().post([&answer, &posts, posted] {
                answer = posted;
                posts += 1;
            });
        }
    });
    command->enqueueOperation();
    EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return answer != nullptr; }));
    // Waiting does not stop at the first answer: the operations finish and the queue is emptied,
    // so that a second notification would be counted too.
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    detail_test::drainMainQueue();
    // The handler refers to local variables, so it has to be gone before they are.
    command->stopListeningForMyCompletion(&marker);
    EXPECT_EQ(posts, 1);
    return answer;
}

class LiveRequests : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearRequests();
        detail_test::server().clearOverrides();
    }
    void TearDown() override { detail_test::server().clearOverrides(); }
};

TEST(LiveReplyStatus, OnlyADecimal200CountsAsSuccess) {
    struct Case {
        const char* text;
        bool success;
    };
    // A plus sign and leading zeros are accepted, however many, so the length of the text does not
    // matter. Spaces on either side, trailing letters, a minus sign and a lone plus are not.
    const Case cases[] = {{"200", true},   {"+200", true},  {"0200", true},
                          {"200 ", false}, {" 200", false}, {"200ok", false},
                          {"", false},     {"-200", false}, {"+", false},
                          {"2000", false}, {"20", false},   {"00000000000000000000000200", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QVLiveCommand::statusIsSuccess(c.text), c.success);
    }
}

TEST_F(LiveRequests, ChannelListReadsPagesForADayAndChannelRowsForTheStationGroup) {
    auto day = std::make_shared<QVFetchLiveListCommand>();
    day->cid = "1";
    day->date = "20260301";
    auto done = liveRunCommand(day);
    ASSERT_EQ(done->status, 1);
    // Success is announced with the very object that was enqueued, not a copy.
    EXPECT_EQ(done.get(), day.get());
    auto list = std::any_cast<std::shared_ptr<QVLiveListResponse>>(done->results);
    ASSERT_TRUE(list->page_titles.has_value());
    // The titles are the day asked for and its neighbours; 2026 is not a leap year, so the day
    // before 1 March is 28 February.
    EXPECT_EQ(*list->page_titles, (std::vector<std::string>{"20260228", "20260301", "20260302"}));
    ASSERT_TRUE(list->rows.has_value());
    EXPECT_EQ(list->rows->size(), 3u);

    auto stations = std::make_shared<QVFetchLiveListCommand>();
    // Group 4 is the station group, and its results hold another response type. any_cast throws on
    // the wrong type, so a caller has to choose by cid.
    stations->cid = "4";
    stations->date = "202603";
    done = liveRunCommand(stations);
    ASSERT_EQ(done->status, 1);
    auto channels = std::any_cast<std::shared_ptr<QVLiveListChannelResponse>>(done->results);
    ASSERT_TRUE(channels->rows && channels->rows->cctv && channels->rows->satellite && channels->rows->hd);
    EXPECT_EQ((*channels->rows->cctv)[0]->channelId, 1001);

    auto sent = detail_test::server().requestsFor("/tovik/livechannellist");
    ASSERT_EQ(sent.size(), 2u);
    auto query = detail_test::decodeQuery(sent[1].query);
    EXPECT_EQ(query["cid"], "4");
    EXPECT_EQ(query["date"], "202603");
    // Nobody is logged in: no token at all.
    EXPECT_EQ(sent[1].query.find("token="), std::string::npos);
}

TEST_F(LiveRequests, AStationReplyWithoutStatusSucceedsOnlyForTheStationGroup) {
    DevServer::Override reply;
    reply.body = R"({"rows":{"cctv":[{"id":"c1","channelId":7}]}})";
    detail_test::server().setOverride("/tovik/livechannellist", reply);
    // Both groups get the same reply without a status. Group 4 takes it as success (1), group 1 as
    // failure (-1).
    for (const char* cid : {"4", "1"}) {
        SCOPED_TRACE(cid);
        auto command = std::make_shared<QVFetchLiveListCommand>();
        command->cid = cid;
        command->date = "20260301";
        auto done = liveRunCommand(command);
        EXPECT_EQ(done->status, std::string(cid) == "4" ? 1 : -1);
        // A failure arrives as a copy that keeps the command's own fields.
        EXPECT_EQ(done->date, "20260301");
        EXPECT_EQ(done->cid, cid);
        // The HTTP exchange itself worked, so even the failed command carries no transfer error.
        EXPECT_EQ(done->error, nullptr);
    }
}

TEST_F(LiveRequests, FailuresReportOnceWithTheTransferErrorOnlyWhenTheTransferFailed) {
    DevServer::Override broken;
    // The server does answer, so this is no transfer error: the reason holds the HTTP status, and
    // one network-error notification is posted.
    broken.status = 500;
    detail_test::server().setOverride("/tovik/livehall", broken);
    int networkErrors = 0;
    int marker = 0;
    NotificationCenter::defaultCenter().addObserver(
        &marker, BaseCommand::kNetworkError, nullptr, [&networkErrors](const Notification&) {
            // Counting on the main loop keeps the variable on one thread; liveRunCommand empties
            // that queue before it returns.
            RunLoop::main().post([&networkErrors] { ++networkErrors; });
        });
    auto hall = liveRunCommand(std::make_shared<QVLiveFeedCommand>());
    EXPECT_EQ(hall->status, -1);
    EXPECT_EQ(hall->error, nullptr);
    EXPECT_EQ(hall->reason.value_or(""), "Http Status: 500");
    EXPECT_EQ(networkErrors, 1);

    // Nothing listens on the play host any more: the transfer itself fails.
    auto& hosts = *TovikAPI::sharedInstance()._hosts;
    // The hosts belong to the shared API object, so the real address is kept and put back right
    // after the request, before the checks.
    auto saved = hosts.play;
    DevServer closed;
    // Port 0 lets the system pick a free port. Once the server has stopped, its address is still
    // well formed but nobody answers there.
    ASSERT_TRUE(closed.start(0));
    hosts.play = closed.baseURL();
    closed.stop();
    auto offline = liveRunCommand(std::make_shared<QVLiveFeedCommand>());
    hosts.play = saved;
    NotificationCenter::defaultCenter().removeObserver(&marker);
    EXPECT_EQ(offline->status, -1);
    EXPECT_NE(offline->error, nullptr);
}

TEST_F(LiveRequests, HallRepliesWithANonSuccessStatusFailWithoutError) {
    // In order: a status other than 200, no status, JSON that is not an object, and text that is
    // not JSON. Unlike the station group, the hall does not accept a missing status.
    for (const char* body : {R"({"status":"500","rows":[]})", R"({"rows":[]})", "[1,2]", "not json"}) {
        SCOPED_TRACE(body);
        DevServer::Override reply;
        reply.body = body;
        detail_test::server().setOverride("/tovik/livehall", reply);
        auto done = liveRunCommand(std::make_shared<QVLiveFeedCommand>());
        EXPECT_EQ(done->status, -1);
        EXPECT_EQ(done->error, nullptr);
    }
    // Back on the server's normal reply the same command succeeds, so the failures above came from
    // the bodies alone.
    detail_test::server().clearOverrides();
    auto done = liveRunCommand(std::make_shared<QVLiveFeedCommand>());
    ASSERT_EQ(done->status, 1);
    auto hall = std::any_cast<std::shared_ptr<QVLiveFeedResponse>>(done->results);
    ASSERT_TRUE(hall->rows.has_value());
    EXPECT_EQ(hall->rows->size(), 4u);
}

TEST_F(LiveRequests, StreamRequestSendsChannelStreamFlagAndPlayerIds) {
    auto command = std::make_shared<QVFetchLiveStreamCommand>();
    command->channelId = -1;
    command->isAllStreams = false;
    auto done = liveRunCommand(command);
    ASSERT_EQ(done->status, 1);
    auto sent = detail_test::server().requestsFor("/tovik/livestream");
    ASSERT_EQ(sent.size(), 1u);
    auto query = detail_test::decodeQuery(sent[0].query);
    // A channel id of -1 is sent as it is, not treated as missing, and a false flag goes out as
    // "0" instead of being left out.
    EXPECT_EQ(query["channelId"], "-1");
    EXPECT_EQ(query["withAllStreams"], "0");
    EXPECT_EQ(query["platid"], "3");
    EXPECT_EQ(query.count("splatid"), 1u);
    auto reply = std::any_cast<std::shared_ptr<QVLiveStreamResponse>>(done->results);
    ASSERT_TRUE(reply->rows.has_value());
    EXPECT_EQ(reply->rows->size(), 2u);
    // The stream address in the reply has to point at the test server.
    EXPECT_NE((*reply->rows)[0]->streamUrl.find(detail_test::server().baseURL()), std::string::npos);
}

TEST(LiveDisplay, DateAndTimeAreCutByCharacterPosition) {
    struct Case {
        const char* begin;
        const char* date;
        const char* time;
    };
    // Month, day and time are taken from fixed places: characters 5-6, 8-9 and 11-15, counting
    // from 0. Seconds are cut off, not rounded, so 23:59:59 shows 23:59. A text without a time
    // gives no date either. In the last case the year takes three bytes per character in UTF-8, so
    // counting bytes would cut in the wrong place.
    const Case cases[] = {{"2016-05-02 09:30:00", "05月02日", "09:30"},
                          {"2016-12-31 23:59:59", "12月31日", "23:59"},
                          {"", "", ""},
                          {"2016-05-02", "", ""},
                          {"二〇一六-05-02 09:30:00", "05月02日", "09:30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.begin);
        auto text = liveDateTimeText(c.begin);
        EXPECT_EQ(text.date, c.date);
        EXPECT_EQ(text.time, c.time);
    }
}

TEST(LiveDisplay, DelayAndCancelHaveNoPictureAndBlackText) {
    auto images = liveStatusImages();
    ASSERT_EQ(images.size(), 4u);
    auto reserved = liveStatusStyle(QVLiveItemState::Reservation, images);
    EXPECT_EQ(reserved.title, "已预约");
    // Four pictures are shared by the states, and the reserved state uses the last one, index 3.
    // Pictures are compared as objects, colours by their hex text.
    EXPECT_EQ(reserved.image, images[3]);
    EXPECT_EQ(reserved.color->hexString(), UIColor::colorWithHexString("#00a0e9")->hexString());
    for (auto state : {QVLiveItemState::Delay, QVLiveItemState::Cancel}) {
        auto style = liveStatusStyle(state, images);
        EXPECT_EQ(style.image, nullptr);
        EXPECT_EQ(style.color->hexString(), UIColor::blackColor()->hexString());
    }
    // The numbers 0 and 7 lie outside the known states and give no value instead of a default; 6
    // is still valid.
    EXPECT_FALSE(liveItemState(0).has_value());
    EXPECT_FALSE(liveItemState(7).has_value());
    EXPECT_EQ(liveItemState(6), QVLiveItemState::Reservation);
}

}  // namespace
