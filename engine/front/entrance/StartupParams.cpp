#include "engine/front/entrance/StartupParams.h"

#include <cstdio>
#include <vector>

#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/Value.h"

namespace core::entrance {

namespace {

constexpr size_t kMaxConfigLine = 102399;

struct KeyMapping {
    const char* startKey;
    const char* configKey;
};

constexpr KeyMapping kMappings[] = {
    {"log_file", "log.file"},
    {"log_level", "log.level"},
    {"log_type", "log.type"},
    {"log_tag", "log.tag"},
    {"log_backup_mode", "log.backupMode"},
    {"log_time_capacity", "log.timeCapacity"},
    {"log_size_capacity", "log.sizeCapacity"},
    {"data_dir", "core.data.directory"},
    {"vrn_home", "core.data.home"},
    {"mmdsize", "core.storage.maxMemoryDataSize"},
    {"address", "core.envoriment.listenAddress"},
    {"peer_address", "core.envoriment.peerListenAddress"},
    {"hwtype", "core.envoriment.deviceType"},
    {"os_version", "core.envoriment.deviceSysVersion"},
    {"ostype", "core.envoriment.osType"},
    {"proxy", "core.envoriment.globalProxyUrl"},
    {"tss", "core.envoriment.defaultGslbTss"},
    {"m3v", "core.envoriment.defaultGslbM3v"},
    {"expect", "core.envoriment.defaultGslbExpect"},
    {"app_id", "core.envoriment.externalAppId"},
    {"lsmonly", "core.envoriment.liveStorageMemoryOnly"},
    {"vsmonly", "core.envoriment.vodStorageMemoryOnly"},
    {"ssl_auth", "core.envoriment.sslAuthEnabled"},
    {"cdn_keepalive", "core.envoriment.cdnKeepAlive"},
    {"app_version", "core.envoriment.externalAppVersion"},
    {"app_channel", "core.envoriment.externalAppChannel"},
    {"enable_rtl_stream", "core.envoriment.rtlStreamEnabled"},
    {"disable_rtmfp", "core.envoriment.protocolRtmfpDisabled"},
    {"disable_websocket", "core.envoriment.protocolWebsocketDisabled"},
    {"disable_webrtc", "core.envoriment.protocolWebrtcDisabled"},
    {"download_parallel_count", "core.envoriment.downloadParallelCount"},
    {"download_unsized_limit", "core.envoriment.downloadUnsizedLimit"},
    {"download_save_wait", "core.envoriment.downloadSaveWait"},
    {"download_save_meta_interval", "core.envoriment.downloadSaveMetaStateInterval"},
    {"download_primarys", "core.envoriment.downloadCopyPrimary"},
    {"download_concurrents", "core.envoriment.downloadConcurrents"},
    {"download_check_space", "core.envoriment.downloadCheckSpace"},
    {"auto_download", "core.envoriment.autoDownload"},
    {"download_meta_secret", "core.envoriment.downloadMetaSecret"},
    {"traffic_report", "core.envoriment.trafficReport"},
    {"play_frame_stage_report", "core.envoriment.playFrameStageReport"},
    {"cdn_quality_report", "core.envoriment.cdnQualityReport"},
    {"channel_max_count", "logic.channel.channelCapacity"},
    {"channel_default_multi", "logic.channel.defaultMultiMode"},
    {"uuid", "core.uuid"},
    {"sdk", "core.sdk"},
    {"auto_active", "core.entrance.hlsServer.autoActive"},
    {"root_domain", "core.envoriment.rootDomain"},
    {"service_host", "core.envoriment.serviceHost"},
    {"gslb_host", "core.protocol.gslbHost"},
    {"gslb_backups", "core.envoriment.gslbBackupAddresses"},
    {"gslb_proxy", "core.envoriment.gslbProxyHost"},
    {"selector_host", "core.protocol.selectorHost"},
    {"time_host", "logic.auth.timeHost"},
    {"date_source", "logic.auth.dateSource"},
    {"link_protect", "logic.auth.linkProtect"},
    {"link_secret", "logic.auth.linkSecret"},
    {"kwal_session_key", "logic.gslb.kwalSessionKey"},
    {"kwal_tenant_id", "logic.gslb.kwalTenantId"},
    {"kwal_channel_id", "logic.gslb.kwalChannelId"},
    {"kwal_credential", "logic.gslb.kwalCredential"},
    {"signature_suffix", "logic.channel.signatureSuffix"},
    {"stream_key", "logic.channel.streamDefaultKey"},
    {"stream_keys", "logic.channel.streamKeys"},
    {"dcache_enabled", "core.data.cacheEnabled"},
    {"dcache_dir", "core.data.cacheDirectory"},
    {"dcache_capacity", "core.data.cacheDataCapacity"},
    {"dcache_maxcount", "core.data.cacheMaxItemCount"},
    {"dcache_maxtime", "core.data.cacheMaxReserveTime"},
    {"show_orvu_cks", "core.envoriment.showOrvuCks"},
    {"cmf_version", "core.envoriment.cmfVersion"},
    {"ovc_player_version", "core.envoriment.ovcPlayerVersion"},
    {"cmfid", "core.envoriment.cmfid"},
    {"device_id", "core.envoriment.deviceId"},
    {"verify_piece", "core.envoriment.verifyPiece"},
    {"test_report", "core.envoriment.testReport"},
    {"test_report_address", "core.envoriment.testReportAddress"},
    {"device_screen_resolution", "core.envoriment.deviceScreenResolution"},
    {"device_screen_size", "core.envoriment.deviceScreenSize"},
    {"external_storage_size", "core.envoriment.externalStorageSize"},
    {"internal_storage_size", "core.envoriment.internalStorageSize"},
    {"device_dpi", "core.envoriment.deviceDpi"},
};

// The start values that are secrets or credentials.
constexpr const char* kSecretKeys[] = {"download_meta_secret", "link_secret",      "kwal_session_key",
                                       "kwal_credential",      "signature_suffix", "stream_key",
                                       "stream_keys"};

// A name of the start text as parsePairs reads it.
std::string parsedName(std::string name) {
    core::common::makeLower(name);
    return core::common::trim(name);
}

bool isSecretKey(const std::string& name) {
    for (const char* key : kSecretKeys) {
        if (name == key)
            return true;
    }
    return false;
}

void parsePairs(const std::string& text, core::common::QueryMap& map) {
    core::common::parseQueryString(text, map, '&', '=', true, true, true);
    map.erase("");
}

std::string readFirstLine(const std::string& path) {
    std::string line;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return line;
    std::vector<char> buffer(kMaxConfigLine + 1, '\0');
    if (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file) != nullptr)
        line = buffer.data();
    std::fclose(file);
    return core::common::trim(line);
}

}  // namespace

