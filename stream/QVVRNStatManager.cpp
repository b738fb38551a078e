#include "stream/QVVRNStatManager.h"

#include "platform/foundation/RunLoop.h"

QVVRNStatManager& QVVRNStatManager::shared() {
    static QVVRNStatManager manager;
    return manager;
}

void QVVRNStatManager::startObserve() {
    observeOn = true;
    schedule();
}

void QVVRNStatManager::stopObserve() {
    observeOn = false;
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void QVVRNStatManager::reset() {
    stopObserve();
    checks = 0;
    vrnCurrentUrl().clear();
}

void QVVRNStatManager::schedule() {
    if (timer_) {
        timer_->invalidate();
    }
    timer_ = RunLoop::main().performAfter(kCheckInterval, [this] {
        if (!observeOn) {
            return;
        }
        if (!vrnCurrentUrl().empty()) {
            ++checks;
        }
        schedule();
    });
}

std::string& vrnCurrentUrl() {
    static std::string url;
    return url;
}
