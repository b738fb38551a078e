#pragma once
// The keychain stand-in: secrets (the session record, outside-account tokens) kept by key in one JSON file,
// <home>/Library/Keychain/secure-store.json, readable and writable by the owner only (0600, folder 0700).
// Every change is written at once through a 0600 temporary file renamed over the old one; the file is read
// on every call, so another process or a restarted one sees the latest values.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class SecureStore {
  public:
    explicit SecureStore(std::string path);

    // The store of the current home folder; a test that changes the home gets a fresh one.
    static std::shared_ptr<SecureStore> standard();

    const std::string& path() const { return path_; }

    std::optional<std::string> stringForKey(const std::string& key) const;
    // False when the file could not be written; the old value then stays.
    bool setString(const std::string& value, const std::string& key);
    // True when the key is absent afterwards.
    bool removeObjectForKey(const std::string& key);
    // Removes every key; true when the file is gone.
    bool removeAll();
    // Values asked for so far, each a read of the file: lets a caller's tests see how often it asks.
    std::size_t lookups() const { return lookups_; }

  private:
    std::string path_;
    mutable std::mutex mutex_;
    mutable std::atomic<std::size_t> lookups_{0};
};
