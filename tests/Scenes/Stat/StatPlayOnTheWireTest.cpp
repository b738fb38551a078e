// An episode plays through the engine from the devserver's CDN while the devserver also collects the
// statistics and the tracker's reports: every record the play page reports reaches the statistics host as
// exactly one GET whose keys are the common ones, its record's fields and the page's own parameters, and
// every play event it hands the tracker reaches the tracker's collector as exactly one report of the play's
// session (a fresh one after the play finished) with the event's actions and the play's video.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "AppRequest.pb.h"
#include "PlayRequest.pb.h"

#include "App/GlobalSingleton.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/Stat/QVStatTrackerBridge.h"
#include "Scenes/Tracker/Orlis.h"
#include "devserver/CdnRoutes.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "stream/QVVRNStatManager.h"
#include "tests/Scenes/Player/PlayPageTestBase.h"
#include "tests/Scenes/Stat/StatCollector.h"

#include "tests/support/MissingTool.h"

namespace {

constexpr int kWireEpisodeSeconds = 25;
constexpr int kWireTrackerAppType = 4;
constexpr int kWireTrackerPlayType = 6;
constexpr const char* kWireTrackerSettings[] = {"PALVUE_TRACKER_HOST", "PALVUE_TRACKER_PORT",
                                                "PALVUE_TRACKER_PAUSE_MS"};

const std::vector<std::string>& statFieldsOfType(int type) {
    static const std::vector<std::string> none;
    switch (type) {
        case QVStatManager::kRecordPageClick:
        case QVStatManager::kRecordRecommend:
            return stat_test::kClickFields;
        case QVStatManager::kRecordPageExposure:
            return stat_test::kExposureFields;
        case QVStatManager::kRecordPlay:
            return stat_test::kPlayFields;
        case QVStatManager::kRecordQuery:
            return stat_test::kQueryFields;
        case QVStatManager::kRecordEnvironment:
            return stat_test::kEnvirFields;
        case QVStatManager::kRecordError:
            return stat_test::kErrorFields;
        default:
            return none;
    }
}

class StatPlayOnTheWire : public player_test::PlayPageTestBase {
  protected:
    static void SetUpTestSuite() { makeSuiteMedia("cdn", kWireEpisodeSeconds); }
    void SetUp() override {
        if (!made_) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        }
        resetPlayPage();
        startCdnEngine("cdn");
        // The play time the leaving page reports goes to no host: it fails at once instead of answering after
        // the test.
        savedFeedbackHost = TovikAPI::sharedInstance()._hosts->feedback;
        TovikAPI::sharedInstance()._hosts->feedback.clear();
        ASSERT_EQ(TovikAPI::sharedInstance()._hosts->stat, server().baseURL());
        // The tracker reports to the devserver's collector, sending at once on Wi-Fi.
        ASSERT_GT(server().trackerPort(), 0);
        setenv("PALVUE_TRACKER_HOST", "127.0.0.1", 1);
        setenv("PALVUE_TRACKER_PORT", std::to_string(server().trackerPort()).c_str(), 1);
        setenv("PALVUE_TRACKER_PAUSE_MS", "1", 1);
        Reachability::setNetworkStatus(ReachableViaWiFi);
        server().clearRequests();
    }
    void TearDown() override {
        std::weak_ptr<QVPlayerViewController> gone = screen;
        if (screen) {
            screen->viewWillDisappear(false);
            screen->viewDidDisappear(false);
        }
        screen.reset();
        stopCdnEngine();
        TovikAPI::sharedInstance()._hosts->feedback = savedFeedbackHost;
        server().clearOverrides();
        EXPECT_TRUE(waitFor([&] { return gone.expired(); }));
        QVVRNStatManager::shared().reset();
        RunLoop::main().reset();
        UIApplication::sharedApplication().reset();
        for (const char* name : kWireTrackerSettings) {
            unsetenv(name);
        }
    }
    static DevServer& server() { return detail_test::server(); }
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 120); }

    // The dispatches the statistics server receives, as the screens handed them over.
    static std::vector<QVStatRecord> serverDispatches() {
        std::vector<QVStatRecord> sent;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (!record.tracker && !statFieldsOfType(record.type).empty()) {
                sent.push_back(record);
            }
        }
        return sent;
    }

    static bool finishedReported() {
        const auto& records = QVStatManager::defaultStat().records;
        return std::any_of(records.begin(), records.end(), [](const QVStatRecord& record) {
            return record.tracker && record.value("ac") == "finished";
        });
    }

    // Plays the episode past its first heartbeat, or on to its end, then leaves the page, which reports its
    // leaving too.
    void playPastTheFirstHeartbeatAndLeave(bool toTheEnd = false) {
        DevServer::Override reply;
        reply.body = R"({"status":"200","item":{"index":10}})";
        server().setOverride("/tovik/getindex", reply);
        QVDetailsParameterData data;
        data.gaid = "orvu14";
        data.gvid = "orvu14_v10";
        data.cid = 5;
        screen = std::make_shared<QVPlayerViewController>();
        screen->parameterData = data;
        screen->view()->setFrame(CGRect{0, 0, 375, 667});
        screen->viewWillAppear(false);
        const auto& player = screen->player;
        ASSERT_TRUE(waitFor([&] {
            return player->videoUrl() && player->state() == OvPlayer::kStatePlaying && player->duration() > 0;
        })) << "state "
            << player->state() << " " << player->errorMessage();
        // Past the first heartbeat, one second of the main loop's clock at a time once its media has arrived.
        const int seconds = toTheEnd ? kWireEpisodeSeconds + 30 : 16;
        for (int second = 0; second < seconds && !(toTheEnd && finishedReported()); ++second) {
            ASSERT_TRUE(waitFor([&] {
                return player->state() != OvPlayer::kStatePlaying ||
                       player->timeBuffered() >=
                           std::min(player->timePlayed() + 2, player->duration() - 0.05);
            }));
            RunLoop::main().advance(1);
        }
        ASSERT_TRUE(!toTheEnd || finishedReported()) << "the episode did not reach its end";
        std::weak_ptr<QVPlayerViewController> gone = screen;
        screen->viewWillDisappear(false);
        screen->viewDidDisappear(false);
        screen.reset();
        ASSERT_TRUE(waitFor([&] { return gone.expired(); }));
        // The play time report failed at once; its failure, already posted, releases it.
        RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<QVPlayerViewController> screen;
    std::string savedFeedbackHost;
};

