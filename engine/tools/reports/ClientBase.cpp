#include "engine/tools/reports/ClientBase.h"

#include <algorithm>
#include <cstdlib>

#include "engine/front/common/SocketAddress.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/tools/reports/ReportClient.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpExchange.h"
#include "engine/transport/playlist/MetaData.h"

namespace tools::collector {

using core::common::format;

namespace {

constexpr uint32_t kChannelVod = 0;
constexpr uint32_t kChannelLive = 1;
constexpr const char* kEngineVersion = "vrn.1.0.22";

}  // namespace

const char* networkTypeName(int32_t type) {
    static const char* const names[] = {"un", "wired", "mun", "wifi", "2g", "3g", "4g", "4g", "4g"};
    if (type < 0 || type > 8) {
        return "un";
    }
    return names[type];
}

ClientBase::ClientBase() : processFigures() {}

void ClientBase::buildCommonFields(ReportClient& client, core::tarnel::Url& url) {
    const core::tarnel::Enviroment& settings = client.settings();
    const core::tarnel::Context& context = client.context();
    const core::tarnel::MetaData& meta = client.metaData();
    auto& q = url.query;

    q["p2p"] = settings.p2pEnabled ? "1" : "0";
    q["type"] = context.playType;
    q["termid"] = format("%d", context.terminalType);
    q["platid"] = context.platformId;
    q["splatid"] = context.subPlatformId;
    q["geo"] = context.geo;
    q["appid"] = settings.externalAppId;
    q["p-rtmfp"] = context.protocolRtmfpDisabled ? "0" : "1";
    q["p-vrn"] = context.protocolWebsocketDisabled ? "0" : "1";
    q["vrnport"] = format("%d", settings.hlsServerPort);
    auto putIfSet = [&q](const char* key, const std::string& value) {
        if (!value.empty()) {
            q[key] = value;
        }
    };
    putIfSet("p1", context.addtionalParam1);
    putIfSet("p2", context.addtionalParam2);
    putIfSet("p3", context.addtionalParam3);
    putIfSet("uuid", context.appUuid);
    putIfSet("ch", context.ch);
    putIfSet("custid", context.custid);

    const long durationSeconds = static_cast<long>(meta.totalDuration / 1000);
    if (settings.playFrameStageReport) {
        q["time"] = format("%ld", static_cast<long>(core::common::getCurrentTime() / 1000));
        q["nt"] = networkTypeName(settings.networkType);
        q["iipl"] = core::tarnel::Enviroment::getLocalAddresses("*");
        q["dt"] = settings.deviceType;
        q["dos"] = settings.osType.empty() ? core::tarnel::Enviroment::getOsName() : settings.osType;
        q["dosv"] = settings.deviceSysVersion.empty() ? settings.osType
                                                      : settings.osType + " " + settings.deviceSysVersion;
        q["ddpi"] = settings.deviceDpi;
        q["dsr"] = settings.deviceScreenResolution;
        // The processor description the settings took from the system at start (empty and zero where
        // the platform gives none): the rate packs whole units above the low 20 bits.
        const int64_t rate = settings.systemInfoValue;
        q["dcr"] = format("%ld.%d", static_cast<long>(rate >> 20), static_cast<int>(rate & 0xFFFFF));
        q["dct"] = settings.systemInfoText;
        q["gid"] = meta.p2pGroupId;
        q["vf"] = context.videoFormat;
        q["vt"] = context.videoType;
        q["qos"] = format("%d", context.qos);
        q["vrnv"] = kEngineVersion;
        q["dur"] = format("%ld", meta.channelType == kChannelVod ? durationSeconds : 0L);
        q["sid"] = context.streamId;
        q["p-rtc"] = context.protocolWebrtcDisabled ? "0" : "1";
        q["vrnid"] = settings.moduleId;
        q["r"] = format("0.%d", std::rand() % 100000);
        q["qlbv"] = context.qlbv;
        q["cmfv"] = settings.cmfVersion;
        q["plv"] = settings.ovcPlayerVersion;
        q["did"] = settings.deviceId;
        q["cmfid"] = settings.cmfid;
        q["ccid"] = format("%d", context.ccid);
        q["starttime"] = format("%ld", static_cast<long>(context.openTime / 1000));
        q["uid"] = context.uid;
        q["token"] = context.token;
        q["cid"] = context.cid;
        q["pid"] = context.pid;
        q["vid"] = context.vid;
        q["st"] = context.station;
        q["zid"] = context.zid;
        q["pay"] = context.payff;
        q["lid"] = context.liveid;
        q["prel"] = meta.channelType != kChannelVod ? std::string("0") : context.prel;
        q["ad"] = format("%d", context.ad);
    } else {
        q["gID"] = meta.p2pGroupId;
        q["vformat"] = context.videoFormat;
        q["vtype"] = context.videoType;
        q["package"] = settings.externalAppPackageName;
        q["ver"] = kEngineVersion;
        if (meta.channelType != kChannelLive) {
            q["gdur"] = format("%ld", durationSeconds);
        }
        q["streamid"] = context.streamId;
        q["vrnid"] = settings.moduleId;
    }
}

void ClientBase::keepListedFields(core::tarnel::Url& url) const {
    if (fieldNames.empty()) {
        return;
    }
    std::map<std::string, std::string> kept;
    for (const auto& name : fieldNames) {
        auto found = url.query.find(name);
        kept[name] = found == url.query.end() ? std::string() : found->second;
    }
    core::tarnel::Url cut;
    cut.path = url.path;
    cut.query = std::move(kept);
    url = cut;
}

void ClientBase::mergeQueryText(core::tarnel::Url& url, const std::string& text) const {
    core::common::QueryMap pairs;
    core::common::parseQueryString(text, pairs, '&', '=', true, true, true);
    for (auto& [key, value] : pairs) {
        url.query[key] = value;
    }
    keepListedFields(url);
}

void ClientBase::sampleCpu(bool withProcess) {
    const int64_t now = core::common::getCurrentTime();
    if (now < lastCpuSampleTime + 500000) {
        return;
    }
    lastCpuSampleTime = now;
    const int64_t previousProcessTime = processFigures.userTime + processFigures.kernelTime;
    const int64_t previousTicks = sampler.userTime > 0 || sampler.systemTime > 0 ? sampler.totalTicks() : 0;
    sampler.updateCpuUsage();
    if (!withProcess) {
        return;
    }
    processFigures.usagePercent = -1;
    processFigures.update();
    if (processFigures.usagePercent >= 0) {
        return;
    }
    if (previousTicks > 0) {
        const int64_t ticksGained = sampler.totalTicks() - previousTicks;
        const int64_t timeGained = processFigures.userTime + processFigures.kernelTime - previousProcessTime;
        if (ticksGained > 0 && timeGained > 0) {
            processFigures.usagePercent =
                static_cast<double>(timeGained) / static_cast<double>(ticksGained) * 100;
            return;
        }
    }
    processFigures.usagePercent = 0;
}

void HttpInfo::reset() {
    totalTime = resolveTime = connectTime = extraTime = 0;
    responseCode = 0;
    receivedBytes = 0;
    host.clear();
    address.clear();
    port = 0;
    addressValue = 0;
}

std::string HttpInfo::format() const {
    if (totalTime <= 0) {
        return {};
    }
    return core::common::format("(%d,%u:%d,%d,%d,%d,%d,%d)", responseCode, addressValue, port,
                                static_cast<int>(totalTime / 1000), static_cast<int>(receivedBytes),
                                static_cast<int>(resolveTime / 1000), static_cast<int>(connectTime / 1000),
                                static_cast<int>(extraTime / 1000));
}

void HttpInfo::load(const core::tarnel::HttpExchange& download) {
    totalTime = download.totalUsedTime >= 0
                    ? download.totalUsedTime
                    : std::max<int64_t>(core::common::getCurrentTime() - download.startTime, 0);
    resolveTime = std::max<int64_t>(download.resolvedTime, 0);
    connectTime = std::max<int64_t>(download.connectedTime, 0);
    extraTime = -1;
    responseCode = download.responseCode;
    receivedBytes = download.totalBytes;
    host = download.host;
    const core::common::SocketAddress remote(download.remoteAddress);
    if (download.remoteAddress.empty() || remote.isNone()) {
        address.clear();
        port = 0;
        addressValue = 0;
        return;
    }
    address = remote.getIp();
    port = remote.getPort();
    addressValue = remote.getAddress();
}

void ClientStage::reset() {
    act = err = 0;
    utime = size1 = size2 = 0;
    port = 0;
}

void ClientStage::buildCommonFields(ReportClient& client, core::tarnel::Url& url) {
    ClientBase::buildCommonFields(client, url);
    url.path = "/ClientStageInfo";
    auto& q = url.query;
    q["act"] = format("%d", act);
    q["err"] = format("%d", err);
    q["utime"] = format("%ld", static_cast<long>(utime / 1000));
    q["size1"] = format("%ld", static_cast<long>(size1));
    q["size2"] = format("%ld", static_cast<long>(size2));
    q["ip"] = ip;
    q["port"] = format("%d", port);
}

}  // namespace tools::collector
