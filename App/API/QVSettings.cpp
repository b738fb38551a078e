/*
 * Looks settings up by name, first in a process-wide map of values set at run time and then in the
 * environment. seconds and keyBytes both read through value, so an in-process value wins for them
 * as well. One mutex guards the map.
 */
#include "App/API/QVSettings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/HexDigit.h"

namespace {

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::string>& overrides() {
    static std::map<std::string, std::string> values;
    return values;
}

}  // namespace

std::optional<std::string> QVSettings::value(const std::string& name) {
    {
        std::lock_guard lock(settingsMutex());
        auto it = overrides().find(name);
        if (it != overrides().end()) {
            // An override set to empty text is still returned, so it hides the environment
            // variable; only set with none uncovers it.
            return it->second;
        }
    }
    if (const char* env = std::getenv(name.c_str())) {
        return std::string(env);
    }
    return std::nullopt;
}

double QVSettings::seconds(const std::string& name, double fallback) {
    auto text = value(name);
    if (!text) {
        return fallback;
    }
    double parsed = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), parsed);
    // The whole text must be one finite positive number: "15" and "0.5" are taken, while "15s",
    // "0", "-3" and "inf" give the fallback.
    if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(parsed) || parsed <= 0) {
        return fallback;
    }
    return parsed;
}

void QVSettings::set(const std::string& name, const std::optional<std::string>& value) {
    std::lock_guard lock(settingsMutex());
    if (value) {
        overrides()[name] = *value;
    } else {
        overrides().erase(name);
    }
}

std::optional<std::string> QVSettings::keyBytes(const std::string& name) {
    auto text = value(name);
    if (!text || text->size() != 32) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < text->size(); i += 2) {
        int high = hexDigitValue((*text)[i]);
        int low = hexDigitValue((*text)[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Two digits make one byte, the high one first: "1f" gives 1 * 16 + 15 = 31.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}
