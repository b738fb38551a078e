#include "engine/front/common/LoopbackGuard.h"

#include "engine/front/common/Log.h"
#include "loopback/LoopbackRule.h"

namespace core::common {

bool LoopbackGuard::enabled() {
    return loopback::LoopbackRule::enabled();
}

bool LoopbackGuard::isLoopback(const std::string& host) {
    return loopback::LoopbackRule::isLoopback(host);
}

bool LoopbackGuard::inNamespaceRange(const std::string& host) {
    return loopback::LoopbackRule::inNamespaceRange(host);
}

bool LoopbackGuard::allow(const std::string& host, const char* who) {
    if (loopback::LoopbackRule::allow(host, who))
        return true;
    // The engine's log too: standard error may be a file no one reads.
    Log::error("core::common::LoopbackGuard(%d)::Refused %s outside loopback (%s)", __LINE__, host.c_str(),
               who);
    return false;
}

}  // namespace core::common
