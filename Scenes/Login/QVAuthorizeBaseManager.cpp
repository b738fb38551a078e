/*
 * Issues the random state of a login attempt and checks a callback's state against it.
 */
#include "Scenes/Login/QVAuthorizeBaseManager.h"

#include <random>

std::shared_ptr<QVAuthorizeBaseManager> QVAuthorizeBaseManager::shareInstance() {
    static auto manager = std::make_shared<QVAuthorizeBaseManager>();
    return manager;
}

std::string QVAuthorizeBaseManager::beginAttempt() {
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string state;
    for (int i = 0; i < 32; ++i) {
        // Each draw modulo 16 picks one hex digit, 4 bits, so 32 digits give 128.
        state += digits[device() % 16];
    }
    pendingState_ = state;
    return state;
}

bool QVAuthorizeBaseManager::takeAttempt(const std::optional<std::string>& state) {
    if (!pendingState_ || !state || *state != *pendingState_) {
        // A wrong state leaves the attempt waiting.
        return false;
    }
    pendingState_.reset();
    return true;
}
