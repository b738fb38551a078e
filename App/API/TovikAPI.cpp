/*
 * Loads the application's configuration once and supplies the common parameters of its requests.
 * sharedInstance builds the object: the bundled resource is deciphered, parsed as a property list
 * and split into common parameters, hosts and player ids, and a recorded configuration error ends
 * the process. Afterwards refreshedParams rewrites the changing entries (token, network, stamp and
 * city) and hands out a copy, over which paramsByAppend lays the caller's parameters. Those
 * entries and the stamp change while requests run, so they are read and refreshed under one mutex.
 */
#include "App/API/TovikAPI.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "App/API/LevelledLogger.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVDeviceInfo.h"
#include "App/API/QVIntegerTextTransform.h"
#include "App/API/QVLocationManager.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserSession.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UTF8.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The printed description of a value that is not text or a number.
std::string printed(const nlohmann::json* value) {
    if (!value || value->is_null()) {
        return "nil";
    }
    // By default dump throws on text that is not UTF-8; the replace handler substitutes the broken
    // bytes instead.
    return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A whole number as its decimal text; a fraction keeps up to 15 significant digits.
std::string numberText(const nlohmann::json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? "1" : "0";
    }
    // Tested before is_number_integer, which is also true for unsigned values; read as signed, a
    // value above the signed 64-bit maximum would change.
    if (value.is_number_unsigned()) {
        return std::to_string(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    double d = value.get<double>();
    // The bound keeps the cast inside the signed 64-bit range, which ends near 9.22e18. So 3.0
    // gives "3", 0.25 gives "0.25" and 1e19 gives "1e+19".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        return std::to_string(static_cast<std::int64_t>(d));
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", d);
    return buffer;
}

// The port text read as an unsigned 16-bit decimal: an optional "+", "-" only before zero; 0 otherwise.
std::uint16_t portFromText(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // One sign has been removed already; a second one is refused here so that it cannot reach the
    // parser.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') {
        return 0;
    }
    auto value = QVIntegerTextTransform::parseInteger(digits);
    // "+80" gives 80 and "-0" gives 0, while "-1" and "70000" also end as 0, so 0 stands for an
    // unusable port.
    if (!value || *value > 65535 || (negative && *value != 0)) {
        return 0;
    }
    return static_cast<std::uint16_t>(*value);
}

std::string textOrEmpty(const nlohmann::json& section, const char* key) {
    auto it = section.find(key);
    if (it == section.end() || !it->is_string()) {
        return {};
    }
    return it->get<std::string>();
}

}  // namespace

TovikAPI::TovikAPI(const std::optional<std::string>& resource, const std::optional<std::string>& key,
                   const nlohmann::json& infoDictionary) {
    load(resource, key, infoDictionary);
}

void TovikAPI::load(const std::optional<std::string>& resource, const std::optional<std::string>& key,
                    const nlohmann::json& infoDictionary) {
    // A missing resource is not a configuration error: hosts and player simply stay unset, and the
    // code that builds addresses has to allow for that.
    if (!resource) {
        return;
    }
    // The key is checked only once there is a resource to decipher, so a setup without the
    // resource needs no key setting.
    if (!key || key->size() != AESCipher::kKeySize) {
        configurationError_ = "no 16-byte key for the configuration resource (setting PALVUE_CONFIG_KEY)";
        QV_LOG_ERROR(*configurationError_);
        return;
    }
    auto plain = AESCipher::decrypt(*resource, *key);
    if (!plain) {
        configurationError_ = "the configuration resource does not decipher";
        QV_LOG_ERROR(*configurationError_);
        return;
    }
    nlohmann::json root;
    std::shared_ptr<Error> error;
    if (!PropertyListSerialization::propertyListWithData(*plain, root, nullptr, &error)) {
        QV_LOG_ERROR(error ? error->description() : std::string("property list unreadable"));
        configurationError_ = "the configuration resource is not a property list";
        return;
    }
    if (!root.is_object()) {
        configurationError_ = "the configuration resource's root is not a dictionary";
        QV_LOG_ERROR(*configurationError_);
        return;
    }
    // A section that is missing or is not a dictionary is skipped without an error, and the other
    // sections still load.
    if (auto it = root.find("common-params"); it != root.end() && it->is_object()) {
        loadCommonParams(*it, infoDictionary);
    }
    if (auto it = root.find("hosts"); it != root.end() && it->is_object()) {
        loadHosts(*it);
    }
    if (auto it = root.find("player-params"); it != root.end() && it->is_object()) {
        loadPlayer(*it);
    }
}

