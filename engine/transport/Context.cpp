#include "engine/transport/Context.h"

#include <algorithm>
#include <cmath>

#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/TarnelVersion.h"

namespace core::tarnel {

namespace {

std::string valueOf(const std::map<std::string, std::string>& query, const char* key) {
    auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

}  // namespace

void Context::loadUrlParams(const Url& url, const Enviroment& settings) {
    if (&url != &playUrl)
        playUrl = url;
    moduleVersion = core::common::format("VRN-%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch);
    auto& query = playUrl.query;
    deviceType = core::common::toUpper(query["hwtype"]);
    terminalType = core::common::toInt(query["termid"], 1);
    platformId = query["platid"];
    subPlatformId = query["splatid"];
    videoType = query["vtype"];
    streamId = valueOf(query, "stream_id");
    appUuid = valueOf(query, "uuid");
    ch = valueOf(query, "ch");
    custid = valueOf(query, "custid");
    uid = valueOf(query, "uid");
    token = valueOf(query, "token");
    cid = valueOf(query, "cid");
    pid = valueOf(query, "pid");
    vid = valueOf(query, "vid");
    station = valueOf(query, "station");
    zid = valueOf(query, "zid");
    payff = valueOf(query, "payff");
    liveid = valueOf(query, "liveid");
    if (downloadPrimary == 0)
        downloadPrimary = settings.downloadCopyPrimary;
    if (downloadConcurrents == 0)
        downloadConcurrents = settings.downloadConcurrents;
    liveStorageMemoryOnly = settings.liveStorageMemoryOnly;
    vodStorageMemoryOnly = settings.vodStorageMemoryOnly;
    cdnKeepAlive = settings.cdnKeepAlive;
    if (!settings.deviceType.empty())
        deviceType = settings.deviceType;
    if (!settings.osType.empty())
        osType = settings.osType;
    if (settings.specialPlayerTimeOffset != 0)
        specialPlayerTimeOffset = settings.specialPlayerTimeOffset;
    if (settings.specialPlayerTimeLimit != 0)
        specialPlayerTimeLimit = settings.specialPlayerTimeLimit;
    if (settings.downloadSpeedRatio > 0)
        downloadSpeedRatio = settings.downloadSpeedRatio;
    extraQuery.clear();
    addtionalParam1 = valueOf(query, "p1");
    addtionalParam2 = valueOf(query, "p2");
    addtionalParam3 = valueOf(query, "p3");
    if (!addtionalParam1.empty() || !addtionalParam2.empty() || !addtionalParam3.empty()) {
        extraQuery = "p1=" + core::common::escapeQueryValue(addtionalParam1) +
                     "&p2=" + core::common::escapeQueryValue(addtionalParam2) +
                     "&p3=" + core::common::escapeQueryValue(addtionalParam3);
    }
}

double Context::boundedSpeedRatio(const json::Value& value) {
    const double ratio = value.asDouble();
    if (std::isnan(ratio) || ratio < -1)
        return -1;
    return std::min(ratio, kMaxSpeedRatio);
}

int32_t Context::boundedConcurrents(const json::Value& value) {
    const double count = value.asDouble();
    if (std::isnan(count) || count < -1)
        return -1;
    return static_cast<int32_t>(std::min(count, 1000.0));
}

void Context::applyOpenParams(const json::Value& openParameters, const json::Value& customParameters,
                              const std::map<std::string, std::string>& headers) {
    if (customParameters.isMember("cdnMultiRequest")) {
        cdnMultiRequest = customParameters["cdnMultiRequest"].asBool();
    }
    openParams = openParameters;
    if (openParameters.isMember("debug"))
        debug = openParameters["debug"].asBool();
    if (openParameters.isMember("mcdn"))
        cdnMultiRequest = openParameters["mcdn"].asBool();
    if (openParameters.isMember("ccdn"))
        cdnMultiMaxHost = openParameters["ccdn"].asBool() ? 1 : 0;
    if (openParameters.isMember("dsratio"))
        downloadSpeedRatio = boundedSpeedRatio(openParameters["dsratio"]);
    if (openParameters.isMember("downloadPrimary"))
        downloadPrimary = openParameters["downloadPrimary"].asInt();
    if (openParameters.isMember("downloadConcurrents")) {
        downloadConcurrents = boundedConcurrents(openParameters["downloadConcurrents"]);
    }
    if (userAgent.empty()) {
        auto found = headers.find("user-agent");
        if (found != headers.end())
            userAgent = found->second;
    }
}

void Context::loadProtectionParams(const std::string& playUrlText, const std::string& secondUrlText) {
    if (!qlbv.empty())
        return;
    auto takeFrom = [this](const std::string& text) {
        Url parsed;
        parsed.parse(text);
        if (valueOf(parsed.query, "qlbv").empty())
            return false;
        qlbv = valueOf(parsed.query, "qlbv");
        qldg = valueOf(parsed.query, "qldg");
        qlst = valueOf(parsed.query, "qlst");
        qlsv = valueOf(parsed.query, "qlsv");
        qltm = valueOf(parsed.query, "qltm");
        return true;
    };
    if (takeFrom(playUrlText))
        return;
    if (!secondUrlText.empty())
        takeFrom(secondUrlText);
}

void Context::loadGslbResponse(const json::Value& reply, bool keepNodeList) {
    json::Value keptNodes;
    if (keepNodeList && gslbResponse.isMember("nodelist"))
        keptNodes = gslbResponse["nodelist"];
    gslbResponse = reply;
    if (keepNodeList && !keptNodes.isNull())
        gslbResponse["nodelist"] = keptNodes;
    // Read through a const view: a reply without "location" must not gain a null member.
    const json::Value& stored = gslbResponse;
    Url location;
    location.parse(stored["location"].asString());
    if (qos == 0)
        qos = core::common::toInt(valueOf(location.query, "qos"), 0);
    geo = reply["geo"].asString();
    geoName = reply["desc"].asString();
    clientIp = reply["remote"].asString();
    std::vector<std::string> parts;
    core::common::splitChar(geo, parts, '.', -1, false, -1);
    if (!parts.empty()) {
        countryCode = parts[0];
        core::common::trim(countryCode);
        const std::string& first = parts[0];
        if (first.size() >= 2) {
            country = static_cast<unsigned char>(first[0]) * 256 + static_cast<unsigned char>(first[1]);
        } else {
            country = first.empty() ? 0 : static_cast<unsigned char>(first[0]);
        }
    }
    if (parts.size() >= 2)
        province = core::common::toInt(parts[1], 0);
    if (parts.size() >= 3)
        city = core::common::toInt(parts[2], 0);
    if (parts.size() >= 4)
        isp = core::common::toInt(parts[3], 0);
}

void Context::resetP2pState() {
    p2pPeerId.clear();
    p2pRtmfpPeerId.clear();
    p2pWebsocketPeerId.clear();
    p2pWebrtcPeerId.clear();
    selectorServerHost.clear();
    gatherServerHost.clear();
    rtmfpServerHost.clear();
    trackerServerHost.clear();
    selectorConnectedTime = 0;
    rtmfpServerConnectedTime = 0;
    gatherServerConnectedTime = 0;
    trackerServerConnectedTime = 0;
    webrtcServerConnectedTime = 0;
}

void Context::toJson(json::Value& out) const {
    auto text = [&](const char* key, const std::string& value) { out[key] = json::Value(value); };
    auto integer = [&](const char* key, int32_t value) { out[key] = json::Value(value); };
    auto integer64 = [&](const char* key, int64_t value) {
        out[key] = json::Value(static_cast<int64_t>(value));
    };
    auto flag = [&](const char* key, bool value) { out[key] = json::Value(value); };
    auto real = [&](const char* key, double value) { out[key] = json::Value(value); };
    text("geo", geo);
    text("geoName", geoName);
    text("clientIp", clientIp);
    text("gslbServerIp", gslbServerIp);
    text("metaServerIp", metaServerIp);
    text("deviceType", deviceType);
    text("osType", osType);
    text("userAgent", userAgent);
    integer("statReportInterval", statReportInterval);
    integer("specialPlayerTimeOffset", specialPlayerTimeOffset);
    integer("specialPlayerTimeLimit", specialPlayerTimeLimit);
    flag("liveStorageMemoryOnly", liveStorageMemoryOnly);
    flag("vodStorageMemoryOnly", vodStorageMemoryOnly);
    flag("cdnKeepAlive", cdnKeepAlive);
    real("downloadSpeedRatio", downloadSpeedRatio);
    text("p2pPeerId", p2pPeerId);
    text("p2pRtmfpPeerId", p2pRtmfpPeerId);
    text("p2pWebsocketPeerId", p2pWebsocketPeerId);
    text("p2pWebrtcPeerId", p2pWebrtcPeerId);
    real("p2pFetchRate", p2pFetchRate);
    integer("p2pMaxPeers", p2pMaxPeers);
    integer("p2pUrgentSize", p2pUrgentSize);
    flag("p2pUploadEnabled", p2pUploadEnabled);
    flag("p2pUploadLimit", p2pUploadLimit);
    integer("p2pUploadThrottleInit", p2pUploadThrottleInit);
    integer("p2pUploadThrottleAverage", p2pUploadThrottleAverage);
    integer("p2pUploadMaxReserved", p2pUploadMaxReserved);
    flag("p2pUrgentUploadEnabled", p2pUrgentUploadEnabled);
    integer("p2pShareRangeInterval", p2pShareRangeInterval);
    integer("p2pMaxParallelRequestPieces", p2pMaxParallelRequestPieces);
    integer("p2pMaxUrgentRequestPieces", p2pMaxUrgentRequestPieces);
    real("cdnSlowThresholdRate", cdnSlowThresholdRate);
    flag("cdnDisabled", cdnDisabled);
    flag("cdnMultiRequest", cdnMultiRequest);
    integer("cdnMultiMaxHost", cdnMultiMaxHost);
    integer("cdnStartTime", cdnStartTime);
    integer("playingPosition", playingPosition);
    text("selectorServerHost", selectorServerHost);
    text("gatherServerHost", gatherServerHost);
    text("rtmfpServerHost", rtmfpServerHost);
    text("trackerServerHost", trackerServerHost);
    flag("protocolCdnDisabled", protocolCdnDisabled);
    flag("protocolRtmfpDisabled", protocolRtmfpDisabled);
    flag("protocolWebsocketDisabled", protocolWebsocketDisabled);
    flag("protocolWebrtcDisabled", protocolWebrtcDisabled);
    integer64("selectorConnectedTime", selectorConnectedTime);
    integer64("rtmfpServerConnectedTime", rtmfpServerConnectedTime);
    integer64("gatherServerConnectedTime", gatherServerConnectedTime);
    integer64("trackerServerConnectedTime", trackerServerConnectedTime);
    integer64("webrtcServerConnectedTime", webrtcServerConnectedTime);
    integer("cdnTotalNodeCount", cdnTotalNodeCount);
    integer("rtmfpTotalNodeCount", rtmfpTotalNodeCount);
    integer("webrtcTotalNodeCount", webrtcTotalNodeCount);
    integer("websocketTotalNodeCount", websocketTotalNodeCount);
    integer64("upnpMapCompleteTime", upnpMapCompleteTime);
    flag("upnpMapSuccess", upnpMapSuccess);
    integer("upnpMappedInPort", upnpMappedInPort);
    integer("upnpMappedOutPort", upnpMappedOutPort);
    text("upnpMappedAddress", upnpMappedAddress);
    text("videoFormat", videoFormat);
    text("videoType", videoType);
    text("addtionalParam1", addtionalParam1);
    text("addtionalParam2", addtionalParam2);
    text("addtionalParam3", addtionalParam3);
    text("appUuid", appUuid);
    text("platformId", platformId);
    text("playType", playType);
    text("streamId", streamId);
    text("subPlatformId", subPlatformId);
    text("ch", ch);
    text("custid", custid);
    integer("terminalType", terminalType);
    integer("qos", qos);
}

}  // namespace core::tarnel
