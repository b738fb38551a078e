// The JSON views of a source channel (full, brief, error report, task and compatibility state) and
// the download progress it publishes in its state slot.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/channels/base/Peer.h"
#include "engine/channels/base/SourceChannel.h"
#include "engine/channels/base/StatData.h"
#include "engine/channels/gslb/GslbClient.h"
#include "engine/front/common/Base64.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/storage/Bucket.h"
#include "engine/protocols/base/Session.h"
#include "engine/tools/reports/ClientTraffic.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::base {

namespace {

json::Value i64(int64_t value) {
    return json::Value(static_cast<int64_t>(value));
}

bool flagOf(const json::Value& params, const char* key) {
    if (!params.isObject() || !params.isMember(key))
        return false;
    const json::Value& value = params[key];
    if ((value.type() == json::stringValue))
        return value.asString() == "1" || value.asString() == "true";
    return value.asBool();
}

int64_t numberOf(const json::Value& params, const char* key) {
    if (!params.isObject() || !params.isMember(key))
        return 0;
    const json::Value& value = params[key];
    return (value.type() == json::stringValue) ? std::strtoll(value.asString().c_str(), nullptr, 10)
                                               : value.asInt64();
}

int64_t cdnBytes(const StatData& stat) {
    return stat.receiveBytes[1];
}

}  // namespace

