/*
 * Checks that a change of network status is announced through the notification center on the main
 * run loop, and only by objects whose notifier is running. The status is shared by all
 * Reachability objects: setNetworkStatus may be called from another thread, queues the
 * announcement, and the tests then run the loop by hand to deliver it. The radio technology
 * setting is checked in the same way as shared state.
 */
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/TelephonyNetworkInfo.h"

namespace {

// Binds the main loop to the test's thread so that queued announcements run when the test asks. In
// TearDown the observer goes first, because its callback refers to locals of a test body that has
// already returned. The status then goes back to WiFi, which the next test expects to find.
class ReachabilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().bindToCurrentThread();
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        Reachability::setNetworkStatus(ReachableViaWiFi);
        RunLoop::main().reset();
    }
};

TEST_F(ReachabilityTest, ChangesAreAnnouncedOnTheMainLoopByStartedNotifiers) {
    auto started = Reachability::reachabilityForInternetConnection();
    auto silent = Reachability::reachabilityForInternetConnection();
    EXPECT_EQ(started->currentReachabilityStatus(), ReachableViaWiFi);
    ASSERT_TRUE(started->startNotifier());

    std::vector<std::pair<std::shared_ptr<void>, NetworkStatus>> heard;
    bool onMain = true;
    // The observer names no sender, so an announcement from `silent` would be heard too and spoil
    // the count of one.
    NotificationCenter::defaultCenter().addObserver(
        this, kReachabilityChangedNotification, {}, [&](const Notification& note) {
            onMain = onMain && RunLoop::main().isCurrentThread();
            auto sender = note.objectAs<Reachability>();
            heard.emplace_back(note.object(), sender->currentReachabilityStatus());
        });

    // The device's network changes on some other thread.
    std::thread([] { Reachability::setNetworkStatus(ReachableViaWWAN); }).join();
    EXPECT_TRUE(heard.empty());
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, std::static_pointer_cast<void>(started));
    EXPECT_EQ(heard[0].second, ReachableViaWWAN);
    EXPECT_EQ(silent->currentReachabilityStatus(), ReachableViaWWAN);
    EXPECT_TRUE(onMain);

    // Setting the same status again is no change.
    Reachability::setNetworkStatus(ReachableViaWWAN);
    started->stopNotifier();
    // Stopping ends the announcements, not the tracking: the count stays at 1 while the status
    // still reads NotReachable.
    Reachability::setNetworkStatus(NotReachable);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(started->currentReachabilityStatus(), NotReachable);
}

// The notifier is running when the change is queued, so having been started is not enough: a stop
// must also hold back an announcement already on its way.
TEST_F(ReachabilityTest, NotifierStoppedBeforeDeliveryStaysSilent) {
    auto reachability = Reachability::reachabilityForInternetConnection();
    ASSERT_TRUE(reachability->startNotifier());
    int heard = 0;
    NotificationCenter::defaultCenter().addObserver(this, kReachabilityChangedNotification, {},
                                                    [&](const Notification&) { ++heard; });
    // The change is queued for the main loop, then the owner stops listening before the loop runs.
    Reachability::setNetworkStatus(NotReachable);
    reachability->stopNotifier();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, 0);
}

TEST(TelephonyNetworkInfoTest, RadioTechnologyIsSettable) {
    TelephonyNetworkInfo info;
    EXPECT_EQ(info.currentRadioAccessTechnology(), CTRadioAccessTechnologyLTE);
    TelephonyNetworkInfo::setCurrentRadioAccessTechnology(CTRadioAccessTechnologyEdge);
    // A new object sees the value because it belongs to the class, and comparing with literal text
    // pins the constant's content.
    EXPECT_EQ(TelephonyNetworkInfo().currentRadioAccessTechnology(), "CTRadioAccessTechnologyEdge");
    // Puts the shared value back, since the first check of this test relies on it.
    TelephonyNetworkInfo::setCurrentRadioAccessTechnology(CTRadioAccessTechnologyLTE);
}

}  // namespace
