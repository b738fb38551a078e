#pragma once
// Settings of the request frame that differ between builds, test runs and installations (the key of the
// configuration resource, request time-outs). A setting is read from the environment variable of its name;
// a value set in-process wins over the environment.

#include <optional>
#include <string>

class QVSettings {
  public:
    // Names of the settings.
    static constexpr const char* kConfigKey = "PALVUE_CONFIG_KEY";  // 32 hex digits: the 16-byte key
    static constexpr const char* kGetRequestTimeout = "PALVUE_GET_REQUEST_TIMEOUT";
    static constexpr const char* kTypedRequestTimeout = "PALVUE_TYPED_REQUEST_TIMEOUT";
    static constexpr const char* kLegacyRequestTimeout = "PALVUE_LEGACY_REQUEST_TIMEOUT";
    static constexpr const char* kCommandRequestTimeout = "PALVUE_COMMAND_REQUEST_TIMEOUT";
    // The whole of one exchange of the request bases and commands, however steadily the reply drips in.
    static constexpr const char* kRequestTotalTimeout = "PALVUE_REQUEST_TOTAL_TIMEOUT";
    static constexpr double kDefaultRequestTotalTimeout = 60;

    static std::optional<std::string> value(const std::string& name);
    // A positive number of seconds, or `fallback` when the setting is absent or not such a number.
    static double seconds(const std::string& name, double fallback);

    // Sets an in-process value; none removes it.
    static void set(const std::string& name, const std::optional<std::string>& value);

    // The 16 key bytes from a setting of 32 hex digits; none when absent or malformed.
    static std::optional<std::string> keyBytes(const std::string& name);
};
