/*
 * Gives channel tests a channel with the RTL stream switch on, and a way to push tag bodies into
 * it through buffers the channel itself lends out.
 */
#pragma once
// A real-time channel under test, fed payloads by hand as the RTMP source would hand them over.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/rtlstream/RtlChannel.h"
#include "tests/engine/channels/ChannelFixture.h"

namespace channel_testing {

class RtlChannelFixture : public ChannelFixture<logic::rtlstream::Channel> {
  protected:
    // Set in the constructor, so the switch is already on when a derived SetUp() makes its first
    // channel.
    RtlChannelFixture() { enviroment.rtlStreamEnabled = true; }

    std::shared_ptr<logic::rtlstream::Channel> makeChannel(
        logic::base::EventListener* listener, const std::string& address = "rtmp://127.0.0.1:9/live/cam1",
        protocol::base::Clock* clock = nullptr) {
        return std::make_shared<logic::rtlstream::Channel>(address, services(clock), listener);
    }
    // `channel` must be set before this is called, as it supplies the buffer and receives it back
    // filled.
    void push(const std::vector<uint8_t>& body, int track, int64_t timestamp, int32_t subStream = -1) {
        auto buffer = channel->assignPayLoadBuf();
        buffer->assign(body.begin(), body.end());
        channel->pushPayload(buffer, track, timestamp, subStream);
    }
};

}  // namespace channel_testing
