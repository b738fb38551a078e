// Segment data of a source channel for the player: the whole segment, its leading complete pieces or
// one piece from storage, the played statistics and the player position.

#include <algorithm>

#include "engine/channels/base/SourceChannel.h"
#include "engine/channels/base/StatData.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/storage/Bucket.h"
#include "engine/front/storage/CacheBucket.h"
#include "engine/front/storage/MemoryBucket.h"
#include "engine/front/storage/Pool.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/cdn/CdnManager.h"
#include "engine/tools/reports/CdnQuality.h"
#include "engine/tools/reports/ClientTraffic.h"
#include "engine/tools/reports/ReportClient.h"
#include "engine/tools/reports/VendorReport.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::base {

bool SourceChannel::segmentUndeliverable(int64_t segmentId) const {
    if (!nodePool_ || !metaData_)
        return false;
    const core::tarnel::MetaSegment* segment = metaData_->findSegment(segmentId);
    auto cdn = std::dynamic_pointer_cast<protocol::cdn::Manager>(nodePool_->cdnManager());
    return segment != nullptr && segment->completedTime <= 0 && cdn && cdn->segmentGivenUp(segmentId);
}

std::shared_ptr<core::storage::Bucket> SourceChannel::getBucket() const {
    return services_.memoryBucket;
}

std::shared_ptr<core::storage::Bucket> SourceChannel::storageBucket(bool memoryOnly) const {
    if (memoryOnly || !services_.defaultBucket)
        return services_.memoryBucket;
    return services_.defaultBucket;
}

SourceChannel::Services SourceChannel::withPoolBuckets(Services services,
                                                       const std::shared_ptr<core::storage::Bucket>& fallback,
                                                       bool withCache) {
    if (services.memoryBucket)
        return services;
    auto* storage = core::storage::Pool::getInstance();
    services.memoryBucket =
        storage != nullptr && storage->getMemoryBucket() ? storage->getMemoryBucket() : fallback;
    if (!services.defaultBucket && storage != nullptr)
        services.defaultBucket = storage->getDefaultBucket();
    if (withCache && !services.cacheBucket && storage != nullptr)
        services.cacheBucket = storage->getCacheBucket();
    return services;
}

ChannelMaker SourceChannel::makerOf(Services services, bool withCache, MakeChannel make,
                                    AcceptsAddress accepts, ChannelMaker other) {
    auto fallback = std::make_shared<core::storage::MemoryBucket>();
    fallback->open();
    return [services, withCache, make, accepts, other, fallback](
               const std::string& address, const json::Value& params,
               const std::map<std::string, std::string>& headers,
               logic::base::EventListener* listener) -> std::shared_ptr<logic::base::Channel> {
        if (accepts && !accepts(address, params))
            return other ? other(address, params, headers, listener) : nullptr;
        return withOpenParams(make(address, withPoolBuckets(services, fallback, withCache), listener),
                              services, params, headers);
    };
}

std::shared_ptr<logic::base::Channel> SourceChannel::withOpenParams(
    const std::shared_ptr<SourceChannel>& channel, const Services& services, const json::Value& params,
    const std::map<std::string, std::string>& headers) {
    const json::Value custom = services.enviroment != nullptr ? services.enviroment->customContextParams
                                                              : json::Value(json::objectValue);
    channel->applyOpenParams(params, custom, headers);
    return channel;
}

namespace {

// A segment of its own file, keyed by its address path, is the same bytes for every later play.
bool isCacheableSegment(const core::tarnel::MetaSegment& segment) {
    return segment.fileOffset < 0 && !segment.pathKey().empty();
}

// An open parameter as the ad-monitor reports carry it: text, empty when absent.
std::string adMonitorParam(const json::Value& params, const char* key) {
    if (!params.isObject() || !params.isMember(key))
        return {};
    const json::Value& value = params[key];
    return value.type() == json::stringValue ? value.asString() : value.toFastString();
}

}  // namespace

