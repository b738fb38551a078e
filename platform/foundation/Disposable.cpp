/*
 * Both dispose methods set disposed_ and swap out what they hold under the mutex, then run it
 * after unlocking. Concurrent calls therefore run it once, and an action may call back into the
 * same object without deadlocking.
 */
#include "platform/foundation/Disposable.h"

void Disposable::dispose() {
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (disposed_) {
            return;
        }
        disposed_ = true;
        action.swap(action_);
    }
    if (action) {
        action();
    }
}

bool Disposable::isDisposed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return disposed_;
}

void CompoundDisposable::addDisposable(const std::shared_ptr<Disposable>& disposable) {
    if (!disposable) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!disposed_) {
            members_.push_back(disposable);
            return;
        }
    }
    // Reached only once the compound is disposed; the lock is already released, as the member runs
    // its own code.
    disposable->dispose();
}

void CompoundDisposable::dispose() {
    std::vector<std::shared_ptr<Disposable>> members;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (disposed_) {
            return;
        }
        disposed_ = true;
        members.swap(members_);
    }
    for (const auto& member : members) {
        member->dispose();
    }
}