void TovikAPI::loadHosts(const nlohmann::json& section) {
    // Filled as a local and assigned at the end, so _hosts is either unset or complete, with empty
    // text for each host the section lacks.
    TovikHosts hosts;
    hosts.search = textOrEmpty(section, "search");
    hosts.back = textOrEmpty(section, "back");
    hosts.recommand = textOrEmpty(section, "rec");
    hosts.feedback = textOrEmpty(section, "feedback");
    hosts.user = textOrEmpty(section, "user");
    hosts.audio = textOrEmpty(section, "audio");
    hosts.audioSocketHost = textOrEmpty(section, "audio_socket_host");
    auto port = section.find("audio_socket_port");
    hosts.audioSocketPort =
        portFromText(port != section.end() && port->is_string() ? port->get<std::string>() : "0");
    hosts.play = textOrEmpty(section, "play");
    hosts.share = textOrEmpty(section, "share");
    hosts.stat = textOrEmpty(section, "stat");
    hosts.securityPlay = textOrEmpty(section, "security_play");
    _hosts = hosts;
}

void TovikAPI::loadPlayer(const nlohmann::json& section) {
    auto idOf = [&section](const char* key) {
        auto it = section.find(key);
        // Going through safeInt brings ids given as numbers or as text to the same decimal form; a
        // missing id becomes "0" and logs a warning.
        return std::to_string(safeInt(it == section.end() ? nullptr : &*it, 0));
    };
    TovikPlayer player;
    player.platid = idOf("platid");
    player.netdisk = idOf("nets_splatid");
    player.live = idOf("live_splatid");
    player.splatid = idOf("splatid");
    _player = player;
}

void TovikAPI::refreshCommonParams() {
    // Called for its effect on the stored parameters and the stamp; the returned copy is dropped.
    refreshedParams();
}

QVTextParams TovikAPI::params() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so the caller can go through it while another thread
    // refreshes the parameters.
    return params_;
}

std::int64_t TovikAPI::stamp() const {
    std::lock_guard lock(mutex_);
    return stamp_;
}

std::string TovikAPI::suffix() const {
    // The stamp of the latest refresh, which another thread may have made since the caller's own;
    // the "r" entry of a returned map is the value that belongs to that map.
    return std::to_string(stamp());
}

QVTextParams TovikAPI::commonParams() {
    return sharedInstance().refreshedParams();
}

// Turns each value into text and writes it over the same key in buffer, which is returned
// unchanged when params is null. Unlike mergeParams it keeps empty values. Lists, dictionaries and
// nulls are accepted but logged, a null as "nil".
QVTextParams TovikAPI::stringifyParams(const QVParams* params, bool URLEncode, QVTextParams buffer) {
    if (!params) {
        return buffer;
    }
    for (const auto& [key, value] : *params) {
        std::string text;
        if (value.is_string()) {
            text = value.get<std::string>();
        } else if (value.is_number() || value.is_boolean()) {
            text = numberText(value);
        } else {
            text = printed(&value);
            QV_LOG_WARNING("not support type for key " + key + ":" + text);
        }
        if (URLEncode) {
            // Encoding comes after the conversion to text, so the printed form of a list or
            // dictionary is encoded as well.
            text = addingPercentEncoding(text, CharacterSet::URLQueryAllowedCharacterSet());
        }
        buffer[key] = std::move(text);
    }
    return buffer;
}

