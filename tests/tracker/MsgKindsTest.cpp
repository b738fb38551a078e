#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/tracker/TrackerFixture.h"
#include "tracker/Facades.h"
#include "tracker/MsgKinds.h"

namespace tracker_test {
namespace {

TEST(TrackerBuilderTest, VideoPlayReportsOnlyWhatChangedAndCallerAloneIsNothingNew) {
    auto app = ORL_App::initAppwithStr("app_test");
    auto play = app->createVideoPlay();
    orlis::VideoPlay& core = *play->mpvideoplay();
    core.caller = "feed";
    EXPECT_FALSE(orlis::VideoPlayMsg(core, 2, 1).isValid());

    core.videoId = "v1";
    core.videoLength = 0;
    core.type = 9;
    orlis::VideoPlayMsg first(core, 2, 1);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.request().vid(), "v1");
    EXPECT_TRUE(first.request().has_length());
    EXPECT_EQ(first.request().length(), 0u);
    EXPECT_TRUE(first.request().has_type());
    EXPECT_EQ(first.request().type(), "");
    EXPECT_EQ(core.videoLength, -1);
    EXPECT_EQ(core.type, 0);
    ASSERT_GE(first.request().props_size(), 2);
    EXPECT_EQ(first.request().props(0).key(), "caller");
    EXPECT_EQ(first.request().props(first.request().props_size() - 1).key(), "app_run_id");

    EXPECT_FALSE(orlis::VideoPlayMsg(core, 2, 1).isValid());
    EXPECT_EQ(core.caller, "feed");
}

TEST(TrackerBuilderTest, AppReportCarriesAUserIdThatIsNotTheTokenItWasGiven) {
    const std::string token = "secret-session-token-0123456789";
    auto app = ORL_App::initAppwithStr("app_test");
    app->login(token);
    app->run();
    orlis::AppMsg report(*app->mpapp(), 2, 1);
    ASSERT_TRUE(report.isValid());
    std::string bytes;
    ASSERT_TRUE(report.request().SerializeToString(&bytes));
    EXPECT_EQ(bytes.find(token), std::string::npos);
    EXPECT_FALSE(report.request().user_id().empty());
    // Stable: the same user gives the same id in another record.
    auto again = ORL_App::initAppwithStr("app_other");
    again->login(token);
    orlis::AppMsg second(*again->mpapp(), 2, 1);
    EXPECT_EQ(second.request().user_id(), report.request().user_id());
    EXPECT_EQ(second.request().actions(0).action_des(), report.request().user_id());
    // Nothing new: no report, and the user stays.
    EXPECT_FALSE(orlis::AppMsg(*app->mpapp(), 2, 1).isValid());
    EXPECT_EQ(app->mpapp()->userId, report.request().user_id());
}

TEST(TrackerBuilderTest, EventCopiesItsRecordWithIdentityBeforeItsOwnProperties) {
    auto app = ORL_App::initAppwithStr("app_test");
    app->getVersion()->setVersion("5.1.1");
    auto event = app->createEventwithEnum(13);
    event->addPropwithStr("url", "x");
    event->setResult(7);
    orlis::EventMsg report(*event->mpevt(), 2, 1);
    const auto& request = report.request();
    EXPECT_EQ(request.event_id(), "exception");
    EXPECT_TRUE(request.has_result());
    EXPECT_EQ(request.result(), "");
    ASSERT_EQ(request.props_size(), 3);
    EXPECT_EQ(request.props(0).key(), "app_version");
    EXPECT_EQ(request.props(0).value(), "5.1.1");
    EXPECT_EQ(request.props(1).key(), "app_run_id");
    EXPECT_EQ(request.props(1).value(), app->getRunId());
    EXPECT_EQ(request.props(2).key(), "ERR:url");
}

TEST(TrackerBuilderTest, MusicPlayReportsASongOnceAndNoZeroLength) {
    auto app = ORL_App::initAppwithStr("app_test");
    auto play = app->createMusicPlay();
    orlis::MusicPlay& core = *play->mpMusicPlay();
    core.setSongId("song1");
    core.musicLength = 0;
    orlis::MusicPlayMsg first(core, 2, 1);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.request().song_id(), "song1");
    EXPECT_FALSE(first.request().has_length());
    EXPECT_EQ(core.musicLength, 0);
    EXPECT_FALSE(orlis::MusicPlayMsg(core, 2, 1).isValid());
    // A new id alone waits for the next play; that play's report carries it.
    play->setSongId("song2");
    EXPECT_FALSE(orlis::MusicPlayMsg(core, 2, 1).isValid());
    EXPECT_TRUE(play->getSongIdReported());
    play->startPlay();
    orlis::MusicPlayMsg next(core, 2, 1);
    ASSERT_TRUE(next.isValid());
    EXPECT_EQ(next.request().song_id(), "song2");
    EXPECT_TRUE(play->getSongIdReported());
}