std::string redactAddress(const std::string& value) {
    size_t scheme = value.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = value.find_first_of("/?#", start);
    size_t at = value.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start)
        return value;
    return value.substr(0, start) + "***" + value.substr(at);
}

void loadStartupParams(const std::string& text, const std::string& configFile, json::Value& params,
                       std::string& localParams) {
    core::common::QueryMap map;
    parsePairs(text, map);
    std::string path = configFile;
    if (path.empty()) {
        auto dataDir = map.find("data_dir");
        if (dataDir != map.end() && !dataDir->second.empty())
            path = core::common::urlDecode(dataDir->second) + "/" + kConfigFileName;
    }
    localParams.clear();
    if (!path.empty())
        localParams = readFirstLine(path);
    if (!localParams.empty())
        parsePairs(localParams, map);
    for (auto& entry : map)
        entry.second = core::common::urlDecode(entry.second);

    int32_t port = 0;
    auto portEntry = map.find("port");
    if (portEntry == map.end())
        portEntry = map.find("http_port");
    if (portEntry != map.end())
        port = core::common::toInt(portEntry->second, 0);

    for (const auto& mapping : kMappings) {
        auto found = map.find(mapping.startKey);
        if (found != map.end())
            params[mapping.configKey] = json::Value(found->second);
    }
    params["core.entrance.hlsServer.port"] = json::Value(port);
}

std::string redactStartupText(const std::string& text) {
    std::vector<std::string> pairs;
    core::common::splitChar(text, pairs, '&', -1, false, -1);
    std::string out;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0)
            out += "&";
        size_t equals = pairs[i].find('=');
        if (equals == std::string::npos) {
            out += pairs[i];
            continue;
        }
        std::string value = core::common::urlDecode(pairs[i].substr(equals + 1));
        // Secrets and credentials are never shown, not even in part, however their name is spelled.
        const bool secret = isSecretKey(parsedName(pairs[i].substr(0, equals)));
        std::string hidden = secret ? std::string("***") : redactAddress(value);
        out += hidden == value ? pairs[i] : pairs[i].substr(0, equals + 1) + hidden;
    }
    return out;
}

}  // namespace core::entrance
