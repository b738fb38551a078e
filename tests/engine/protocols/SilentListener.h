#pragma once
// A protocol event listener that lets every session event pass: tests derive from it and override only
// the events they look at.

#include <memory>

#include "engine/protocols/base/EventListener.h"

namespace protocol_testing {

class SilentListener : public protocol::base::EventListener {
  public:
    void onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>&) override {}
    void onProtocolSessionClose(const std::shared_ptr<protocol::base::Session>&) override {}
    void onProtocolSessionMessage(const std::shared_ptr<protocol::base::Session>&,
                                  const protocol::base::Message&) override {}
    void onProtocolSessionHttp(const std::shared_ptr<protocol::base::Session>&,
                               const std::shared_ptr<core::tarnel::HttpDownloader>&, bool) override {}
};

}  // namespace protocol_testing
