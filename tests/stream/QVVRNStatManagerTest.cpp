// The engine error watch over the real engine: while observing, one check a minute of the main loop's clock
// asks the engine for its error report on the played address and posts the reportable failures to
// "/tovik/vrnreport"; a second start does not double the checks. The filtering of report entries is shown
// through a devserver path that answers as the engine would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVUserSession.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSessionDataTask.h"
#include "stream/QVCDNErrorStatRequest.h"
#include "stream/QVOrvuStreamParser.h"
#include "stream/QVVRNGetErrorReportRequest.h"
#include "stream/QVVRNStatManager.h"
#include "tests/stream/StreamTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using stream_test::runMainLoopUntil;
using stream_test::server;

constexpr const char* kWatchReportPath = "/dev/engine-errors";
constexpr const char* kForbiddenPath = "/watched/forbidden.m3u8";

class VRNStatWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        watch().reset();
        server().clearRequests();
        server().clearOverrides();
        GlobalSingleton::setVrnEngine(VrnService::initWithParams(
            "port=0&app_id=7&auto_active=0&log_type=0&data_dir=" + home_.path().string() +
            "&time_host=127.0.0.1:" + std::to_string(server().port())));
        ASSERT_TRUE(GlobalSingleton::vrnEngine()->ready());
        RunLoop::main().setManualClock(true);
    }
    void TearDown() override {
        watch().reset();
        server().clearOverrides();
        QVUserSession::clear();
        GlobalSingleton::setVrnEngine(nullptr);
        RunLoop::main().setManualClock(false);
    }
    static QVVRNStatManager& watch() { return QVVRNStatManager::shared(); }

    // Runs the main loop until the last fetch of the engine report has been answered and handled.
    void settleFetch() {
        ASSERT_TRUE(watch().errorRequst);
        ASSERT_TRUE(runMainLoopUntil([] { return !watch().errorRequst->completedHandler; }));
    }
    void answerWith(const nlohmann::json& reply) {
        server().setOverride(kWatchReportPath, stream_test::bodyOverride(reply.dump()));
    }
    std::vector<std::string> postedBodies() const {
        std::vector<std::string> bodies;
        for (const auto& posted : server().requestsFor("/tovik/vrnreport")) {
            bodies.push_back(posted.body);
        }
        return bodies;
    }

    testing_support::TempHome home_{false};
};

TEST_F(VRNStatWatch, ASecondStartKeepsOneCheckAMinute) {
    // An address the engine plays no channel for: each check asks the engine, which has nothing to report.
    vrnCurrentUrl() = server().baseURL() + "/watched/episode.m3u8";
    // Kept alive, so that each fetch is told apart from the last.
    std::vector<std::shared_ptr<QVVRNGetErrorReportRequest>> fetches;
    auto settleAndCount = [&] {
        settleFetch();
        if (fetches.empty() || fetches.back() != watch().errorRequst) {
            fetches.push_back(watch().errorRequst);
        }
    };
    watch().startObserve();
    watch().startObserve();
    RunLoop::main().advance(QVVRNStatManager::kCheckInterval - 1);
    EXPECT_EQ(watch().checks, 0);
    EXPECT_FALSE(watch().errorRequst);
    RunLoop::main().advance(1);
    EXPECT_EQ(watch().checks, 1);
    settleAndCount();
    ASSERT_TRUE(watch().errorRequst->request);
    EXPECT_EQ(watch().errorRequst->request->originalRequest().url().absoluteString().rfind(
                  GlobalSingleton::vrnEngine()->playErrorsUrl(vrnCurrentUrl()), 0),
              0u)
        << "the check asks the engine's own report address";

    // Stopped and started again within the minute: still one chain.
    RunLoop::main().advance(30);
    watch().stopObserve();
    watch().startObserve();
    watch().startObserve();
    RunLoop::main().advance(QVVRNStatManager::kCheckInterval);
    EXPECT_EQ(watch().checks, 2);
    // Each fetch is answered before the next minute, so none is cut short by the next check.
    settleAndCount();
    RunLoop::main().advance(QVVRNStatManager::kCheckInterval);
    EXPECT_EQ(watch().checks, 3);
    settleAndCount();
    EXPECT_EQ(fetches.size(), 3u);
    EXPECT_FALSE(watch().cdnStatRequest) << "a report that should not be reported is posted";

    // Stopped: the pending check never runs.
    watch().stopObserve();
    RunLoop::main().advance(3 * QVVRNStatManager::kCheckInterval);
    EXPECT_EQ(watch().checks, 3);
}

