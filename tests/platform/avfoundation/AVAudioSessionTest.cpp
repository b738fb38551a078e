/*
 * Drives the process-wide audio session through a permission request, a category change and a
 * route change, with the user's answer set by the test. The session is shared, so the test resets
 * it before and after.
 */
#include "platform/avfoundation/AVAudioSession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"

TEST(AVAudioSession, RequestAsksOnceAndRouteChangesCarryTheirReason) {
    auto& session = AVAudioSession::sharedInstance();
    session.reset();
    session.setUserAnswer(false);
    std::vector<bool> replies;
    session.requestRecordPermission([&](bool granted) { replies.push_back(granted); });
    // A changed answer has no effect once the first request has been settled: both requests reply
    // false. The replies are compared with no run loop turn in between, so they must arrive within
    // the call.
    session.setUserAnswer(true);
    session.requestRecordPermission([&](bool granted) { replies.push_back(granted); });
    EXPECT_EQ(replies, (std::vector<bool>{false, false}));
    EXPECT_EQ(session.recordPermission(), AVAudioSessionRecordPermission::Denied);

    EXPECT_TRUE(session.setCategory(AVAudioSessionCategoryPlayback));
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);

    int reason = 0;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        AVAudioSessionRouteChangeNotification, nullptr,
        [&](const Notification& n) { reason = n.userInfo()[AVAudioSessionRouteChangeReasonKey].get<int>(); });
    session.postRouteChange(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
    EXPECT_EQ(reason, 2);
    NotificationCenter::defaultCenter().removeObserver(token);
    session.reset();
}