TEST_F(StatPlayOnTheWire, EveryRecordOfAPlayIsOneRequestWithExactlyItsKeys) {
    ASSERT_NO_FATAL_FAILURE(playPastTheFirstHeartbeatAndLeave(true));

    auto dispatches = serverDispatches();
    std::set<std::string> words;
    for (const auto& record : dispatches) {
        if (record.type == QVStatManager::kRecordPlay) {
            words.insert(record.value("ac"));
        }
    }
    EXPECT_TRUE(words.count("init") && words.count("play") && words.count("time") && words.count("finished"))
        << words.size();
    EXPECT_TRUE(std::any_of(dispatches.begin(), dispatches.end(), [](const QVStatRecord& record) {
        return record.type == QVStatManager::kRecordPageExposure && record.value("pageid") == kPageIdHalfPlay;
    }));
    ASSERT_TRUE(waitFor([&] { return stat_test::collected(server()).size() >= dispatches.size(); }))
        << stat_test::collected(server()).size() << " of " << dispatches.size();
    auto received = stat_test::collected(server());
    ASSERT_EQ(received.size(), dispatches.size());

    // Requests travel side by side, so each dispatch is matched with the one request that carries its
    // record type and all of its parameters.
    std::vector<bool> matched(received.size(), false);
    for (const auto& record : dispatches) {
        std::map<std::string, std::string> expected;
        const auto& fields = statFieldsOfType(record.type);
        std::vector<std::string> keys(fields.begin(), fields.end());
        for (const auto& [key, value] : record.pairs) {
            expected[key] = value;
            keys.push_back(key);
        }
        auto keySet = stat_test::expectedKeys(keys);
        // An empty value leaves its key out of the query.
        for (const auto& [key, value] : record.pairs) {
            if (value.empty()) {
                keySet.erase(key);
            }
        }
        bool found = false;
        for (std::size_t i = 0; i < received.size() && !found; ++i) {
            auto sent = stat_test::asMap(received[i]);
            bool same = !matched[i] && stat_test::sentKeys(received[i]) == keySet;
            for (const auto& [key, value] : expected) {
                same = same && (value.empty() || sent[key] == value);
            }
            if (same) {
                matched[i] = found = true;
                EXPECT_EQ(sent["ver"], "1.0");
                EXPECT_EQ(sent["uid"], "-");
            }
        }
        EXPECT_TRUE(found) << "type " << record.type << " ac " << record.value("ac") << " pageid "
                           << record.value("pageid");
    }
}

std::vector<std::string> wireActionNames(const msg::PlayRequest& report) {
    std::vector<std::string> names;
    for (const auto& action : report.actions()) {
        names.push_back(action.action_name());
    }
    return names;
}

std::string wireProperty(const msg::PlayRequest& report, const std::string& key) {
    for (const auto& prop : report.props()) {
        if (prop.key() == key) {
            return prop.value();
        }
    }
    return "";
}

std::string wireActionProperty(const msg::CommonMsg::Action& action, const std::string& key) {
    for (const auto& prop : action.props()) {
        if (prop.key() == key) {
            return prop.value();
        }
    }
    return "";
}

// The tracker's whole seconds of a statistics text: not a number reads 0, a fraction goes toward zero.
std::uint32_t wireWholeSeconds(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0u : static_cast<std::uint32_t>(std::trunc(value));
}

