/*
 * Keeps one program-wide provider function, which setProvider() replaces and answerChallenge()
 * calls.
 */
#include "engine/transport/http/LinkProtection.h"

#include <utility>

namespace core::tarnel {

namespace {

// A function-local static is built on first use, so other files' static initialisers may install a
// provider.
LinkProtection::Provider& provider() {
    static LinkProtection::Provider instance;
    return instance;
}

}  // namespace

void LinkProtection::setProvider(Provider value) {
    provider() = std::move(value);
}

std::optional<std::string> LinkProtection::answerChallenge(const std::string& challenge, int32_t& number) {
    number = 0;
    if (!provider())
        return std::nullopt;
    return provider()(challenge, number);
}

}  // namespace core::tarnel
