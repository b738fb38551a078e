#pragma once
// Small persistent settings by key. The standard instance keeps them in the JSON file
// <home>/Library/Preferences/<bundle identifier>.json (readable with jq); every change is written through
// at once, by a temporary file renamed over the old one, so a crash never leaves half a file and a restarted
// process sees every value set before. Getters convert as the phone does: a missing or unconvertible value
// gives 0, false or empty.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class UserDefaults {
  public:
    // Settings kept in the file at `path` (read now if it exists).
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The app's settings for the current home folder and bundle identifier; a test that changes the home
    // gets a fresh instance for it.
    static std::shared_ptr<UserDefaults> standardUserDefaults();
    static void resetStandardUserDefaults();

    const std::string& path() const { return path_; }

    // The stored value, null when absent.
    nlohmann::json objectForKey(const std::string& key) const;
    // Setting null removes the key.
    void setObject(const nlohmann::json& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Text as stored, or a number written as text.
    std::optional<std::string> stringForKey(const std::string& key) const;
    void setString(const std::string& value, const std::string& key);
    // true for true, a non-zero number, or text "YES"/"yes"/"true"/"TRUE"/ a non-zero number.
    bool boolForKey(const std::string& key) const;
    void setBool(bool value, const std::string& key);
    // From a number (truncated), a boolean or text holding a number.
    long integerForKey(const std::string& key) const;
    void setInteger(long value, const std::string& key);
    std::int64_t int64ForKey(const std::string& key) const;
    void setInt64(std::int64_t value, const std::string& key);
    double doubleForKey(const std::string& key) const;
    void setDouble(double value, const std::string& key);
    // Empty unless every element has the asked kind.
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
    void setStringArray(const std::vector<std::string>& value, const std::string& key);
    std::optional<std::vector<std::int64_t>> integerArrayForKey(const std::string& key) const;
    void setIntegerArray(const std::vector<std::int64_t>& value, const std::string& key);

    // All settings as one object.
    nlohmann::json dictionaryRepresentation() const;

    // Writes the settings out if a previous write failed; true when the file holds them all.
    bool synchronize();

  private:
    void storeLocked();

    std::string path_;
    mutable std::mutex mutex_;
    std::unique_ptr<nlohmann::json> values_;
    bool dirty_ = false;
};
