#pragma once
// Key-value observing for the properties of one object, as the phone's automatic notifications work: an
// observer of a key path is told after every call of that property's setter, even when the value did not
// change, with the old and new values it asked for; writes that go around the setter tell nobody. Classes
// whose properties can be observed derive from it and call didSetValue from their setters. Observers may
// add and remove observations while they are told; a removed one is not told any more.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum NSKeyValueObservingOptions : unsigned {
    NSKeyValueObservingOptionNew = 0x01,
    NSKeyValueObservingOptionOld = 0x02,
    // Tells the observer once at registration, with the current value as the new one.
    NSKeyValueObservingOptionInitial = 0x04,
};

// What one observer hears: a value is empty unless its option was asked for (the old one also at the
// initial call). The values hold the property's own type (bool, CGPoint, ...).
struct KeyValueChange {
    std::string keyPath;
    std::any oldValue;
    std::any newValue;
    bool initial = false;
};

class KeyValueObserving {
  public:
    using Handler = std::function<void(const KeyValueChange&)>;
    // Identifies one observation; 0 is never a valid token.
    using Token = std::uint64_t;

    KeyValueObserving() = default;
    virtual ~KeyValueObserving() = default;
    KeyValueObserving(const KeyValueObserving&) = delete;
    KeyValueObserving& operator=(const KeyValueObserving&) = delete;

    // The handler runs while `observer` lives (an empty one: until removed); the observation lapses
    // by itself once the observer is destroyed.
    Token addObserver(const std::weak_ptr<void>& observer, const std::string& keyPath, unsigned options,
                      Handler handler);
    void removeObserver(Token token);
    // The observations of `observer` for `keyPath`, or for every key path when it is empty.
    void removeObserver(const void* observer, const std::string& keyPath = {});
    // Live observations of a key path (for tests and leak checks).
    std::size_t observationCount(const std::string& keyPath) const;

  protected:
    // The current value of an observable key path, for the initial call; empty for unknown paths.
    virtual std::any valueForKey(const std::string& keyPath) const {
        (void)keyPath;
        return {};
    }
    // Setters call this after storing the value (and after reacting to it themselves).
    void didSetValue(const std::string& keyPath, const std::any& oldValue, const std::any& newValue);

  private:
    struct Entry {
        Token token;
        const void* observer;
        std::weak_ptr<void> weakObserver;
        bool weak;
        std::string keyPath;
        unsigned options;
        Handler handler;
        bool removed = false;
    };
    void tell(const Entry& entry, const KeyValueChange& change);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token nextToken_ = 1;
};
