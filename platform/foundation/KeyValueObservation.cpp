#include "platform/foundation/KeyValueObservation.h"

namespace {
std::shared_ptr<Disposable> observe(const std::shared_ptr<KeyValueObserving>& object,
                                    const std::string& keyPath,
                                    std::function<void(const KeyValueChange&)> handler) {
    if (!object) {
        return std::make_shared<Disposable>();
    }
    auto token = object->addObserver(
        {}, keyPath,
        NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld,
        std::move(handler));
    std::weak_ptr<KeyValueObserving> weak = object;
    return std::make_shared<Disposable>([weak, token] {
        if (auto owner = weak.lock()) {
            owner->removeObserver(token);
        }
    });
}
}  // namespace

std::shared_ptr<Disposable> observeValue(const std::shared_ptr<KeyValueObserving>& object,
                                         const std::string& keyPath,
                                         std::function<void(const std::any& value)> next) {
    return observe(object, keyPath,
                   [next = std::move(next)](const KeyValueChange& change) { next(change.newValue); });
}

std::shared_ptr<Disposable> observeValueAndOld(
    const std::shared_ptr<KeyValueObserving>& object, const std::string& keyPath,
    std::function<void(const std::any& value, const std::any& old)> next) {
    return observe(object, keyPath, [next = std::move(next)](const KeyValueChange& change) {
        next(change.newValue, change.initial ? std::any() : change.oldValue);
    });
}
