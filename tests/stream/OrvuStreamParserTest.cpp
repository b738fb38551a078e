// The engine road of the maker's platform addresses over the real engine: start, protect, map to the local
// play address, stop, error report, and a restart that keeps an engine other wrappers still use.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "App/GlobalSingleton.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "stream/QVOrvuStreamParser.h"
#include "stream/QVVRNStatManager.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr const char* kRemote = "http://127.0.0.1:9/orvu/episode.m3u8";

struct Outcome {
    int calls = 0;
    std::optional<URL> url;
    std::shared_ptr<Error> error;
};

QVOrvuURLCompletion recordInto(Outcome& outcome) {
    return [&outcome](std::optional<URL> url, std::shared_ptr<Error> error) {
        ++outcome.calls;
        outcome.url = std::move(url);
        outcome.error = std::move(error);
    };
}

class OrvuStreamParserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An ephemeral port: the engine the helpers start later joins this one instead of taking its own.
        GlobalSingleton::setVrnEngine(VrnService::initWithParams(
            "port=0&app_id=7&auto_active=0&data_dir=" + home_.path().string() + "&log_type=0"));
        ASSERT_TRUE(GlobalSingleton::vrnEngine()->ready());
        watcher().reset();
    }
    void TearDown() override {
        GlobalSingleton::setVrnEngine(nullptr);
        watcher().reset();
        RunLoop::main().setManualClock(false);
    }
    static QVVRNStatManager& watcher() { return QVVRNStatManager::shared(); }

    testing_support::TempHome home_{false};
};

TEST_F(OrvuStreamParserTest, StartingTheServiceAgainKeepsTheEngineThatOtherWrappersUse) {
    auto player = VrnService::initWithParams("port=0&app_id=7&data_dir=" + home_.path().string());
    int port = player->port();
    ASSERT_GT(port, 0);
    auto before = GlobalSingleton::vrnEngine();

    startParserService();
    EXPECT_NE(GlobalSingleton::vrnEngine(), before);
    before.reset();
    EXPECT_EQ(GlobalSingleton::vrnEngine()->port(), port) << "the running engine was not restarted";
    EXPECT_TRUE(player->ready());

    // Without the player's wrapper the process-wide one alone still keeps the engine across a restart.
    player.reset();
    startParserService();
    EXPECT_EQ(GlobalSingleton::vrnEngine()->port(), port);
    EXPECT_TRUE(GlobalSingleton::vrnEngine()->ready());
}

TEST_F(OrvuStreamParserTest, MissingAddressesAreReportedOnceWithTheEmptyUrlError) {
    for (auto operation : {&getTesmarWithUrl, &testVrnServerWithUrl}) {
        Outcome outcome;
        operation(std::nullopt, recordInto(outcome));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.url);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), "Fatal Error");
        EXPECT_EQ(outcome.error->code(), 0);
        EXPECT_EQ(outcome.error->userInfo().value("description", ""), "empty url");
    }
    EXPECT_FALSE(watcher().observeOn);
}

TEST_F(OrvuStreamParserTest, PlayWatchStopAndErrorReportFollowTheCurrentAddress) {
    auto engine = GlobalSingleton::vrnEngine();
    auto local = "http://127.0.0.1:" + std::to_string(engine->port()) + "/";

    // Nothing played yet: no report, and a stop leaves the watch alone.
    EXPECT_FALSE(getErrorReport());
    watcher().observeOn = true;
    stopOrvuVRN();
    EXPECT_TRUE(watcher().observeOn);
    watcher().observeOn = false;

    Outcome protectedAddress;
    getTesmarWithUrl(URL::URLWithString(kRemote), recordInto(protectedAddress));
    ASSERT_EQ(protectedAddress.calls, 1);
    ASSERT_TRUE(protectedAddress.url);
    EXPECT_EQ(protectedAddress.url->absoluteString(), engine->tesmarUrl(kRemote));
    EXPECT_TRUE(vrnCurrentUrl().empty()) << "protecting alone plays nothing";

    RunLoop::main().setManualClock(true);
    Outcome play;
    testVrnServerWithUrl(URL::URLWithString(kRemote), recordInto(play));
    ASSERT_EQ(play.calls, 1);
    EXPECT_FALSE(play.error);
    EXPECT_EQ(vrnCurrentUrl(), engine->tesmarUrl(kRemote));
    ASSERT_TRUE(play.url);
    EXPECT_EQ(play.url->absoluteString(), engine->playUrl(vrnCurrentUrl()));
    EXPECT_EQ(play.url->absoluteString().rfind(local, 0), 0u);
    EXPECT_TRUE(watcher().observeOn);
    RunLoop::main().advance(QVVRNStatManager::kCheckInterval - 1);
    EXPECT_EQ(watcher().checks, 0);
    RunLoop::main().advance(1);
    EXPECT_EQ(watcher().checks, 1);

    auto report = getErrorReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, engine->playErrorsUrl(vrnCurrentUrl()));
    EXPECT_EQ(report->rfind(local, 0), 0u);

    stopOrvuVRN();
    EXPECT_FALSE(watcher().observeOn);
    EXPECT_TRUE(engine->ready());
}

}  // namespace
