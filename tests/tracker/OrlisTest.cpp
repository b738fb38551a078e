#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/MissingTool.h"
#include "tests/tracker/TrackerFixture.h"
#include "tracker/Config.h"
#include "tracker/MsgKinds.h"
#include "tracker/MsgProc.h"
#include "tracker/Orlis.h"

namespace tracker_test {
namespace {

using OrlisTest = TrackerFixture;

// The records the app reports on its main road reach the collector as frames whose payloads decode to
// exactly what was recorded.
TEST_F(OrlisTest, LaunchPagePlayAndErrorReachTheCollectorWithTheirFields) {
    collector_->start();
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    orlis::TrackerConfig config;
    Orlis root(proc, nullptr, config);

    auto app = root.getAppwithStr("app_ios_palvue");
    ASSERT_EQ(root.getAppwithStr("app_ios_palvue"), app);
    app->getVersion()->setVersion("2.3.0");
    app->login("-");
    app->run();
    root.reportApp(app);

    auto page = app->createEventwithEnum(0);
    page->mpevt()->addProp("page", "channel_home");
    root.reportEvt(page);

    auto play = app->createVideoPlay();
    const orlis::VideoPlay& session = *play->mpvideoplay();
    play->setVideoId("vid42");
    play->setPlayType(1);
    play->startInit();
    play->startPlay(1);
    play->sendHeartbeat(15, 5);
    root.reportVplay(play);
    play->failedwithCauseErr(20, 18, "http 404");
    root.reportVplay(play);
    root.reportVplay(play);  // nothing new: no message

    ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->frameCount() >= 5; }));
    auto frames = collector_->frames();
    ASSERT_EQ(frames.size(), 5u);
    const uint8_t types[] = {3, 4, 5, 6, 6};
    const uint8_t exts[] = {2, 2, 2, 2, 2};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].type, types[i]);
        EXPECT_EQ(frames[i].marker, 1);
        EXPECT_EQ(frames[i].ext, exts[i]);
        EXPECT_EQ(frames[i].length, frames[i].payload.size());
    }

    msg::EnvironmentRequest env;
    ASSERT_TRUE(env.ParseFromString(frames[0].payload));
    EXPECT_EQ(env.start_id(), orlis::getStartId());
    EXPECT_EQ(env.os_type(), "iOS");
    EXPECT_TRUE(env.has_is_root());
    EXPECT_EQ(env.network_type(), "UNKNOWN");
    EXPECT_EQ(env.battery_status(), 0xFFFFFFFFu);
    EXPECT_FALSE(env.has_device_id());
    ASSERT_EQ(env.cards_size(), 1);
    EXPECT_EQ(env.cards(0).imei(), orlis::getStartId().substr(0, orlis::getStartId().find('_')));
    ASSERT_GE(env.props_size(), 2);
    EXPECT_EQ(env.props(0).key(), "battery_charging");
    EXPECT_EQ(env.props(0).value(), "false");
    EXPECT_EQ(env.props(1).key(), "app_info");

    msg::AppRequest launch;
    ASSERT_TRUE(launch.ParseFromString(frames[1].payload));
    EXPECT_EQ(launch.app_id(), "app_ios_palvue");
    EXPECT_EQ(launch.current_time(), static_cast<uint64_t>(app->mpapp()->timestamp));
    EXPECT_EQ(launch.user_id(), "-");
    ASSERT_EQ(launch.actions_size(), 2);
    EXPECT_EQ(launch.actions(0).action_name(), "login");
    EXPECT_EQ(launch.actions(0).action_des(), "-");
    EXPECT_EQ(launch.actions(1).action_name(), "run");
    EXPECT_FALSE(launch.actions(1).has_action_des());
    ASSERT_EQ(launch.props_size(), 3);
    EXPECT_EQ(launch.props(0).key(), "app_version");
    EXPECT_EQ(launch.props(0).value(), "2.3.0");
    EXPECT_EQ(launch.props(1).key(), "app_run_id");
    EXPECT_EQ(launch.props(1).value(), app->getRunId());
    EXPECT_EQ(launch.props(2).key(), "send_time");
    EXPECT_EQ(launch.start_id(), orlis::getStartId());

    msg::EventRequest pageView;
    ASSERT_TRUE(pageView.ParseFromString(frames[2].payload));
    EXPECT_EQ(pageView.event_id(), "expose");
    EXPECT_FALSE(pageView.has_result());
    ASSERT_EQ(pageView.props_size(), 4);
    EXPECT_EQ(pageView.props(2).key(), "page");
    EXPECT_EQ(pageView.props(2).value(), "channel_home");

    msg::PlayRequest started;
    ASSERT_TRUE(started.ParseFromString(frames[3].payload));
    EXPECT_EQ(started.play_id(), session.id);
    EXPECT_EQ(started.vid(), "vid42");
    EXPECT_EQ(started.type(), "demand");
    ASSERT_EQ(started.actions_size(), 3);
    EXPECT_EQ(started.actions(0).action_name(), "start_init");
    EXPECT_EQ(started.actions(1).action_name(), "start_play");
    EXPECT_EQ(started.actions(1).props(0).key(), "startType");
    EXPECT_EQ(started.actions(1).props(0).value(), "manual");
    const auto& heartbeat = started.actions(2);
    EXPECT_EQ(heartbeat.action_name(), "heartbeat");
    ASSERT_EQ(heartbeat.props_size(), 3);
    EXPECT_EQ(heartbeat.props(0).key(), "heartCount");
    EXPECT_EQ(heartbeat.props(0).value(), "1");
    EXPECT_EQ(heartbeat.props(1).key(), "interval");
    EXPECT_EQ(heartbeat.props(1).value(), "5");
    EXPECT_EQ(heartbeat.props(2).key(), "prg");
    EXPECT_EQ(heartbeat.props(2).value(), "15");

    msg::PlayRequest failed;
    ASSERT_TRUE(failed.ParseFromString(frames[4].payload));
    EXPECT_EQ(failed.play_id(), session.id);
    EXPECT_FALSE(failed.has_vid());
    EXPECT_EQ(failed.current_time(), started.current_time());
    ASSERT_EQ(failed.actions_size(), 1);
    const auto& error = failed.actions(0);
    EXPECT_EQ(error.action_name(), "failed");
    ASSERT_EQ(error.props_size(), 3);
    EXPECT_EQ(error.props(0).key(), "cause");
    EXPECT_EQ(error.props(0).value(), "100");
    EXPECT_EQ(error.props(1).key(), "errMsg");
    EXPECT_EQ(error.props(1).value(), "http 404");
    EXPECT_EQ(error.props(2).key(), "prg");
    EXPECT_EQ(error.props(2).value(), "20");
}

