#include <cstdlib>

#include "engine/transport/Enviroment.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/NetworkHelper.h"
#include "engine/front/common/ProcessInfo.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/Context.h"
#include "engine/transport/TarnelVersion.h"
#include "engine/transport/http/HttpRedaction.h"

namespace core::tarnel {

namespace {

bool isMemoryOnlyId(int32_t id, bool includeThousand) {
    return id < 10 || (id >= 11 && id <= 20) || id == 821 || id == 822 || (includeThousand && id == 1000) ||
           id == 103300 || (id >= 2000 && id <= 2999);
}

void takeText(const json::Value& config, const char* key, std::string& field) {
    if (config.isMember(key))
        field = config[key].asString();
}

void takeInt(const json::Value& config, const char* key, int32_t& field) {
    if (config.isMember(key))
        field = config[key].asInt();
}

void takeBool(const json::Value& config, const char* key, bool& field) {
    if (config.isMember(key))
        field = config[key].asBool();
}

const char* const kServiceRoles[] = {
    Enviroment::kLogHost,         Enviroment::kSelectorHost, Enviroment::kReportHost,
    Enviroment::kTrackerHost,     Enviroment::kPlayLogHost,  Enviroment::kAntiLeechHost,
    Enviroment::kPlatformApiHost, Enviroment::kLiveGslbHost, Enviroment::kVodGslbHost,
    Enviroment::kSecondGslbHost,  Enviroment::kFirstWebHost, Enviroment::kSecondWebHost};

bool isServiceRole(const std::string& host) {
    for (const char* role : kServiceRoles) {
        if (host == role)
            return true;
    }
    return false;
}

// One root domain's replacement names, in the order of the roles.
std::map<std::string, std::string> partnerTable(const std::string& suffix) {
    std::map<std::string, std::string> table;
    for (const char* role : kServiceRoles) {
        std::string host = role;
        table[host] = host.substr(0, host.find(".tovik.example")) + "." + suffix;
    }
    return table;
}

}  // namespace

Enviroment::Enviroment() : customContextParams(json::objectValue), customMediaParams(json::objectValue) {
    moduleVersion = core::common::format("VRN-%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch);
    uint32_t values[6];
    for (auto& value : values)
        value = static_cast<uint32_t>(std::rand());
    moduleId = core::common::format("%08x%08x%08x%08x", values[0] * values[1], values[2] * values[3],
                                    values[4] * values[5], static_cast<uint32_t>(std::time(nullptr)));
    externalAppPackageName = core::common::getProcessName();
    testReportAddress = std::string(kTestReportHost) + ":19999";
    // Test runs name a loopback stand-in for every service this way, whichever way the engine was started.
    if (const char* host = std::getenv("VRN_SERVICE_HOST"))
        serviceHost = host;
}

Enviroment::~Enviroment() = default;

void Enviroment::load(const json::Value& config) {
    if (config.isMember("core.envoriment.externalAppPackageName")) {
        externalAppPackageName = config["core.envoriment.externalAppPackageName"].asString();
    } else {
        externalAppPackageName = core::common::getProcessName();
    }
    takeBool(config, "core.envoriment.rtlStreamEnabled", rtlStreamEnabled);
    takeBool(config, "core.envoriment.liveStorageMemoryOnly", liveStorageMemoryOnly);
    takeBool(config, "core.envoriment.vodStorageMemoryOnly", vodStorageMemoryOnly);
    takeText(config, "core.envoriment.listenAddress", listenAddress);
    takeText(config, "core.envoriment.peerListenAddress", peerListenAddress);
    takeText(config, "core.envoriment.deviceType", deviceType);
    takeText(config, "core.envoriment.osType", osType);
    takeText(config, "core.envoriment.rootDomain", rootDomain);
    takeText(config, "core.envoriment.serviceHost", serviceHost);
    takeText(config, "core.envoriment.externalAppId", externalAppId);
    takeText(config, "core.envoriment.externalAppVersion", externalAppVersion);
    takeText(config, "core.envoriment.externalAppChannel", externalAppChannel);
    takeInt(config, "core.envoriment.specialPlayerTimeOffset", specialPlayerTimeOffset);
    takeInt(config, "core.envoriment.specialPlayerTimeLimit", specialPlayerTimeLimit);
    if (config.isMember("core.envoriment.globalProxyUrl")) {
        setGlobalProxy(config["core.envoriment.globalProxyUrl"].asString());
    }
    takeText(config, "core.envoriment.gslbBackupAddresses", gslbBackupList);
    takeText(config, "core.envoriment.gslbProxyHost", gslbProxyHost);
    takeText(config, "core.envoriment.defaultGslbTss", defaultGslbTss);
    takeText(config, "core.envoriment.defaultGslbM3v", defaultGslbM3v);
    takeText(config, "core.envoriment.defaultGslbExpect", defaultGslbExpect);
    takeBool(config, "core.envoriment.protocolRtmfpDisabled", protocolRtmfpDisabled);
    takeBool(config, "core.envoriment.protocolWebsocketDisabled", protocolWebsocketDisabled);
    takeBool(config, "core.envoriment.protocolWebrtcDisabled", protocolWebrtcDisabled);
    takeBool(config, "core.envoriment.cdnKeepAlive", cdnKeepAlive);
    takeInt(config, "core.envoriment.downloadParallelCount", downloadParallelCount);
    takeInt(config, "core.envoriment.downloadSaveMetaStateInterval", downloadSaveMetaStateInterval);
    takeInt(config, "core.envoriment.downloadCopyPrimary", downloadCopyPrimary);
    takeInt(config, "core.envoriment.downloadConcurrents", downloadConcurrents);
    takeBool(config, "core.envoriment.downloadCheckSpace", downloadCheckSpace);
    if (config.isMember("core.envoriment.downloadUnsizedLimit") &&
        config["core.envoriment.downloadUnsizedLimit"].asInt64() > 0)
        downloadUnsizedLimit = config["core.envoriment.downloadUnsizedLimit"].asInt64();
    if (config.isMember("core.envoriment.downloadSaveWait")) {
        // A day at most, so that the timer's deadline stays far inside its clock's range.
        const int64_t wait = config["core.envoriment.downloadSaveWait"].asInt64();
        if (wait > 0 && wait <= int64_t{86400000})
            downloadSaveWait = wait;
    }
    takeBool(config, "core.envoriment.autoDownload", autoDownload);
    takeText(config, "core.envoriment.downloadMetaSecret", downloadMetaSecret);
    takeBool(config, "core.envoriment.trafficReport", trafficReport);
    takeBool(config, "core.envoriment.playFrameStageReport", playFrameStageReport);
    takeBool(config, "core.envoriment.showOrvuCks", showOrvuCks);
    takeBool(config, "core.envoriment.verifyPiece", verifyPiece);
    takeBool(config, "core.envoriment.testReport", testReport);
    takeText(config, "core.envoriment.testReportAddress", testReportAddress);
    takeText(config, "core.envoriment.cmfVersion", cmfVersion);
    takeText(config, "core.envoriment.ovcPlayerVersion", ovcPlayerVersion);
    takeText(config, "core.envoriment.deviceId", deviceId);
    takeText(config, "core.envoriment.cmfid", cmfid);
    takeText(config, "core.envoriment.deviceScreenResolution", deviceScreenResolution);
    takeText(config, "core.envoriment.deviceScreenSize", deviceScreenSize);
    takeText(config, "core.envoriment.deviceDpi", deviceDpi);
    takeText(config, "core.envoriment.deviceSysVersion", deviceSysVersion);
    takeText(config, "core.envoriment.externalStorageSize", externalStorageSize);
    takeText(config, "core.envoriment.internalStorageSize", internalStorageSize);
    if (downloadCopyPrimary < 1)
        downloadCopyPrimary = 1;
    if (externalAppId.empty() || externalAppId == "0")
        externalAppId = "1";
    externalAppIdValue = core::common::toInt(externalAppId, externalAppIdValue);
    if (!config.isMember("core.envoriment.liveStorageMemoryOnly")) {
        liveStorageMemoryOnly = isMemoryOnlyId(externalAppIdValue, true);
    }
    if (!config.isMember("core.envoriment.vodStorageMemoryOnly")) {
        vodStorageMemoryOnly = isMemoryOnlyId(externalAppIdValue, false);
    }
    // The local server answers play and control requests without authentication, so it listens on
    // loopback unless the configuration names an address explicitly.
    if (listenAddress.empty())
        listenAddress = "127.0.0.1";
    // Serving peers on other hosts is what those servers are for.
    if (peerListenAddress.empty())
        peerListenAddress = "0.0.0.0";
    takeBool(config, "core.envoriment.sslAuthEnabled", sslAuthEnabled);
    dataHome = config["core.data.home"].asString();
    dataDirectory = config["core.data.directory"].asString();
    if (dataHome.empty())
        dataHome = dataDirectory;
    buildDomainHostTables();
    for (auto& state : channelStates)
        state = ChannelState();
    loadSystemInfo();
}

void Enviroment::buildDomainHostTables() {
    for (auto& [host, replacement] : partnerTable("partner1.example")) {
        domainHostTables[kFirstPartnerDomain][host] = replacement;
    }
    for (auto& [host, replacement] : partnerTable("partner2.example")) {
        domainHostTables[kSecondPartnerDomain][host] = replacement;
    }
    domainHostTables[kReportDomain][kFirstWebHost] = "www.report.example";
    domainHostTables[kReportDomain][kSecondWebHost] = "m.report.example";
    domainHostTables[kRegionalDomain][kFirstWebHost] = "www.regional.example";
}

void Enviroment::loadSystemInfo() {
    core::common::SystemInfo info;
    core::common::getSystemInfo(info);
    systemInfoText = info.text;
    systemInfoValue = static_cast<int64_t>(info.value);
    systemInfoCount = info.count;
}

void Enviroment::setGlobalProxy(const std::string& url) {
    std::string scheme, host, directory, path;
    uint16_t port = 0;
    core::common::parseUrl(url, scheme, host, port, directory, path, false);
    if (port != 65535 && !host.empty() && host != "localhost") {
        globalProxyUrl = url;
        core::common::Log::info("core::tarnel::Enviroment(%d)::Set global proxy to url(%s), port(%u)",
                                __LINE__, redactUrl(url).c_str(), static_cast<unsigned>(port));
    } else {
        globalProxyUrl.clear();
        core::common::Log::info("core::tarnel::Enviroment(%d)::Set global proxy url but invalid(%s), clean",
                                __LINE__, redactUrl(url).c_str());
    }
}

std::string Enviroment::mapDomain(const std::string& host) const {
    // The root domain's own table first, then the service host for the well-known names it leaves.
    if (!rootDomain.empty()) {
        auto table = domainHostTables.find(rootDomain);
        if (table != domainHostTables.end()) {
            auto entry = table->second.find(host);
            if (entry != table->second.end())
                return entry->second;
        }
    }
    return !serviceHost.empty() && isServiceRole(host) ? serviceHost : host;
}

int64_t Enviroment::serverTimeNow() const {
    int64_t uptime = core::common::getSystemUptime();
    if (uptime >= 1 && syncServerTime > 0)
        return syncServerTime + uptime / 1000000 - syncLocalUptime;
    return static_cast<int64_t>(std::time(nullptr));
}

void Enviroment::setNetworkType(unsigned type) {
    if (type > 7)
        return;
    networkType = static_cast<int32_t>(type);
    p2pEnabled = !isMobileNetwork();
}

bool Enviroment::isMobileNetwork() const {
    return networkType == 2 || networkType == 4 || networkType == 5 || networkType == 6;
}

bool Enviroment::isMemoryOnlyApp() const {
    return isMemoryOnlyId(externalAppIdValue, false);
}

void Enviroment::loadAppParams(const std::map<std::string, std::string>& params) {
    auto take = [&](const char* key, std::string& field, bool onlyWhenEmpty) {
        auto found = params.find(key);
        if (found == params.end() || found->second.empty())
            return;
        if (onlyWhenEmpty && !field.empty())
            return;
        field = found->second;
    };
    take("app_id", externalAppId, false);
    take("app_version", externalAppVersion, false);
    take("app_channel", externalAppChannel, false);
    take("hwtype", deviceType, true);
    take("ostype", osType, true);
}

void Enviroment::syncClientInfo(Context& context) {
    auto exchange = [](std::string& setting, std::string& value) {
        if (!value.empty()) {
            setting = value;
        } else if (!setting.empty()) {
            value = setting;
        }
    };
    exchange(clientGeo, context.geo);
    exchange(clientGeoName, context.geoName);
    exchange(clientIp, context.clientIp);
}

void Enviroment::cacheKeyData(const std::string& key, const std::string& data) {
    while (keyDataCache.size() > 2) {
        auto newest = keyDataCache.begin();
        for (auto it = keyDataCache.begin(); it != keyDataCache.end(); ++it) {
            if (it->second.first > newest->second.first)
                newest = it;
        }
        keyDataCache.erase(newest);
    }
    keyDataCache[key] = {core::common::getCurrentTime(), data};
}

int Enviroment::allocChannelState(const std::string& channelId) {
    int slot = 0;
    for (int i = 0; i < kChannelStateCount; ++i) {
        if (channelStates[i].used == 0) {
            slot = i;
            break;
        }
    }
    ChannelState& state = channelStates[slot];
    state = ChannelState();
    state.used = 1;
    std::memcpy(state.key, channelId.data(), std::min<size_t>(channelId.size(), sizeof(state.key)));
    return slot;
}

bool Enviroment::freeChannelState(const std::string& channelId) {
    char key[32] = {};
    std::memcpy(key, channelId.data(), std::min<size_t>(channelId.size(), sizeof(key)));
    for (auto& state : channelStates) {
        if (std::memcmp(state.key, key, sizeof(key)) == 0) {
            state = ChannelState();
            return true;
        }
    }
    return false;
}

ChannelState* Enviroment::getChannelState(int slot) {
    if (slot < 0 || slot >= kChannelStateCount)
        return nullptr;
    return &channelStates[slot];
}

ChannelState* Enviroment::lookupChannelState(const std::string& key) {
    if (key.size() < 32)
        return nullptr;
    for (auto& state : channelStates) {
        if (std::memcmp(state.key, key.data(), sizeof(state.key)) == 0)
            return &state;
    }
    return nullptr;
}

ChannelState* Enviroment::findChannelState(const std::string& url) {
    return lookupChannelState(core::common::md5Hex(url, false));
}

std::string Enviroment::getLocalAddresses(const std::string& separator) {
    std::vector<core::common::NetworkInterface> interfaces;
    core::common::NetworkHelper::getInterfaces(interfaces);
    std::string result;
    for (const auto& item : interfaces) {
        for (const auto& address : item.address) {
            std::string ip = address.getIp();
            if (ip.empty() || ip == "0.0.0.0" || ip == "127.0.0.1")
                continue;
            if (!result.empty())
                result += separator;
            result += ip;
        }
    }
    return result;
}

std::string Enviroment::getMacAddresses() {
    std::vector<core::common::NetworkInterface> interfaces;
    core::common::NetworkHelper::getInterfaces(interfaces);
    std::string result;
    for (const auto& item : interfaces) {
        if (item.physicalAddress.empty() || item.physicalAddress == "00-00-00-00-00-00")
            continue;
        if (!result.empty())
            result += ",";
        result += item.physicalAddress;
    }
    return result;
}

std::string Enviroment::getActiveMacAddresses() {
    std::vector<core::common::NetworkInterface> interfaces;
    core::common::NetworkHelper::getInterfaces(interfaces);
    std::string result;
    for (const auto& item : interfaces) {
        if (item.physicalAddress.empty() || item.physicalAddress == "00-00-00-00-00-00")
            continue;
        for (const auto& address : item.address) {
            std::string ip = address.getIp();
            if (ip.empty() || ip == "0.0.0.0")
                continue;
            if (!result.empty())
                result += ",";
            result += item.physicalAddress;
        }
    }
    return result;
}

void Enviroment::toJson(json::Value& out) const {
    out["debug"] = json::Value(debug);
    out["p2pEnabled"] = json::Value(p2pEnabled);
    out["p2pUploadEnabled"] = json::Value(p2pUploadEnabled);
    out["rtlStreamEnabled"] = json::Value(rtlStreamEnabled);
    out["liveStorageMemoryOnly"] = json::Value(liveStorageMemoryOnly);
    out["vodStorageMemoryOnly"] = json::Value(vodStorageMemoryOnly);
    out["cdnKeepAlive"] = json::Value(cdnKeepAlive);
    out["networkType"] = json::Value(networkType);
    out["externalAppId"] = json::Value(externalAppId);
    out["externalAppVersion"] = json::Value(externalAppVersion);
    out["externalAppChannel"] = json::Value(externalAppChannel);
    out["externalAppPackageName"] = json::Value(externalAppPackageName);
    out["moduleVersion"] = json::Value(moduleVersion);
    out["moduleId"] = json::Value(moduleId);
    out["listenAddress"] = json::Value(listenAddress);
    out["clientGeo"] = json::Value(clientGeo);
    out["clientGeoName"] = json::Value(clientGeoName);
    out["clientIp"] = json::Value(clientIp);
    out["deviceType"] = json::Value(deviceType);
    out["osType"] = json::Value(osType);
    out["rootDomain"] = json::Value(rootDomain);
    out["serviceHost"] = json::Value(serviceHost);
    out["globalProxyUrl"] = json::Value(globalProxyUrl);
    out["defaultGslbTss"] = json::Value(defaultGslbTss);
    out["defaultGslbM3v"] = json::Value(defaultGslbM3v);
    out["defaultGslbExpect"] = json::Value(defaultGslbExpect);
    out["hlsServerPort"] = json::Value(static_cast<int>(hlsServerPort));
    out["livePlayOffset"] = json::Value(livePlayOffset);
    out["specialPlayerTimeOffset"] = json::Value(specialPlayerTimeOffset);
    out["specialPlayerTimeLimit"] = json::Value(specialPlayerTimeLimit);
    out["downloadSpeedRatio"] = json::Value(downloadSpeedRatio);
    out["customContextParams"] = customContextParams;
    out["customMediaParams"] = customMediaParams;
    out["keyDataCacheCount"] = json::Value(static_cast<int>(keyDataCache.size()));
    out["protocolCdnDisabled"] = json::Value(protocolCdnDisabled);
    out["protocolRtmfpDisabled"] = json::Value(protocolRtmfpDisabled);
    out["protocolWebsocketDisabled"] = json::Value(protocolWebsocketDisabled);
    out["protocolWebrtcDisabled"] = json::Value(protocolWebrtcDisabled);
}

void Enviroment::clearTables() {
    domainHostTables.clear();
    keyDataCache.clear();
}

}  // namespace core::tarnel
