/*
 * Adds up a channel's traffic and turns the counters into one report, either as query fields for
 * ReportClient or as JSON for the caller of takeJson. The add methods that take a client update
 * plain members and can end in flush, which sends first and clears afterwards. The P2P averages
 * outlive that clearing: reset only raises nodesReset, and the next addSample wipes them.
 * httpInfos is outside reset too, so flush and takeJson empty it themselves. The counters have no
 * lock, so calls must not overlap.
 */
#include "engine/tools/reports/ClientTraffic.h"

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Value.h"
#include "engine/tools/reports/ReportClient.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"

namespace tools::collector {

using core::common::format;

namespace {

// A negative average stands for "no value" and becomes exactly "-1"; addSample stores -1 when a
// protocol has no server. Other values keep up to ten significant digits without trailing zeros:
// 2.5 gives "2.5" and 3.0 gives "3".
std::string averageText(double value) {
    return value < 0 ? std::string("-1") : format("%.10g", value);
}

// The cast makes the argument match %ld, as int64_t is not the same type as long on every
// platform.
std::string bytesText(int64_t value) {
    return format("%ld", static_cast<long>(value));
}

}  // namespace

// Keeps total equal to pc + tv + box + mobile. For example, kTv with 100 bytes and then kind 7
// with 50 give total 150, tv 100 and pc 50.
void ClientTraffic::PeerBytes::add(int peerKind, int64_t bytes) {
    total += bytes;
    switch (peerKind) {
        case kTv:
            tv += bytes;
            break;
        case kBox:
            box += bytes;
            break;
        case kMobile:
            mobile += bytes;
            break;
        default:
            pc += bytes;
            break;
    }
}

ClientTraffic::ClientTraffic() {
    // Filter for the POST form of the report: a key set in buildCommonFields but missing here,
    // such as "play", "gip" or "upnp", is dropped there and goes out only in the GET form. A new
    // key for the POST body has to be added here as well.
    fieldNames = {"p1",        "p2",        "platid",    "splatid",   "ch",        "custid",    "token",
                  "time",      "appid",     "nt",        "geo",       "iipl",      "dam",       "dco",
                  "aco",       "dmo",       "amo",       "gid",       "cid",       "pid",       "vid",
                  "lid",       "sid",       "st",        "zid",       "type",      "vt",        "pay",
                  "dur",       "vrnv",      "qlbv",      "vrnid",     "uuid",      "starttime", "r",
                  "sn",        "termid",    "p2p",       "p-vrn",     "p-rtc",     "p-rtmfp",   "qos",
                  "bul",       "cabl",      "errcnt",    "csize",     "dsize",     "tsize",     "msize",
                  "bsize",     "dnode",     "lnode",     "up-rtmfp",  "up-rtc",    "up-vrn",    "dsize-rtc",
                  "tsize-rtc", "msize-rtc", "bsize-rtc", "dsize-vrn", "tsize-vrn", "msize-vrn", "bsize-vrn",
                  "lsize-vrn", "dnode-rtc", "lnode-rtc", "dnode-vrn", "lnode-vrn", "chk0",      "chk1",
                  "chk2",      "chk3",      "chk4",      "chk5",      "lcsize",    "lpsize",    "vf",
                  "pstat"};
    lastFlushTime = core::common::getCurrentTime();
    ClientTraffic::reset();
    ClientTraffic::resetNodeStats();
}

// Starts a new period for the counters only. The server addresses, playStarted, updated,
// updateTime and httpInfos stay as they are. The averages also stay until the next sample, so a
// report built before one arrives repeats the previous averages instead of showing zeros.
void ClientTraffic::reset() {
    nodesReset = true;
    playing = true;
    errcnt = bufferLength = cachedAheadLength = 0;
    downloadSizeFromCdn = 0;
    rtmfp = websocket = webrtc = PeerBytes();
    diskCacheBytes = discardedFromCdn = discardedFromP2P = 0;
    uploadSizeByRtmfp = uploadSizeByWebsocket = uploadSizeByWebrtc = 0;
    checksumSuccessCount = checksumErrorsByCdn = checksumErrorsByRtmfp = 0;
    checksumErrorsByWebsocket = checksumErrorsByUnknown = 0;
}

void ClientTraffic::resetNodeStats() {
    rtmfpStats = websocketStats = webrtcStats = Averages();
}

// Keeps a running average per protocol: sums divided by the number of samples. With a server,
// samples of 2 and 3 sessions give 5 / 2 = 2.5. Without one avgSessions is -1, but the sums still
// grow, so samples taken before the server connects weigh on the average shown afterwards. An
// unknown protocol changes no sum, yet still stamps updateTime and honours flushNow.
void ClientTraffic::addSample(ReportClient& client, int protocol, int sessions, bool flushNow) {
    // The first sample after a reset clears all three protocols, not just the one being sampled.
    // Lowering the flag lets the following samples add up.
    if (nodesReset) {
        resetNodeStats();
        nodesReset = false;
    }
    const int64_t now = core::common::getCurrentTime();
    updated = true;
    updateTime = now;
    const core::tarnel::Context& context = client.context();
    Averages* stats = nullptr;
    bool hasServer = false;
    int32_t nodes = 0;
    switch (protocol) {
        case kRtmfp:
            stats = &rtmfpStats;
            hasServer = !context.p2pRtmfpPeerId.empty();
            nodes = context.rtmfpTotalNodeCount;
            break;
        case kWebsocket:
            stats = &websocketStats;
            hasServer = context.trackerServerConnectedTime >= 1;
            nodes = context.websocketTotalNodeCount;
            break;
        case kWebrtc:
            stats = &webrtcStats;
            hasServer = context.webrtcServerConnectedTime >= 1;
            nodes = context.webrtcTotalNodeCount;
            break;
        default:
            break;
    }
    if (stats != nullptr) {
        stats->sessionTimes += 1;
        stats->totalSessions += sessions;
        stats->avgSessions = hasServer ? stats->totalSessions / static_cast<double>(stats->sessionTimes) : -1;
        // Raised before the division below, so the divisor is at least 1. Unlike the session
        // average, the node average is given even without a server.
        stats->nodeTimes += 1;
        stats->totalNodes += nodes;
        stats->avgNodes = stats->totalNodes / static_cast<double>(stats->nodeTimes);
    }
    if (flushNow) {
        flush(client);
    }
}

void ClientTraffic::addDownload(ReportClient& client, int source, int peerKind, int64_t bytes,
                                bool flushNow) {
    // Zero or negative counts end the call here, so flushNow has no effect for them and updateTime
    // does not move.
    if (bytes <= 0) {
        return;
    }
    updated = true;
    updateTime = core::common::getCurrentTime();
    // peerKind matters only for the three P2P sources. An unknown source adds no bytes but has
    // already marked the record as updated.
    switch (source) {
        case kCdn:
            downloadSizeFromCdn += bytes;
            break;
        case kRtmfp:
            rtmfp.add(peerKind, bytes);
            break;
        case kWebsocket:
            websocket.add(peerKind, bytes);
            break;
        case kWebrtc:
            webrtc.add(peerKind, bytes);
            break;
        case kDiskCache:
            diskCacheBytes += bytes;
            break;
        default:
            break;
    }
    if (flushNow) {
        flush(client);
    }
}

void ClientTraffic::addDiscarded(ReportClient& client, int source, int64_t bytes, bool flushNow) {
    if (bytes <= 0) {
        return;
    }
    updated = true;
    updateTime = core::common::getCurrentTime();
    // Relies on the enum order: kRtmfp (2), kWebsocket (3) and kWebrtc (4) form one unbroken
    // range, and a new source numbered inside it would count as P2P. kDiskCache (5) adds to
    // neither sum.
    if (source >= kRtmfp && source <= kWebrtc) {
        discardedFromP2P += bytes;
    } else if (source == kCdn) {
        discardedFromCdn += bytes;
    }
    if (flushNow) {
        flush(client);
    }
}

// Uploads are split by protocol only, not by peer kind. The guard works as in addDownload: without
// a positive count nothing is stamped or flushed.
void ClientTraffic::addUpload(ReportClient& client, int protocol, int64_t bytes, bool flushNow) {
    if (bytes <= 0) {
        return;
    }
    updated = true;
    updateTime = core::common::getCurrentTime();
    if (protocol == kRtmfp) {
        uploadSizeByRtmfp += bytes;
    } else if (protocol == kWebsocket) {
        uploadSizeByWebsocket += bytes;
    } else if (protocol == kWebrtc) {
        uploadSizeByWebrtc += bytes;
    }
    if (flushNow) {
        flush(client);
    }
}

// Has no early return, so a call with two zeros and flushNow still flushes. Successes share one
// sum whatever the source, while errors are split; kWebrtc and kDiskCache errors fall into the
// unknown count.
void ClientTraffic::addChecksum(ReportClient& client, int source, int64_t successes, int64_t errors,
                                bool flushNow) {
    checksumSuccessCount += successes;
    updateTime = core::common::getCurrentTime();
    switch (source) {
        case kCdn:
            checksumErrorsByCdn += errors;
            break;
        case kRtmfp:
            checksumErrorsByRtmfp += errors;
            break;
        case kWebsocket:
            checksumErrorsByWebsocket += errors;
            break;
        default:
            checksumErrorsByUnknown += errors;
            break;
    }
    if (flushNow) {
        flush(client);
    }
}

// Holds the shared record, not its text: formatting happens when the report is built, so changes
// made to the record until then are sent too. quality must not be null, because appendHttpInfoList
// dereferences it.
void ClientTraffic::addHttpInfo(ReportClient& client, const std::shared_ptr<CDNQuality>& quality,
                                bool flushNow) {
    httpInfos.push_back(quality);
    if (flushNow) {
        flush(client);
    }
}

void ClientTraffic::flush(ReportClient& client) {
    const int64_t now = core::common::getCurrentTime();
    // Must come before the clearing below. The report is turned into text before this call
    // returns, so the counters can be zeroed even while that text still waits in the client's
    // queue.
    client.sendTrafficReport(*this);
    httpInfos.clear();
    lastFlushTime = now;
    reset();
}

void ClientTraffic::buildCommonFields(ReportClient& client, core::tarnel::Url& url) {
    // Runs first, so a key set both by the base and here ends with the value from here.
    ClientBase::buildCommonFields(client, url);
    const core::tarnel::Context& context = client.context();
    auto& q = url.query;
    // sendTrafficReport tests the same setting to choose between POST and GET; the two have to
    // agree, or the path would not fit the method.
    if (client.settings().playFrameStageReport) {
        url.path = "/hb";
        q["errcnt"] = format("%d", errcnt);
        // Integer division drops the remainder: 2500 becomes "2" and 999 becomes "0".
        q["bul"] = format("%d", bufferLength / 1000);
        q["cabl"] = format("%d", cachedAheadLength / 1000);
        // These keys are in fieldNames, and a listed key without a value would go out empty; the
        // zeros keep them numeric.
        for (const char* key :
             {"dsize-rtc", "tsize-rtc", "msize-rtc", "bsize-rtc", "dnode-rtc", "lnode-rtc", "up-rtc"}) {
            q[key] = "0";
        }
        q["pstat"] = format("%d", playStarted);
    } else {
        url.path = "/ClientTrafficInfo";
    }
    q["play"] = playing ? "1" : "0";
    q["csize"] = bytesText(downloadSizeFromCdn);
    q["dsize"] = bytesText(rtmfp.pc);
    q["tsize"] = bytesText(rtmfp.tv);
    q["bsize"] = bytesText(rtmfp.box);
    q["msize"] = bytesText(rtmfp.mobile);
    // "dnode" carries the average of sessions and "lnode" the average of nodes; the "-vrn" pair
    // follows the same order.
    q["dnode"] = averageText(rtmfpStats.avgSessions);
    q["lnode"] = averageText(rtmfpStats.avgNodes);
    q["dnode-vrn"] = averageText(websocketStats.avgSessions);
    q["lnode-vrn"] = averageText(websocketStats.avgNodes);
    q["gip"] = trackerServerIp;
    q["gport"] = format("%d", trackerServerPort);
    q["rip"] = rtmfpServerIp;
    q["rport"] = format("%d", rtmfpServerPort);
    // A disabled websocket protocol gives 0 even if a mapping succeeded; otherwise 1 means mapped
    // and 2 not mapped.
    q["upnp"] = format("%d", context.protocolWebsocketDisabled ? 0 : context.upnpMapSuccess ? 1 : 2);
    q["up-rtmfp"] = bytesText(uploadSizeByRtmfp);
    q["up-vrn"] = bytesText(uploadSizeByWebsocket);
    q["dsize-vrn"] = bytesText(websocket.pc);
    q["tsize-vrn"] = bytesText(websocket.tv);
    q["bsize-vrn"] = bytesText(websocket.box);
    q["msize-vrn"] = bytesText(websocket.mobile);
    q["lsize-vrn"] = bytesText(diskCacheBytes);
    // The key numbers do not follow the Source values: errors of kCdn (1) go to "chk2", of kRtmfp
    // (2) to "chk3" and of kWebsocket (3) to "chk5".
    q["chk0"] = bytesText(checksumSuccessCount);
    q["chk1"] = bytesText(checksumErrorsByUnknown);
    q["chk2"] = bytesText(checksumErrorsByCdn);
    q["chk3"] = bytesText(checksumErrorsByRtmfp);
    q["chk4"] = "0";
    q["chk5"] = bytesText(checksumErrorsByWebsocket);
    q["lcsize"] = bytesText(discardedFromCdn);
    q["lpsize"] = bytesText(discardedFromP2P);
}

// Takes a fresh CPU sample, then appends pairs with a leading "&". The casts bind before the
// shifts, and >> 10 turns bytes into KiB: 1048576 gives 1024.
void ClientTraffic::appendLoad(std::string& text) {
    sampleCpu(true);
    core::common::MemoryInfo memory;
    core::common::getMemoryInfo(memory);
    text += format("&dam=%lu&dco=%.10g&aco=%.10g&dmo=%lu&amo=%lu",
                   static_cast<unsigned long>(memory.availableBytes) >> 10, sampler.usagePercent,
                   processFigures.usagePercent,
                   static_cast<unsigned long>(memory.totalBytes - memory.availableBytes) >> 10,
                   static_cast<unsigned long>(processFigures.physicalMemorySize) >> 10);
}

// Builds "&httpinfo={1,(...),(...)}" from the stored records and adds nothing when there are none.
// "httpinfo" is not in fieldNames, so it has to be appended after the key filter has run.
void ClientTraffic::appendHttpInfoList(ReportClient& client, std::string& body) const {
    if (httpInfos.empty()) {
        return;
    }
    const int32_t limit = client.context().httpInfoLength;
    body += "&httpinfo={1";
    int32_t written = 0;
    for (const auto& quality : httpInfos) {
        // A limit below 1 means no limit. With a limit of 2 and five records, the two oldest are
        // written, and flush or takeJson then drops the other three.
        if (limit >= 1 && written >= limit) {
            break;
        }
        body += ",";
        body += quality->httpInfo.format();
        ++written;
    }
    body += "}";
}

// Only reads the record; the clearing is left to takeJson. Keys are put together from a protocol
// name and a suffix, as in "downloadSizeByRtmfpFromTv".
void ClientTraffic::toJson(json::Value& out) const {
    auto i64 = [](int64_t v) { return json::Value(static_cast<json::Value::Int64>(v)); };
    out["playing"] = json::Value(playing);
    out["downloadSizeFromCdn"] = i64(downloadSizeFromCdn);
    const std::pair<const char*, const PeerBytes*> peers[] = {
        {"Rtmfp", &rtmfp}, {"Websocket", &websocket}, {"Webrtc", &webrtc}};
    for (const auto& [name, bytes] : peers) {
        const std::string base = std::string("downloadSizeBy") + name;
        out[base] = i64(bytes->total);
        out[base + "FromPc"] = i64(bytes->pc);
        out[base + "FromTv"] = i64(bytes->tv);
        out[base + "FromBox"] = i64(bytes->box);
        out[base + "FromMobile"] = i64(bytes->mobile);
    }
    out["discardedFromCdn"] = i64(discardedFromCdn);
    out["discardedFromP2P"] = i64(discardedFromP2P);
    // The spelling "WebSocket" differs from "Websocket" in the byte keys above, so the names here
    // give "avgWebSocketNodes" and "webSocketNodeTimes". Merging the two tables would rename keys.
    const std::pair<const char*, const Averages*> stats[] = {
        {"Rtmfp", &rtmfpStats}, {"WebSocket", &websocketStats}, {"Webrtc", &webrtcStats}};
    for (const auto& [name, s] : stats) {
        const std::string n = name;
        out["avg" + n + "Nodes"] = json::Value(s->avgNodes);
        out["avg" + n + "Sessions"] = json::Value(s->avgSessions);
        out["total" + n + "Nodes"] = json::Value(s->totalNodes);
        out["total" + n + "Sessions"] = json::Value(s->totalSessions);
        std::string lower = n;
        // Works only for a name that starts with an ASCII capital: 'R' is 82, and 82 - 65 + 97 =
        // 114 is 'r'.
        lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        out[lower + "NodeTimes"] = json::Value(static_cast<json::Value::UInt64>(s->nodeTimes));
        out[lower + "SessionTimes"] = json::Value(static_cast<json::Value::UInt64>(s->sessionTimes));
    }
    out["uploadSizeByRtmfp"] = i64(uploadSizeByRtmfp);
    out["uploadSizeByWebsocket"] = i64(uploadSizeByWebsocket);
    out["uploadSizeByWebrtc"] = i64(uploadSizeByWebrtc);
    out["checksumSuccessCount"] = i64(checksumSuccessCount);
    out["checksumErrorsByCdn"] = i64(checksumErrorsByCdn);
    out["checksumErrorsByRtmfp"] = i64(checksumErrorsByRtmfp);
    out["checksumErrorsByWebsocket"] = i64(checksumErrorsByWebsocket);
    out["checksumErrorsByUnknown"] = i64(checksumErrorsByUnknown);
    out["updated"] = json::Value(updated);
    out["nodesReset"] = json::Value(nodesReset);
    out["updateTime"] = i64(updateTime);
    out["lastFlushTime"] = i64(lastFlushTime);
    out["errcnt"] = json::Value(errcnt);
}

// Hands the period to the caller instead of sending it, and like flush begins a new one. The
// values are copied out before reset zeroes them; lastFlushTime keeps the time of the last real
// flush.
void ClientTraffic::takeJson(ReportClient& client, json::Value& out) {
    toJson(out);
    out["trackerServerIp"] = json::Value(trackerServerIp);
    out["trackerServerPort"] = json::Value(trackerServerPort);
    out["rtmfpServerIp"] = json::Value(rtmfpServerIp);
    out["rtmfpServerPort"] = json::Value(rtmfpServerPort);
    std::string loads;
    // Here the load pairs and the download list stay one raw text with its leading "&", not split
    // into keys.
    appendLoad(loads);
    appendHttpInfoList(client, loads);
    out["cloads"] = json::Value(loads);
    httpInfos.clear();
    reset();
}

}  // namespace tools::collector