// A report reads the record its facade points at, which is the facade's own until pointed elsewhere.
TEST_F(OrlisTest, AReportReadsTheRecordItsFacadePointsAt) {
    collector_->start();
    orlis::MsgProc proc([this] { return nwStatus_.load(); });
    orlis::TrackerConfig config;
    Orlis root(proc, nullptr, config);
    ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->frameCount() == 1; })) << "environment";
    auto app = root.getAppwithStr("app_test");
    auto shown = app->createEventwithStr("shown");
    auto other = app->createEventwithStr("other");
    shown->setMpevt(other->mpevt());
    root.reportEvt(shown);
    auto widget = app->createWidget("w1");
    auto otherWidget = app->createWidget("w2");
    widget->setMpwdt(otherWidget->mpwdt());
    root.reportWgt(widget);
    auto song = app->createMusicPlay();
    auto otherSong = app->createMusicPlay();
    otherSong->setSongId("s2");
    song->setMpMusicPlay(otherSong->mpMusicPlay());
    root.reportMplay(song);
    auto elsewhere = ORL_App::initAppwithStr("app_elsewhere");
    elsewhere->run();
    app->setMpapp(elsewhere->mpapp());
    // A report takes the extension value the configuration holds at its time.
    config.apply(R"({"res":{"value":{"sync":{"interval":30},"ext":9}}})");
    root.reportApp(app);
    ASSERT_TRUE(testing_support::pollUntil([&] { return collector_->frameCount() == 5; }));
    auto frames = collector_->frames();
    msg::EventRequest event;
    ASSERT_TRUE(event.ParseFromString(frames[1].payload));
    EXPECT_EQ(event.event_id(), "other");
    msg::WidgetRequest shownWidget;
    ASSERT_TRUE(shownWidget.ParseFromString(frames[2].payload));
    EXPECT_EQ(shownWidget.widget_id(), "w2");
    msg::MusicPlayRequest music;
    ASSERT_TRUE(music.ParseFromString(frames[3].payload));
    EXPECT_EQ(music.play_id(), otherSong->getId());
    EXPECT_EQ(music.song_id(), "s2");
    msg::AppRequest shownApp;
    ASSERT_TRUE(shownApp.ParseFromString(frames[4].payload));
    EXPECT_EQ(shownApp.app_id(), "app_elsewhere");
    EXPECT_EQ(frames[3].ext, 2);
    EXPECT_EQ(frames[4].ext, 9);
    EXPECT_TRUE(logged("reportApp:ext:9,pri:1"));
    EXPECT_EQ(app->getId(), "app_test") << "the facade's own record is left alone";
}

// An independent reader of the schema, protoc, decodes what the tracker sent.
TEST_F(OrlisTest, ProtocDecodesAPayloadFromTheWire) {
    std::string protoc = testing_support::findTool("protoc");
    if (protoc.empty()) {
        SKIP_FOR_MISSING_TOOL() << "protoc is not installed";
    }
    collector_->start();
    auto app = ORL_App::initAppwithStr("app_palvue_cli");
    auto event = app->createEventwithStr("searchRes");
    event->mpevt()->addProp("input", "cats");
    event->mpevt()->result = 0;
    orlis::EventMsg holder(*event->mpevt(), 2, 1);
    ASSERT_EQ(holder.sendToServer(), orlis::kSent);
    auto frames = collector_->frames();
    ASSERT_EQ(frames.size(), 1u);
    auto file = home_->path() / "payload.bin";
    testing_support::writeFile(file, frames[0].payload);
    std::string out;
    ASSERT_EQ(
        testing_support::runCommand(
            protoc + " --decode=msg.EventRequest --proto_path=" TRACKER_PROTO_DIR " EventRequest.proto < " +
                file.string(),
            &out),
        0);
    EXPECT_NE(out.find("app_id: \"app_palvue_cli\""), std::string::npos) << out;
    EXPECT_NE(out.find("event_id: \"searchRes\""), std::string::npos) << out;
    EXPECT_NE(out.find("result: \"Success\""), std::string::npos) << out;
    EXPECT_NE(out.find("key: \"ERR:input\"\n  value: \"cats\""), std::string::npos) << out;
}

}  // namespace
}  // namespace tracker_test