TEST_F(StatPlayOnTheWire, EveryTrackerEventOfAPlayIsOneReportOfItsSession) {
    auto& bridge = QVStatTrackerBridge::shared();
    // A session of this play alone: one that an earlier play left open would mix in its reports.
    bridge.videoPlay = bridge.app->createVideoPlay();
    const std::string session = bridge.videoPlay->getId();
    ASSERT_NO_FATAL_FAILURE(playPastTheFirstHeartbeatAndLeave(true));
    // The finished play handed the events after it to a fresh session.
    const std::string next = bridge.videoPlay->getId();
    ASSERT_NE(next, session);
    EXPECT_EQ(bridge.bdPlayerError, 0);

    std::vector<QVStatRecord> events;
    for (const auto& record : QVStatManager::defaultStat().records) {
        if (record.tracker && record.type >= QVStatTrackerBridge::kPlayInit &&
            record.type <= QVStatTrackerBridge::kPlayHeartbeat) {
            events.push_back(record);
        }
    }
    std::set<int> types;
    for (const auto& event : events) {
        types.insert(event.type);
    }
    ASSERT_TRUE(types.count(QVStatTrackerBridge::kPlayInit) && types.count(QVStatTrackerBridge::kPlayPlay) &&
                types.count(QVStatTrackerBridge::kPlayHeartbeat) &&
                types.count(QVStatTrackerBridge::kPlayFinish))
        << events.size() << " tracker events";
    // Each event's session: the play's own up to its finish, the fresh one after it.
    std::vector<std::string> sessions;
    bool finished = false;
    for (const auto& event : events) {
        sessions.push_back(finished ? next : session);
        if (event.value("ac") == "finished") {
            ASSERT_FALSE(finished) << "one finish only";
            finished = true;
        }
    }

    auto frames = [&](int wireType) {
        std::vector<std::string> payloads;
        for (const auto& [type, payload] : server().trackerFrames()) {
            if (type == wireType) {
                payloads.push_back(payload);
            }
        }
        return payloads;
    };
    auto sessionReports = [&] {
        std::vector<msg::PlayRequest> reports;
        for (const auto& payload : frames(kWireTrackerPlayType)) {
            msg::PlayRequest report;
            if (report.ParseFromString(payload) &&
                (report.play_id() == session || report.play_id() == next)) {
                reports.push_back(report);
            }
        }
        return reports;
    };
    ASSERT_TRUE(detail_test::runMainLoopInSlicesUntil([&] {
        return sessionReports().size() >= events.size();
    })) << sessionReports().size()
        << " of " << events.size();
    // The tracker sends in the order reported: once an app record made after the play has arrived, every
    // report of the play has, and none is left to come.
    auto appRecords = frames(kWireTrackerAppType).size();
    QVStatManager::defaultStat().sendStat({}, QVStatManager::kRecordTrackerApp, true);
    ASSERT_TRUE(detail_test::runMainLoopInSlicesUntil(
        [&] { return frames(kWireTrackerAppType).size() > appRecords; }));
    auto reports = sessionReports();
    ASSERT_EQ(reports.size(), events.size());

    using Names = std::vector<std::string>;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        const auto& report = reports[i];
        SCOPED_TRACE("event " + std::to_string(i) + " \"" + event.value("ac") + "\"");
        auto names = wireActionNames(report);
        switch (event.type) {
            case QVStatTrackerBridge::kPlayInit:
                EXPECT_EQ(names, (Names{"start_init", "end_Init"}));
                break;
            case QVStatTrackerBridge::kPlayPlay:
                EXPECT_EQ(names, Names{});
                break;
            case QVStatTrackerBridge::kPlayBuffer:
                EXPECT_EQ(names, Names{"beginBuffer"});
                break;
            case QVStatTrackerBridge::kPlayEndBuffer:
                ASSERT_EQ(names.size(), 2u);
                EXPECT_TRUE(names[0] == "beginBuffer" || names[0] == "failed") << names[0];
                EXPECT_EQ(names[1], "endBuffer");
                break;
            case QVStatTrackerBridge::kPlayFinish:
                EXPECT_EQ(names, Names{"finish"});
                break;
            case QVStatTrackerBridge::kPlayHeartbeat:
                ASSERT_EQ(names, Names{"heartbeat"});
                EXPECT_EQ(wireActionProperty(report.actions(0), "prg"),
                          std::to_string(wireWholeSeconds(event.value("vlen"))));
                EXPECT_EQ(wireActionProperty(report.actions(0), "interval"), "0");
                EXPECT_EQ(report.actions(0).props_size(), 3) << "prg, interval and heartCount";
                break;
            default:
                ADD_FAILURE() << "type " << event.type;
        }
        EXPECT_EQ(report.play_id(), sessions[i]);
        EXPECT_EQ(report.vid(), event.value("vid"));
        EXPECT_FALSE(report.vid().empty());
        EXPECT_EQ(report.length(), wireWholeSeconds(event.value("vlen")));
        EXPECT_EQ(report.type(), "cache");
        EXPECT_EQ(report.url(), event.value("pageid"));
        EXPECT_EQ(wireProperty(report, "networkType"), "Wifi");
        // The network is the one property the bridge sets; the tracker adds its run id and sending time.
        std::multiset<std::string> keys;
        for (const auto& prop : report.props()) {
            keys.insert(prop.key());
        }
        EXPECT_EQ(keys, (std::multiset<std::string>{"app_run_id", "networkType", "send_time"}));
        EXPECT_EQ(report.app_id(), "app_palvue");
    }
}

}  // namespace
