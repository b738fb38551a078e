#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/tracker/TrackerFixture.h"
#include "tracker/ConUtil.h"

namespace tracker_test {
namespace {

class ConUtilTest : public TrackerFixture {
  protected:
    void SetUp() override {
        TrackerFixture::SetUp();
        RunLoop::main().reset();
        RunLoop::main().bindToCurrentThread();
        Reachability::setNetworkStatus(ReachableViaWiFi);
        RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        Reachability::setNetworkStatus(ReachableViaWiFi);
        RunLoop::main().runUntilIdle();
        RunLoop::main().reset();
        TrackerFixture::TearDown();
    }
};

// The status follows every change the device announces; only a change to a usable network asks for a
// configuration fetch and a resend pass.
TEST_F(ConUtilTest, StatusFollowsReachabilityAndUsableNetworksTriggerAPass) {
    int usable = 0;
    orlis::ConUtil util([&] { ++usable; });
    EXPECT_EQ(util.nwStatus(), 0);
    util.setNotify();
    EXPECT_EQ(util.nwStatus(), 1);
    EXPECT_EQ(usable, 1);
    EXPECT_TRUE(logged("wifi connected"));

    struct Step {
        NetworkStatus device;
        int status;
        int usable;
        const char* line;
    } steps[] = {
        {NotReachable, -1, 1, "access not reachable"},
        {ReachableViaWWAN, 0, 2, "wwan connected"},
        {ReachableViaWiFi, 1, 3, "wifi connected"},
    };
    for (const auto& step : steps) {
        log_.clear();
        Reachability::setNetworkStatus(step.device);
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(util.nwStatus(), step.status) << step.line;
        EXPECT_EQ(usable, step.usable) << step.line;
        EXPECT_TRUE(logged(step.line)) << step.line;
    }
}

}  // namespace
}  // namespace tracker_test
