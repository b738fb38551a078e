/*
 * Supplies the defaults of a protocol session: opening and closing only flip a flag, and sending,
 * withdrawing and speed measuring do nothing until a subclass overrides them. The protocol type
 * and stability are read from the manager, which must therefore outlive these calls.
 */
#include "engine/protocols/base/Session.h"

#include <algorithm>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Protocol.h"

namespace protocol::base {

Session::Session(Manager* owner, const std::string& sessionName) : manager(owner), name(sessionName) {}

void Session::onTimer(int32_t, Timer&, int) {}

bool Session::open() {
    opened = true;
    return true;
}

bool Session::close() {
    opened = false;
    return true;
}

bool Session::sendMessage(const Message&) {
    return false;
}

std::vector<MessageRequest> Session::withdrawOutside(int64_t, int64_t) {
    return {};
}

std::vector<MessageRequest> Session::withdrawPieces(const std::vector<MessageRequest>&) {
    return {};
}

int64_t Session::updateSpeed(int64_t, bool) {
    return -1;
}

bool Session::isStable() const {
    return manager->isStable();
}

int32_t Session::getProtocolType() const {
    return manager->protocolType;
}

const char* Session::getProtocolName() const {
    return protocolName(manager->protocolType);
}

void Session::getTerminalType() {
    if (isStable() || terminalType != 0)
        return;
    terminalType = terminalTypeOf(peerType.empty() ? description : peerType);
}

void Session::armTimer(int32_t timerId, Timer& timer, int32_t milliseconds) {
    // The handler's copy keeps the session alive until it has run, so the session must already be
    // held by a shared pointer; a constructor cannot arm a timer.
    auto self = shared_from_this();
    // Milliseconds become microseconds: 0 is raised to 1 and waits 1000.
    timer.expiresAfter(static_cast<int64_t>(std::max(milliseconds, 1)) * 1000);
    timer.asyncWait([self, timerId, &timer](int error) { self->onTimer(timerId, timer, error); });
}

}  // namespace protocol::base
