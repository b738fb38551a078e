// The statistics manager's tracker records as they reach a loopback collector (the devserver's): the app
// record signs in the logged-in user's uid, never the session token, and the players' play events become
// the video-play session's actions, one report each, with a fresh session after a finished play.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/Models/QVServerTokenRequest_Item.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "App/API/TovikAPI.h"
#include "AppRequest.pb.h"
#include "PlayRequest.pb.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/Stat/QVStatRecords.h"
#include "Scenes/Stat/QVStatTrackerBridge.h"
#include "devserver/DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tracker/App.h"

namespace {

using detail_test::runMainLoopUntil;
using detail_test::server;

// Frame types that trackerFrames() pairs with its payloads: 4 goes with msg::AppRequest, 6 with
// msg::PlayRequest. The type is checked before parsing, because protobuf can accept the bytes of
// another message kind without an error.
constexpr int kBridgeAppWireType = 4;
constexpr int kBridgePlayWireType = 6;

// Logs in by SMS code against the devserver's user service and stores the session as the login pages do.
QVUserinfoModel bridgeLogIn(const std::string& phone) {
    // The three requests run one after the other, since the login needs the code and the code is
    // asked for once the SMS request was answered. Each callback writes to locals of this function
    // by reference, while the wait after it runs the main loop.
    auto codeRequest = std::make_shared<QVSmsCodeRequest>();
    codeRequest->dynamicParameters = {{"phone_number", phone}, {"area", "86"}};
    bool sent = false;
    // Set on an error as well, so the wait ends with the answer, not with success.
    codeRequest->startRequest([&](const std::any&, std::shared_ptr<Error>) { sent = true; });
    EXPECT_TRUE(runMainLoopUntil([&] { return sent; }));
    std::string code;
    bool read = false;
    QVHTTPClient::defaultClient().request("GET", server().baseURL() + "/dev/sms/code",
                                          {{"phone_number", phone}}, QVHTTPClient::ParameterEncoding::URL, {},
                                          10, [&](const std::optional<std::string>& body, auto, auto) {
                                              // With exceptions turned off, a broken body gives a
                                              // value that is no object; the code is then empty
                                              // and the login goes on with it.
                                              auto reply =
                                                  nlohmann::json::parse(body.value_or("{}"), nullptr, false);
                                              code = reply.is_object() ? reply.value("code", "") : "";
                                              read = true;
                                          });
    EXPECT_TRUE(runMainLoopUntil([&] { return read; }));
    auto login = std::make_shared<QVLoginRequest>();
    login->dynamicParameters = {{"type", 0}, {"phone_number", phone}, {"area", "86"}, {"sm_code", code}};
    QVUserinfoModel user;
    bool done = false;
    login->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
        // The pointer form of any_cast gives null for an empty or differently typed model instead
        // of throwing, so such an answer leaves token and userId unset for the caller to assert
        // on.
        auto reply = std::any_cast<std::shared_ptr<QVServerTokenRequest_Item>>(&model);
        if (reply && *reply && (*reply)->dataKey) {
            user.token = (*reply)->dataKey->tokenKey;
            user.userId = (*reply)->dataKey->userId;
        }
        done = true;
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
    login_support::storeLoggedInUser(user);
    return user;
}

class StatTrackerBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        ASSERT_GT(server().trackerPort(), 0);
        setenv("PALVUE_TRACKER_HOST", "127.0.0.1", 1);
        setenv("PALVUE_TRACKER_PORT", std::to_string(server().trackerPort()).c_str(), 1);
        setenv("PALVUE_TRACKER_PAUSE_MS", "1", 1);
        Reachability::setNetworkStatus(ReachableViaWiFi);
        QVUserSession::clear();
        // The manager is shared between tests; after the reset a test can count stat().records
        // from zero.
        stat().reset();
        // Wall-clock milliseconds since the epoch, the scale current_time() of an app record is
        // compared on. The play tests also build their video ids from it, to tell their reports
        // from earlier ones.
        startedMs_ = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                    .count());
    }
    void TearDown() override {
        QVUserSession::clear();
        for (const char* name : {"PALVUE_TRACKER_HOST", "PALVUE_TRACKER_PORT", "PALVUE_TRACKER_PAUSE_MS"}) {
            unsetenv(name);
        }
    }
    QVStatManager& stat() { return QVStatManager::defaultStat(); }
    std::uint64_t startedMs_ = 0;

    // Waits for the first app record of the record app that signs a user in, later than `skip` of them;
    // records made before the test (kept while no collector listened) do not count.
    msg::AppRequest appRecord(size_t skip = 0) {
        msg::AppRequest found;
        EXPECT_TRUE(detail_test::runMainLoopInSlicesUntil([&] {
            size_t seen = 0;
            for (const auto& [type, payload] : server().trackerFrames()) {
                msg::AppRequest record;
                // The order matters: actions(0) is read after the size check, and seen++ comes
                // last so that it counts matching records alone. With skip 1 the first match
                // compares 0 to 1 and is passed over, the second compares 1 to 1 and is returned.
                if (type == kBridgeAppWireType && record.ParseFromString(payload) &&
                    record.app_id() == "app_ios_palvue" && record.actions_size() > 0 &&
                    record.actions(0).action_name() == "login" &&
                    record.actions(0).current_time() >= startedMs_ && seen++ == skip) {
                    found = record;
                    return true;
                }
            }
            return false;
        }));
        return found;
    }

    // Waits for the play reports of the video `vid`, in arrival order, until there are `count`.
    std::vector<msg::PlayRequest> playReports(const std::string& vid, size_t count) {
        std::vector<msg::PlayRequest> reports;
        EXPECT_TRUE(detail_test::runMainLoopInSlicesUntil([&] {
            // Each pass scans all frames again, so without this the reports of the pass before
            // would be added twice.
            reports.clear();
            for (const auto& [type, payload] : server().trackerFrames()) {
                msg::PlayRequest report;
                if (type == kBridgePlayWireType && report.ParseFromString(payload) && report.vid() == vid) {
                    reports.push_back(report);
                }
            }
            return reports.size() >= count;
        }));
        return reports;
    }
};

