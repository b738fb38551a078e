#include "platform/net/LoopbackGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"

namespace {

// The app's requests under the loopback guard (CTest sets its switch for every test): an outside name,
// asked for directly or reached through a redirect from a loopback server, is refused before its lookup
// and the refusal is written to standard error; a loopback request goes through.
class NetLoopbackGuardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("PALVUE_LOOPBACK_ONLY", "1", 1);
        RunLoop::main().reset();
        RunLoop::main().bindToCurrentThread();
        ASSERT_TRUE(server.start(0));
    }
    void TearDown() override { RunLoop::main().reset(); }

    // The error of a GET of `address`, null when it succeeded.
    std::shared_ptr<Error> fetch(const std::string& address) {
        bool called = false;
        std::shared_ptr<Error> failure;
        auto task = URLSession::sharedSession()->dataTaskWithRequest(
            URLRequest(*URL::URLWithString(address), 30), [&](const std::string&, auto, auto error) {
                called = true;
                failure = error;
            });
        task->resume();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return called; }, 60));
        return failure;
    }

    DevServer server;
};

TEST_F(NetLoopbackGuardTest, OutsideNamesAreRefusedDirectlyAndThroughARedirect) {
    DevServer::Override away;
    away.status = 302;
    away.headers = {{"Location", "http://redirected.outside.example/page"}};
    server.setOverride("/dev/away", away);

    testing::internal::CaptureStderr();
    auto direct = fetch("http://api.outside.example/tovik/getindex");
    auto redirected = fetch(server.baseURL() + "/dev/away");
    auto local = fetch(server.baseURL() + "/tovik/getindex");
    const std::string logged = testing::internal::GetCapturedStderr();

    EXPECT_NE(direct, nullptr);
    EXPECT_NE(redirected, nullptr);
    EXPECT_EQ(local, nullptr);
    EXPECT_NE(logged.find("loopback guard: refused api.outside.example"), std::string::npos) << logged;
    EXPECT_NE(logged.find("loopback guard: refused redirected.outside.example"), std::string::npos) << logged;
}

TEST(NetLoopbackGuardNames, OnlyLoopbackNamesAndAddressesCount) {
    for (const char* host : {"127.0.0.1", "127.9.9.9", "localhost", "[::1]"})
        EXPECT_TRUE(LoopbackGuard::isLoopback(host)) << host;
    for (const char* host :
         {"10.255.255.53", "192.0.2.10", "0.0.0.0", "report.tovik.example", "::ffff:8.8.8.8"})
        EXPECT_FALSE(LoopbackGuard::isLoopback(host)) << host;
}

}  // namespace
