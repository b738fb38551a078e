#pragma once
// Observing one key path of an object as a stream of values, the shape reactive code uses: the handler
// hears the current value at once, then the value after every setter call (optionally with the value
// before it; empty at the first call), until the returned disposable is disposed. The object is held
// weakly; once it is gone nothing more comes.

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Disposable.h"
#include "platform/foundation/KeyValueObserving.h"

std::shared_ptr<Disposable> observeValue(const std::shared_ptr<KeyValueObserving>& object,
                                         const std::string& keyPath,
                                         std::function<void(const std::any& value)> next);
std::shared_ptr<Disposable> observeValueAndOld(
    const std::shared_ptr<KeyValueObserving>& object, const std::string& keyPath,
    std::function<void(const std::any& value, const std::any& old)> next);

// The typed form: values of another type than T (or empty ones) are skipped.
template <class T>
std::shared_ptr<Disposable> observeValue(const std::shared_ptr<KeyValueObserving>& object,
                                         const std::string& keyPath,
                                         std::function<void(const T& value)> next) {
    return observeValue(object, keyPath, [next = std::move(next)](const std::any& value) {
        if (const T* typed = std::any_cast<T>(&value)) {
            next(*typed);
        }
    });
}