int SourceChannel::loadCachedSegments() {
    const auto& cache = services_.cacheBucket;
    const auto bucket = getBucket();
    if (!cache || !cache->isOpened() || !bucket)
        return 0;
    const int64_t at = now();
    int tried = 0;
    int loaded = 0;
    std::string data;
    for (auto& segment : metaData_->segments) {
        if (!isCacheableSegment(segment) || segment.completedTime > 0)
            continue;
        ++tried;
        if (cache->read(segment.pathKey(), data) <= 0)
            continue;
        // A cached file of another length is not this segment (the source changed, or the file was
        // cut short): fetch the segment again rather than play it.
        if (segment.size > 0 && static_cast<int64_t>(data.size()) != segment.size) {
            cache->remove(segment.pathKey());
            continue;
        }
        const std::string key = metaData_->channelUrl(segment.id);
        if (!bucket->write(key, 0, data.data(), static_cast<int64_t>(data.size()))) {
            core::common::Log::error(
                "logic::base::Channel(%d)::[%s]Write cache to storage(%s) failedsegment(%ld), size(%d) for "
                "channel(%s)",
                __LINE__, typeName().c_str(), bucket->name().c_str(), static_cast<long>(segment.id),
                static_cast<int>(data.size()), id.c_str());
            continue;
        }
        for (auto& piece : segment.pieces) {
            piece.completedTime = at;
            piece.receiveProtocol = kLocalCacheProtocol;
        }
        statData_->countReceive(at, false, kLocalCacheProtocol, static_cast<int64_t>(segment.pieces.size()),
                                static_cast<int64_t>(data.size()));
        reportTraffic_->addDownload(*reportClient_, tools::collector::ClientTraffic::kDiskCache, 0,
                                    static_cast<int64_t>(data.size()), false);
        segment.lastActiveTime = at;
        if (segment.size <= 0)
            segment.size = static_cast<int32_t>(data.size());
        segment.updateReceiveState();
        if (segment.completedTime <= 0)
            segment.completedTime = at;
        if (firstSegmentLoadTime == 0)
            firstSegmentLoadTime = at;
        completedSegmentId = std::max(completedSegmentId, segment.id);
        statData_->totalReceiveDuration += segment.duration;
        ++loaded;
    }
    if (loaded > 0)
        rangeWalk_.forget();
    if (tried > 0) {
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Loaded %d of %d cached segment(s) for channel(%s)", __LINE__,
            typeName().c_str(), loaded, tried, id.c_str());
        if (enviroment().playFrameStageReport) {
            tools::collector::cdnQualityClientStage local(13);
            local.size1 = tried;
            local.size2 = loaded;
            reportClient_->sendStageReport(local);
        } else {
            reportClientStage(13, std::string(), 0, tried, loaded);
        }
        if (loaded > 0)
            reportTraffic_->flush(*reportClient_);
    }
    return loaded;
}

void SourceChannel::storeCachedSegment(const core::tarnel::MetaSegment& segment) {
    const auto& cache = services_.cacheBucket;
    const auto bucket = getBucket();
    if (!cache || !cache->isOpened() || !bucket || !isCacheableSegment(segment))
        return;
    std::string data;
    if (bucket->read(metaData_->channelUrl(segment.id), 0, data) <= 0)
        return;
    cache->write(segment.pathKey(), data.data(), static_cast<int64_t>(data.size()));
}

void SourceChannel::onPlayerSegment(bool, int64_t segmentId) {
    playerSegmentId = urgentSegmentId = segmentId;
}

void SourceChannel::markPlayerRequest(int64_t time) {
    Channel::markPlayerRequest(time);
    const int64_t at = now();
    const int64_t gap = playerFlushTime > 0 && at > playerFlushTime ? at - playerFlushTime : 0;
    playerFlushInterval = gap;
    playerFlushMaxInterval = std::max(playerFlushMaxInterval, gap);
    playerFlushTime = at;
}