// The road the player takes: the address goes through the engine, the engine meets a refusal from the
// source, and the next minute's check posts what the engine reports.
TEST_F(VRNStatWatch, AFailureTheEngineMetIsPostedByTheNextCheck) {
    server().setOverride(kForbiddenPath, stream_test::statusOverride(403));
    std::optional<URL> local;
    testVrnServerWithUrl(URL::URLWithString(server().baseURL() + kForbiddenPath),
                         [&](std::optional<URL> url, std::shared_ptr<Error>) { local = std::move(url); });
    ASSERT_TRUE(local);
    ASSERT_TRUE(watch().observeOn);
    const std::string played = vrnCurrentUrl();

    // What the player does with the local address: ask the engine for it, which opens the channel.
    auto playRequest = QVHTTPClient::defaultClient().request(
        "GET", local->absoluteString(), {}, QVHTTPClient::ParameterEncoding::URL, {}, 30,
        [](const std::optional<std::string>&, std::shared_ptr<HTTPURLResponse>, std::shared_ptr<Error>) {});
    ASSERT_TRUE(runMainLoopUntil([] { return !server().requestsFor(kForbiddenPath).empty(); }));

    // The engine notes the refusal once the source's answer reaches its thread, and hands it out once; a
    // check a minute finds it at the latest at the first check after that.
    ASSERT_TRUE(testing_support::pollUntil(
        [this] {
            RunLoop::main().advance(QVVRNStatManager::kCheckInterval);
            settleFetch();
            return watch().cdnStatRequest != nullptr;
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(runMainLoopUntil([this] { return postedBodies().size() == 1; }));
    auto body = nlohmann::json::parse(postedBodies()[0], nullptr, false);
    ASSERT_TRUE(body.is_object()) << postedBodies()[0];
    ASSERT_TRUE(body["msg"].is_array()) << body.dump();
    ASSERT_EQ(body["msg"].size(), 1u) << body.dump();
    EXPECT_EQ(body["msg"][0]["phase"], "query resource");
    EXPECT_EQ(body["msg"][0]["code"], "403");
    EXPECT_EQ(body["msg"][0]["url"].get<std::string>().find(kForbiddenPath) != std::string::npos, true)
        << body.dump();

    stopOrvuVRN();
    EXPECT_FALSE(watch().observeOn);
    if (playRequest) {
        playRequest->cancel();
    }
}

TEST_F(VRNStatWatch, ReportableFailuresArePostedOnceWithTheUidNotTheToken) {
    QVUserinfoModel user;
    user.token = "tk-watch-secret";
    user.userId = 4711;
    ASSERT_TRUE(QVUserSession::store(user));
    answerWith({{"shouldReport", true},
                {"errors",
                 {{{"url", "http://cdn/a.m3u8"}, {"type", "gslb"}, {"info", ""}, {"code", 504}, {"times", 2}},
                  {{"url", "http://cdn/b.ts"}, {"type", "segment"}, {"info", "timed out"}, {"code", 200}},
                  {{"url", "http://cdn/dropped.ts"}, {"type", "segment"}, {"info", ""}, {"code", 200}},
                  {{"type", "m3u8"}, {"info", "no url"}, {"code", 404}},
                  {{"url", 7}, {"type", "m3u8"}, {"code", 404}},
                  {{"url", "http://cdn/c.m3u8"}, {"code", 500}, {"info", 9}},
                  "not an entry"}}});
    watch().sendErrorLogRequest(server().baseURL() + kWatchReportPath);
    settleFetch();
    ASSERT_TRUE(runMainLoopUntil([] { return server().requestsFor("/tovik/vrnreport").size() == 1; }));
    auto posted = server().requestsFor("/tovik/vrnreport")[0];
    EXPECT_EQ(posted.method, "POST");
    EXPECT_EQ(posted.header("Content-Type").rfind("application/json", 0), 0u);
    auto body = nlohmann::json::parse(posted.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << posted.body;

    nlohmann::json expectedMessages = {
        {{"phase", "vrn init"}, {"url", "http://cdn/a.m3u8"}, {"data", ""}, {"code", "504"}},
        {{"phase", "query resource"}, {"url", "http://cdn/b.ts"}, {"data", "timed out"}},
        {{"phase", "query resource"}, {"url", "http://cdn/c.m3u8"}, {"code", "500"}},
    };
    EXPECT_EQ(body["msg"], expectedMessages);
    EXPECT_EQ(body["user"]["uid"], "4711");
    EXPECT_EQ(body["user"]["type"], "register");
    EXPECT_EQ(posted.body.find("tk-watch-secret"), std::string::npos);
    EXPECT_EQ(body["app"]["ver"], TovikAPI::commonParams()["appv"]);
    EXPECT_EQ(body["app"]["splatid"], stream_test::kSplatid);
    EXPECT_EQ(body["resource"], nlohmann::json::object());
    EXPECT_EQ(body["vrn"], nlohmann::json::object());
    for (const char* key : {"hardware", "sys", "date", "ip"}) {
        EXPECT_TRUE(body["platform"][key].is_string()) << key;
    }
}

TEST(VRNStatReport, RepliesMapAndFilterAsTheEngineWritesThem) {
    struct Case {
        const char* reply;
        bool maps;
        bool shouldReport;
        size_t reportable;
    };
    const std::vector<Case> cases{
        {"", false, false, 0},
        {"[1,2]", false, false, 0},
        {R"({"errors":[]})", true, false, 0},
        {R"({"shouldReport":"yes","errors":[{"url":"u","code":404}]})", true, false, 1},
        {R"({"shouldReport":true,"errors":{"url":"u"}})", true, true, 0},
        {R"({"shouldReport":true,"errors":[{"url":"u","code":200,"info":""},{"url":"v","code":200.5}]})",
         true, true, 0},
        {R"({"shouldReport":true,"errors":[{"url":"u","code":-1},{"url":"v","info":"x"},3]})", true, true, 2},
    };
    for (const auto& entry : cases) {
        auto item = QVVRNReportItem::fromText(entry.reply);
        ASSERT_EQ(item.has_value(), entry.maps) << entry.reply;
        if (item) {
            EXPECT_EQ(item->shouldReport, entry.shouldReport) << entry.reply;
            EXPECT_EQ(item->reportableErrors().size(), entry.reportable) << entry.reply;
        }
    }
}

TEST_F(VRNStatWatch, AReportWithoutMessagesIsNotSent) {
    auto request = std::make_shared<QVCDNErrorStatRequest>();
    bool called = false;
    request->startRequest([&](const std::any&, std::shared_ptr<Error>) { called = true; });
    EXPECT_FALSE(request->request);
    EXPECT_FALSE(called);
    // An error list whose entries are all left out sends nothing either.
    watch().sendCDNErrorStat({{{"type", "gslb"}, {"code", 500}}});
    ASSERT_TRUE(watch().cdnStatRequest);
    EXPECT_FALSE(watch().cdnStatRequest->request);
}

}  // namespace
