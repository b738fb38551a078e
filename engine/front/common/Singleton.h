#pragma once
// Base of the engine's process-wide objects (log, configuration, main service, pools): one instance
// pointer per class, created and destroyed explicitly by the object's owner.

#include <atomic>
#include <utility>

namespace core::common {

template <typename T>
class Singleton {
  public:
    // The instance, or null when none has been created (or it was destroyed).
    static T* getInstance() { return instance_.load(std::memory_order_acquire); }

    // Creates the instance when there is none; returns the instance either way.
    template <typename... Args>
    static T* createInstance(Args&&... args) {
        T* existing = getInstance();
        if (existing != nullptr) {
            return existing;
        }
        T* created = new T(std::forward<Args>(args)...);
        if (!instance_.compare_exchange_strong(existing, created, std::memory_order_acq_rel)) {
            delete created;
            return existing;
        }
        return created;
    }

    static void destroyInstance() { delete instance_.exchange(nullptr, std::memory_order_acq_rel); }

  protected:
    Singleton() = default;
    ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

  private:
    static inline std::atomic<T*> instance_{nullptr};
};

}  // namespace core::common
