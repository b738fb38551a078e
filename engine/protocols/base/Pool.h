#pragma once
// A channel's node pool as its protocol managers see it: the channel's context and playlist and the
// clock their timers run on.

namespace core::tarnel {
class Context;
class MetaData;
}  // namespace core::tarnel

namespace protocol::base {

class Clock;

class Pool {
  public:
    Pool(core::tarnel::Context& channelContext, core::tarnel::MetaData& channelMeta, Clock& timerClock)
        : context(channelContext), metaData(channelMeta), clock(timerClock) {}

    core::tarnel::Context& context;
    core::tarnel::MetaData& metaData;
    Clock& clock;
};

}  // namespace protocol::base