QVTextParams TovikAPI::mergeParams(const std::vector<QVTextParams>& maps) {
    QVTextParams merged;
    for (const auto& map : maps) {
        for (const auto& [key, value] : map) {
            // Later maps win, but an empty value never replaces a filled one, and a key that is
            // empty throughout is left out. Merging a=1, b=2 with an empty a and b=3 gives a=1,
            // b=3.
            if (!value.empty()) {
                merged[key] = value;
            }
        }
    }
    return merged;
}

QVTextParams TovikAPI::paramsByAppend(const QVParams* first, const QVParams* second, bool URLEncode) {
    QVTextParams common = sharedInstance().refreshedParams();
    if (URLEncode) {
        for (auto& [key, value] : common) {
            value = addingPercentEncoding(value, CharacterSet::URLQueryAllowedCharacterSet());
        }
    }
    // The order sets the precedence: second wins over first, and both win over the common
    // parameters. The common values were encoded above because stringifyParams only encodes the
    // callers' maps.
    return mergeParams({common, stringifyParams(first, URLEncode), stringifyParams(second, URLEncode)});
}

std::string TovikAPI::safeString(const nlohmann::json* value, const std::string& fallback) {
    if (value && value->is_string()) {
        return value->get<std::string>();
    }
    return fallback;
}

// Reads an integer from a number, a boolean or text. Fractions are cut towards zero, so 2.9 gives
// 2; text the parser refuses gives the fallback silently, while a null pointer or another type
// also logs a warning.
std::int64_t TovikAPI::safeInt(const nlohmann::json* value, std::int64_t fallback) {
    if (value && (value->is_number() || value->is_boolean())) {
        if (value->is_boolean()) {
            return value->get<bool>() ? 1 : 0;
        }
        if (value->is_number_float()) {
            double d = value->get<double>();
            // Casting a double outside the target's range is undefined behaviour, so infinities,
            // NaN and huge values take the fallback instead.
            return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(d) : fallback;
        }
        return value->get<std::int64_t>();
    }
    if (value && value->is_string()) {
        return QVIntegerTextTransform::parseInteger(value->get<std::string>()).value_or(fallback);
    }
    QV_LOG_WARNING("unsupport type covert:" + printed(value));
    return fallback;
}

std::string TovikAPI::appVersion() {
    // Reads the stored map without refreshing it, so asking for the version does not move the
    // request stamp.
    auto params = sharedInstance().params();
    auto it = params.find("appv");
    return it == params.end() ? std::string() : it->second;
}

TovikAPI::TovikAPI(const Bundle& bundle) {
    std::optional<std::string> resource;
    // The resource belongs to the bundle that holds this class: the main bundle.
    auto home = Bundle::mainBundle();
    // A resource that is not in the bundle leaves the optional empty, which load accepts; one that
    // is there but cannot be read is an error.
    if (auto path = home->pathForResource(kResourceName, kResourceType)) {
        resource = FileManager::defaultManager().contentsAtPath(*path);
        if (!resource) {
            configurationError_ = "the configuration resource cannot be read";
            QV_LOG_ERROR(*configurationError_);
            return;
        }
    }
    load(resource, QVSettings::keyBytes(QVSettings::kConfigKey), bundle.infoDictionary());
}

TovikAPI& TovikAPI::sharedInstance() {
    // The language runs this initialiser once even when several threads arrive together. Nothing
    // called from it may call sharedInstance, since re-entering the initialisation of a local
    // static is undefined. The object is never deleted, so the reference stays valid while the
    // process shuts down.
    static TovikAPI* instance = [] {
        auto* api = new TovikAPI(*Bundle::mainBundle());
        // Stopping here means no request is ever built from a half-loaded configuration.
        if (api->configurationError()) {
            QV_LOG(LogLevel::severe, "configuration error: " + *api->configurationError());
            std::abort();
        }
        return api;
    }();
    return *instance;
}