std::vector<std::string> bridgeActionNames(const msg::PlayRequest& report) {
    std::vector<std::string> names;
    for (const auto& action : report.actions()) {
        names.push_back(action.action_name());
    }
    return names;
}

// A missing action or key reads as "", the same as an empty value. When several actions share the
// name, the first one holding the key wins.
std::string bridgeActionProp(const msg::PlayRequest& report, const std::string& action,
                             const std::string& key) {
    for (const auto& entry : report.actions()) {
        if (entry.action_name() != action) {
            continue;
        }
        for (const auto& prop : entry.props()) {
            if (prop.key() == key) {
                return prop.value();
            }
        }
    }
    return "";
}

TEST_F(StatTrackerBridge, TheAppRecordSignsInTheUidNeverTheToken) {
    auto user = bridgeLogIn("13800138123");
    ASSERT_TRUE(user.token && !user.token->empty());
    ASSERT_TRUE(user.userId);
    server().clearRequests();

    stat().sendStat({}, QVStatManager::kRecordTrackerApp, true);
    auto record = appRecord();
    std::string uid = std::to_string(*user.userId);
    EXPECT_EQ(record.user_id(), orlis::reportableUserId(uid));
    EXPECT_EQ(record.actions(0).action_des(), orlis::reportableUserId(uid));
    // The token goes through the same conversion as the uid, so the check also covers a token that
    // was converted before sending.
    EXPECT_NE(record.user_id(), orlis::reportableUserId(*user.token));
    EXPECT_EQ(record.actions(1).action_name(), "run");
    bool versioned = false;
    for (const auto& prop : record.props()) {
        versioned =
            versioned || (prop.key() == "app_version" && prop.value() == TovikAPI::commonParams()["appv"]);
    }
    EXPECT_TRUE(versioned) << "the app record carries the configuration's \"appv\"";
    // Protobuf writes strings as plain bytes, so searching the serialized record covers all its
    // text fields, props included.
    EXPECT_EQ(record.SerializeAsString().find(*user.token), std::string::npos);

    // Logged out, the next record signs in "-"; so does a stored user without a session, as the statistics
    // records name it.
    QVUserSession::clear();
    // The first record is still among the frames, hence the skip of 1 here and of 2 further down.
    stat().sendStat({}, QVStatManager::kRecordTrackerApp, true);
    EXPECT_EQ(appRecord(1).actions(0).action_des(), "-");
    QVUserinfoModel sessionless;
    // An id without a token counts as nobody logged in, both for the tracker and for
    // statRecordUserId().
    sessionless.userId = user.userId;
    login_support::storeLoggedInUser(sessionless);
    EXPECT_EQ(statRecordUserId(), "-");
    stat().sendStat({}, QVStatManager::kRecordTrackerApp, true);
    EXPECT_EQ(appRecord(2).actions(0).action_des(), "-");
}

