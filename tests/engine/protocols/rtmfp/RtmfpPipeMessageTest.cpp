// Pipe messages as peers send them, read from the hand-encoded AMF3 seeds the pipe-message fuzz target
// starts from: each must decode to what it was made to hold, or the fuzzer starts from noise.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/protocols/rtmfp/RtmfpPipeMessage.h"
#include "tests/support/TestSupport.h"

namespace {

using protocol::rtmfp::PipeMessage;

bool readSeed(const std::string& name, PipeMessage& pipe) {
    const std::string bytes = testing_support::readFile(testing_support::sourceDir() / "tests" / "fuzz" /
                                                        "corpus" / "rtmfp_pipe_message" / name);
    EXPECT_FALSE(bytes.empty()) << name;
    return protocol::rtmfp::readPipeMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                            pipe);
}

TEST(RtmfpPipeMessageSeeds, AHelloNamesThePeer) {
    PipeMessage pipe;
    ASSERT_TRUE(readSeed("hello.bin", pipe));
    EXPECT_EQ(pipe.clientType, "PC/VRN-1.0");
    EXPECT_EQ(pipe.version, "1.0.22");
    EXPECT_EQ(pipe.playType, "VOD");
    EXPECT_EQ(pipe.birthTime, 5);
    EXPECT_FALSE(pipe.hasRanges[0] || pipe.hasRanges[1] || pipe.hasRequests || pipe.hasResponses);
}

TEST(RtmfpPipeMessageSeeds, AnArrayIsNoPipeMessage) {
    PipeMessage pipe;
    EXPECT_FALSE(readSeed("not-an-object.bin", pipe));
}

TEST(RtmfpPipeMessageSeeds, RangesKeepOnlyThoseOfAUsableLength) {
    PipeMessage pipe;
    ASSERT_TRUE(readSeed("ranges.bin", pipe));
    EXPECT_EQ(pipe.clientType, "VRN");
    ASSERT_TRUE(pipe.hasRanges[0] && pipe.hasRanges[1]);
    ASSERT_EQ(pipe.ranges[0].size(), 1u);
    EXPECT_EQ(pipe.ranges[0][0].pieceType, 0);
    EXPECT_EQ(pipe.ranges[0][0].firstPieceId, 1);
    EXPECT_EQ(pipe.ranges[0][0].pieceCount, 9);
    // Of the PN ranges one ends 2^40 pieces on (sent as a double), the other before it starts.
    EXPECT_TRUE(pipe.ranges[1].empty());
}

TEST(RtmfpPipeMessageSeeds, RequestsNeedAKnownTypeAndAnIdOfZeroOrMore) {
    PipeMessage pipe;
    ASSERT_TRUE(readSeed("requests.bin", pipe));
    ASSERT_TRUE(pipe.hasRequests);
    ASSERT_EQ(pipe.requests.size(), 1u);
    EXPECT_EQ(pipe.requests[0].pieceType, 1);
    EXPECT_EQ(pipe.requests[0].pieceId, 12);
    EXPECT_EQ(pipe.requests[0].checksum, 3456u);
}

TEST(RtmfpPipeMessageSeeds, PiecesCarryTheirBytesAndPeerIdsOnlyTexts) {
    PipeMessage pipe;
    ASSERT_TRUE(readSeed("pieces-and-peers.bin", pipe));
    ASSERT_EQ(pipe.responses.size(), 1u);
    EXPECT_EQ(pipe.responses[0].pieceType, 1);
    EXPECT_EQ(pipe.responses[0].pieceId, 12);
    EXPECT_EQ(pipe.responses[0].data, std::string(188, 'G'));
    // Of a 64-character id, a number and an empty text, only the id is kept.
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += "ab";
    EXPECT_EQ(pipe.peerIds, std::vector<std::string>{id});
}

}  // namespace
