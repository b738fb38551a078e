#pragma once
// The process-wide API configuration: the service hosts and player platform ids deciphered from the
// bundle's "Config.dat", the common query parameters sent with every request, and the operations that turn
// parameter maps into text, percent-encode and merge them.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/TovikHosts.h"
#include "App/API/TovikPlayer.h"

class Bundle;
struct QVUserinfoModel;

// Parameter maps: values of any JSON kind, and the same after conversion to text.
using QVParams = std::map<std::string, nlohmann::json>;
using QVTextParams = std::map<std::string, std::string>;

class TovikAPI {
  public:
    static constexpr const char* kResourceName = "Config";
    static constexpr const char* kResourceType = "dat";

    // Loads the configuration resource of `bundle` with the key of the setting QVSettings::kConfigKey. A
    // missing resource leaves the configuration empty; an unreadable one sets configurationError().
    explicit TovikAPI(const Bundle& bundle);
    // Loads from resource bytes (none: no resource), the key, and the bundle's info dictionary.
    TovikAPI(const std::optional<std::string>& resource, const std::optional<std::string>& key,
             const nlohmann::json& infoDictionary);
    TovikAPI(const TovikAPI&) = delete;
    TovikAPI& operator=(const TovikAPI&) = delete;

    // Made once from the main bundle, safely across threads. A configuration error stops the process:
    // no request can be formed without the configuration.
    static TovikAPI& sharedInstance();

    std::optional<TovikHosts> _hosts;
    std::optional<TovikPlayer> _player;

    // The reason the resource could not be read, when it could not.
    const std::optional<std::string>& configurationError() const { return configurationError_; }

    // Refreshes the time stamp and the per-request entries "token", "nt", "r" and "city".
    void refreshCommonParams();
    // A copy of the common parameters as of the last refresh.
    QVTextParams params() const;
    // Refresh and copy as one step, so that callers on different threads each get a consistent map.
    QVTextParams refreshedParams();

    std::int64_t stamp() const;
    std::string suffix() const;

    // The shared instance's refreshed common parameters, empty values included.
    static QVTextParams commonParams();
    // `buffer` with every entry of `params` turned into text (and percent-encoded when `URLEncode`).
    static QVTextParams stringifyParams(const QVParams* params, bool URLEncode, QVTextParams buffer = {});
    // Later maps win; an empty value is skipped and overrides nothing.
    static QVTextParams mergeParams(const std::vector<QVTextParams>& maps);
    // Common parameters, then `first`, then `second`, merged.
    static QVTextParams paramsByAppend(const QVParams* first, const QVParams* second, bool URLEncode);
    static std::string safeString(const nlohmann::json* value, const std::string& fallback);
    static std::int64_t safeInt(const nlohmann::json* value, std::int64_t fallback);
    static std::string appVersion();
    // "WiFi", "2G"/"3G"/"4G" on cellular, or "NO NET".
    static std::string networkType();

    // The user record stored under "userinfo", or none when absent or not mapping.
    static std::shared_ptr<QVUserinfoModel> storedUser();
    // The token of the stored user, or empty text.
    static std::string storedUserToken();

  private:
    void load(const std::optional<std::string>& resource, const std::optional<std::string>& key,
              const nlohmann::json& infoDictionary);
    void loadCommonParams(const nlohmann::json& section, const nlohmann::json& infoDictionary);
    void loadHosts(const nlohmann::json& section);
    void loadPlayer(const nlohmann::json& section);

    mutable std::mutex mutex_;
    QVTextParams params_;
    std::int64_t stamp_ = 0;
    std::optional<std::string> configurationError_;
};