TEST_F(StatTrackerBridge, PlayEventsBecomeSessionActionsAndAFinishedPlayStartsANewSession) {
    auto& bridge = QVStatTrackerBridge::shared();
    const std::string vid = "bridge-vid-" + std::to_string(startedMs_);
    // The word in ac picks the record type. An empty ut is left out of the parameters altogether,
    // so init, time and finished go without one.
    auto event = [&](const std::string& ac, const std::string& ut) {
        QVStatPairs params{
            {"ac", ac}, {"vid", vid}, {"vlen", "5400.9"}, {"play_type", "0"}, {"pageid", "00S002008"}};
        if (!ut.empty()) {
            params.emplace_back("ut", ut);
        }
        stat().sendStat(params, QVStatManager::statTypeForPlayEvent(ac), true);
    };
    event("init", "");
    event("block", "12.7");
    // The state has to be set before the event, because it decides how an eblock is reported:
    // state 3 gives beginBuffer and endBuffer, the error state gives failed and endBuffer.
    stat().lastVideoState = 3;
    event("eblock", "13");
    stat().lastVideoState = QVStatTrackerBridge::kPlayerStateError;
    event("eblock", "14");
    event("time", "");
    event("finished", "");
    // The failed eblock reports a cause, yet no error is left on the shared bridge once the play
    // has finished.
    EXPECT_EQ(bridge.bdPlayerError, 0);
    event("", "");

    auto reports = playReports(vid, 7);
    ASSERT_EQ(reports.size(), 7u);
    using Names = std::vector<std::string>;
    EXPECT_EQ(bridgeActionNames(reports[0]), (Names{"start_init", "end_Init"}));
    EXPECT_EQ(bridgeActionNames(reports[1]), (Names{"beginBuffer"}));
    // Fractions are cut, not rounded: 12.7 gives 12. The heartbeat below had no ut, and its prg of
    // 5400 is the vlen of 5400.9 cut the same way.
    EXPECT_EQ(bridgeActionProp(reports[1], "beginBuffer", "prg"), "12");
    EXPECT_EQ(bridgeActionNames(reports[2]), (Names{"beginBuffer", "endBuffer"}));
    EXPECT_EQ(bridgeActionNames(reports[3]), (Names{"failed", "endBuffer"}));
    EXPECT_EQ(bridgeActionProp(reports[3], "failed", "cause"), "451");
    EXPECT_EQ(bridgeActionNames(reports[4]), (Names{"heartbeat"}));
    EXPECT_EQ(bridgeActionProp(reports[4], "heartbeat", "prg"), "5400");
    EXPECT_EQ(bridgeActionProp(reports[4], "heartbeat", "interval"), "0");
    EXPECT_EQ(bridgeActionNames(reports[5]), (Names{"finish"}));
    // An unknown word is an init, on the session made after the finish.
    EXPECT_EQ(bridgeActionNames(reports[6]), (Names{"start_init", "end_Init"}));
    // The finish still belongs to the old session; the event after it is the first to carry the
    // new id.
    EXPECT_EQ(reports[0].play_id(), reports[5].play_id());
    EXPECT_NE(reports[6].play_id(), reports[5].play_id());
    EXPECT_EQ(reports[0].length(), 5400u);
    EXPECT_EQ(reports[0].type(), "cache");
    EXPECT_EQ(reports[0].url(), "00S002008");
}

TEST_F(StatTrackerBridge, APlayEventForTheTrackerAloneSendsNoServerRecord) {
    const std::string vid = "bdsdk-vid-" + std::to_string(startedMs_);
    // Drops the requests of earlier tests, so the empty list at the end speaks for this event
    // alone.
    server().clearRequests();
    stat().statBDSDKLog(
        {{"ac", "time"}, {"vid", vid}, {"vlen", "60"}, {"play_type", "0"}, {"pageid", "00S002008"}});
    // A second record without the tracker flag would mean that a server record was made as well.
    ASSERT_EQ(stat().records.size(), 1u);
    EXPECT_TRUE(stat().records[0].tracker);
    EXPECT_EQ(stat().records[0].type, QVStatTrackerBridge::kPlayHeartbeat);
    auto reports = playReports(vid, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(bridgeActionNames(reports[0]), std::vector<std::string>{"heartbeat"});
    EXPECT_EQ(bridgeActionProp(reports[0], "heartbeat", "prg"), "60");
    // Lets work already queued on the main loop run first, since a request still waiting there
    // would otherwise escape the check.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(server().requestsFor("/").empty()) << "nothing reached the statistics host";
}

TEST(StatTrackerBridgeNetwork, NetworkTextsMapToTheTrackerModels) {
    // The match is exact and case-sensitive: "WiFi" gives 6 but "wifi" gives 0, the same as "NO
    // NET" and the empty text.
    const std::vector<std::pair<std::string, std::uint64_t>> cases{
        {"2G", 1}, {"3G", 2}, {"4G", 3}, {"WiFi", 6}, {"NO NET", 0}, {"", 0}, {"wifi", 0}};
    for (const auto& [text, style] : cases) {
        EXPECT_EQ(QVStatTrackerBridge::getBDSDKNetStyle(text), style) << text;
    }
}

}  // namespace
