#pragma once
// The base of a protocol manager: one per protocol in a channel's node pool, owning the sessions of
// its protocol, with timers that keep it alive until they have run.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include "engine/protocols/base/Clock.h"

namespace boost::asio {
class io_context;
}

namespace protocol::base {

class EventListener;
class Pool;
class Session;

class Manager : public std::enable_shared_from_this<Manager> {
  public:
    Manager(boost::asio::io_context& ioService, Pool* pool, EventListener* listener, int32_t protocolType,
            Clock& clock);
    virtual ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    virtual void onTimer(int32_t timerId, Timer& timer, int error);
    virtual void setMaxPeers(int32_t limit) { maxPeers = limit; }
    virtual bool isStable() const { return protocolType == 1; }
    virtual bool open() = 0;
    virtual bool close() = 0;

    // Arms the timer for the given milliseconds (1 at least); `onTimer` runs with this manager held.
    void armTimer(int32_t timerId, Timer& timer, int32_t milliseconds);
    const char* protocolName() const;

    boost::asio::io_context& ioService;
    Clock& clock;
    Pool* pool;
    EventListener* listener;
    std::list<std::shared_ptr<Session>> sessions;
    const int32_t protocolType;
    int32_t state = 0;
    int32_t maxPeers = 20;
    std::string peerId;

  protected:
    // Closes every session and empties the list.
    void closeSessions();
};

}  // namespace protocol::base
