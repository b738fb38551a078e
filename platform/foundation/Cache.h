/*
 * Pairs a list ordered by last use with a map from each key to its list node, so a lookup needs no
 * walk through the list. Reads and writes move the node to the front, and trimming takes nodes
 * from the back. The two containers must hold the same keys, so each change updates both under one
 * mutex.
 */
#pragma once
// A thread-safe key-to-value memory cache. With a count limit above 0 it holds at most that many entries
// and lets the least recently used go first.

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

template <typename Key, typename Value>
class Cache {
  public:
    std::optional<Value> objectForKey(const Key& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = index_.find(key);
        if (found == index_.end()) {
            return std::nullopt;
        }
        // Moves the node without copying it, and the iterator kept in index_ stays valid. With a
        // limit of 2, adding a and b, reading a and then adding c drops b.
        order_.splice(order_.begin(), order_, found->second);
        // Copied out under the lock, so later eviction can't affect the caller's value.
        return found->second->second;
    }

    void setObject(Value value, const Key& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = index_.find(key);
        if (found != index_.end()) {
            found->second->second = std::move(value);
            order_.splice(order_.begin(), order_, found->second);
        } else {
            order_.emplace_front(key, std::move(value));
            index_.emplace(key, order_.begin());
        }
        trimLocked();
    }

    void removeObjectForKey(const Key& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = index_.find(key);
        if (found != index_.end()) {
            // The node goes first, since found can't be read once its map entry is erased.
            order_.erase(found->second);
            index_.erase(found);
        }
    }

    void removeAllObjects() {
        std::lock_guard<std::mutex> lock(mutex_);
        order_.clear();
        index_.clear();
    }

    // 0 means no limit.
    void setCountLimit(std::size_t limit) {
        std::lock_guard<std::mutex> lock(mutex_);
        countLimit_ = limit;
        trimLocked();
    }

    std::size_t countLimit() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLimit_;
    }

    std::size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return order_.size();
    }

  private:
    using Entries = std::list<std::pair<Key, Value>>;

    // The caller must already hold mutex_, which is not recursive. The key is read from the last
    // node, so the map entry has to go before the node does.
    void trimLocked() {
        while (countLimit_ > 0 && order_.size() > countLimit_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

    mutable std::mutex mutex_;
    Entries order_;
    std::map<Key, typename Entries::iterator> index_;
    std::size_t countLimit_ = 0;
};
