// The start-up environment report as the statistics host receives it (the devserver): its ten keys, the
// user named by uid with "ilu" telling whether one is logged in, and the device facts it takes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Stat/QVReportStartRequest.h"
#include "Scenes/Stat/TTDataReportCommon.h"
#include "devserver/DevServer.h"
#include "platform/net/DeviceInfo.h"
#include "platform/uikit/UIScreen.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

using detail_test::runMainLoopUntil;
using detail_test::server;

// The session outlives a test, so it is cleared on both sides: before, so that a test starts with
// nobody logged in, and after, so that a stored user does not reach other tests.
class ReportStart : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        QVUserSession::clear();
    }
    void TearDown() override { QVUserSession::clear(); }

    // Sends one report and returns its decoded query as the statistics host received it.
    std::map<std::string, std::string> sentQuery() {
        // Expects exactly one logged request for "/", so the log must be cleared before each
        // further call in the same test. The completion's error is ignored, since the query that
        // arrived is what counts.
        auto request = std::make_shared<QVReportStartRequest>();
        bool done = false;
        request->startRequest([&](const std::any&, std::shared_ptr<Error>) { done = true; });
        EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
        auto received = server().requestsFor("/");
        EXPECT_EQ(received.size(), 1u);
        // Calling back() on an empty vector is undefined, so a missing request gives an empty map
        // and the test's own checks then fail.
        return received.empty() ? std::map<std::string, std::string>{}
                                : detail_test::decodeQuery(received.back().query);
    }
};

TEST_F(ReportStart, TheReportCarriesItsTenKeysAndTheUidOfALoggedInUser) {
    // Read from the request itself without sending it, so uid is listed here even though an empty
    // one is left out on the wire.
    std::set<std::string> keys;
    for (const auto& [key, value] : QVReportStartRequest().specialParameters()) {
        keys.insert(key);
    }
    EXPECT_EQ(keys,
              (std::set<std::string>{"uid", "ilu", "osv", "bd", "xh", "reso", "inu", "br", "type", "os"}));

    auto anonymous = sentQuery();
    EXPECT_EQ(anonymous.count("uid"), 0u) << "nobody logged in: the uid is empty and left out";
    // The flag runs against intuition: "1" means nobody is logged in and "0" means somebody is.
    EXPECT_EQ(anonymous["ilu"], "1");
    EXPECT_EQ(anonymous["type"], "env");
    EXPECT_EQ(anonymous["os"], "ios");
    EXPECT_EQ(anonymous["bd"], "apple");
    EXPECT_EQ(anonymous["inu"], "1");
    EXPECT_EQ(anonymous["xh"], DeviceInfo::machine());
    EXPECT_EQ(anonymous["osv"], TTDataReportCommon::getSystemVersionNumber());
    EXPECT_EQ(anonymous["reso"], "750_1334");

    QVUserinfoModel user;
    user.token = "tk-report-secret";
    user.userId = 5150;
    ASSERT_TRUE(QVUserSession::store(user));
    server().clearRequests();
    auto loggedIn = sentQuery();
    EXPECT_EQ(loggedIn["uid"], "5150");
    EXPECT_EQ(loggedIn["ilu"], "0");

    // A stored user without a token does not count as logged in.
    user.token.reset();
    ASSERT_TRUE(QVUserSession::store(user));
    server().clearRequests();
    EXPECT_EQ(sentQuery()["ilu"], "1");
}

// Points times scale: 414 * 3 = 1242 and 736 * 3 = 2208. The screen is shared, so its bounds and
// scale are put back, and EXPECT lets a failed check still reach those lines.
TEST(ReportStartFacts, ScreenResolutionIsInPixelsWidthFirst) {
    auto& screen = UIScreen::mainScreen();
    auto bounds = screen.bounds();
    auto scale = screen.scale();
    screen.setBounds(CGRectMake(0, 0, 414, 736));
    screen.setScale(3);
    EXPECT_EQ(TTDataReportCommon::getScreenResolution(), "1242_2208");
    screen.setBounds(bounds);
    screen.setScale(scale);
    // Each call makes a new identifier. Its 36 characters are 32 hex digits and 4 hyphens.
    EXPECT_NE(TTDataReportCommon::getPlaProcessUUID(), TTDataReportCommon::getPlaProcessUUID());
    EXPECT_EQ(TTDataReportCommon::getPlaProcessUUID().size(), 36u);
}

}  // namespace
