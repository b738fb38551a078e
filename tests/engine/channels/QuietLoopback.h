#pragma once
// Keeps what a channel under test asks of the engine's own services on loopback, at a port nobody
// answers on: the node pool's GSLB and selector queries and the reports; peer servers listen on
// loopback. Puts the pool's defaults back when it goes.

#include "engine/protocols/base/Pool.h"
#include "engine/transport/Enviroment.h"

namespace channel_testing {

class QuietLoopback {
  public:
    // The node pool's queries only.
    QuietLoopback() : saved_(protocol::base::Pool::defaultSettings()) {
        auto& settings = protocol::base::Pool::defaultSettings();
        settings.gslbHost = "127.0.0.1:9";
        settings.selectorHost = "127.0.0.1:9";
        settings.gslbFallbackAddresses.clear();
    }
    explicit QuietLoopback(core::tarnel::Enviroment& enviroment) : QuietLoopback() {
        enviroment.testReport = true;
        enviroment.testReportAddress = "127.0.0.1:9";
        enviroment.peerListenAddress = "127.0.0.1";
    }
    ~QuietLoopback() { protocol::base::Pool::defaultSettings() = saved_; }
    QuietLoopback(const QuietLoopback&) = delete;
    QuietLoopback& operator=(const QuietLoopback&) = delete;

  private:
    protocol::base::Pool::Settings saved_;
};

}  // namespace channel_testing
