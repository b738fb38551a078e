#pragma once
// The ground the play page tests share: the media stand-in made once a suite in a temporary home, and
// before each test the detail bundle, the main loop's manual clock, the stream keys, Wi-Fi and emptied
// statistics.

#include <gtest/gtest.h>

#include <string>

#include "App/API/QVSettings.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "stream/QVStreamSecrets.h"
#include "stream/QVVRNStatManager.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/platform/avfoundation/MediaTestServer.h"

namespace player_test {

class PlayPageTestBase : public ::testing::Test {
  protected:
    static void makeSuiteMedia(const char* folder, int seconds) {
        home_ = new testing_support::TempHome(false);
        made_ = media_testing::makeMedia(home_->path() / folder, seconds);
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    // Callers skip first when `made_` is false: the media needs ffmpeg.
    static void resetPlayPage() {
        detail_test::useDetailBundle();
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        QVSettings::set(qv_stream_secrets::kSignSalt, std::string("dEv5alt#9"));
        QVSettings::set(qv_stream_secrets::kReplyKey, std::string("1029384756102938"));
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
        QVStatManager::defaultStat().reset();
        QVVRNStatManager::shared().reset();
    }

    static inline testing_support::TempHome* home_ = nullptr;
    static inline bool made_ = false;
};

}  // namespace player_test