bool SourceChannel::readSegmentData(int64_t segmentId, int64_t urgentId, int32_t& pieceIndex,
                                    bool& discontinuity, int64_t& totalSize, std::string& data) {
    activate(urgentId >= 0);
    const int64_t at = now();
    lastSegmentRequestTime = at;
    if (firstSegmentRequestTime == 0) {
        firstSegmentRequestTime = at;
        if (enviroment().playFrameStageReport) {
            tools::collector::cdnQualityClientStage query(21);
            query.utime = firstSegmentRequestTime - answerTime;
            query.utime2 = answerTime - openTime;
            reportClient_->sendStageReport(query);
        }
    }
    auto& segments = metaData_->segments;
    if (urgentId >= 0) {
        if (playerSkipInitSegmentId < 0)
            playerSkipInitSegmentId = segmentId;
        if (kind == Vod && playerSkipPosition > 0 && !playerSkipped) {
            if (auto* segment = metaData_->findSegment(segmentId)) {
                discontinuity = segment->discontinuity;
                totalSize = segment->size;
                if (segment->id > playerSkipBeginSegmentId && segment->id < playerSkipEndSegmentId) {
                    core::common::Log::info(
                        "logic::base::Channel(%d)::Require segment data, but player buffer skipped for "
                        "channel(%s)",
                        __LINE__, id.c_str());
                    playerSkipped = true;
                    return true;
                }
            }
        }
        onPlayerSegment(true, urgentId);
    }
    if (segments.empty())
        return true;
    auto* segment = metaData_->findSegment(segmentId);
    if (segment == nullptr) {
        missingSegmentRequests += 1;
        return false;
    }
    discontinuity = segment->discontinuity;
    // The ad monitors count what the player was shown: reads ahead of the player report nothing.
    if (urgentId >= 0 && !segment->adMonitorReported && !segment->adMonitorUrls.empty()) {
        for (std::string url : segment->adMonitorUrls) {
            core::common::trim(url);
            if (url.empty())
                continue;
            reportClient_->reportVendorUrl({adMonitorParam(openParams, "cuid"),
                                            adMonitorParam(openParams, "uuid"), std::to_string(segment->id),
                                            std::move(url)});
        }
        segment->adMonitorReported = true;
    }
    auto bucket = getBucket();
    const std::string key = metaData_->channelUrl(segment->id);
    const bool stored = bucket && bucket->exists(key);
    totalSize = segment->size;
    const int64_t played = at;
    auto wholeSegment = [&] {
        bucket->read(key, 0, data);
        segment->playedTime = played;
        statData_->totalPlayedDuration += segment->duration;
        for (auto& piece : segment->pieces) {
            piece.playedTime = played;
            statData_->totalPlayedBytes += std::max<int64_t>(piece.size, 0);
        }
        statData_->totalPlayedPieces += std::max<int64_t>(static_cast<int64_t>(segment->pieces.size()), 1);
        if (totalSize <= 0)
            totalSize = static_cast<int64_t>(data.size());
        reportTraffic_->playStarted = 1;
        postSchedule(false);
        return true;
    };
    if (pieceIndex < 0 && segment->completedTime > 0 && stored)
        return wholeSegment();
    if (pieceIndex >= 0 && stored) {
        if (pieceIndex >= static_cast<int32_t>(segment->pieces.size()))
            return wholeSegment();
        auto& piece = segment->pieces[static_cast<size_t>(pieceIndex)];
        if (piece.completedTime <= 0)
            return true;
        if (piece.size <= 0)
            bucket->read(key, 0, data);
        else
            bucket->readRange(key, piece.offset, piece.size, data);
        piece.playedTime = played;
        reportTraffic_->playStarted = 1;
        statData_->totalPlayedPieces += 1;
        statData_->totalPlayedBytes += std::max<int64_t>(piece.size, 0);
        if (pieceIndex + 1 == static_cast<int32_t>(segment->pieces.size())) {
            segment->playedTime = played;
            statData_->totalPlayedDuration += segment->duration;
            postSchedule(false);
        }
        return true;
    }
    data.clear();
    if (!stored && segment->completedPieceCount > 0) {
        // The bucket dropped the data: fetch the segment again.
        resetSegment(*segment);
        updateRanges(rangeMessage);
    } else if (pieceIndex < 0 && stored) {
        // The leading complete pieces lie end to end from the segment's start: one read takes them all.
        auto& pieces = segment->pieces;
        int64_t end = 0;
        size_t count = 0;
        while (count < pieces.size() && pieces[count].completedTime > 0 && pieces[count].size > 0 &&
               pieces[count].offset == end) {
            end += pieces[count].size;
            ++count;
        }
        if (count > 0) {
            const int64_t got = bucket->readRange(key, 0, end, data);
            // A block shorter than its pieces hands out only the pieces it holds whole.
            int64_t whole = 0;
            size_t held = 0;
            while (held < count && whole + pieces[held].size <= got)
                whole += pieces[held++].size;
            data.resize(static_cast<size_t>(whole));
            for (size_t i = 0; i < held; ++i)
                pieces[i].playedTime = played;
            if (held > 0)
                pieceIndex = static_cast<int32_t>(held - 1);
        }
    }
    postSchedule(false);
    return true;
}

bool SourceChannel::findSegmentByTime(int64_t milliseconds, SegmentTime& found) const {
    for (const auto& segment : metaData_->segments) {
        if (segment.startTimeActual + segment.duration >= milliseconds) {
            found.id = segment.id;
            found.startTime = segment.startTimeActual;
            found.duration = segment.duration;
            found.width = static_cast<int32_t>(segment.picWidth);
            found.height = static_cast<int32_t>(segment.picHeight);
            return true;
        }
    }
    return false;
}

bool SourceChannel::segmentPieces(int64_t segmentId, std::vector<Piece>& pieces) const {
    const auto& segments = metaData_->segments;
    auto found =
        std::find_if(segments.begin(), segments.end(), [&](const auto& s) { return s.id == segmentId; });
    if (found == segments.end())
        return false;
    pieces.clear();
    for (const auto& piece : found->pieces)
        pieces.push_back(Piece{piece.size, piece.completedTime > 0});
    return true;
}

int64_t SourceChannel::firstSegmentId() const {
    const auto& segments = metaData_->segments;
    if (segments.empty())
        return -1;
    int64_t smallest = segments.front().id;
    for (const auto& segment : segments)
        smallest = std::min(smallest, segment.id);
    return smallest;
}

}  // namespace logic::base
