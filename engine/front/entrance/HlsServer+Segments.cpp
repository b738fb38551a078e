// Segment requests, parked player requests and the channels' data events.

#include <algorithm>

#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/entrance/RequestValues.h"

#include "engine/front/entrance/RTSPServerFilter.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpConnection.h"

namespace core::entrance {

namespace {

// A progressive stream's answer belongs to its output, which may have begun it already.
bool isProgressive(const ChannelNotify& record) {
    return record.connection && record.connection->protocol.find("HTTP") != std::string::npos &&
           record.connection->path.rfind("/stream", 0) == 0;
}

constexpr const char* kUndelivered = "502 - Segment not delivered by the CDN";

// Segment ids a request may name: far from the ends of their type, so that arithmetic on them stays sound.
constexpr int64_t kSegmentIdBound = int64_t{1} << 53;

}  // namespace

bool HlsServer::servePlaySlices(const Request& request) {
    json::Value params = queryParamsToJson(request);
    std::string channelId = params.get("id", json::Value("")).asString();
    // An id that is no number, or none a channel can have, names no segment.
    int64_t segmentId = integerParam(request->params, "segment", -1, -kSegmentIdBound, kSegmentIdBound);
    core::common::Log::info("core::entrance::HlsServer(%d)::Receive player request segment(%ld), channel(%s)",
                            __LINE__, static_cast<long>(segmentId), channelId.c_str());
    auto rangeHeader = request->headers.find("range");
    std::string rangeText = rangeHeader == request->headers.end() ? std::string() : rangeHeader->second;

    int code = -1;
    std::string reason;
    std::string contentType;
    int64_t urgentId = -1;
    bool discontinuity = false;
    int64_t sent = 0;
    int64_t totalSize = 0;
    int64_t readBytes = 0;
    std::string data;

    auto channel = channels_->getChannel(channelId);
    if (!channel) {
        std::string url = readPlayUrl(request);
        if (!url.empty())
            channel = channels_->openChannel(url, params, request->headers, this, true);
    }
    if (!channel) {
        code = 404;
        reason = "Channel Not Found";
        contentType = "text/plain";
        request->sendResponse(code, reason, contentType, "");
    } else {
        closeInactiveNotifiers();
        urgentId = channel->kind == logic::base::Channel::Vod ? segmentId
                                                              : findUrgentSegment(segmentId, channel->id);
        int32_t pieceIndex = -1;
        const bool found =
            channel->readSegmentData(segmentId, urgentId, pieceIndex, discontinuity, totalSize, data);
        readBytes = static_cast<int64_t>(data.size());
        if (!found) {
            code = 404;
            reason = "Segment Not Found";
            contentType = "text/plain";
            request->sendResponse(code, reason, contentType, "");
        } else if (!data.empty() && pieceIndex < 0 && rangeText.empty()) {
            code = 200;
            reason = "OK";
            contentType = "application/octet-stream";
            sent = static_cast<int64_t>(data.size());
            // The segment's bytes are handed to the connection as they are, not copied once more.
            request->sendResponseWithHeaders(code, reason, contentType,
                                             std::make_shared<const std::string>(std::move(data)), {});
        } else if (!data.empty() && pieceIndex < 0) {
            ChannelNotify notify;
            notify.channelId = channel->id;
            notify.segmentId = segmentId;
            notify.connection = request;
            notify.readRange(true);
            sent = notify.sendRangeData(std::move(data));
            reason = "stream";
            core::common::Log::trace(
                "core::entrance::HlsServer(%d)::Send response range data (%s) to player for channel(%s), "
                "segment "
                "id(%ld), piece index(%d/NaN), result(%s), to(%s)",
                __LINE__, "stream", channel->id.c_str(), static_cast<long>(segmentId), pieceIndex + 1,
                sent > 0 ? "OK" : "FAILED", peerOf(request).c_str());
        } else if (!data.empty()) {
            ChannelNotify notify;
            notify.channelId = channel->id;
            notify.segmentId = segmentId;
            notify.connection = request;
            notify.readRange(true);
            int64_t total = totalSize > 0 ? totalSize : static_cast<int64_t>(data.size());
            sent = notify.sendPieceData(data, 0, total);
            core::common::Log::trace(
                "core::entrance::HlsServer(%d)::Send piece data (%s) to player for channel(%s), segment "
                "id(%ld), "
                "piece index(%d/NaN), result(%s), to(%s)",
                __LINE__, "stream", channel->id.c_str(), static_cast<long>(segmentId), pieceIndex + 1,
                sent > 0 ? "OK" : "FAILED", peerOf(request).c_str());
            addNotifier(channel->id, segmentId, pieceIndex + 1, notify.sentBytes, request);
            reason = core::common::format("Pending(%d)", rangeText.empty() ? 200 : 206);
        } else if (channel->segmentUndeliverable(segmentId)) {
            // Parked, the request would wait for news that the nodes, having given the segment up,
            // no longer send.
            code = 502;
            reason = "Bad Gateway";
            contentType = "text/plain";
            request->sendResponse(code, reason, contentType, kUndelivered);
        } else {
            addNotifier(channel->id, segmentId, 0, 0, request);
            reason = "Pending(200)";
        }
    }
    core::common::Log::info(
        "core::entrance::HlsServer(%d)::Player request segment(%ld), urgent(%ld), dis(%s), range(%s) of "
        "channel(%s), response(%d, %s, %s, data %d/%d/%d byte(s)",
        __LINE__, static_cast<long>(segmentId), static_cast<long>(urgentId), discontinuity ? "yes" : "no",
        rangeText.c_str(), channelId.c_str(), code, reason.c_str(), contentType.c_str(),
        static_cast<int>(sent), static_cast<int>(code == 200 ? sent : readBytes),
        static_cast<int>(totalSize));
    return true;
}

void HlsServer::addNotifier(const std::string& channelId, int64_t segmentId, int32_t nextPiece,
                            int32_t sentBytes, const Request& request) {
    closeInactiveNotifiers();
    ChannelNotify notify;
    notify.channelId = channelId;
    notify.segmentId = segmentId;
    notify.nextPiece = nextPiece;
    notify.sentBytes = sentBytes;
    notify.connection = request->shared_from_this();
    notify.readRange(false);
    notifiers_.push_back(std::move(notify));
}

int64_t HlsServer::findUrgentSegment(int64_t segmentId, const std::string& channelId) const {
    int64_t urgent = segmentId;
    for (const auto& notify : notifiers_) {
        if (notify.channelId == channelId && notify.segmentId >= 0 && notify.connection &&
            notify.connection->isOpen()) {
            urgent = std::min(urgent, notify.segmentId);
        }
    }
    return urgent;
}

void HlsServer::onChannelEvent(const std::shared_ptr<logic::base::Channel>& channel, int64_t segmentId,
                               int32_t pieceIndex) {
    if (segmentId < 0 && enviroment_.rtlStreamEnabled && rtsp_->onChannelDataComplete(channel))
        return;
    bool broken = false;
    int matched = 0;
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        ChannelNotify& notify = *it;
        if (!notify.connection || !notify.connection->isOpen()) {
            core::common::Log::info(
                "core::entrance::HlsServer(%d)::Force close inactive connection(%s), channel(%s), "
                "request(%s)",
                __LINE__, peerOf(notify.connection).c_str(), notify.channelId.c_str(),
                notify.connection ? notify.connection->path.c_str() : "");
            broken = true;
            it = notifiers_.erase(it);
            continue;
        }
        if (notify.channelId != channel->id || notify.segmentId != segmentId) {
            ++it;
            continue;
        }
        ++matched;
        bool drop = true;
        if (segmentId < 0) {
            channel->activate(false);
            answerPlay(notify.connection, channel, true);
        } else if (pieceIndex < 0) {
            int32_t index = -1;
            bool discontinuity = false;
            int64_t total = 0;
            std::string data;
            channel->readSegmentData(notify.segmentId, -1, index, discontinuity, total, data);
            notify.sendRangeData(std::move(data));
        } else {
            std::vector<logic::base::Channel::Piece> pieces;
            if (!channel->segmentPieces(notify.segmentId, pieces)) {
                core::common::Log::error(
                    "core::entrance::HlsServer(%d)::Segment piece data complete, but segment not found, "
                    "channel(%s), segment id(%ld)",
                    __LINE__, channel->id.c_str(), static_cast<long>(segmentId));
            } else if (static_cast<size_t>(pieceIndex) >= pieces.size()) {
                core::common::Log::error(
                    "core::entrance::HlsServer(%d)::Segment piece data complete, but piece not found, "
                    "channel(%s), segment id(%ld), piece index(%d)",
                    __LINE__, channel->id.c_str(), static_cast<long>(segmentId), pieceIndex);
            } else {
                int64_t total = 0;
                for (const auto& piece : pieces)
                    total += piece.size;
                bool failed = false;
                while (notify.nextPiece < static_cast<int32_t>(pieces.size()) &&
                       pieces[notify.nextPiece].complete) {
                    int64_t offset = 0;
                    for (int32_t i = 0; i < notify.nextPiece; ++i)
                        offset += pieces[i].size;
                    int32_t index = notify.nextPiece;
                    bool discontinuity = false;
                    int64_t segmentTotal = 0;
                    std::string data;
                    channel->readSegmentData(notify.segmentId, -1, index, discontinuity, segmentTotal, data);
                    if (data.empty()) {
                        core::common::Log::trace(
                            "core::entrance::HlsServer(%d)::Require need piece data failed for channel(%s), "
                            "segment "
                            "id(%ld), piece index(%d/%d)",
                            __LINE__, channel->id.c_str(), static_cast<long>(notify.segmentId),
                            notify.nextPiece, static_cast<int>(pieces.size()));
                        notify.connection->close();
                        failed = true;
                        break;
                    }
                    const int64_t declared = total > 0 ? total : static_cast<int64_t>(data.size());
                    const int64_t sent = notify.sendPieceData(data, offset, declared);
                    core::common::Log::trace(
                        "core::entrance::HlsServer(%d)::Send piece data to player for channel(%s), segment "
                        "id(%ld), piece index(%d/%d), size(%d/%d), result(%s), to(%s)",
                        __LINE__, channel->id.c_str(), static_cast<long>(notify.segmentId), index,
                        static_cast<int>(pieces.size()), static_cast<int>(data.size()),
                        static_cast<int>(declared), sent > 0 ? "OK" : "FAILED",
                        notify.connection->client.c_str());
                    notify.nextPiece += 1;
                }
                if (!failed) {
                    if (notify.nextPiece >= static_cast<int32_t>(pieces.size())) {
                        bool ok = notify.connection->sendPieceData(std::string());
                        core::common::Log::info(
                            "core::entrance::HlsServer(%d)::Send end of piece(s) to player %s for "
                            "channel(%s), "
                            "segment id(%ld), size(%d) piece index(%d/%d)",
                            __LINE__, ok ? "OK" : "FAILED", channel->id.c_str(),
                            static_cast<long>(notify.segmentId), notify.sentBytes, notify.nextPiece,
                            static_cast<int>(pieces.size()));
                        notify.nextPiece = 0;
                        notify.sentBytes = 0;
                    } else {
                        drop = false;
                    }
                }
            }
        }
        it = drop ? notifiers_.erase(it) : std::next(it);
    }
    if (segmentId >= 0 && channel->kind == logic::base::Channel::Live && (matched == 0 || broken)) {
        int64_t largest = -1;
        for (const auto& notify : notifiers_) {
            if (notify.channelId == channel->id && notify.segmentId >= 0)
                largest = std::max(largest, notify.segmentId);
        }
        if (largest > segmentId) {
            core::common::Log::info(
                "core::entrance::HlsServer(%d)::Trigger channel(%s) to update urgent(%ld to %ld) while "
                "connection "
                "broken(%s) or notify count(%d).",
                __LINE__, channel->id.c_str(), static_cast<long>(segmentId), static_cast<long>(largest),
                broken ? "true" : "false", matched);
            int32_t index = -1;
            bool discontinuity = false;
            int64_t total = 0;
            std::string data;
            channel->readSegmentData(largest, largest, index, discontinuity, total, data);
        }
    }
}

