// The downloads' background session: made once with the cellular setting of that moment, made again when
// the user allows the cellular network, and a session without cellular access sends nothing over it.
#include "App/DownloadNetworkManager.h"

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLSession.h"

namespace {

class DownloadSession : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().bindToCurrentThread();
        ASSERT_TRUE(server.start(0));
        DownLoadConfig::defaultConfig().setAllowDownload3G(false);
    }
    void TearDown() override {
        DownLoadConfig::defaultConfig().setAllowDownload3G(false);
        Reachability::setNetworkStatus(ReachableViaWiFi);
        RunLoop::main().reset();
    }
    // The error a GET through the session ends with; none when it was answered.
    std::shared_ptr<Error> fetch(const std::shared_ptr<URLSession>& session) {
        bool done = false;
        std::shared_ptr<Error> failure;
        auto task = session->dataTaskWithURL(*URL::URLWithString(server.baseURL() + "/tovik/getindex"),
                                             [&](const std::string&, auto, auto error) {
                                                 done = true;
                                                 failure = error;
                                             });
        task->resume();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 60));
        return failure;
    }

    DevServer server;
};

TEST_F(DownloadSession, TheSessionFollowsTheCellularSetting) {
    auto& manager = DownloadNetworkManager::shared();
    auto session = manager.backgroundManager();
    ASSERT_TRUE(session);
    EXPECT_EQ(manager.backgroundManager(), session) << "one session";
    EXPECT_EQ(session->configuration().identifier, "com.ex.tovik.bg");
    EXPECT_FALSE(session->configuration().allowsCellularAccess);

    Reachability::setNetworkStatus(ReachableViaWWAN);
    auto refused = fetch(session);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->domain(), URLErrorDomain);
    EXPECT_EQ(refused->code(), URLErrorDataNotAllowed);
    EXPECT_TRUE(server.requestsFor("/tovik/getindex").empty());

    DownLoadConfig::defaultConfig().setAllowDownload3G(true);
    auto allowed = manager.backgroundManager();
    EXPECT_NE(allowed, session);
    EXPECT_EQ(allowed->configuration().identifier, "com.ex.tovik.bg");
    EXPECT_TRUE(allowed->configuration().allowsCellularAccess);
    EXPECT_FALSE(fetch(allowed));
    EXPECT_EQ(server.requestsFor("/tovik/getindex").size(), 1u);

    // On Wi-Fi a session without cellular access goes out as any other.
    Reachability::setNetworkStatus(ReachableViaWiFi);
    EXPECT_FALSE(fetch(session));
    EXPECT_EQ(server.requestsFor("/tovik/getindex").size(), 2u);
}

}  // namespace
