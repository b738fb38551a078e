// A running vrnd's local API flooded on loopback by clients that connect and send nothing and by clients
// that trickle a request head a byte at a time, while the player polls its state as it does: each poll
// on a connection of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ConnectionFlood.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

using Clock = std::chrono::steady_clock;

TEST(HlsServerFloodTest, ThePlayersPollsAreAnsweredThroughIdleAndTricklingConnections) {
    testing_support::ConnectionFlood flood(1000, 300);
    if (!flood.unavailable().empty())
        SKIP_FOR_UNCHECKABLE() << flood.unavailable();
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    ASSERT_GT(engine.port, 0);
    ASSERT_EQ(engine.get("/state/ok").body, "OK");
    const auto port = static_cast<uint16_t>(engine.port);
    ASSERT_EQ(flood.open(port), 0u);

    const std::string poll =
        "GET /state/ok HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    const auto pollingEnd = Clock::now() + std::chrono::seconds(4);
    std::vector<int64_t> latencies;
    while (Clock::now() < pollingEnd) {
        flood.trickle();
        const auto sent = Clock::now();
        const std::string reply = testing_support::exchangeOnce(port, poll, std::chrono::seconds(10));
        latencies.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "poll " << latencies.size() << ": " << reply;
        ASSERT_EQ(reply.substr(reply.size() - 2), "OK") << reply;
    }
    const int64_t slowest = *std::max_element(latencies.begin(), latencies.end());
    std::printf("%zu polls through the flood, slowest %lld ms\n", latencies.size(),
                static_cast<long long>(slowest));
    // Every poll is answered within half a second; the slowest, the first, takes about a third of one
    // here.
    EXPECT_LE(slowest, 500);
    EXPECT_EQ(flood.openAfter(std::chrono::seconds(20)), 0u);
    EXPECT_EQ(engine.get("/state/ok").body, "OK");
    EXPECT_EQ(engine.stop(), 0);
}

}  // namespace

#endif  // PALVUE_HAS_VRND
