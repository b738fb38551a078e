#pragma once
// The CDN session of a real-time-stream channel: owns one RTMP source that plays the stream into the
// output the channel names, and tells the channel when the source's connection has gone (checked
// every `kLivenessMilliseconds`).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Session.h"

namespace protocol::cdn {

class RTMPSource;

class RtlSession : public base::Session {
  public:
    static constexpr int32_t kLivenessMilliseconds = 5000;

    // An empty `url` plays the channel's own stream location (the primary session).
    RtlSession(base::Manager* manager, const std::string& url);
    // Closes first.
    ~RtlSession() override;

    void onTimer(int32_t timerId, base::Timer& timer, int error) override;
    // Needs the session to be held by a shared pointer; the listener hears of it through a posted call.
    bool open() override;
    bool close() override;
    bool sendMessage(const base::Message& message) override;
    bool sendStreamControl(const base::StreamControlRequest& request) override;

    const std::shared_ptr<RTMPSource>& getSource() const { return source; }

    std::shared_ptr<RTMPSource> source;
    base::Timer timer;
    bool primary;
    std::string url;
};

}  // namespace protocol::cdn
