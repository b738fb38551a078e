#include "engine/front/common/ScopedLock.h"

namespace core::common {

ScopedLock::ScopedLock(Mutex& mutex, bool lockNow) : mutex_(mutex) {
    if (lockNow) {
        locked_ = mutex_.lock();
    }
}

ScopedLock::~ScopedLock() {
    if (locked_) {
        mutex_.unlock();
    }
}

}  // namespace core::common
