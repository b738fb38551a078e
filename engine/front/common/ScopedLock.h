#pragma once
// Holds a core::common::Mutex for the life of a scope, unlocking only what it managed to lock.

#include "engine/front/common/Mutex.h"

namespace core::common {

class ScopedLock {
  public:
    explicit ScopedLock(Mutex& mutex, bool lockNow = true);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    bool isLocked() const { return locked_; }

  private:
    Mutex& mutex_;
    bool locked_ = false;
};

}  // namespace core::common