void SourceChannel::stateReport(const json::Value& params, json::Value& out) const {
    const bool simple = flagOf(params, "simple");
    const bool withGslb = flagOf(params, "gslb");
    const bool fromPlayer = flagOf(params, "segmentStartWithPlayer");
    int64_t maxDuration = numberOf(params, "maxDuration");
    if (fromPlayer && maxDuration < 1)
        maxDuration = 300000;
    const auto& context = *context_;
    const auto& stat = *statData_;
    out["id"] = json::Value(id);
    out["type"] = json::Value(typeName());
    out["opened"] = json::Value(opened);
    out["paused"] = json::Value(paused);
    out["groupType"] = json::Value(groupType);
    out["redirectMode"] = json::Value(redirectMode);
    out["directMetaMode"] = json::Value(directMetaMode);
    out["playerHistoryKey"] = json::Value(playerHistoryKey);
    out["icpCode"] = json::Value(icpCode);
    out["channelUrl"] = json::Value(url);
    out["channelPlayUrl"] = json::Value(core::common::format(
        "/play?debug=%d&mcdn=%d&enc=base64&ext=m3u8&url=%s", context.debug ? 1 : 0,
        context.cdnMultiRequest ? 1 : 0, core::common::urlEncode(core::common::base64Encode(url)).c_str()));
    out["gslbRequestUrl"] = json::Value(gslbRequestUrl);
    out["gslbEncryptUrl"] = json::Value(gslbEncryptUrl);
    out["createTime"] = i64(createTime);
    out["openTime"] = i64(openTime);
    out["activeTime"] = i64(activeTime);
    out["urlTagTime"] = i64(urlTagTime);
    out["gslbTryTimes"] = json::Value(gslbTryTimes);
    out["metaTryTimes"] = json::Value(metaTryTimes);
    out["gslbServerResponseCode"] = json::Value(context.gslbServerResponseCode);
    out["gslbServerErrorCode"] = json::Value(context.gslbServerErrorCode);
    out["gslbServerErrorDetails"] = json::Value(context.gslbServerErrorDetails);
    out["checksumServerResponseCode"] = json::Value(checksumServerResponseCode);
    out["metaServerResponseCode"] = json::Value(metaServerResponseCode);
    out["channelErrorCode"] = json::Value(context.channelErrorCode);
    out["channelOpenedTime"] = i64(channelOpenedTime);
    out["maxSleepTime"] = i64(maxSleepTime);
    out["playerFlushTime"] = i64(playerFlushTime);
    out["playerFlushInterval"] = i64(playerFlushInterval);
    out["playerFlushMaxInterval"] = i64(playerFlushMaxInterval);
    out["playerInitialPosition"] = i64(playerInitialPosition);
    out["playerSkipPosition"] = i64(playerSkipPosition);
    out["playerSkipDuration"] = i64(playerSkipDuration);
    out["playerSkipBeginSegmentId"] = i64(playerSkipBeginSegmentId);
    out["playerSkipEndSegmentId"] = i64(playerSkipEndSegmentId);
    out["playerSkipInitSegmentId"] = i64(playerSkipInitSegmentId);
    out["playerSegmentId"] = i64(playerSegmentId);
    out["urgentSegmentId"] = i64(urgentSegmentId);
    out["urgentSegmentEndId"] = i64(urgentSegmentEndId);
    out["urgentIncompleteCount"] = json::Value(urgentIncompleteCount);
    out["otherPeerRequestCount"] = json::Value(otherPeerRequestCount);
    out["completedSegmentId"] = i64(completedSegmentId);
    out["downloadedRate"] = i64(stat.urgentReceiveSpeed);
    out["lastDownloadedRate"] = i64(stat.lastReceiveSpeed);
    out["downloadedDuration"] = i64(stat.downloadedDuration);
    out["downloadedPercent"] = json::Value(downloadedPercent_);
    out["totalDuration"] = i64(metaData_->totalDuration);
    out["mediaStartTime"] = i64(mediaStartTime);
    out["metaResponseCode"] = json::Value(answerCode);
    out["metaResponseDetails"] = json::Value(answerReason);
    out["metaResponseType"] = json::Value(answerContentType);
    out["peerReceiveTimeout"] = i64(peerReceiveTimeout);
    out["gslbReloadInterval"] = i64(context.gslbReloadInterval);
    out["gslbLoadTime"] = i64(context.gslbLoadTime);
    out["gslbReloadTimes"] = json::Value(gslbReloadTimes);
    out["gslbConsumedTime"] = i64(context.gslbLoadTime > 0 ? context.gslbLoadTime - openTime : -1);
    out["checksumLoadTime"] = i64(checksumLoadTime);
    out["metaLoadTime"] = i64(metaLoadTime);
    out["metaLastLoadTime"] = i64(metaLastLoadTime);
    out["metaConsumedTime"] = i64(
        metaLoadTime == 0 ? -1 : metaLoadTime - (context.gslbLoadTime > 0 ? context.gslbLoadTime : openTime));
    out["metaReloadTimes"] = json::Value(gslbReloadTimes);
    out["firstSegmentLoadTime"] = i64(firstSegmentLoadTime);
    out["firstSegmentConsumedTime"] =
        i64(firstSegmentLoadTime == 0 ? -1 : firstSegmentLoadTime - metaLoadTime);
    if (withGslb)
        out["gslbData"] = context.gslbResponse;
    if (simple)
        return;
    json::Value contextJson(json::objectValue);
    context.toJson(contextJson);
    out["context"] = contextJson;
    json::Value statJson(json::objectValue);
    stat.writeJson(statJson);
    out["statData"] = statJson;
    json::Value metaJson(json::objectValue);
    metaData_->toJson(fromPlayer ? urgentSegmentId : -1, maxDuration, params, metaJson);
    out["metaData"] = metaJson;
    json::Value trafficJson(json::objectValue);
    reportTraffic_->toJson(trafficJson);
    out["reportTraffic"] = trafficJson;
    auto peersJson = [](const std::list<std::shared_ptr<Peer>>& peers) {
        json::Value list(json::arrayValue);
        for (const auto& peer : peers) {
            json::Value item(json::objectValue);
            peer->writeJson(item);
            list.append(item);
        }
        return list;
    };
    out["stablePeers"] = peersJson(stablePeers);
    out["otherPeers"] = peersJson(otherPeers);
}

void SourceChannel::report(const json::Value& params, json::Value& out) const {
    out["id"] = json::Value(id);
    out["type"] = json::Value(typeName());
    out["channelUrl"] = json::Value(url);
    out["p2pGroupId"] = json::Value(metaData_->p2pGroupId);
    out["videoType"] = json::Value(static_cast<uint32_t>(metaData_->channelType));
    out["totalDuration"] = i64(metaData_->totalDuration);
    if (stateSlot >= 0 && services_.enviroment != nullptr) {
        if (const auto* state = services_.enviroment->getChannelState(stateSlot)) {
            out["downloadedDurationFromUrgent"] = i64(state->downloadedDurationFromUrgent);
            out["canBufferedLength"] = i64(state->canBufferedLength);
        }
    }
    json::Value contextJson(json::objectValue);
    context_->toJson(contextJson);
    out["context"] = contextJson;
    if (numberOf(params, "fromTraffic") > 0) {
        // Read this way, the counters start a new period just as a flush does.
        json::Value traffic(json::objectValue);
        reportTraffic_->takeJson(*reportClient_, traffic);
        out["reportTraffic"] = traffic;
    }
}

