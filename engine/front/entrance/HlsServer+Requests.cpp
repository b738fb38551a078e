// Control, state, report, download, support, speed-test, log and page requests.

#include <filesystem>

#include "engine/download/HttpManager.h"
#include "engine/front/common/Base64.h"
#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/NetworkHelper.h"
#include "engine/front/common/System.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/EngineVersion.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/entrance/LogPipe.h"
#include "engine/front/entrance/RequestValues.h"
#include "engine/front/entrance/StartupParams.h"
#include "engine/front/json/Reader.h"
#include "engine/front/storage/Bucket.h"
#include "engine/front/storage/Pool.h"
#include "engine/tools/speed-test/SpeedTest.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpRedaction.h"

namespace core::entrance {

namespace {

const char* kJsonUtf8 = "application/json; charset=utf-8";
// Pages of the remote tools; set for a deployment.
const char* kSamplePlayUrl = "http://127.0.0.1/sample/index.m3u8";
const char* kConsolePageUrl = "http://127.0.0.1/vrn-console/index.html";

std::string param(const HlsServer::Request& request, const char* name, const std::string& fallback = "") {
    auto found = request->params.find(name);
    return found == request->params.end() ? fallback : found->second;
}

constexpr int64_t kQueryIntMin = INT32_MIN;
constexpr int64_t kQueryIntMax = INT32_MAX;
// Seek positions in seconds: some thirty years either way, far inside what milliseconds can hold.
constexpr double kMaxSeekSeconds = 1e9;

// A number of the request, or `fallback` when it is absent or outside [low, high].
int64_t queryNumber(const HlsServer::Request& request, const char* name, int64_t fallback,
                    int64_t low = kQueryIntMin, int64_t high = kQueryIntMax) {
    return integerParam(request->params, name, fallback, low, high);
}

// The same for a value of the parameters as a JSON object.
int64_t queryNumber(const json::Value& options, const char* name, int64_t fallback,
                    int64_t low = kQueryIntMin, int64_t high = kQueryIntMax) {
    return readInteger(options.get(name, json::Value("")).asString(), low, high).value_or(fallback);
}

bool styledOf(const HlsServer::Request& request) {
    return queryNumber(request, "styled", 0) >= 1;
}

int vrnOf(const HlsServer::Request& request) {
    return static_cast<int>(queryNumber(request, "vrn", 0));
}

bool flagOf(const std::string& text) {
    return flagParam(text);
}

void sendDownloadReply(const HlsServer::Request& request, const json::Value& reply) {
    bool previous = request->allowCompression;
    request->allowCompression = false;
    request->sendResponse(200, "OK", kJsonUtf8, reply.toFastString());
    request->allowCompression = previous;
}

// A change of the download queue is answered once the state file holds it, so that a client never hears
// of a change a kill could still take back; one the file could not take is answered as made but not
// saved. The request waits while the writer saves, and the loop goes on meanwhile.
void replyToChange(logic::download::HttpManager& downloads, const HlsServer::Request& request,
                   json::Value reply, bool changed) {
    if (!changed) {
        sendDownloadReply(request, reply);
        return;
    }
    // Answered once: by the save, or as not saved when the request must give way to clients waiting at
    // the connection limit before the save has ended.
    struct Answer {
        HlsServer::Request request;
        json::Value reply;
        void give(bool saved) {
            if (!request)
                return;
            if (!saved) {
                reply["state"]["saved"] = json::Value(false);
                reply["state"]["msg"] = json::Value(reply["state"]["msg"].asString() + ", not saved");
            }
            sendDownloadReply(request, reply);
            request.reset();
        }
    };
    auto answer = std::make_shared<Answer>(Answer{request, std::move(reply)});
    request->answerNow = [weak = std::weak_ptr<Answer>(answer)] {
        if (auto waiting = weak.lock())
            waiting->give(false);
    };
    downloads.whenSaved([answer](bool saved) { answer->give(saved); });
}

}  // namespace

void HlsServer::enviromentReport(json::Value& out) const {
    enviroment_.toJson(out);
    // The proxy is a start setting that may carry credentials; replies show it without them.
    if (out.isMember("globalProxyUrl"))
        out["globalProxyUrl"] = json::Value(redactAddress(out["globalProxyUrl"].asString()));
}

bool HlsServer::serveControlParams(const Request& request) {
    json::Value reply(json::objectValue);
    int errorCode = 0;
    std::string errorDetails;
    for (const auto& [name, value] : request->params) {
        if (name == "enviroment.networkType" || name == "set_net_type") {
            int type = static_cast<int>(readInteger(value, 0, kQueryIntMax).value_or(0));
            setNetworkType(type);
            reply[name] = json::Value(enviroment_.networkType);
        } else if (name == "enviroment.p2pEnabled" || name == "downloader.enable_pp") {
            enviroment_.p2pEnabled = flagOf(value);
            reply[name] = json::Value(enviroment_.p2pEnabled);
        } else if (name == "enviroment.p2pUploadEnabled") {
            enviroment_.p2pUploadEnabled = flagOf(value);
            reply[name] = json::Value(enviroment_.p2pUploadEnabled);
        } else if (name == "enviroment.defaultGslbTss" || name == "gslb.tss") {
            enviroment_.defaultGslbTss = value;
            reply[name] = json::Value(value);
        } else if (name == "enviroment.defaultGslbM3v" || name == "gslb.m3v") {
            enviroment_.defaultGslbM3v = value;
            reply[name] = json::Value(value);
        } else if (name == "enviroment.downloadParallelCount") {
            enviroment_.downloadParallelCount =
                static_cast<int>(readInteger(value, 1, kQueryIntMax).value_or(1));
            reply[name] = json::Value(enviroment_.downloadParallelCount);
        } else if (name == "enviroment.downloadSaveMetaStateInterval") {
            int interval = static_cast<int>(readInteger(value, 0, kQueryIntMax).value_or(0));
            enviroment_.downloadSaveMetaStateInterval = interval < 1 ? 30 : interval;
            reply[name] = json::Value(enviroment_.downloadSaveMetaStateInterval);
        } else if (name == "enviroment.customContextParams" || name == "enviroment.customMediaParams") {
            json::Value parsed;
            json::Reader reader;
            if (reader.parse(value, parsed)) {
                (name == "enviroment.customContextParams" ? enviroment_.customContextParams
                                                          : enviroment_.customMediaParams) = parsed;
                reply[name] = parsed;
            } else {
                errorCode = 2;
                errorDetails = std::string(name == "enviroment.customContextParams"
                                               ? "Parse custom context json parameters failed: "
                                               : "Parse custom media json parameters failed: ") +
                               reader.getFormattedErrorMessages();
            }
        } else if (name == "hls.notifyMaxSleepTime") {
            notifyMaxSleepTime_ = readInteger(value, 60000001, 299999999).value_or(notifyMaxSleepTime_);
            reply[name] = json::Value(static_cast<json::Value::Int64>(notifyMaxSleepTime_));
        } else if (name == "enviroment.specialPlayerTimeOffset") {
            enviroment_.specialPlayerTimeOffset =
                static_cast<int>(readInteger(value, kQueryIntMin, kQueryIntMax).value_or(0));
            reply[name] = json::Value(enviroment_.specialPlayerTimeOffset);
        } else if (name == "enviroment.downloadSpeedRatio") {
            enviroment_.downloadSpeedRatio = readReal(value, -1, 1e6).value_or(-1);
            reply[name] = json::Value(enviroment_.downloadSpeedRatio);
        } else if (name == "enviroment.protocolCdnDisabled" || name == "enviroment.protocolRtmfpDisabled" ||
                   name == "enviroment.protocolWebsocketDisabled" ||
                   name == "enviroment.protocolWebrtcDisabled" ||
                   name == "enviroment.liveStorageMemoryOnly" || name == "enviroment.vodStorageMemoryOnly") {
            bool on = value == "1";
            bool* target = name == "enviroment.protocolCdnDisabled"     ? &enviroment_.protocolCdnDisabled
                           : name == "enviroment.protocolRtmfpDisabled" ? &enviroment_.protocolRtmfpDisabled
                           : name == "enviroment.protocolWebsocketDisabled"
                               ? &enviroment_.protocolWebsocketDisabled
                           : name == "enviroment.protocolWebrtcDisabled" ? &enviroment_.protocolWebrtcDisabled
                           : name == "enviroment.liveStorageMemoryOnly"  ? &enviroment_.liveStorageMemoryOnly
                                                                         : &enviroment_.vodStorageMemoryOnly;
            *target = on;
            reply[name] = json::Value(on);
        } else if (name == "log.level" || name == "log.type") {
            auto* log = core::common::Log::getInstance();
            if (log != nullptr) {
                bool level = name == "log.level";
                unsigned current = static_cast<unsigned>(level ? log->getLevel() : log->getType());
                unsigned mask = static_cast<unsigned>(readInteger(value, 0, UINT32_MAX).value_or(current));
                level ? log->setLevel(static_cast<int>(mask)) : log->setType(static_cast<int>(mask));
                reply[name] = json::Value(mask);
            }
        } else if (name == "enviroment.globalProxyUrl" || name == "network.proxy") {
            // The engine-wide proxy is a start setting; a local client may not redirect the engine's traffic.
            errorCode = 21;
            errorDetails = core::common::format("Key(%s) is a start setting", name.c_str());
        } else {
            errorCode = 20;
            errorDetails = core::common::format("Key(%s) not supported yet", name.c_str());
        }
    }
    reply["errorCode"] = json::Value(errorCode);
    reply["errorDetails"] = json::Value(errorDetails);
    sendJson(request, 200, "OK", kJsonUtf8, reply, false, false);
    return true;
}

bool HlsServer::serveStateOk(const Request& request) {
    request->sendResponse(200, "OK", "text/plain", "OK");
    return true;
}

bool HlsServer::serveStateAll(const Request& request) {
    request->sendResponse(404, "NOT FOUND", "text/plain", "NOT FOUND");
    return true;
}

bool HlsServer::serveStateConfig(const Request& request) {
    json::Value reply(json::objectValue);
    reply["state"]["type"] = json::Value("config");
    reply["state"]["config"]["running"]["disable_proxy"] = json::Value(false);
    request->sendResponse(200, "OK", kJsonUtf8, reply.toStyledString());
    return true;
}

void HlsServer::refreshSystemStats(bool withProcess) {
    int64_t now = core::common::getSystemUptime();
    if (lastStatsRefresh_ != 0 && now - lastStatsRefresh_ < 500000)
        return;
    lastStatsRefresh_ = now;
    system_.update();
    if (withProcess)
        currentProcess_.update();
}

void HlsServer::fillSystemInfo(const json::Value& params, json::Value& out) {
    auto wanted = [&](const char* name) { return flagOf(params.get(name, json::Value("")).asString()); };
    bool processList = wanted("needProcessList");
    bool networkList = wanted("needNetworkList");
    bool currentProcess = wanted("needCurrentProcess");
    refreshSystemStats(processList || currentProcess);
    out["hostname"] = json::Value(core::common::getHostName());
    out["currentTime"] =
        json::Value(static_cast<json::Value::Int64>(core::common::getCurrentTime() / 1000000));
    out["resolutionTime"] = json::Value(static_cast<json::Value::Int64>(core::common::getCurrentTime()));
    out["startupTime"] = json::Value(static_cast<json::Value::Int64>(core::common::getBootTime()));
    out["moduleUpTime"] = json::Value(static_cast<json::Value::Int64>(moduleStartTime_));
    out["moduleAutoActive"] = json::Value(autoActive);
    const core::common::System& system = system_;
    json::Value& cpu = out["cpu"];
    cpu["coreCount"] = json::Value(system.coreCount);
    cpu["userTime"] = json::Value(static_cast<json::Value::Int64>(system.userTime));
    cpu["niceTime"] = json::Value(static_cast<json::Value::Int64>(system.niceTime));
    cpu["systemTime"] = json::Value(static_cast<json::Value::Int64>(system.systemTime));
    cpu["idleTime"] = json::Value(static_cast<json::Value::Int64>(system.idleTime));
    cpu["ioWaitTime"] = json::Value(static_cast<json::Value::Int64>(system.ioWaitTime));
    cpu["softIrqTime"] = json::Value(static_cast<json::Value::Int64>(system.softIrqTime));
    cpu["usagePercent"] = json::Value(system.usagePercent);
    core::common::MemoryInfo memory;
    core::common::System::getMemoryInfo(memory);
    json::Value& mem = out["memory"];
    mem["totalBytes"] = json::Value(static_cast<json::Value::Int64>(memory.totalBytes));
    mem["freeBytes"] = json::Value(static_cast<json::Value::Int64>(memory.freeBytes));
    mem["buffersBytes"] = json::Value(static_cast<json::Value::Int64>(memory.buffersBytes));
    mem["cachedBytes"] = json::Value(static_cast<json::Value::Int64>(memory.cachedBytes));
    mem["availableBytes"] = json::Value(static_cast<json::Value::Int64>(memory.availableBytes));
    mem["usagePercent"] = json::Value(memory.usagePercent);
    auto describeProcess = [](const core::common::ProcessInfo& process, json::Value& target, bool withUsage) {
        target["id"] = json::Value(process.id);
        target["parentId"] = json::Value(process.parentId);
        target["binaryPath"] = json::Value(process.binaryPath);
        target["commandLine"] = json::Value(process.commandLine);
        target["workingPath"] = json::Value(process.workingPath);
        target["zombie"] = json::Value(process.zombie);
        target["threadCount"] = json::Value(process.threadCount);
        target["virtualMemorySize"] = json::Value(static_cast<json::Value::Int64>(process.virtualMemorySize));
        target["physicalMemorySize"] =
            json::Value(static_cast<json::Value::Int64>(process.physicalMemorySize));
        target["userTime"] = json::Value(static_cast<json::Value::Int64>(process.userTime));
        target["kernelTime"] = json::Value(static_cast<json::Value::Int64>(process.kernelTime));
        target["creationTime"] = json::Value(static_cast<json::Value::Int64>(process.creationTime));
        if (withUsage)
            target["usagePercent"] = json::Value(process.usagePercent);
    };
    // The device's process list stays empty: other programs' command lines are not the engine's to
    // hand to any local client.
    if (processList)
        out["processes"] = json::Value(json::arrayValue);
    if (currentProcess)
        describeProcess(currentProcess_, out["process"], true);
    if (networkList) {
        std::vector<core::common::NetworkInterface> interfaces;
        core::common::NetworkHelper::getInterfaces(interfaces);
        json::Value list(json::arrayValue);
        auto first = [](const std::vector<core::common::SocketAddress>& addresses) {
            return addresses.empty() ? std::string() : addresses.front().getIp();
        };
        for (const auto& item : interfaces) {
            if (!item.enabled)
                continue;
            json::Value entry(json::objectValue);
            entry["index"] = json::Value(item.index);
            entry["family"] = json::Value(item.family);
            entry["operationStatus"] = json::Value(item.operationStatus);
            entry["name"] = json::Value(item.name);
            entry["displayName"] = json::Value(item.displayName);
            entry["description"] = json::Value(item.description);
            entry["physicalAddress"] = json::Value(item.physicalAddress);
            entry["address"] = json::Value(first(item.address));
            entry["netmask"] = json::Value(first(item.netmask));
            entry["gateway"] = json::Value(first(item.gateway));
            entry["dnsAddress"] = json::Value(first(item.dnsAddress));
            json::Value& status = entry["status"];
            status["operational"] = json::Value(item.operational);
            status["physicalSpeed"] = json::Value(static_cast<json::Value::Int64>(item.physicalSpeed));
            status["sentPackets"] = json::Value(static_cast<json::Value::Int64>(item.sentPackets));
            status["sentErrors"] = json::Value(static_cast<json::Value::Int64>(item.sentErrors));
            status["sentDiscards"] = json::Value(static_cast<json::Value::Int64>(item.sentDiscards));
            status["sentBytes"] = json::Value(static_cast<json::Value::Int64>(item.sentBytes));
            status["recvPackets"] = json::Value(static_cast<json::Value::Int64>(item.recvPackets));
            status["recvErrors"] = json::Value(static_cast<json::Value::Int64>(item.recvErrors));
            status["recvDiscards"] = json::Value(static_cast<json::Value::Int64>(item.recvDiscards));
            status["recvBytes"] = json::Value(static_cast<json::Value::Int64>(item.recvBytes));
            list.append(entry);
        }
        out["networks"] = list;
    }
    if (auto* pool = core::storage::Pool::getInstance()) {
        auto describe = [](const std::shared_ptr<core::storage::Bucket>& bucket, json::Value& target) {
            if (!bucket)
                return;
            target["name"] = json::Value(bucket->name());
            target["dataSize"] = json::Value(static_cast<json::Value::Int64>(bucket->dataSize()));
            target["dataCapacity"] = json::Value(static_cast<json::Value::Int64>(bucket->dataCapacity()));
        };
        describe(pool->getDefaultBucket(), out["storage"]["default"]);
        describe(pool->getMemoryBucket(), out["storage"]["memory"]);
    }
}

void HlsServer::fillReport(const json::Value& options, json::Value& report, int64_t& lastLogTime) {
    report["module"]["version"] = json::Value(kEngineVersionText);
    report["module"]["buildTime"] = json::Value(kEngineBuildTime);
    fillSystemInfo(options, report["system"]);
    enviromentReport(report["enviroment"]);
    support_->getState(report["support"]);
    channels_->currentState(options, report);
    downloads_->getChannelStates(options, report);
    if (flagOf(options.get("needLogPipe", json::Value("")).asString()) && logPipe_) {
        int32_t limit = static_cast<int32_t>(queryNumber(options, "logPipeLimit", 1, 1));
        logPipe_->queryJson(queryNumber(options, "logPipeId", 0, INT64_MIN, INT64_MAX),
                            queryNumber(options, "logPipeTime", 0, INT64_MIN, INT64_MAX),
                            static_cast<int32_t>(queryNumber(options, "logPipeLevel", 254)),
                            options.get("logPipeTags", json::Value("")).asString(),
                            options.get("logPipeFilter", json::Value("")).asString(), limit, lastLogTime,
                            report["logs"]);
    }
}

bool HlsServer::serveStateCurrent(const Request& request) {
    json::Value params = queryParamsToJson(request);
    json::Value reply(json::objectValue);
    if (vrnOf(request) <= 0) {
        json::Value& state = reply["state"];
        state["type"] = json::Value("current");
        int64_t boot = core::common::getBootTime();
        int64_t now = core::common::getCurrentTime() / 1000000;
        state["app"]["version"] = json::Value(kEngineVersionText);
        state["app"]["start_time"] = json::Value(core::common::formatDateTime(boot));
        state["app"]["current_time"] = json::Value(core::common::formatDateTime(now));
        state["app"]["real_start_time"] = json::Value(core::common::formatDateTime(moduleStartTime_));
        int64_t running = std::max<int64_t>(now - boot, 0);
        state["app"]["running_time"] = json::Value(
            core::common::format("%02d:%02d:%02d.%d", static_cast<int>(running / 3600),
                                 static_cast<int>(running / 60 % 60), static_cast<int>(running % 60), 0));
        channels_->olderState(state);
    } else {
        int64_t lastLogTime = 0;
        fillReport(params, reply, lastLogTime);
    }
    sendJson(request, 200, "OK", kJsonUtf8, reply, false, true);
    return true;
}

bool HlsServer::serveStateDownloads(const Request& request) {
    json::Value reply(json::objectValue);
    reply["module"]["version"] = json::Value(kEngineVersionText);
    reply["module"]["buildTime"] = json::Value(kEngineBuildTime);
    reply["module"]["currentTime"] =
        json::Value(static_cast<json::Value::Int64>(core::common::getTimeOfDay() / 1000000));
    reply["state"]["type"] = json::Value("downloads");
    reply["state"]["resources"] = json::Value(json::arrayValue);
    reply["errorCode"] = json::Value(0);
    // A full queue is a long list: it is built a batch at a time and goes out once whole.
    std::string text = reply.toFastString();
    static const std::string kEmpty = "\"resources\":[]";
    size_t at = text.find(kEmpty);
    downloads_->listDownloadStates([request, text, at](std::string elements) {
        std::string body = text;
        if (at != std::string::npos)
            body.insert(at + kEmpty.size() - 1, elements);
        bool previous = request->allowCompression;
        request->allowCompression = false;
        request->sendResponse(200, "OK", kJsonUtf8, body);
        request->allowCompression = previous;
    });
    return true;
}

bool HlsServer::serveStatePlay(const Request& request) {
    json::Value params = queryParamsToJson(request);
    std::string url = readPlayUrl(request);
    auto channel = channels_->getChannelByUrl(url);
    if (!channel)
        channel = channels_->getChannelByUrl(core::common::base64Decode(url));
    if (!channel) {
        request->sendResponse(404, "Channel Not Found", "", "");
        return true;
    }
    // A position that is no number, or none a stream can have, is refused before anything changes.
    std::optional<double> seconds;
    if (vrnOf(request) > 0 && request->params.count("seekpos") > 0) {
        seconds = readReal(param(request, "seekpos"), -kMaxSeekSeconds, kMaxSeekSeconds);
        if (!seconds) {
            request->sendResponse(400, "Bad Request", "text/plain", "400 - Invalid seekpos");
            return true;
        }
    }
    channel->activate(true);
    json::Value reply(json::objectValue);
    if (vrnOf(request) <= 0) {
        reply["state"]["type"] = json::Value("play");
        channel->olderState(reply["state"]["resource"]);
    } else {
        reply["errorCode"] = json::Value(0);
        channel->stateReport(params, reply["data"]);
        if (request->params.count("seekpos") > 0) {
            int64_t position = static_cast<int64_t>(*seconds * 1000);
            core::common::Log::info(
                "core::tarnel::HlsServer(%d)::Seek player position to (%ld ms) by state/play, channel(%s)",
                __LINE__, static_cast<long>(position), channel->id.c_str());
            channel->seek(position);
        }
    }
    sendJson(request, 200, "OK", "application/json", reply, false, false);
    return true;
}

bool HlsServer::serveReportTraffic(const Request& request) {
    json::Value params = queryParamsToJson(request);
    std::string url = readPlayUrl(request);
    json::Value reply(json::objectValue);
    if (vrnOf(request) < 1) {
        reply["errorcode"] = json::Value("-1");
        reply["info"] = json::Value("Version is not supported");
    } else {
        params["fromTraffic"] = json::Value(1);
        if (!channels_->reportTraffic(params, url, reply)) {
            reply["errorcode"] = json::Value("-1");
            reply["info"] = json::Value(core::common::format("channel not found, url(%s)", url.c_str()));
        } else {
            json::Value& report = reply["channel"];
            const json::Value& traffic = report["reportTraffic"];
            const json::Value& context = report["context"];
            core::tarnel::Url fields;
            auto text = [&](const char* name, const std::string& value) { fields.query[name] = value; };
            auto number = [](const json::Value& value) { return core::common::format("%d", value.asInt()); };
            auto atLeastMinusOne = [](const json::Value& value) {
                int n = value.asInt();
                return core::common::format("%d", n < 0 ? -1 : n);
            };
            text("appid", enviroment_.externalAppId);
            text("bsize", number(traffic["downloadSizeByRtmfpFromBox"]));
            text("bsize-rtc", number(traffic["downloadSizeByWebrtcFromBox"]));
            text("bsize-vrn", number(traffic["downloadSizeByWebsocketFromBox"]));
            text("bul", core::common::format("%d", report["downloadedDurationFromUrgent"].asInt() / 1000));
            text("cabl", core::common::format("%d", report["canBufferedLength"].asInt() / 1000));
            for (const char* name : {"ch", "custid"}) {
                std::string value = context[name].asString();
                if (!value.empty())
                    text(name, value);
            }
            text("chk0", number(traffic["checksumSuccessCount"]));
            text("chk1", number(traffic["checksumErrorsByUnknown"]));
            text("chk2", number(traffic["checksumErrorsByCdn"]));
            text("chk3", number(traffic["checksumErrorsByRtmfp"]));
            text("chk4", "0");
            text("chk5", number(traffic["checksumErrorsByWebsocket"]));
            text("cmfid", enviroment_.cmfid);
            text("csize", number(traffic["downloadSizeFromCdn"]));
            text("dnode", atLeastMinusOne(traffic["avgRtmfpSessions"]));
            text("dnode-rtc", atLeastMinusOne(traffic["avgWebrtcSessions"]));
            text("dnode-vrn", atLeastMinusOne(traffic["avgWebSocketSessions"]));
            text("dsize", number(traffic["downloadSizeByRtmfpFromPc"]));
            text("dsize-rtc", number(traffic["downloadSizeByWebrtcFromPc"]));
            text("dsize-vrn", number(traffic["downloadSizeByWebsocketFromPc"]));
            text("dur", report["videoType"].asInt() == 1
                            ? std::string("0")
                            : core::common::format("%d", report["totalDuration"].asInt() / 1000));
            text("errcnt", number(traffic["errcnt"]));
            text("geo", context["geo"].asString());
            text("gid", report["p2pGroupId"].asString());
            text("gip", traffic["trackerServerIp"].asString());
            text("gport", number(traffic["trackerServerPort"]));
            text("iipl", core::tarnel::Enviroment::getLocalAddresses("*"));
            text("lcsize",
                 core::common::format("%lld", static_cast<long long>(traffic["discardedFromCdn"].asInt64())));
            text("lnode", atLeastMinusOne(traffic["avgRtmfpNodes"]));
            text("lnode-rtc", atLeastMinusOne(traffic["avgWebrtcNodes"]));
            text("lnode-vrn", atLeastMinusOne(traffic["avgWebSocketNodes"]));
            text("lpsize",
                 core::common::format("%lld", static_cast<long long>(traffic["discardedFromP2P"].asInt64())));
            text("lsize-vrn", number(traffic["downloadSizeByLocalCache"]));
            text("msize", number(traffic["downloadSizeByRtmfpFromMobile"]));
            text("msize-rtc", number(traffic["downloadSizeByWebrtcFromMobile"]));
            text("msize-vrn", number(traffic["downloadSizeByWebsocketFromMobile"]));
            text("p-rtc", context["protocolWebrtcDisabled"].asBool() ? "0" : "1");
            text("p-rtmfp", context["protocolRtmfpDisabled"].asBool() ? "0" : "1");
            text("p-vrn", context["protocolWebsocketDisabled"].asBool() ? "0" : "1");
            for (const auto& [field, member] : {std::pair<const char*, const char*>{"p1", "addtionalParam1"},
                                                {"p2", "addtionalParam2"},
                                                {"p3", "addtionalParam3"},
                                                {"uuid", "appUuid"}}) {
                std::string value = context[member].asString();
                if (!value.empty())
                    text(field, value);
            }
            text("p2p", enviroment_.p2pEnabled ? "1" : "0");
            text("package", enviroment_.externalAppPackageName);
            text("platid", context["platformId"].asString());
            text("play", traffic["playing"].asBool() ? "1" : "0");
            text("qos", number(context["qos"]));
            text("rip", traffic["rtmfpServerIp"].asString());
            text("rport", number(traffic["rtmfpServerPort"]));
            text("sid", context["streamId"].asString());
            text("splatid", context["subPlatformId"].asString());
            text("termid", number(context["terminalType"]));
            text("tsize", number(traffic["downloadSizeByRtmfpFromTv"]));
            text("tsize-rtc", number(traffic["downloadSizeByWebrtcFromTv"]));
            text("tsize-vrn", number(traffic["downloadSizeByWebsocketFromTv"]));
            text("type", context["playType"].asString());
            text("up-rtc", number(traffic["uploadSizeByWebrtc"]));
            text("up-rtmfp", number(traffic["uploadSizeByRtmfp"]));
            text("up-vrn", number(traffic["uploadSizeByWebsocket"]));
            text("upnp", context["protocolWebsocketDisabled"].asBool() ? "0"
                         : context["upnpMapSuccess"].asBool()          ? "1"
                                                                       : "2");
            text("ver", core::common::format("vrn.%s", kEngineVersionText));
            text("vf", context["videoFormat"].asString());
            text("vrnid", enviroment_.moduleId);
            text("vrnport", core::common::format("%d", static_cast<int>(enviroment_.hlsServerPort)));
            text("vt", context["videoType"].asString());
            text("wrip", "");
            text("wrport", "");
            std::string loads = traffic["cloads"].asString();
            report["reportUrl"] = json::Value(fields.rawQuery() + loads);
            if (!flagOf(param(request, "traffic"))) {
                for (const char* name : {"reportTraffic", "canBufferedLength", "downloadedDurationFromUrgent",
                                         "p2pGroupId", "totalDuration"}) {
                    report.removeMember(name);
                }
            }
            if (!flagOf(param(request, "context")))
                report.removeMember("context");
            reply["errorcode"] = json::Value("0");
            reply["info"] = json::Value("success");
        }
    }
    sendJson(request, 200, "OK", kJsonUtf8, reply, styledOf(request), true);
    return true;
}

bool HlsServer::serveReportCommon(const Request& request) {
    json::Value params = queryParamsToJson(request);
    std::string url = readPlayUrl(request);
    json::Value reply(json::objectValue);
    if (vrnOf(request) <= 0) {
        reply["errorcode"] = json::Value("-1");
        reply["info"] = json::Value("Version is not supported");
    } else {
        reply["module"]["version"] = json::Value(kEngineVersionText);
        reply["module"]["buildTime"] = json::Value(kEngineBuildTime);
        fillSystemInfo(params, reply["system"]);
        enviromentReport(reply["enviroment"]);
        channels_->reportTraffic(params, url, reply);
        reply["errorcode"] = json::Value("0");
        reply["info"] = json::Value("success");
    }
    sendJson(request, 200, "OK", kJsonUtf8, reply, styledOf(request), true);
    return true;
}

bool HlsServer::serveReportError(const Request& request) {
    json::Value params = queryParamsToJson(request);
    std::string url = readPlayUrl(request);
    json::Value reply(json::objectValue);
    bool found = channels_->requestErrorState(params, url, reply);
    reply["errorCode"] = json::Value(found ? 0 : -1);
    reply["errorDetails"] = json::Value(found ? "success" : "Channel Not found");
    core::common::Log::info("core::entrance::HlsServer(%d)::Request error state channel(%s), result(%s)",
                            __LINE__, core::tarnel::redactUrl(url).c_str(),
                            found ? "Request state OK" : "Channel Not found");
    sendJson(request, found ? 200 : 404, found ? "OK" : "Not Found", kJsonUtf8, reply, styledOf(request),
             false);
    return true;
}

bool HlsServer::serveDownloadAdd(const Request& request) {
    json::Value params = queryParamsToJson(request);
    std::string url = readPlayUrl(request);
    core::common::Log::info("core::tarnel::HlsServer(%d)::Add download task  %s", __LINE__,
                            core::tarnel::redactUrl(request->url).c_str());
    std::string filePath = params.get("filepath", json::Value("")).asString();
    core::common::replaceAll(filePath, "\\", "/");
    if (params.get("taskid", json::Value("")).asString().empty())
        params["taskid"] = json::Value(core::common::md5Hex(filePath, false));
    std::string home = enviroment_.dataHome.empty() ? enviroment_.dataDirectory : enviroment_.dataHome;
    params["dataDirectory"] = json::Value(home);
    json::Value reply(json::objectValue);
    bool changed = false;
    // A task writes only inside the download folder: relative paths are taken from there, and
    // absolute ones must already lie there.
    std::string target =
        !filePath.empty() && filePath[0] != '/' && !home.empty() ? home + "/" + filePath : filePath;
    bool allowed = !home.empty() && !filePath.empty() && pathWithin(target, {home});
    if (!allowed) {
        // 0 would read as "file download completed": an invalid path has the add's own refusal code.
        reply["state"]["code"] = json::Value(-4);
        reply["state"]["msg"] = json::Value("file path not allowed, must lie in the download folder");
    } else {
        params["filepath"] = json::Value(target);
        std::string message;
        int code = downloads_->createTask(url, params, request->headers, request->path == "/download/readd",
                                          message);
        reply["state"]["code"] = json::Value(code);
        reply["state"]["msg"] = json::Value(message);
        changed = code == 1;
    }
    replyToChange(*downloads_, request, std::move(reply), changed);
    return true;
}

bool HlsServer::serveDownloadAction(const Request& request, const std::string& action) {
    json::Value params = queryParamsToJson(request);
    core::common::Log::info("core::tarnel::HlsServer(%d)::Do download action, params: %s", __LINE__,
                            core::tarnel::redactUrl(request->url).c_str());
    bool ok = downloads_->doAction(action, param(request, "taskid"), params);
    json::Value reply(json::objectValue);
    reply["state"]["code"] = json::Value(ok ? 1 : 0);
    reply["state"]["msg"] = json::Value(ok ? " successes" : " failed");
    replyToChange(*downloads_, request, std::move(reply), ok);
    return true;
}

bool HlsServer::serveDownloadOffline(const Request& request) {
    request->sendResponse(200, "OK", kJsonUtf8, "{}");
    return true;
}

bool HlsServer::serveDownloadStart(const Request& request) {
    bool ok = downloads_->startDownload();
    json::Value reply(json::objectValue);
    reply["state"]["code"] = json::Value(ok ? 1 : 0);
    reply["state"]["msg"] =
        json::Value(ok ? " successes" : "action failed, auto-download model, 'start' is disabled ");
    // Answered once the tasks it started are saved as started.
    replyToChange(*downloads_, request, std::move(reply), ok);
    return true;
}

bool HlsServer::serveDownloadStop(const Request& request) {
    bool ok = downloads_->stopDownload();
    json::Value reply(json::objectValue);
    reply["state"]["code"] = json::Value(ok ? 1 : 0);
    reply["state"]["msg"] =
        json::Value(ok ? " successes" : "action failed, auto-download model, 'stop' is disabled");
    // Answered once the tasks it stopped are saved as pending again.
    replyToChange(*downloads_, request, std::move(reply), ok);
    return true;
}

bool HlsServer::serveSupportOpen(const Request& request) {
    support_->open(request, queryParamsToJson(request));
    return true;
}

bool HlsServer::serveSupportStop(const Request& request) {
    support_->close(true);
    json::Value reply(json::objectValue);
    reply["errorCode"] = json::Value(0);
    sendJson(request, 200, "OK", kJsonUtf8, reply, false, false);
    return true;
}

bool HlsServer::serveSupportState(const Request& request) {
    json::Value reply(json::objectValue);
    support_->getState(reply);
    sendJson(request, 200, "OK", kJsonUtf8, reply, false, false);
    return true;
}

bool HlsServer::serveSpeedStart(const Request& request) {
    int size = static_cast<int>(queryNumber(request, "size", 2));
    int timeout = static_cast<int>(queryNumber(request, "timeout", 100));
    int nodes = static_cast<int>(queryNumber(request, "node", 6, kQueryIntMin, 6));
    bool ok = speedTest_->start(size, timeout, nodes);
    json::Value reply(json::objectValue);
    reply["result"] = json::Value(ok ? "success" : "failed");
    sendJson(request, 200, "OK", "application/json", reply, false, false);
    return true;
}

bool HlsServer::serveSpeedResult(const Request& request) {
    std::string format = param(request, "format");
    request->sendResponse(200, "OK", format == "json" ? "application/json" : "text/xml",
                          speedTest_->result(format));
    return true;
}

bool HlsServer::serveSpeedStop(const Request& request) {
    json::Value reply(json::objectValue);
    reply["result"] = json::Value(speedTest_->stop() ? "success" : "failed");
    sendJson(request, 200, "OK", "application/json", reply, false, false);
    return true;
}

bool HlsServer::serveLogPipe(const Request& request) {
    json::Value results(json::arrayValue);
    if (logPipe_) {
        int64_t lastTime = 0;
        logPipe_->queryJson(queryNumber(request, "id", 0, INT64_MIN, INT64_MAX),
                            queryNumber(request, "time", 0, INT64_MIN, INT64_MAX),
                            static_cast<int32_t>(queryNumber(request, "level", 254)), param(request, "tags"),
                            param(request, "filter"), static_cast<int32_t>(queryNumber(request, "limit", 1)),
                            lastTime, results);
    }
    request->sendResponse(200, "OK", "application/json", results.size() == 0 ? "[]" : results.toFastString());
    return true;
}

bool HlsServer::serveLogText(const Request& request) {
    std::string text;
    if (logPipe_) {
        logPipe_->queryText(queryNumber(request, "time", 0, INT64_MIN, INT64_MAX),
                            static_cast<int32_t>(queryNumber(request, "level", 254)), param(request, "tags"),
                            param(request, "filter"), static_cast<int32_t>(queryNumber(request, "limit", 1)),
                            text);
    }
    bool previous = request->allowCompression;
    request->allowCompression = queryNumber(request, "compress", 1) != 0;
    request->sendResponse(200, "OK", "text/plain; charset=utf-8", text);
    request->allowCompression = previous;
    return true;
}

bool HlsServer::serveShowPlayer(const Request& request) {
    std::string enc = param(request, "enc");
    std::string url = param(request, "url");
    if (url.empty()) {
        enc = "raw";
        url = kSamplePlayUrl;
    }
    request->sendResponse(
        200, "OK", "text/html",
        core::common::format(
            "<html><head></head><body width='100%%' height='100%%' style='margin:0;border:0;'>\t<video "
            "controls autoplay='autoplay' width='100%%' height='100%%' src='/play?enc=%s&url=%s' "
            "autoplay='autoplay'></video></body></html>",
            core::common::urlEncode(enc).c_str(), core::common::urlEncode(url).c_str()));
    return true;
}

bool HlsServer::serveShowConsole(const Request& request) {
    auto host = request->headers.find("host");
    std::string encoded =
        core::common::urlEncode(host == request->headers.end() ? std::string() : host->second);
    request->sendResponse(
        200, "OK", "text/html",
        core::common::format(
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
            "content=\"text/html; charset=utf-8\" /><title>VRN Console</title></head><body style=\"margin: "
            "0;\">"
            "<iframe src=\"%s?host=%s\" frameborder=\"0\" style=\"position: absolute; left: 0; top: 0; "
            "right: 0; "
            "bottom: 0; width: 100%%; height: 100%%; border: 0;\"></iframe></body></html>",
            kConsolePageUrl, encoded.c_str()));
    return true;
}

bool HlsServer::serveCrossDomain(const Request& request) {
    // Only pages served from this device may read the engine's replies.
    request->sendResponse(
        200, "OK", "text/xml",
        "<?xml version=\"1.0\"?>\r\n<cross-domain-policy><allow-access-from domain=\"127.0.0.1\" />"
        "<allow-access-from domain=\"localhost\" /></cross-domain-policy>");
    return true;
}

}  // namespace core::entrance
