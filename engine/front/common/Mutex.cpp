#include "engine/front/common/Mutex.h"

#include <cerrno>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"

namespace core::common {

Mutex::Mutex() {
    create();
}

Mutex::~Mutex() {
    if (created_) {
        pthread_mutex_unlock(&mutex_);
        destroy();
    }
}

bool Mutex::create() {
    if (created_) {
        errno = EEXIST;
        return false;
    }
    pthread_mutexattr_t attributes;
    int result = pthread_mutexattr_init(&attributes);
    if (result == 0) {
        result = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
        if (result == 0) {
            result = pthread_mutex_init(&mutex_, &attributes);
        }
        pthread_mutexattr_destroy(&attributes);
    }
    if (result != 0) {
        errno = result;
        Log::error("common::Mutex(%d)::Create object failed (%u:%s)", __LINE__, static_cast<unsigned>(result),
                   getErrorString(result).c_str());
        errno = result;
        return false;
    }
    created_ = true;
    return true;
}

bool Mutex::destroy() {
    if (!created_) {
        errno = ENOENT;
        return false;
    }
    created_ = false;
    int result = pthread_mutex_destroy(&mutex_);
    if (result != 0) {
        errno = result;
        return false;
    }
    return true;
}

bool Mutex::lock() {
    if (!created_) {
        errno = ENOENT;
        return false;
    }
    int result = pthread_mutex_lock(&mutex_);
    if (result != 0) {
        errno = result;
        return false;
    }
    return true;
}

bool Mutex::unlock() {
    if (!created_) {
        errno = ENOENT;
        return false;
    }
    int result = pthread_mutex_unlock(&mutex_);
    if (result != 0) {
        errno = result;
        return false;
    }
    return true;
}

}  // namespace core::common
