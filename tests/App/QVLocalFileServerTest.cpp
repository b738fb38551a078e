#include "App/QVLocalFileServer.h"

#include <gtest/gtest.h>

#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestSupport.h"

// A server stopped right after it started (a page that plays a downloaded copy and is closed at once)
// must end instead of leaving its loop waiting for connections for ever.
TEST(LocalFileServer, StopRightAfterStartEnds) {
    testing_support::TempHome home;
    for (int round = 0; round < 50; ++round) {
        QVLocalFileServer server((home.path() / "downloads").string(), 0);
        ASSERT_TRUE(server.start());
        EXPECT_TRUE(server.isRunning());
        EXPECT_NE(server.port(), 0);
        server.stop();
        EXPECT_FALSE(server.isRunning());
    }
}

// A server whose socket failed under it (its loop ended without a stop) no longer counts as running, so the
// players' start-before-play brings it back on the same port instead of handing out a dead address.
TEST(LocalFileServer, ServerWhoseLoopEndedIsStartedAgainOnItsPort) {
    testing_support::TempHome home;
    QVLocalFileServer server((home.path() / "downloads").string(), 0);
    ASSERT_TRUE(server.start());
    int port = server.port();
    ASSERT_TRUE(testing_support::loopbackAccepts(port));

    ASSERT_TRUE(testing_support::failLoopbackListener(port));
    ASSERT_TRUE(testing_support::pollUntil([&] { return !testing_support::loopbackAccepts(port); }));
    EXPECT_TRUE(testing_support::pollUntil([&] { return !server.isRunning(); }, std::chrono::seconds(30)));

    ASSERT_TRUE(server.start());
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.port(), port);
    EXPECT_TRUE(testing_support::loopbackAccepts(port));
    server.stop();
    EXPECT_FALSE(server.isRunning());
}
