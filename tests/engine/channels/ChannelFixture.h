#pragma once
// What a test of one channel kind runs its channel on: the service loop, an environment kept on
// loopback and a memory bucket; the channel is closed and its closing run out after each test.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/channels/base/SourceChannel.h"
#include "engine/front/storage/MemoryBucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/support/IoLoop.h"

namespace channel_testing {

template <class ChannelType>
class ChannelFixture : public ::testing::Test {
  protected:
    ChannelFixture() { bucket->open(); }
    void TearDown() override { closeChannel(); }

    // Closes the channel and runs what its closing left on the loop, so that nothing of it outlives
    // the test or reaches the next channel.
    void closeChannel() {
        if (channel)
            channel->close();
        channel.reset();
        io.restart();
        io.poll();
    }
    // The loop, environment and bucket of this fixture, on `clock` (absent: the environment's).
    logic::base::SourceChannel::Services services(protocol::base::Clock* clock) {
        logic::base::SourceChannel::Services made;
        made.ioService = &io;
        made.enviroment = &enviroment;
        made.clock = clock;
        made.memoryBucket = bucket;
        return made;
    }
    // What one read of segment `id` gave: whether the channel knew the segment, the piece (-1: the
    // whole segment) and the data.
    struct SegmentRead {
        bool known = false;
        int32_t piece = -1;
        std::string data;
    };
    // A read by the player standing at segment `urgent` (-1: none) of piece `piece` (-1: all there is).
    SegmentRead read(int64_t id, int64_t urgent, int32_t piece = -1) {
        SegmentRead got;
        got.piece = piece;
        bool discontinuity = false;
        int64_t size = 0;
        got.known = channel->readSegmentData(id, urgent, got.piece, discontinuity, size, got.data);
        return got;
    }
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(90)) {
        return testing_support::runIoUntil(io, done, bound);
    }

    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    QuietLoopback quiet{enviroment};
    std::shared_ptr<core::storage::MemoryBucket> bucket = std::make_shared<core::storage::MemoryBucket>();
    std::shared_ptr<ChannelType> channel;
};

}  // namespace channel_testing
