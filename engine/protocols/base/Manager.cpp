#include "engine/protocols/base/Manager.h"

#include <algorithm>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/base/Session.h"

namespace protocol::base {

Manager::Manager(boost::asio::io_context& io, Pool* owner, EventListener* eventListener, int32_t type,
                 Clock& timerClock)
    : ioService(io), clock(timerClock), pool(owner), listener(eventListener), protocolType(type) {}

Manager::~Manager() = default;

void Manager::onTimer(int32_t, Timer&, int) {}

void Manager::armTimer(int32_t timerId, Timer& timer, int32_t milliseconds) {
    auto self = shared_from_this();
    timer.expiresAfter(static_cast<int64_t>(std::max(milliseconds, 1)) * 1000);
    timer.asyncWait([self, timerId, &timer](int error) { self->onTimer(timerId, timer, error); });
}

const char* Manager::protocolName() const {
    return base::protocolName(protocolType);
}

void Manager::closeSessions() {
    auto closing = std::move(sessions);
    sessions.clear();
    for (auto& session : closing)
        session->close();
}

}  // namespace protocol::base