void SourceChannel::errorState(const json::Value&, json::Value& out) const {
    auto& errors = statData_->responseErrors;
    out["shouldReport"] = json::Value(!errors.empty());
    json::Value list(json::arrayValue);
    for (const auto& [key, records] : errors) {
        if (records.empty())
            continue;
        json::Value item(json::objectValue);
        item["times"] = json::Value(static_cast<int>(records.size()));
        auto chosen = records.begin();
        std::advance(chosen, static_cast<long>(static_cast<size_t>(std::rand()) % records.size()));
        const auto& record = **chosen;
        item["url"] = json::Value(record.url);
        item["type"] = json::Value(record.kind == 1 ? "gslb" : record.kind == 2 ? "m3u8" : "segment");
        item["info"] = json::Value(record.info);
        item["code"] = json::Value(record.code);
        list.append(item);
    }
    out["errors"] = list;
    errors.clear();
}

Channel::OpenFailure SourceChannel::openFailure() const {
    if (answered)
        return {};
    if (metaTryTimes > 0)
        return {metaTryTimes, kMetaRequestFailed, "Meta Request Failed"};
    const int32_t gslbFailures = context_->gslbWorkValues.failures;
    if (gslbFailures > 0)
        return {gslbFailures, logic::gslb::GslbBase::kRequestFailed, "GSLB Request Failed"};
    return {};
}

void SourceChannel::taskState(const json::Value&, json::Value& out) const {
    const auto& stat = *statData_;
    out["name"] = json::Value("");
    out["filename"] = json::Value(id);
    out["taskid"] = json::Value(taskid);
    out["url"] = json::Value(metaData_->metaUrl);
    out["url_id"] = json::Value(id);
    out["pp_rid"] = json::Value(context_->p2pPeerId);
    out["group_rid"] = json::Value(metaData_->p2pGroupId);
    out["total_size"] = i64(metaData_->channelType == 0 ? metaData_->dataSize : 888888888);
    out["playing"] = json::Value(true);
    out["player_count"] = json::Value(1);
    out["download_rate"] = i64(stat.urgentReceiveSpeed);
    out["last_download_rate"] = i64(stat.lastReceiveSpeed);
    out["download_duration"] = i64(stat.downloadedDuration);
    out["total_duration"] = i64(metaData_->totalDuration);
    out["buffer_progress"] = json::Value(90);
    out["buffered_bytes"] = json::Value(10000);
    out["predownload_progress"] = json::Value(0);
    out["progress"] = json::Value(80);
    out["expire_time"] = json::Value(0);
    out["connecion_count"] = json::Value(0);
    out["connection_state"] = json::Value("stopped");
    out["total_cdn_size"] = i64(cdnBytes(stat));
    out["total_p2p_size"] = i64(stat.totalReceiveBytes - cdnBytes(stat));
    out["p2p_percent"] = json::Value(stat.shareReceiveRatio);
}

