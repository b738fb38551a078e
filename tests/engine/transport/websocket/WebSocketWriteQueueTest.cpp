#include "engine/transport/websocket/WebSocketWriteQueue.h"

#include <gtest/gtest.h>

using core::tarnel::WebSocketWriteQueue;

// A connection writes from a buffer of 10240 bytes.
constexpr size_t kWriteBufferBytes = 10240;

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
    std::string big(kWriteBufferBytes * 2 + 5, 'x');
    ASSERT_TRUE(queue.push(big));
    size_t sent = 0;
    int writes = 0;
    for (auto [data, size] = queue.next(); size != 0; std::tie(data, size) = queue.next()) {
        EXPECT_LE(size, kWriteBufferBytes);
        sent += size;
        ++writes;
        queue.wrote(size);
    }
    EXPECT_EQ(sent, big.size());
    EXPECT_EQ(writes, 3);

    // At most 8 MiB wait for a peer.
    std::string chunk(8388608 / 2 + 1, 'y');
    ASSERT_TRUE(queue.push(chunk));
    ASSERT_TRUE(queue.push(chunk));
    // The backlog is now past its bound: more is refused until it drains.
    EXPECT_FALSE(queue.push("z"));
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
}

TEST(WebSocketWriteQueue, ABacklogDrainsInOrderWhileMoreIsQueued) {
    WebSocketWriteQueue queue;
    std::string expected;
    std::string sent;
    for (int round = 0; round < 40; ++round) {
        std::string part(kWriteBufferBytes * 3 + static_cast<size_t>(round), '\0');
        for (size_t i = 0; i < part.size(); ++i)
            part[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(round)) % 26);
        ASSERT_TRUE(queue.push(part));
        expected += part;
        // Fewer writes than pushes: the backlog grows and is drained from its front meanwhile.
        for (int w = 0; w < 2; ++w) {
            auto [data, size] = queue.next();
            sent.append(data, size / 2);
            queue.wrote(size / 2);
        }
    }
    const uint64_t queued = queue.queuedTotal();
    for (auto [data, size] = queue.next(); size != 0; std::tie(data, size) = queue.next()) {
        sent.append(data, size);
        queue.wrote(size);
    }
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(queued, expected.size());
    EXPECT_EQ(queue.writtenTotal(), expected.size());
}
