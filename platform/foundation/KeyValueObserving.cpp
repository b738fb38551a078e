#include "platform/foundation/KeyValueObserving.h"

#include <algorithm>

namespace {
bool isEmpty(const std::weak_ptr<void>& pointer) {
    std::weak_ptr<void> none;
    return !pointer.owner_before(none) && !none.owner_before(pointer);
}
}  // namespace

KeyValueObserving::Token KeyValueObserving::addObserver(const std::weak_ptr<void>& observer,
                                                        const std::string& keyPath, unsigned options,
                                                        Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->observer = observer.lock().get();
    entry->weakObserver = observer;
    entry->weak = !isEmpty(observer);
    entry->keyPath = keyPath;
    entry->options = options;
    entry->handler = std::move(handler);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entry->token = nextToken_++;
        entries_.push_back(entry);
    }
    if (options & NSKeyValueObservingOptionInitial) {
        KeyValueChange change;
        change.keyPath = keyPath;
        change.initial = true;
        if (options & NSKeyValueObservingOptionNew) {
            change.newValue = valueForKey(keyPath);
        }
        tell(*entry, change);
    }
    return entry->token;
}

void KeyValueObserving::removeObserver(Token token) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [token](const std::shared_ptr<Entry>& entry) {
        if (entry->token != token) {
            return false;
        }
        entry->removed = true;
        return true;
    });
}

void KeyValueObserving::removeObserver(const void* observer, const std::string& keyPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& entry) {
        if (entry->observer != observer || (!keyPath.empty() && entry->keyPath != keyPath)) {
            return false;
        }
        entry->removed = true;
        return true;
    });
}

std::size_t KeyValueObserving::observationCount(const std::string& keyPath) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::count_if(entries_.begin(), entries_.end(), [&](const std::shared_ptr<Entry>& entry) {
        return entry->keyPath == keyPath && (!entry->weak || !entry->weakObserver.expired());
    });
}

void KeyValueObserving::didSetValue(const std::string& keyPath, const std::any& oldValue,
                                    const std::any& newValue) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& entry) {
            return entry->weak && entry->weakObserver.expired();
        });
        for (const auto& entry : entries_) {
            if (entry->keyPath == keyPath) {
                matching.push_back(entry);
            }
        }
    }
    for (const auto& entry : matching) {
        KeyValueChange change;
        change.keyPath = keyPath;
        if (entry->options & NSKeyValueObservingOptionOld) {
            change.oldValue = oldValue;
        }
        if (entry->options & NSKeyValueObservingOptionNew) {
            change.newValue = newValue;
        }
        tell(*entry, change);
    }
}

void KeyValueObserving::tell(const Entry& entry, const KeyValueChange& change) {
    std::shared_ptr<void> keepAlive;
    if (entry.weak) {
        keepAlive = entry.weakObserver.lock();
        if (!keepAlive) {
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (entry.removed) {
            return;
        }
    }
    entry.handler(change);
}