void SourceChannel::olderState(json::Value& out) const {
    const auto& stat = *statData_;
    const std::string& group = metaData_->p2pGroupId;
    out["name"] = json::Value(id);
    out["filename"] = json::Value("");
    out["taskid"] = json::Value(id);
    out["url"] = json::Value(gslbRequestUrl);
    out["url_id"] = json::Value(group);
    out["pp_rid"] = json::Value(group);
    out["group_rid"] = json::Value(group);
    out["total_size"] = json::Value(0);
    out["playing"] = json::Value(answered);
    out["player_count"] = json::Value(0);
    out["download_rate"] = i64(stat.urgentReceiveSpeed);
    for (const char* key : {"buffer_progress", "predownload_progress", "progress", "expire_time"})
        out[key] = json::Value(0);
    out["started"] = json::Value(true);
    out["session_count"] = json::Value(
        static_cast<int>(services_.channelCount ? services_.channelCount() : static_cast<size_t>(1)));
    out["force_cdn_download"] = json::Value(false);
    for (const char* key : {"mirror_position", "failed_count", "client_count"})
        out[key] = json::Value(0);
    out["create_time"] = i64(createTime / 1000000);
    out["destory_time"] = json::Value(0);
    out["start_time"] = i64(mediaStartTime / 1000000);
    out["stop_time"] = json::Value(0);
    out["active_time"] = i64(activeTime / 1000000);
    const int64_t idle = std::max<int64_t>(core::common::getSystemUptime() - activeTime, 0) / 1000000;
    const std::string elapsed =
        core::common::format("%2d:%2d:%2d.%d", static_cast<int>(idle / 3600),
                             static_cast<int>(idle / 60 % 60), static_cast<int>(idle % 60), 0);
    out["start_play_time"] = json::Value(elapsed);
    out["elapsed_active_time"] = json::Value(elapsed);

    json::Value info(json::objectValue);
    info["task_id"] = json::Value(taskid);
    info["name"] = json::Value("");
    info["type"] = json::Value(typeName());
    info["filename"] = json::Value("");
    info["rid"] = json::Value(group);
    info["request"] = json::Value(url);
    info["url"] = json::Value(metaData_->baseUrl);
    info["url_id"] = json::Value("");
    info["range_type"] = json::Value("");
    const int64_t total = metaData_->totalDuration;
    info["data_rate"] = i64(total == 0    ? 0
                            : total == -1 ? -metaData_->dataSize
                                          : metaData_->dataSize / total);
    info["piece_length"] = json::Value(0);
    info["block_size"] = json::Value(0);
    info["total_size"] = i64(metaData_->dataSize);
    info["num_pieces"] = json::Value(0);
    info["first_piece"] = json::Value(0);
    json::Value dispatch(json::arrayValue);
    json::Value mirror(json::objectValue);
    mirror["url"] = json::Value(gslbRequestUrl);
    dispatch.append(mirror);
    info["dispatch_mirrors"] = dispatch;
    json::Value slices(json::arrayValue);
    for (const auto& segment : metaData_->segments) {
        if (slices.size() >= 3)
            break;
        if (segment.id < urgentSegmentId)
            continue;
        json::Value slice(json::objectValue);
        slice["m3u_download_time"] = json::Value(0);
        slice["data_download_time"] =
            i64(std::max<int64_t>(segment.lastReceiveTime - segment.startReceiveTime, 0) / 1000);
        slice["duration"] = i64(segment.duration / 1000);
        slice["size"] = json::Value(segment.size);
        slices.append(slice);
    }
    json::Value m3u(json::objectValue);
    m3u["slices"] = slices;
    info["m3u"] = m3u;
    info["prelimiary_mirrors"] = json::Value(json::arrayValue);
    json::Value mirrors(json::arrayValue);
    for (const auto& peer : stablePeers) {
        json::Value item(json::objectValue);
        item["url"] = json::Value(peer->session ? peer->session->name : std::string());
        item["name"] = json::Value(peer->session ? peer->session->description : std::string());
        mirrors.append(item);
    }
    info["mirrors"] = mirrors;
    json::Value infoParams(json::objectValue);
    infoParams["isp_id"] = json::Value(context_->isp);
    infoParams["live_shift_time"] = json::Value(0);
    infoParams["dispatch_update_interval"] = i64(context_->gslbReloadInterval);
    infoParams["external_ip"] = json::Value("");
    infoParams["geo"] = json::Value(context_->geo);
    info["params"] = infoParams;
    out["info"] = info;

    out["buffered_bytes"] = i64(stat.totalReceiveBytes - stat.totalPlayedBytes);
    json::Value stats(json::objectValue);
    stats["total_payload_size"] = i64(stat.totalReceiveBytes);
    stats["total_play_size"] = i64(stat.totalPlayedBytes);
    stats["download_slices"] = i64(stat.totalReceivePieces);
    stats["download_duration"] = i64(stat.totalReceiveDuration / 1000);
    stats["payload_play_state"] = i64(stat.totalReceiveBytes);
    stats["payload_slices"] = i64(stat.totalReceivePieces);
    stats["payload_duration"] = i64(stat.totalReceiveDuration / 1000);
    stats["total_send_slices"] = i64(stat.totalPlayedPieces);
    stats["total_send_duration"] = i64(stat.totalPlayedDuration / 1000);
    stats["total_payload_cdn_size"] = i64(cdnBytes(stat));
    stats["total_payload_p2p_size"] = i64(stat.totalReceiveBytes - cdnBytes(stat));
    stats["p2p_percent"] = json::Value(stat.shareReceiveRatio);
    stats["current_position"] =
        json::Value(core::common::format("(%ld,%d,%d)", static_cast<long>(playerSegmentId), 0, 0));
    stats["cursor"] =
        json::Value(core::common::format("(%ld,%d,%d)", static_cast<long>(completedSegmentId), 0, 0));
    stats["clients"] = json::Value(json::arrayValue);
    out["stats"] = stats;

    json::Value connections(json::arrayValue);
    for (const auto& peer : stablePeers) {
        json::Value item(json::objectValue);
        core::tarnel::Url address;
        if (peer->session)
            address.parse(peer->session->name);
        item["type"] = json::Value("cdn");
        item["url"] = json::Value(peer->session ? address.toString() : std::string());
        item["address"] = json::Value(peer->session ? address.host : std::string());
        item["download_rate"] = i64(peer->lastReceiveSpeed);
        item["upload_rate"] = i64(0);
        connections.append(item);
    }
    for (const auto& peer : otherPeers) {
        json::Value item(json::objectValue);
        item["type"] =
            json::Value(peer->session ? std::string(peer->session->getProtocolName()) : std::string("peer"));
        item["url"] = json::Value(peer->session ? peer->session->address : std::string());
        item["address"] = json::Value(peer->session ? peer->session->address : std::string());
        item["download_rate"] = i64(peer->lastReceiveSpeed);
        item["upload_rate"] = i64(0);
        item["peer_version"] = json::Value(core::common::format("%d.%d.%d", 1, 0, 22));
        item["peer_appid"] = json::Value(0);
        connections.append(item);
    }
    json::Value pp(json::objectValue);
    pp["connections"] = connections;
    out["pp"] = pp;
}

