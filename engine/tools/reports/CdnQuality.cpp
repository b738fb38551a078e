#include "engine/tools/reports/CdnQuality.h"

#include <algorithm>
#include <map>

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/tools/reports/ReportClient.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"

namespace tools::collector {

using core::common::format;

namespace {

using Keys = std::vector<std::string>;

Keys withExtra(Keys keys, std::initializer_list<const char*> extra) {
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
}

Keys without(Keys keys, const std::string& name) {
    keys.erase(std::remove(keys.begin(), keys.end(), name), keys.end());
    return keys;
}

// Built once and shared read-only by every stage record.
const Keys& stageKeys(int32_t stageType) {
    static const Keys kInit = {"act",     "p1",    "p2",   "platid", "splatid", "ch",   "custid", "uid",
                               "vrnport", "token", "time", "did",    "appid",   "nt",   "lid",    "sid",
                               "st",      "type",  "vt",   "cmfv",   "plv",     "vrnv", "uuid",   "ccid",
                               "err",     "r",     "sn",   "termid", "mac",     "prel", "ad"};
    static const Keys kGslb = {"act",    "p1",    "p2",   "platid", "splatid", "ch",       "custid",
                               "ilu",    "token", "time", "did",    "appid",   "nt",       "geo",
                               "lid",    "sid",   "st",   "type",   "vt",      "cmfv",     "plv",
                               "vrnv",   "qlbv",  "uuid", "err",    "utime",   "r",        "sn",
                               "termid", "mac",   "qos",  "srvver", "stage",   "avgutime", "errcnt"};
    static const Keys kChk = {"act",  "p1",     "p2",    "platid",   "splatid", "ch",  "custid", "token",
                              "time", "did",    "appid", "nt",       "geo",     "gid", "lid",    "sid",
                              "st",   "type",   "vt",    "dur",      "cmfv",    "plv", "vrnv",   "qlbv",
                              "uuid", "err",    "utime", "utime2",   "r",       "sn",  "termid", "mac",
                              "qos",  "srvver", "stage", "avgutime", "errcnt"};
    static const Keys kCload = without(kChk, "utime2");
    static const Keys kSel = without(kCload, "qos");
    static const Keys kRtm = withExtra(kSel, {"rip", "rport"});
    static const Keys kSoc = withExtra(kSel, {"gip", "gport"});
    static const Keys kPie = {"act",  "p1",   "p2",    "platid", "splatid", "ch",     "custid", "token",
                              "time", "did",  "appid", "nt",     "geo",     "gid",    "lid",    "sid",
                              "st",   "type", "vt",    "dur",    "cmfv",    "plv",    "vrnv",   "qlbv",
                              "uuid", "err",  "utime", "r",      "sn",      "termid", "mac",    "qos"};
    static const Keys kLoc = {"act",  "p1",  "p2",    "platid", "splatid", "ch",     "custid", "token",
                              "time", "did", "appid", "nt",     "geo",     "gid",    "lid",    "sid",
                              "st",   "vt",  "dur",   "cmfv",   "plv",     "vrnv",   "qlbv",   "uuid",
                              "err",  "r",   "sn",    "size1",  "size2",   "termid", "mac",    "qos"};
    static const Keys kUpnp = {"act",   "p1", "p2",  "platid", "splatid", "ch", "custid", "time", "did",
                               "appid", "nt", "geo", "err",    "r",       "sn", "termid", "mac",  "qos"};
    static const Keys kNone;
    switch (stageType) {
        case 0:
            return kInit;
        case 1:
        case 21:
            return kChk;
        case 2:
            return kSel;
        case 3:
            return kRtm;
        case 5:
            return kPie;
        case 8:
            return kSoc;
        case 11:
            return kGslb;
        case 12:
            return kCload;
        case 13:
            return kLoc;
        case 19:
            return kUpnp;
        default:
            return kNone;
    }
}

std::string serverVersion(const core::tarnel::Context& context, int32_t stageType) {
    // The context's server texts: GSLB, playlist, second channel request, selector, RTMFP, tracker, CDN.
    switch (stageType) {
        case 11:
            return context.serverTexts[0];
        case 1:
            return context.serverTexts[1];
        case 2:
            return context.serverTexts[3];
        case 3:
            return context.serverTexts[4];
        case 8:
            return context.serverTexts[5];
        case 12:
            return context.serverTexts[6];
        default:
            return {};
    }
}

int32_t reportCode(const ServerErrorInfo& error) {
    switch (error.kind) {
        case ServerErrorInfo::kNoStatus:
            switch (error.code) {
                case 1:
                    return 10;
                case 53:
                    return 24;
                case 54:
                    return 23;
                case 60:
                    return 20;
                case 61:
                    return 21;
                case 65:
                    return 22;
                case -1:
                    return 30;
                default:
                    return 29;
            }
        case ServerErrorInfo::kHttpStatus:
            return error.code;
        case ServerErrorInfo::kChannelError:
            return error.act == 1 ? error.code + 1000 : -1;
        default:
            return -1;
    }
}

}  // namespace

const char* cdnQualityClientStage::actName(int32_t stageType) {
    switch (stageType) {
        case 0:
            return "init";
        case 1:
            return "chk";
        case 2:
            return "sel";
        case 3:
            return "rtm";
        case 5:
            return "pie";
        case 8:
            return "soc";
        case 11:
            return "gslb";
        case 12:
            return "cload";
        case 13:
            return "loc";
        case 19:
            return "upnp";
        case 21:
            return "cquery";
        default:
            return "unknow";
    }
}

cdnQualityClientStage::cdnQualityClientStage(int32_t type) {
    cdnQualityClientStage::reset();
    stageType = type;
    fieldNames = stageKeys(type);
}

void cdnQualityClientStage::reset() {
    quality.reset();
    stageType = err = port = stage = errcnt = 0;
    utime = utime2 = size1 = size2 = avgutime = 0;
}

void cdnQualityClientStage::buildCommonFields(ReportClient& client, core::tarnel::Url& url) {
    ClientBase::buildCommonFields(client, url);
    url.path = "/act/vrn";
    auto& q = url.query;
    if (stageType == 3) {
        q["rip"] = ip;
        q["rport"] = format("%d", port);
    } else if (stageType == 8) {
        q["gip"] = ip;
        q["gport"] = format("%d", port);
    }
    q["act"] = actName(stageType);
    q["mac"] = core::tarnel::Enviroment::getActiveMacAddresses();
    q["err"] = format("%d", err);
    q["utime"] = format("%ld", static_cast<long>(utime / 1000));
    q["utime2"] = format("%ld", static_cast<long>(utime2 / 1000));
    q["size1"] = format("%ld", static_cast<long>(size1));
    q["size2"] = format("%ld", static_cast<long>(size2));
    q["ip"] = ip;
    q["port"] = format("%d", port);
    q["stage"] = format("%d", stage);
    q["errcnt"] = format("%d", errcnt);
    q["avgutime"] = format("%ld", static_cast<long>(avgutime / 1000));
    q["srvver"] = serverVersion(client.context(), stageType);
}

void cdnQualityClientStage::appendHttpInfo(std::string& body) const {
    const std::string text = quality.httpInfo.format();
    if (!text.empty()) {
        body += "&httpinfo={1," + text + "}";
    }
}

cdnQualityClientIndex::cdnQualityClientIndex() {
    fieldNames = {"p1",    "p2",    "platid", "splatid",   "ch",   "custid", "uid",  "token", "time", "did",
                  "appid", "nt",    "geo",    "iipl",      "dt",   "des",    "dis",  "dms",   "dosv", "dsr",
                  "ddpi",  "dct",   "dcr",    "dccn",      "cid",  "pid",    "vid",  "lid",   "sid",  "st",
                  "zid",   "type",  "vt",     "pay",       "dur",  "vf",     "cmfv", "plv",   "vrnv", "qlbv",
                  "cmfid", "vrnid", "uuid",   "starttime", "ccid", "termid", "sn",   "qos"};
}

void cdnQualityClientIndex::buildCommonFields(ReportClient& client, core::tarnel::Url& url) {
    ClientBase::buildCommonFields(client, url);
    url.path = "/index";
    auto& q = url.query;
    core::common::MemoryInfo memory;
    core::common::getMemoryInfo(memory);
    q["dms"] = format("%lu", static_cast<unsigned long>(memory.totalBytes) >> 20);
    core::common::DiskSpace disk;
    const bool haveDisk = core::common::getDiskSpace(client.settings().dataDirectory, disk);
    q["dis"] = format("%lu", haveDisk ? static_cast<unsigned long>(disk.totalBytes) >> 20 : 0UL);
    q["des"] = client.settings().externalStorageSize;
    // Where the system description gave no core count, the sampler's processor count stands in.
    const int32_t cores = client.settings().systemInfoCount;
    q["dccn"] = format("%d", cores > 0 ? cores : sampler.coreCount);
}

const char* errorActName(int32_t act) {
    switch (act) {
        case 1:
            return "glsb";
        case 2:
            return "chk";
        case 3:
            return "cload";
        default:
            return "unknown";
    }
}

cdnQualityClientError::cdnQualityClientError() {
    cdnQualityClientError::reset();
    fieldNames = {"time", "geo", "ip", "port", "ch", "custid", "act", "sn"};
}

void cdnQualityClientError::reset() {
    queryText.clear();
    etype.clear();
    fieldNames.clear();
}

void cdnQualityClientError::buildQuery(const std::vector<std::shared_ptr<ServerErrorInfo>>& errors) {
    std::map<std::string, int> counts;
    int32_t act = 0;
    int32_t port = 0;
    std::string ip;
    bool first = true;
    for (const auto& error : errors) {
        counts[format("%d", reportCode(*error))] += 1;
        if (first) {
            act = error->act;
            port = error->port;
            first = false;
        }
        if (ip.empty()) {
            ip = error->ip;
        }
    }
    errorInfo += "errorinfo={1";
    for (const auto& [code, count] : counts) {
        errorInfo += format(",(%s,%d)", code.c_str(), count);
    }
    errorInfo += "}";
    etype = errorActName(act);
    queryText += format("act=%s&ip=%s&port=%d", etype.c_str(), ip.c_str(), port);
}

void cdnQualityClientError::buildCommonFields(ReportClient& client, core::tarnel::Url& url) {
    ClientBase::buildCommonFields(client, url);
    url.path = "/err/s";
    core::common::QueryMap pairs;
    core::common::parseQueryString(queryText, pairs, '&', '=');
    for (auto& [key, value] : pairs) {
        url.query[key] = value;
    }
}

void cdnQualityClientError::appendErrorInfo(std::string& body) const {
    body += "&" + errorInfo;
}

}  // namespace tools::collector