void HlsServer::onChannelSegmentFailed(const std::shared_ptr<logic::base::Channel>& channel,
                                       int64_t segmentId, bool answered) {
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        if (it->channelId != channel->id || it->segmentId != segmentId || segmentId < 0) {
            ++it;
            continue;
        }
        core::common::Log::info(
            "core::entrance::HlsServer(%d)::Segment(%ld) of channel(%s) failed on the CDN, answer waiting "
            "request(%s)",
            __LINE__, static_cast<long>(segmentId), channel->id.c_str(), peerOf(it->connection).c_str());
        if (answered)
            answerWaiting(*it, 502, "Bad Gateway", kUndelivered);
        else
            answerWaiting(*it, 504, "Gateway Timeout", "504 - No answer in time from the CDN");
        it = notifiers_.erase(it);
    }
}

void HlsServer::answerWaiting(const ChannelNotify& record, int code, const std::string& reason,
                              const std::string& body) {
    const auto& connection = record.connection;
    if (!connection)
        return;
    std::map<std::string, std::string> headers;
    if (connection->protocol.find("RTSP") != std::string::npos) {
        auto cseq = connection->headers.find("cseq");
        headers["CSeq"] = cseq == connection->headers.end() ? std::string("1") : cseq->second;
    }
    // Once part of an answer has gone, only the end of the connection can tell the player.
    if (record.sentBytes > 0 || record.nextPiece > 0 || isProgressive(record) ||
        !connection->sendResponseWithHeaders(code, reason, "text/plain", body, headers))
        connection->close();
}

