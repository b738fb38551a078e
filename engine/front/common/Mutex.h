#pragma once
// An error-checking mutex: a second lock from the owning thread fails instead of deadlocking, and
// every failure is a false result with the reason left in errno.

#include <pthread.h>

namespace core::common {

class Mutex {
  public:
    // Creates the system mutex; a failure is logged and leaves the object not created.
    Mutex();
    virtual ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool create();
    bool destroy();
    bool lock();
    bool unlock();
    bool isCreated() const { return created_; }

  private:
    bool created_ = false;
    pthread_mutex_t mutex_;
};

}  // namespace core::common
