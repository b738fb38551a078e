#pragma once
// Peers for channel tests without a network: a protocol manager with nothing to open, whose sessions
// the test makes itself, a node pool that opens no protocol, and a session that keeps every message the
// channel sends it.

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <vector>

#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Session.h"

namespace channel_testing {

class FakeManager : public protocol::base::Manager {
  public:
    FakeManager(boost::asio::io_context& io, protocol::base::EventListener* listener,
                protocol::base::Clock& clock, int32_t protocol)
        : Manager(io, nullptr, listener, protocol, clock) {}
    bool open() override { return true; }
    bool close() override { return true; }
};

// A node pool that opens no protocol at all: the test hands the channel its sessions itself.
class ManagerlessPool : public protocol::base::Pool {
  public:
    using Pool::Pool;
    bool open() override {
        opened = true;
        return true;
    }
};

class RecordingSession : public protocol::base::Session {
  public:
    using Session::Session;
    bool sendMessage(const protocol::base::Message& message) override {
        sent.push_back(message);
        return true;
    }
    bool isConnected() const override { return true; }
    std::vector<protocol::base::Message> sent;
};

}  // namespace channel_testing
