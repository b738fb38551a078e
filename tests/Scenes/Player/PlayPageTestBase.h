#pragma once
// The ground the play page tests share: the media stand-in made once a suite in a temporary home, and
// before each test the detail bundle, the main loop's manual clock, the stream keys, Wi-Fi and emptied
// statistics.

#include <gtest/gtest.h>

#include <string>

#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/CdnRoutes.h"
#include "devserver/DevServer.h"
#include "engine/front/wrapper/VrnService.h"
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
        // The pages play the CDN's playlist alone.
        made_ = media_testing::makeHlsMedia(home_->path() / folder, seconds);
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
    // Starts an engine that fetches the suite's media from the devserver's CDN folder `cdnFolder`, taking
    // its time from the devserver, and resolves play addresses on the devserver.
    static void startCdnEngine(const char* cdnFolder) {
        setCdnMediaFolder(home_->path() / cdnFolder);
        GlobalSingleton::setVrnEngine(VrnService::initWithParams(
            "port=0&app_id=7&auto_active=0&log_type=0&data_dir=" + (home_->path() / "engine").string() +
            "&time_host=127.0.0.1:" + std::to_string(detail_test::server().port())));
        ASSERT_TRUE(GlobalSingleton::vrnEngine()->ready());
        TovikAPI::sharedInstance()._hosts->securityPlay = detail_test::server().baseURL();
    }
    static void stopCdnEngine() {
        GlobalSingleton::shutdown();
        setCdnMediaFolder({});
        TovikAPI::sharedInstance()._hosts->securityPlay.clear();
    }

    static inline testing_support::TempHome* home_ = nullptr;
    static inline bool made_ = false;
};

}  // namespace player_test
