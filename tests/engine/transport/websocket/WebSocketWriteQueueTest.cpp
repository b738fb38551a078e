#include "engine/transport/websocket/WebSocketWriteQueue.h"

#include <gtest/gtest.h>

using core::tarnel::WebSocketWriteQueue;

TEST(WebSocketWriteQueue, OneWriteAtATimeInOrderWithPartialWrites) {
    WebSocketWriteQueue queue;
    EXPECT_EQ(queue.next().second, 0u);
    ASSERT_TRUE(queue.push("hello "));
    auto [data, size] = queue.next();
    ASSERT_EQ(std::string(data, size), "hello ");
    // While a write is under way nothing else goes out, and new bytes wait behind it.
    ASSERT_TRUE(queue.push("world"));
    EXPECT_EQ(queue.next().second, 0u);
    queue.wrote(3);
    auto rest = queue.next();
    EXPECT_EQ(std::string(rest.first, rest.second), "lo ");
    queue.wrote(rest.second);
    auto last = queue.next();
    EXPECT_EQ(std::string(last.first, last.second), "world");
    queue.wrote(last.second);
    EXPECT_TRUE(queue.isEmpty());
}

TEST(WebSocketWriteQueue, LargeMessagesGoOutInBufferSizedWritesAndTheBacklogIsBounded) {
    WebSocketWriteQueue queue;
    std::string big(WebSocketWriteQueue::kBufferSize * 2 + 5, 'x');
    ASSERT_TRUE(queue.push(big));
    size_t sent = 0;
    int writes = 0;
    for (auto [data, size] = queue.next(); size != 0; std::tie(data, size) = queue.next()) {
        EXPECT_LE(size, WebSocketWriteQueue::kBufferSize);
        sent += size;
        ++writes;
        queue.wrote(size);
    }
    EXPECT_EQ(sent, big.size());
    EXPECT_EQ(writes, 3);

    std::string chunk(WebSocketWriteQueue::kMaxPendingSize / 2 + 1, 'y');
    ASSERT_TRUE(queue.push(chunk));
    ASSERT_TRUE(queue.push(chunk));
    // The backlog is now past its bound: more is refused until it drains.
    EXPECT_FALSE(queue.push("z"));
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
}