void SourceChannel::updateDownloadedDuration() {
    auto& stat = *statData_;
    const auto& segments = metaData_->segments;
    const int64_t total = metaData_->totalDuration;
    stat.downloadedDuration = getDownloadedDuration();
    downloadedPercent_ =
        total < 1 ? 0.0 : static_cast<double>(stat.downloadedDuration) * 100.0 / static_cast<double>(total);
    int64_t start = 0;
    int64_t bufferable = 0;
    if (urgentSegmentId >= 0 && urgentIndex >= 0 && urgentIndex < static_cast<int64_t>(segments.size())) {
        const auto& urgent = segments[static_cast<size_t>(urgentIndex)];
        start = kind == Live ? urgent.startTime : urgent.startTimeActual;
        if (!otherPeers.empty()) {
            auto bucket = getBucket();
            const int64_t byteLimit = bucket ? bucket->dataCapacity() * 2 / 3 : 0;
            const int64_t entryLimit = bucket ? bucket->maxReservedBlocks() : 0;
            int64_t bytes = 0;
            int64_t taken = 0;
            for (size_t i = static_cast<size_t>(urgentIndex); i < segments.size(); ++i) {
                const auto& segment = segments[i];
                bufferable += segment.duration;
                taken += 1;
                bytes += std::max<int64_t>(segment.size, 0);
                const bool over =
                    segment.size > 0 ? (bytes > byteLimit || taken + 6 > entryLimit) : taken > 10;
                if (over)
                    break;
            }
        } else {
            const int64_t window = getUrgentWindow(enviroment().isMobileNetwork() ? 1000 : 1500);
            int64_t sum = 0;
            int64_t end = start;
            for (size_t i = static_cast<size_t>(urgentIndex); i < segments.size() && sum < window; ++i) {
                sum += segments[i].duration;
                end = (kind == Live ? segments[i].startTime : segments[i].startTimeActual) +
                      segments[i].duration;
            }
            bufferable = end - start;
        }
    }
    stat.downloadedDurationFromUrgent = stat.downloadedDuration - start;
    reportTraffic_->bufferLength =
        static_cast<int32_t>(std::clamp<int64_t>(stat.downloadedDurationFromUrgent, INT32_MIN, INT32_MAX));
    reportTraffic_->cachedAheadLength =
        static_cast<int32_t>(std::clamp<int64_t>(bufferable, INT32_MIN, INT32_MAX));
    if (auto* state = stateSlot >= 0 ? enviroment().getChannelState(stateSlot) : nullptr) {
        state->downloadedDuration = stat.downloadedDuration;
        state->totalDuration = total;
        state->downloadedPercent = downloadedPercent_;
        state->downloadedDurationFromUrgent = stat.downloadedDurationFromUrgent;
        state->canBufferedLength = bufferable;
    }
}

void SourceChannel::updateChannelState() {
    if (auto* state = stateSlot >= 0 ? enviroment().getChannelState(stateSlot) : nullptr) {
        state->urgentReceiveSpeed = statData_->urgentReceiveSpeed;
        state->lastReceiveSpeed = statData_->lastReceiveSpeed;
    }
}

}  // namespace logic::base