void HlsServer::closeInactiveNotifiers() {
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        auto channel = channels_->getChannel(it->channelId);
        const char* path = it->connection ? it->connection->path.c_str() : "";
        if (channel && it->segmentId >= 0 && channel->kind == logic::base::Channel::Live &&
            channel->firstSegmentId() >= 0 && it->segmentId < channel->firstSegmentId()) {
            core::common::Log::info(
                "core::entrance::HlsServer(%d)::Force close expired segment connection(%s), channel(%s), "
                "request(%s), current min segment id(%ld)",
                __LINE__, peerOf(it->connection).c_str(), it->channelId.c_str(), path,
                static_cast<long>(channel->firstSegmentId()));
            if (it->connection)
                it->connection->close();
            it = notifiers_.erase(it);
        } else if (channel) {
            if (it->connection && it->connection->isOpen()) {
                ++it;
            } else {
                core::common::Log::info(
                    "core::entrance::HlsServer(%d)::Force close inactive connection(%s), channel(%s), "
                    "request(%s)",
                    __LINE__, peerOf(it->connection).c_str(), it->channelId.c_str(), path);
                it = notifiers_.erase(it);
            }
        } else {
            core::common::Log::info(
                "core::entrance::HlsServer(%d)::Force close inactive notifier connection(%s), channel(%s), "
                "request(%s)",
                __LINE__, peerOf(it->connection).c_str(), it->channelId.c_str(), path);
            // The channel was closed under its waiting player, as when another play replaced it.
            if (it->connection && it->connection->isOpen())
                answerWaiting(*it, 503, "Service Unavailable", "503 - Channel closed before it answered");
            it = notifiers_.erase(it);
        }
    }
}

