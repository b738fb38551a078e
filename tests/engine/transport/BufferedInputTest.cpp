#include "engine/transport/BufferedInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using core::tarnel::BufferedInput;

// Reads each chunk into the input, then takes every whole line ("...\n") it can, as a connection takes
// its messages: a line split across reads must come out whole and in order.
std::vector<std::string> linesOf(const std::vector<std::string>& chunks) {
    BufferedInput<8> input;
    std::vector<std::string> lines;
    for (const std::string& chunk : chunks) {
        std::memcpy(input.room(), chunk.data(), chunk.size());
        input.received(chunk.size());
        while (true) {
            auto pending = input.pending();
            std::string_view text(pending.data(), pending.size());
            size_t end = text.find('\n');
            if (end == std::string_view::npos) {
                input.hold();
                break;
            }
            lines.emplace_back(text.substr(0, end));
            input.consume(end + 1);
        }
        EXPECT_EQ(input.unread(), 0u) << "the next read must find the buffer free";
    }
    return lines;
}

TEST(BufferedInputTest, MessagesSplitAcrossReadsComeOutWholeAndInOrder) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"ab\ncd\n"}, {"ab", "cd"}},         {{"abc", "de\nf", "g\n"}, {"abcde", "fg"}},
        {{"a", "b", "c", "\n"}, {"abc"}},     {{"12345678", "12345678", "\n"}, {"1234567812345678"}},
        {{"x\ny", "\nz\n"}, {"x", "y", "z"}}, {{"no end"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.chunks), c.lines);
}

TEST(BufferedInputTest, HeldBytesAreCountedUntilConsumedAndClearEmptiesAll) {
    BufferedInput<8> input;
    std::memcpy(input.room(), "abcd", 4);
    input.received(4);
    input.hold();
    EXPECT_TRUE(input.holds());
    std::memcpy(input.room(), "ef", 2);
    input.received(2);
    EXPECT_EQ(input.size(), 6u);
    auto pending = input.pending();
    EXPECT_EQ(std::string_view(pending.data(), pending.size()), "abcdef");
    input.consume(5);
    EXPECT_EQ(input.size(), 1u);
    input.clear();
    EXPECT_TRUE(input.empty());
}

}  // namespace