TEST(TrackerBuilderTest, MusicPlayActionsReachTheMessageWithTheirProperties) {
    auto app = ORL_App::initAppwithStr("app_test");
    auto play = app->createMusicPlay();
    play->setSongId("s1");
    using Props = std::map<std::string, std::string>;
    struct Case {
        std::function<void()> act;
        std::string name;
        Props props;
    };
    const std::vector<Case> cases = {
        {[&] { play->launch(); }, "launch", {}},
        {[&] { play->endInit(); }, "end_init", {}},
        {[&] { play->startPlay(); }, "start_play", {}},
        {[&] { play->switchBitStream("hd"); }, "switch_bit_stream", {{"bitstream", "hd"}}},
        {[&] { play->switchStation("st"); }, "switch_station", {{"stationId", "st"}}},
        {[&] { play->switchPlayMode(1); }, "swtich_play_mode", {{"playMode", "Circle"}}},
        {[&] { play->switchNetworkModel(0); }, "switch_network_model", {{"networkModel", ""}}},
        {[&] { play->moveTo(3, 9); }, "move_to", {{"from", "3"}, {"to", "9"}}},
        {[&] { play->beginBuffer(7, 0); }, "begin_buffer", {{"prg", "7"}, {"cause", ""}}},
        {[&] { play->endBuffer(); }, "end_buffer", {}},
        {[&] { play->failed(8, ""); }, "failed", {{"prg", "8"}, {"errMsg", ""}}},
        {[&] { play->pause(9); }, "pause", {{"prg", "9"}}},
        {[&] { play->resume(10); }, "resume", {{"prg", "10"}}},
        {[&] {
             play->addAction(-4, "skip", 12, {{"prg", "99"}, {"why", "ad"}});
         },
         "ext_skip",
         {{"prg", "-4"}, {"duration", "12"}, {"why", "ad"}}},
    };
    for (const auto& c : cases) {
        c.act();
    }
    ASSERT_EQ(play->getActs().size(), cases.size());
    orlis::MusicPlayMsg message(*play->mpMusicPlay(), 2, 1);
    ASSERT_TRUE(message.isValid());
    const auto& request = message.request();
    ASSERT_EQ(request.actions_size(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& action = request.actions(static_cast<int>(i));
        EXPECT_EQ(action.action_name(), cases[i].name);
        Props props;
        for (const auto& prop : action.props()) {
            props.emplace(prop.key(), prop.value());
        }
        EXPECT_EQ(props, cases[i].props) << cases[i].name;
    }
    EXPECT_TRUE(play->getActs().empty());
    play->startPlay();
    EXPECT_FALSE(play->getSongIdReported());
    EXPECT_EQ(orlis::MusicPlayMsg(*play->mpMusicPlay(), 2, 1).request().song_id(), "s1");
}

TEST(TrackerBuilderTest, RecordsOfAWidgetCarryItsNumbersButNotItsVersionText) {
    auto app = ORL_App::initAppwithStr("app_test");
    app->getVersion()->setVersion(5, 1, 2, "b7");
    auto widget = app->createWidget("w9");
    widget->addPropwithStr("url", "x");
    EXPECT_EQ(widget->getProps().count("ERR:url"), 1u);
    auto event = widget->createEventwithStr("tap");
    auto play = widget->createMusicPlay();
    EXPECT_EQ(event->mpevt()->widgetId, "w9");
    EXPECT_EQ(play->mpMusicPlay()->widgetId, "w9");
    EXPECT_EQ(widget->createVideoPlay()->getWidgetId(), "w9");
    EXPECT_EQ(play->getAppVersion(), app->getAppVersion());

    auto textOnly = ORL_App::initAppwithStr("app_text");
    textOnly->getVersion()->setVersion("5.1.2-beta");
    auto fromText = textOnly->createWidget("w1")->createMusicPlay();
    EXPECT_FALSE(textOnly->getAppVersion().empty());
    EXPECT_EQ(fromText->getAppVersion(), "");
}

TEST(TrackerBuilderTest, WidgetReportsItsWholeStateEveryTime) {
    auto app = ORL_App::initAppwithStr("app_test");
    auto widget = app->createWidget("w1");
    widget->mpwdt()->props.emplace("k", "v");
    for (int report = 0; report < 2; ++report) {
        orlis::WidgetMsg message(*widget->mpwdt(), 2, 1);
        ASSERT_TRUE(message.isValid());
        const auto& request = message.request();
        EXPECT_EQ(request.widget_id(), "w1");
        EXPECT_EQ(request.app_id(), "app_test");
        ASSERT_EQ(request.props_size(), 2);
        EXPECT_EQ(request.props(0).key(), "app_run_id");
        EXPECT_EQ(request.props(1).key(), "k");
    }
}

TEST(TrackerBuilderTest, ActionViewsChangeTheRecordTheyShow) {
    auto app = ORL_App::initAppwithStr("app_test");
    app->exit("home");
    auto views = app->getActs();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->getAction(), "exit");
    EXPECT_EQ(views[0]->getDes(), "home");
    views[0]->addProp("k", "1");
    views[0]->addProp("k", "2");
    orlis::AppMsg report(*app->mpapp(), 2, 1);
    ASSERT_EQ(report.request().actions_size(), 1);
    ASSERT_EQ(report.request().actions(0).props_size(), 1);
    EXPECT_EQ(report.request().actions(0).props(0).value(), "1");
    ORL_Action own("step");
    EXPECT_EQ(own.getAction(), "step");
    EXPECT_GT(own.getTime(), 0);
}