void HlsServer::checkNotifyTimeouts() {
    farDownloads_.clear();
    // Connections stamp their activity with the uptime clock; against the calendar clock every held
    // request would look idle for decades and be dropped at the next tick.
    int64_t now = core::common::getSystemUptime();
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        int64_t lastActive = it->connection ? it->connection->lastActiveTime : 0;
        if (lastActive + notifyMaxSleepTime_ < now) {
            core::common::Log::error(
                "core::entrance::HlsServer(%d)::Notify from(%s) item timeout, channel(%s), segment id(%ld)",
                __LINE__, peerOf(it->connection).c_str(), it->channelId.c_str(),
                static_cast<long>(it->segmentId));
            auto channel = channels_->getChannel(it->channelId);
            auto failure = channel ? channel->openFailure() : logic::base::Channel::OpenFailure{};
            if (it->connection && it->connection->isOpen())
                answerWaiting(*it, 504, "Gateway Timeout",
                              core::common::format("504 - No answer in time, error code(%d), %d failed tries",
                                                   failure.code, failure.tries));
            it = notifiers_.erase(it);
            continue;
        }
        auto channel = channels_->getChannel(it->channelId);
        if (it->segmentId >= 0 && channel && channel->kind == logic::base::Channel::Vod &&
            channel->firstSegmentId() >= 0) {
            auto stored = farDownloads_.find(it->channelId);
            if (stored == farDownloads_.end()) {
                farDownloads_[it->channelId] = *it;
            } else if (stored->second.connection && lastActive > stored->second.connection->lastActiveTime) {
                stored->second = *it;
            }
        }
        ++it;
    }
    for (auto& [channelId, notify] : farDownloads_) {
        auto channel = channels_->getChannel(channelId);
        if (!channel || !notify.connection)
            continue;
        int64_t lastActive = notify.connection->lastActiveTime;
        if (lastActive + notifyMaxSleepTime_ - notifyMaxSleepTime_ / 5 < now) {
            core::common::Log::info(
                "core::entrance::HlsServer(%d)::start far dowmload for channel(%s), segmentId(%ld), active "
                "time(%s)",
                __LINE__, channelId.c_str(), static_cast<long>(notify.segmentId),
                core::common::formatTimestamp(lastActive).c_str());
            channel->startFarDownload(notify.segmentId);
        }
    }
}

void HlsServer::getSegmentData(const std::shared_ptr<ChannelDataContext>& context) {
    std::string url = normalizeLocalUrl(context->address);
    context->channelId = core::common::md5Hex(url, false);
    auto channel = channels_->getChannel(context->channelId);
    logic::base::Channel::SegmentTime segment;
    if (!channel) {
        context->code = 11;
        context->details = "Channel not found";
    } else if (!channel->findSegmentByTime(context->time, segment)) {
        context->code = 10;
        context->details = "Segment Not Found";
    } else {
        context->segmentId = segment.id;
        context->segmentStart = segment.startTime;
        context->segmentDuration = segment.duration;
        context->width = segment.width;
        context->height = segment.height;
        int32_t index = -1;
        bool discontinuity = false;
        int64_t total = 0;
        if (!channel->readSegmentData(segment.id, -1, index, discontinuity, total, context->data)) {
            context->code = 10;
            context->details = "Segment Data Not Found";
        } else if (!context->data.empty() && static_cast<int64_t>(context->data.size()) == total) {
            context->code = 0;
            context->details = "OK";
        } else {
            context->code = 14;
            context->details = "Segment Data Not Ready";
        }
    }
    context->done.store(true, std::memory_order_release);
}

}  // namespace core::entrance
