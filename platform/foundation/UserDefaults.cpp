/*
 * The settings are one JSON object in memory, read from the file at construction and written back
 * whole after a change. Typed getters read through objectForKey and typed setters write through
 * setObject, so those two do the locking for them. dirty_ stays set when a write fails, and
 * synchronize and the destructor then try again. The shared instance has a mutex of its own.
 */
#include "platform/foundation/UserDefaults.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Sandbox.h"

namespace {
std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardInstance;

std::string standardPath() {
    std::string identifier = Bundle::mainBundle()->bundleIdentifier().value_or("com.palvue.app");
    return (std::filesystem::path(Sandbox::preferencesDirectory()) / (identifier + ".json")).string();
}

std::optional<double> numberFrom(const nlohmann::json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const char* begin = text.c_str();
        char* end = nullptr;
        // strtod reads the longest numeric start, so "12px" gives 12, while "px" moves nothing and
        // gives no number.
        double parsed = std::strtod(begin, &end);
        if (end != begin) {
            return parsed;
        }
    }
    return std::nullopt;
}

template <typename Int>
Int integerFrom(const nlohmann::json& value) {
    // Integers skip the path through double, which is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (value.is_number_integer()) {
        return static_cast<Int>(value.get<std::int64_t>());
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const char* begin = text.c_str();
        char* end = nullptr;
        long long parsed = std::strtoll(begin, &end, 10);
        // Text that stops at a point or exponent is read again as a double: "1.9e2" would be 1
        // here but becomes 190 below. "2.7" ends as 2.
        if (end != begin && *end != '.' && *end != 'e' && *end != 'E') {
            return static_cast<Int>(parsed);
        }
    }
    auto number = numberFrom(value);
    // Null (a missing key), arrays, objects, unreadable text and infinities end here as 0.
    if (!number || !std::isfinite(*number)) {
        return 0;
    }
    // Out-of-range values saturate instead of being undefined.
    double clamped = std::fmax(std::fmin(*number, 9.2e18), -9.2e18);
    return static_cast<Int>(clamped);
}
}  // namespace

UserDefaults::UserDefaults(std::string path)
    : path_(std::move(path)), values_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {
    auto data = FileManager::defaultManager().contentsAtPath(path_);
    if (data) {
        nlohmann::json parsed;
        // A missing file, text that does not parse or a root that is not an object leaves the
        // empty object in place, so the other methods can count on values_ being an object.
        if (JSONSerialization::JSONObjectWithData(*data, parsed) && parsed.is_object()) {
            *values_ = std::move(parsed);
        }
    }
}

UserDefaults::~UserDefaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dirty_) {
        storeLocked();
    }
}

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
    std::string path = standardPath();
    std::lock_guard<std::mutex> lock(standardMutex);
    // The path is worked out on each call, so a changed sandbox folder brings a new instance.
    // Holders of the old one keep it alive and keep its path.
    if (!standardInstance || standardInstance->path() != path) {
        standardInstance = std::make_shared<UserDefaults>(path);
    }
    return standardInstance;
}

void UserDefaults::resetStandardUserDefaults() {
    std::lock_guard<std::mutex> lock(standardMutex);
    standardInstance.reset();
}

// Expects mutex_ held.
void UserDefaults::storeLocked() {
    std::filesystem::path file(path_);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The replace handler swaps invalid UTF-8 in strings for a replacement character; the default
    // one would throw.
    std::string text = values_->dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    dirty_ = !FileManager::defaultManager().writeToFile(path_, text, true);
}

nlohmann::json UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = values_->find(key);
    // A missing key reads as null, the same as a stored null. The value is a copy, so callers use
    // it without the lock.
    return found == values_->end() ? nlohmann::json() : *found;
}

void UserDefaults::setObject(const nlohmann::json& value, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null means removal, which is how removeObjectForKey works. Removing a key that is not there
    // skips the write.
    if (value.is_null()) {
        if (values_->erase(key) == 0) {
            return;
        }
    } else {
        (*values_)[key] = value;
    }
    storeLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    setObject(nullptr, key);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // Numbers become their JSON text, such as "5" or "1.5"; a stored boolean gives no string.
    if (value.is_number()) {
        return value.dump();
    }
    return std::nullopt;
}

void UserDefaults::setString(const std::string& value, const std::string& key) {
    setObject(value, key);
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Other strings fall through to the number test, so "1" is true, while "NO" and "True"
        // read as 0 and are false.
        if (text == "YES" || text == "yes" || text == "true" || text == "TRUE") {
            return true;
        }
    }
    // The integer form of 0.5 is 0, so floats are tested again as they are. The string "0.5" does
    // not get that second test and is false.
    return integerFrom<std::int64_t>(value) != 0 || (value.is_number_float() && value.get<double>() != 0);
}

void UserDefaults::setBool(bool value, const std::string& key) {
    setObject(value, key);
}

long UserDefaults::integerForKey(const std::string& key) const {
    return integerFrom<long>(objectForKey(key));
}

void UserDefaults::setInteger(long value, const std::string& key) {
    setObject(value, key);
}

std::int64_t UserDefaults::int64ForKey(const std::string& key) const {
    return integerFrom<std::int64_t>(objectForKey(key));
}

void UserDefaults::setInt64(std::int64_t value, const std::string& key) {
    setObject(value, key);
}

double UserDefaults::doubleForKey(const std::string& key) const {
    return numberFrom(objectForKey(key)).value_or(0.0);
}

void UserDefaults::setDouble(double value, const std::string& key) {
    // JSON has no NaN or infinity; those are not stored.
    if (!std::isfinite(value)) {
        // The value stored earlier under the key stays.
        return;
    }
    setObject(value, key);
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> out;
    for (const auto& element : value) {
        // One element of another type rejects the whole array, so callers never get a partial
        // list.
        if (!element.is_string()) {
            return std::nullopt;
        }
        out.push_back(element.get<std::string>());
    }
    return out;
}

void UserDefaults::setStringArray(const std::vector<std::string>& value, const std::string& key) {
    setObject(value, key);
}

std::optional<std::vector<std::int64_t>> UserDefaults::integerArrayForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::int64_t> out;
    for (const auto& element : value) {
        // A float such as 2.0 also counts as another type here.
        if (!element.is_number_integer()) {
            return std::nullopt;
        }
        out.push_back(element.get<std::int64_t>());
    }
    return out;
}

void UserDefaults::setIntegerArray(const std::vector<std::int64_t>& value, const std::string& key) {
    setObject(value, key);
}

nlohmann::json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return *values_;
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changes are written as they are made, so there is work here only after a failed write. The
    // result tells whether the file now holds the current values.
    if (dirty_) {
        storeLocked();
    }
    return !dirty_;
}