// Takes the resource's entries first and writes the device and application facts after them, so on
// a shared name the built-in value wins. The result is stored as plain text, not percent-encoded;
// encoding is left to the later steps.
void TovikAPI::loadCommonParams(const nlohmann::json& section, const nlohmann::json& infoDictionary) {
    // The resource is outside text: names and texts that are not UTF-8 are kept with the broken bytes
    // replaced, since every request sends them (a JSON body cannot hold them at all).
    QVParams start;
    for (auto it = section.begin(); it != section.end(); ++it) {
        std::string key = it.key();
        if (!isValidUTF8(key)) {
            key = replacingInvalidUTF8(key);
            QV_LOG_WARNING("common parameter name is not UTF-8, kept as " + key);
        }
        nlohmann::json value = it.value();
        if (value.is_string() && !isValidUTF8(value.get_ref<const std::string&>())) {
            value = replacingInvalidUTF8(value.get_ref<const std::string&>());
            QV_LOG_WARNING("common parameter " + key + " is not UTF-8 text, kept as " +
                           value.get<std::string>());
        }
        start[key] = std::move(value);
    }
    auto version = infoDictionary.find("CFBundleShortVersionString");
    start["appv"] =
        version != infoDictionary.end() && version->is_string() ? version->get<std::string>() : "1.0";
    auto facts = QVDeviceInfo::currentFacts();
    char resolution[64];
    // Height comes before width, both rounded to whole numbers: a screen 812 high and 375 wide
    // gives "812_375".
    std::snprintf(resolution, sizeof resolution, "%.0f_%.0f", facts.screenHeight, facts.screenWidth);
    start["resolution"] = resolution;
    start["clientos"] = facts.systemName + facts.systemVersion;
    start["imei"] = "";
    if (facts.deviceIdentifier) {
        start["auid"] = *facts.deviceIdentifier;
        start["lc"] = *facts.deviceIdentifier;
    } else {
        // Without a device identifier, entries of these names from the resource must not pass for
        // one, so they are removed.
        start.erase("auid");
        start.erase("lc");
    }
    // Of the entries started empty here, refreshedParams fills "nt", "r", "token" and "city";
    // "imei" stays empty and so drops out of merged queries.
    start["nt"] = "";
    start["r"] = "";
    start["token"] = "";
    start["city"] = "";
    start["os"] = "iOS";
    start["osv"] = facts.systemVersion;
    start["bd"] = "iPhone";
    start["xh"] = QVDeviceInfo::modelName();
    params_ = stringifyParams(&start, false);
}

// Brings the changing parameters up to date and returns the whole map as it stood at that moment.
// The stamp is in milliseconds: 1.5 seconds since the epoch gives 1500.
QVTextParams TovikAPI::refreshedParams() {
    // Gathered before taking the lock: they read user defaults and device state.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto stamp = static_cast<std::int64_t>(std::chrono::duration<double>(now).count() * 1000.0);
    auto token = storedUserToken();
    auto network = networkType();
    auto city = QVLocationManager::sharedInstance().city();
    std::lock_guard lock(mutex_);
    // The stamp and the "r" text are set under the same lock, so a reader cannot see one without
    // the other.
    stamp_ = stamp;
    params_["token"] = token;
    params_["nt"] = network;
    params_["r"] = std::to_string(stamp);
    params_["city"] = city;
    return params_;
}

std::shared_ptr<QVUserinfoModel> TovikAPI::storedUser() {
    return QVUserSession::storedUser();
}

std::string TovikAPI::storedUserToken() {
    auto user = storedUser();
    // No stored user and a user without a token both give empty text, so the refresh also wipes
    // the token of a session that has ended.
    return user && user->token ? *user->token : std::string();
}

std::string TovikAPI::networkType() {
    switch (QVDeviceInfo::reachabilityStatus()) {
        case QVDeviceInfo::Reachability::WiFi:
            return "WiFi";
        case QVDeviceInfo::Reachability::Cellular:
            return QVDeviceInfo::mobileStatus();
        case QVDeviceInfo::Reachability::None:
            // Leaves the switch for the shared return below, which also covers a status outside
            // the listed cases.
            break;
    }
    return "NO NET";
}