// An event tells the app, run and widget it was made for and its app's version; a play hands out views
// on its actions, and its stream set by name is the one it reports.
TEST(TrackerBuilderTest, AnEventAndAPlayShowWhatTheyWereMadeWith) {
    auto app = ORL_App::initAppwithStr("app_test");
    app->getVersion()->setVersion("5.1.1");
    auto event = app->createEventwithStr("share");
    EXPECT_EQ(event->getAppId(), "app_test");
    EXPECT_EQ(event->getAppRunId(), app->getRunId());
    EXPECT_NE(event->getAppRunId(), event->getAppId());
    EXPECT_EQ(event->getWidgetId(), "");
    EXPECT_EQ(event->getAppVersion(), "5.1.1");
    EXPECT_EQ(event->getResult(), -1);
    auto fromWidget = app->createWidget("w3")->createEventwithEnum(1);
    EXPECT_EQ(fromWidget->getWidgetId(), "w3");
    EXPECT_EQ(fromWidget->getId(), "click");
    EXPECT_EQ(fromWidget->getAppVersion(), "") << "a widget passes on numbers only";

    auto play = app->createVideoPlay();
    play->setBitStreamwithStr("hd");
    play->beginBuffer(5, 1);
    play->addAction(6, "seek", 2, {{"prg", "99"}});
    auto views = play->getActs();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]->getAction(), "beginBuffer");
    EXPECT_EQ(views[1]->getAction(), "ext_seek");
    views[1]->setDes("by hand");
    orlis::VideoPlayMsg report(*play->mpvideoplay(), 2, 1);
    ASSERT_TRUE(report.isValid());
    EXPECT_EQ(report.request().stream(), "hd");
    ASSERT_EQ(report.request().actions_size(), 2);
    EXPECT_EQ(report.request().actions(1).action_des(), "by hand");
    EXPECT_EQ(report.request().actions(1).props(0).key(), "duration");
    EXPECT_EQ(report.request().actions(1).props(1).value(), "6");
    EXPECT_TRUE(play->getActs().empty());
}

TEST(TrackerBuilderTest, StoredBytesThatAreNoCompleteMessageGiveNoHolder) {
    msg::AppRequest request;
    request.set_current_time(1);
    request.set_app_id("a");
    std::string bytes;
    ASSERT_TRUE(request.SerializeToString(&bytes));
    EXPECT_EQ(bytes, std::string("\x08\x01\x12\x01\x61", 5));
    std::unique_ptr<orlis::MsgBase> holder(orlis::holderFromStored(1, bytes, 2, 1));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->className(), "AppMsg");
    for (const std::string& damaged : {std::string(), bytes.substr(0, 3), std::string("\x08\x01", 2)}) {
        EXPECT_EQ(orlis::holderFromStored(1, damaged, 2, 1), nullptr);
    }
    EXPECT_EQ(orlis::holderFromStored(9, bytes, 2, 1), nullptr);
}

}  // namespace
}  // namespace tracker_test
