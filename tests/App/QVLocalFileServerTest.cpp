#include "App/QVLocalFileServer.h"

#include <gtest/gtest.h>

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
