// Life cycle and scheduling of an HLS download task: its folder, open through the channel base (GSLB
// or the direct playlist), the rounds that ask the CDN nodes and the peers for every piece until the
// whole playlist is stored, pause, suspend, resume, failure and stop.

#include "engine/download/Channel.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstring>

#include "engine/channels/base/Peer.h"
#include "engine/channels/base/PieceIntake.h"
#include "engine/channels/base/StatData.h"
#include "engine/channels/vod/VodChannel.h"
#include "engine/download/FileBucket.h"
#include "engine/download/HttpItem.h"
#include "engine/download/HttpManager.h"
#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Session.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::download {

using core::common::File;
using core::common::Log;

namespace {

constexpr int32_t kScheduleTag = 0;
constexpr int64_t kPlaylistRewrite = 30000000;
// 2^50 bytes: beyond any real film, far within 64 bits.
constexpr double kMaxEstimatedSize = 1125899906842624.0;

}  // namespace

logic::base::SourceChannel::Services downloadServices(HttpManager& manager) {
    logic::base::SourceChannel::Services services;
    services.ioService = &manager.ioService();
    services.enviroment = &manager.enviroment();
    services.clock = &manager.clock();
    auto& channels = manager.channels();
    services.authorization = &channels.authorization();
    services.channelCount = [&channels] { return channels.channelCount(); };
    services.streamKeys = &channels.streamKeys();
    services.nodePoolMaker = manager.nodePoolMaker;
    return services;
}

Channel::Channel(HttpManager& manager, const json::Value& params, const std::string& url, bool restored)
    : SourceChannel(Download, url, url, downloadServices(manager), manager.listener()),
      manager_(manager),
      restored_(restored),
      bucket_(std::make_shared<FileBucket>(manager.dataWriter())),
      converter_(std::make_unique<tools::mp4tool::ListHandler>(this)) {
    context_->playType = "download";
    applyOpenParams(params, manager.enviroment().customContextParams, {});
    bucket_->arrivesWhole = [this](const std::string& key) {
        const auto* segment = segmentOfKey(key);
        return segment != nullptr && arrivesInOneAnswer(*segment);
    };
    // A segment that cannot be written would only be fetched again and again: its data is dropped, and
    // the task ends with what it holds, its index saved first.
    bucket_->onWriteFailed = [this](const std::string& key, int error) {
        dropSegmentData(key);
        if (writeFailurePosted_)
            return;
        writeFailurePosted_ = true;
        auto self = std::static_pointer_cast<Channel>(shared_from_this());
        boost::asio::post(ioService(), [self, error] {
            self->writeFailurePosted_ = false;
            if (self->state_ != kStateStarted || self->errorCode_ != 0)
                return;
            self->saveIndex("write failed");
            self->fail(kWriteFailed,
                       error == ENOSPC ? "no enough space left on device" : "Write data to file failed");
        });
    };
}

Channel::~Channel() {
    bucket_->close();
}

void Channel::applyOpenParams(const json::Value& params, const json::Value& customContextParams,
                              const std::map<std::string, std::string>& headers) {
    SourceChannel::applyOpenParams(params, customContextParams, headers);
    if (!taskid.empty()) {
        id = core::common::md5Hex(taskid, false);
        metaData_->channelName = id;
        context_->channelId = id;
    }
    if (wantedPath_.empty())
        setPaths(openParams);
}

void Channel::setPaths(const json::Value& params) {
    dataDirectory_ = params["dataDirectory"].asString();
    name_ = params["name"].asString();
    wantedPath_ = params["filepath"].asString();
    File::normalizePath(wantedPath_);
    while (wantedPath_.size() > 1 && wantedPath_.back() == '/')
        wantedPath_.pop_back();
    fileName_ = params["filename"].asString();
    if (fileName_.empty())
        fileName_ = File::getFileName(wantedPath_);
    if (name_.empty())
        name_ = fileName_;
    const std::string wanted = restored_ ? params["filepath_tmp"].asString() : wantedPath_;
    // Every path a request or the state file names stays inside the download folder.
    itemDirectory_ = manager_.root().confine(wanted);
    if (!itemDirectory_.empty() && !restored_ && File::exists(itemDirectory_)) {
        const std::string taken = itemDirectory_;
        itemDirectory_ = manager_.root().confine(HttpItem::makeFreePath(taken));
        if (itemDirectory_.empty() || File::exists(itemDirectory_)) {
            Log::info(
                "logic::download::HttpManager(%d)::Invalid file path(%s) and try failed, task id(%s), "
                "url(%s) failed",
                __LINE__, taken.c_str(), taskid.c_str(), url.c_str());
            itemDirectory_.clear();
            errorCode_ = kPathTaken;
            errorDetails_ = taken + " is exist and try failed";
            state_ = kStateFailed;
        } else {
            fileName_ = name_ = File::getFileName(itemDirectory_);
        }
    }
    if (itemDirectory_.empty())
        return;
    indexPath_ = itemDirectory_ + "/download.index";
    playlistPath_ = itemDirectory_ + "/index.m3u8";
    playAddress_ = "http://127.0.0.1:" + std::to_string(manager_.enviroment().hlsServerPort) +
                   "/play/locals/index.m3u8?file=" + core::common::urlEncode(playlistPath_);
}

std::shared_ptr<core::storage::Bucket> Channel::getBucket() const {
    return bucket_;
}

bool Channel::start() {
    errorCode_ = 0;
    errorDetails_.clear();
    suspended_ = false;
    if (openTime == 0)
        return open();
    if (!reopenTransfers())
        return false;
    lastProgressTime_ = now();
    state_ = kStateStarted;
    return true;
}

bool Channel::open() {
    if (itemDirectory_.empty() || !SourceChannel::open())
        return false;
    state_ = kStateStarted;
    applyGslbQueryDefaults(false);
    startScheduling(logic::vod::Channel::defaultSchedulingHost);
    if (directMetaMode)
        context_->gslbServerErrorCode = 0;
    return true;
}

bool Channel::reopenTransfers() {
    bucket_->setup(metaData_->dataSize, wantedPath_, itemDirectory_);
    if (!bucket_->open()) {
        fail(kOpenFileFailed, "Open local file failed");
        return false;
    }
    stablePeers.clear();
    otherPeers.clear();
    if (nodePool_ && !nodePool_->open()) {
        fail(kProtocolFailed, "Initialize protocol failed");
        return false;
    }
    return true;
}

void Channel::respondOpen(int32_t code, const std::string& details, const std::string& body) {
    if (!opened)
        return;
    SourceChannel::respondOpen(code, details, body);
    if (code != 500)
        return;
    const int32_t gslbCode = context_->gslbServerErrorCode;
    if (gslbCode != 0 && gslbCode != -1) {
        const int32_t raised = gslbCode <= 51999 ? gslbCode + 52000 : gslbCode;
        context_->gslbServerErrorCode = raised;
        fail(raised, "GSLB Failed " + std::to_string(raised));
        return;
    }
    const int32_t metaCode = context_->channelErrorCode;
    fail(metaCode, "META Failed " + std::to_string(metaCode));
}

bool Channel::onMetaReady() {
    auto& meta = *metaData_;
    // The list stays as loaded from here on, and every stored piece passes the channel base: the
    // ranges after each piece answer look only at what it can have changed.
    rangeWalk_.keep(true);
    playlistSize_ = meta.dataSize;
    if (meta.dataSize == 0 && standardMeta_)
        meta.dataSize = sizeBackup_;
    if (meta.segments.empty()) {
        Log::info("logic::download::Channel(%d)::Meta Request Failed for channel(%s), Segment count 0",
                  __LINE__, id.c_str());
        fail(kNoSegments, "Meta Request Failed, Segment count 0");
        return false;
    }
    auto& settings = enviroment();
    if (settings.downloadCheckSpace && !meta.p2pGroupId.empty()) {
        core::common::DiskSpace space;
        core::common::getDiskSpace(settings.dataDirectory, space);
        Log::info(
            "logic::download::Channel(%d)::download task will used (%ld) bytes, disk available (%ld) bytes",
            __LINE__, static_cast<long>(meta.dataSize), static_cast<long>(space.availableBytes));
        if (space.availableBytes < meta.dataSize) {
            fail(kNoSpace, "no enough space left on device");
            return false;
        }
    }
    if (!loadIndex() && File::exists(itemDirectory_)) {
        const bool removed = manager_.discard(itemDirectory_);
        Log::info("logic::download::Channel(%d)::Delete invalid old storage files directory(%s) %s", __LINE__,
                  itemDirectory_.c_str(), removed ? "OK" : "FAILED");
    }
    indexReady_ = true;
    bucket_->setup(meta.dataSize, wantedPath_, itemDirectory_);
    if (!bucket_->open()) {
        Log::error("logic::download::Channel(%d)::Open file bucket failed for channel(%s) ...", __LINE__,
                   id.c_str());
        fail(kOpenFileFailed, "Open local file failed");
        return false;
    }
    stablePeers.clear();
    otherPeers.clear();
    if (nodePool_ && !nodePool_->open()) {
        Log::error("logic::download::Channel(%d)::Initialize protocol failed for channel(%s) ...", __LINE__,
                   id.c_str());
        fail(kProtocolFailed, "Initialize protocol failed");
        return false;
    }
    buildWholeLocalPlaylist(true);
    armTimer(kScheduleTag, *requestTimer_, kScheduleInterval);
    downloadStartTime_ = lastProgressTime_ = now();
    urgentSegmentId = 0;
    cursorKnown_ = false;
    askedOfStable_.clear();
    writeLocalPlaylist();
    // From here on a restart finds an index to resume from, whenever it comes.
    saveIndex("ready");
    return true;
}

void Channel::onTimer(int32_t tag, protocol::base::Timer& timer, int) {
    // A cancelled timer still runs its round, which returns early while the task is paused.
    if (tag != kScheduleTag || &timer != requestTimer_.get() || !opened)
        return;
    schedule(false);
    if (opened && transferCompletedTime_ == 0)
        armTimer(kScheduleTag, *requestTimer_, kScheduleInterval);
}

void Channel::onCheckTimer(int error) {
    if (error != 0 || !opened)
        return;
    if (state_ == kStateStarted) {
        SourceChannel::onCheckTimer(error);
        return;
    }
    armTimer(-1, *checkTimer_, kScheduleInterval);
}

void Channel::askManager() {
    auto manager = manager_.weak_from_this().lock();
    if (!manager)
        return;
    manager->schedule(false);
    manager->saveTasks();
}

void Channel::schedule(bool shareOnly) {
    const int64_t at = now();
    if (errorCode_ != 0 || finishedTime_ > 0 || transferCompletedTime_ > 0) {
        askManager();
        return;
    }
    if (paused || suspended_) {
        if (downloadStartTime_ > 0 && lastPausedTick_ > 0)
            downloadStartTime_ += at - lastPausedTick_;
        lastPausedTick_ = at;
        return;
    }
    Log::trace("logic::download::Channel(%d)::Schedule %s for channel(%s) ...", __LINE__,
               shareOnly ? "share only" : "multi mode", id.c_str());
    auto& meta = *metaData_;
    auto& segments = meta.segments;
    if (meta.dataSize == 0 && !segments.empty() && segments.front().completedSize >= 1 &&
        segments.front().duration > 0) {
        // A playlist may pair a tiny first segment with huge later ones: the estimate stays a size a
        // file system can hold rather than wrapping.
        const double estimate = static_cast<double>(segments.front().completedSize) /
                                static_cast<double>(segments.front().duration) *
                                static_cast<double>(std::max<int64_t>(meta.totalDuration, 0));
        meta.dataSize = static_cast<int64_t>(std::min(estimate, kMaxEstimatedSize));
        sizeBackup_ = meta.dataSize;
        standardMeta_ = true;
        saveIndex("estimate");
        if (auto manager = manager_.weak_from_this().lock())
            manager->saveTasks();
    }
    scheduleTimes[0] = at;
    refreshPeers(at, stablePeers);

    const double ratio = context_->downloadSpeedRatio;
    int64_t playTime = downloadStartTime_ > 0 ? (at - downloadStartTime_) / 1000 : 0;
    // Play moves on at least at its own pace, as the window looks at least one span ahead: a ratio far
    // below 1 (1e-3, or one that rounds to nothing) would hold the task, and its slot, for good.
    if (ratio > 1)
        playTime = static_cast<int64_t>(static_cast<double>(playTime) * ratio);
    if (meta.dataSize > 0 && receivedBytes() * 99 / meta.dataSize > 95 && ratio < 100)
        playTime *= 100;
    playTime += resumeOffset_;

    bool allComplete = false;
    int64_t cover = -1;
    if (urgentSegmentId >= 0) {
        if (!cursorKnown_)
            learnOrder();
        if (inOrder_)
            followCursor(playTime, allComplete, cover);
        else
            walkAllSegments(playTime, allComplete, cover);
    }
    if (at - lastRatioLog_ > 2000000) {
        lastRatioLog_ = at;
        Log::info(
            "logic::download::Channel(%d)::ratio(%d), urgnet(%d), cover(%d),playTime(%ld) for channel(%s) "
            "...",
            __LINE__, static_cast<int>(ratio), static_cast<int>(urgentSegmentId), static_cast<int>(cover),
            static_cast<long>(playTime), id.c_str());
    }
    if (!segments.empty() && allComplete && bucket_->backlog() > 0) {
        // Finished once the last bytes are on the disk, where the local server plays them from.
        std::weak_ptr<Channel> weak = std::static_pointer_cast<Channel>(shared_from_this());
        bucket_->whenBacklogAtMost(0, [weak] {
            if (auto self = weak.lock())
                self->postSchedule(false);
        });
        return;
    }
    if (!segments.empty() && allComplete) {
        finishedTime_ = transferCompletedTime_ = at;
        state_ = kStateFinished;
        realTotalSize_ = storedBytes();
        saveIndex("finish");
        // A finished task is played from its folder at once: its index and playlist are there first.
        settleIndex();
        updateChannelState();
        bucket_->close();
        stablePeers.clear();
        otherPeers.clear();
        if (nodePool_)
            nodePool_->close();
        Log::info("logic::download::Channel(%d)::Download OK, task(%s), index path(%s)", __LINE__,
                  taskid.c_str(), indexPath_.c_str());
        askManager();
        return;
    }
    if (!segments.empty() && urgentIndex == -1)
        urgentIndex = 0;
    // The stall clock runs only while the task waits on its servers: not while the loop was held
    // elsewhere (a drain on a busy disk holds it for many seconds), nor while its own writes are behind,
    // nor while its speed ratio asks for nothing more yet.
    const int64_t roundGap = lastRoundTime_ > 0 ? at - lastRoundTime_ : 0;
    lastRoundTime_ = at;
    if (roundGap > kHeldRound)
        lastProgressTime_ = std::min<int64_t>(at, lastProgressTime_ + roundGap - kScheduleInterval * 1000LL);
    const bool behind = diskBehind();
    if (receivedBytes() != lastReceivedBytes_) {
        lastReceivedBytes_ = receivedBytes();
        lastProgressTime_ = at;
    } else if (behind || !wantsData()) {
        lastProgressTime_ = at;
    } else if (lastProgressTime_ > 0 && at - lastProgressTime_ > kStallLimit) {
        fail(kStalled, "Data Download Failed, Date timeout");
        return;
    }
    if (!shareOnly) {
        checkAskedTimeouts(at);
        checkPeerTimeouts(at);
        sendRangesToPeers(at);
        if (at - lastSortTime_ > 5000000) {
            lastSortTime_ = at;
            stablePeers.sort(logic::base::Peer::fasterFirst);
            otherPeers.sort(logic::base::Peer::fasterFirst);
        }
        if (at - lastStatTime_ > 1000000) {
            lastStatTime_ = at;
            statData_->updateReceiveSpeeds(at, true);
        }
        updateChannelState();
    }
    if (urgentIndex == -1)
        return;
    const int32_t stable =
        !behind && !shareOnly && !stablePeers.empty() ? scheduleStable(at, urgentIndex) : 0;
    const int32_t others = behind ? 0 : scheduleOthers(at, urgentIndex);
    if (at - lastPlaylistWrite_ > kPlaylistRewrite)
        writeLocalPlaylist();
    if (enviroment().downloadSaveMetaStateInterval >= 15)
        saveInterval_ = enviroment().downloadSaveMetaStateInterval;
    if (at - lastIndexSave_ > static_cast<int64_t>(saveInterval_) * 1000000) {
        lastIndexSave_ = at;
        postIndexSave("onSchedule");
    } else if (indexChanged_) {
        noteIndexChange();
    }
    updateDownloadedDuration();
    Log::trace(
        "logic::download::Channel(%d)::Schedule %d/%d piece request(s) to %d stable peer(s), %d to %d "
        "other peer(s), channel(%s), urgent(%d/%d)",
        __LINE__, stable, 0, static_cast<int>(stablePeers.size()), others,
        static_cast<int>(otherPeers.size()), id.c_str(), static_cast<int>(urgentIndex),
        urgentIndex < static_cast<int64_t>(segments.size())
            ? static_cast<int>(segments[static_cast<size_t>(urgentIndex)].pieces.size())
            : 0);
}

void Channel::learnOrder() {
    const auto& segments = metaData_->segments;
    inOrder_ = true;
    for (size_t i = 0; i < segments.size() && inOrder_; ++i) {
        inOrder_ =
            segments[i].duration >= 0 && (i == 0 || (segments[i].id > segments[i - 1].id &&
                                                     segments[i].startTime >= segments[i - 1].startTime));
    }
    firstIncomplete_ = 0;
    cursorKnown_ = true;
}

void Channel::checkAskedTimeouts(int64_t at) {
    for (auto it = askedOfStable_.begin(); it != askedOfStable_.end();) {
        auto* segment = inOrder_ ? segmentById(*it) : metaData_->findSegment(*it);
        if (segment == nullptr || segment->completedTime > 0) {
            it = askedOfStable_.erase(it);
            continue;
        }
        // Segments behind the urgent one keep their holds until play comes back to them.
        if (segment->cdnOnly || *it < urgentSegmentId || releaseTimedOutPieces(at, *segment))
            ++it;
        else
            it = askedOfStable_.erase(it);
    }
}

core::tarnel::MetaSegment* Channel::segmentById(int64_t segmentId) {
    auto& segments = metaData_->segments;
    const auto found = std::lower_bound(
        segments.begin(), segments.end(), segmentId,
        [](const core::tarnel::MetaSegment& segment, int64_t id) { return segment.id < id; });
    return found != segments.end() && found->id == segmentId ? &*found : nullptr;
}

void Channel::onSegmentsReset() {
    cursorKnown_ = false;
}

int64_t Channel::requestWindow() const {
    // The ratio counts whole spans ahead of play; one below 1 (a GSLB answer may give 0.5) still looks
    // one span ahead: a window of none would ask for nothing, and the task would never end.
    const double ratio = context_->downloadSpeedRatio;
    static_assert(core::tarnel::Context::kMaxSpeedRatio < 1e9, "the window stays within 64 bits");
    const int64_t spans = ratio >= 1 ? static_cast<int64_t>(ratio) : 1;
    return context_->p2pUrgentSize * (enviroment().isMobileNetwork() ? 1000LL : 1500LL) * spans;
}

bool Channel::wantsData() const {
    const auto& segments = metaData_->segments;
    if (urgentIndex < 0)
        return true;
    const int64_t window = requestWindow();
    int64_t sum = 0;
    for (size_t i = static_cast<size_t>(urgentIndex); i < segments.size() && sum < window; ++i) {
        if (segments[i].completedTime < 1)
            return true;
        sum += segments[i].duration;
    }
    return false;
}

bool Channel::diskBehind() {
    if (bucket_->backlog() < kWriteBacklog)
        return false;
    std::weak_ptr<Channel> weak = std::static_pointer_cast<Channel>(shared_from_this());
    bucket_->whenBacklogAtMost(kWriteBacklog / 2, [weak] {
        if (auto self = weak.lock())
            self->postSchedule(false);
    });
    return true;
}

core::tarnel::MetaSegment* Channel::segmentOfKey(const std::string& key) {
    const size_t slash = key.rfind('/');
    const std::string last = slash == std::string::npos ? key : key.substr(slash + 1);
    char* end = nullptr;
    const long long segmentId = std::strtoll(last.c_str(), &end, 10);
    auto* segment = last.empty() || *end != '\0' ? nullptr : metaData_->findSegment(segmentId);
    return segment == nullptr || metaData_->channelUrl(segment->id) != key ? nullptr : segment;
}

bool Channel::arrivesInOneAnswer(const core::tarnel::MetaSegment& segment) {
    return segment.pieces.size() == 1 && segment.pieces.front().size <= 0;
}

void Channel::dropSegmentData(const std::string& key) {
    auto* segment = segmentOfKey(key);
    if (segment == nullptr)
        return;
    bucket_->remove(key);
    resetSegment(*segment);
}

void Channel::followCursor(int64_t playTime, bool& allComplete, int64_t& cover) {
    auto& segments = metaData_->segments;
    while (firstIncomplete_ < segments.size() && segments[firstIncomplete_].completedTime > 0)
        ++firstIncomplete_;
    allComplete = firstIncomplete_ == segments.size();
    if (segments.empty())
        return;
    const auto begins = [playTime](const core::tarnel::MetaSegment& segment) {
        return segment.startTime < playTime;
    };
    // Play has reached the last segment begun before the play time, but never one past the first
    // segment still missing.
    const size_t reach = std::min(firstIncomplete_ + 1, segments.size());
    const auto playing =
        std::partition_point(segments.begin(), segments.begin() + static_cast<long>(reach), begins);
    int64_t index = -1;
    // The urgent span is counted from the playlist's first segment once play has begun.
    int64_t spanStart = -1;
    if (playing != segments.begin()) {
        index = playing - segments.begin() - 1;
        urgentSegmentId = segments[static_cast<size_t>(index)].id;
        spanStart = 0;
    } else {
        if (const auto* found = segmentById(urgentSegmentId))
            spanStart = index = found - segments.data();
    }
    if (index >= 0) {
        urgentIndex = index;
        context_->playingPosition =
            static_cast<int32_t>(segments[static_cast<size_t>(index)].startTime / 1000);
        int64_t sum = 0;
        for (size_t i = static_cast<size_t>(spanStart); i < segments.size(); ++i) {
            sum += segments[i].duration;
            if (sum >= context_->p2pUrgentSize * 1500LL)
                break;
            urgentSegmentEndId = segments[i].id;
        }
    }
    const auto covered = std::partition_point(segments.begin(), segments.end(), begins);
    if (covered != segments.begin())
        cover = std::prev(covered)->id;
}

void Channel::walkAllSegments(int64_t playTime, bool& allComplete, int64_t& cover) {
    const auto& segments = metaData_->segments;
    size_t complete = 0;
    bool allBefore = true;
    int64_t sum = 0;
    bool inWindow = false;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        if (segment.startTime < playTime && allBefore)
            urgentSegmentId = segment.id;
        if (segment.id == urgentSegmentId) {
            urgentIndex = static_cast<int64_t>(i);
            context_->playingPosition = static_cast<int32_t>(segment.startTime / 1000);
            inWindow = true;
        }
        if (inWindow) {
            sum += segment.duration;
            if (sum < context_->p2pUrgentSize * 1500LL)
                urgentSegmentEndId = segment.id;
        }
        if (segment.startTime < playTime)
            cover = segment.id;
        if (segment.completedTime > 0)
            ++complete;
        allBefore = allBefore && segment.completedTime > 0;
    }
    allComplete = complete == segments.size();
}

std::shared_ptr<logic::base::Peer> Channel::pickStableSession() const {
    const int32_t concurrents = context_->downloadConcurrents;
    int32_t seen = 0;
    for (const auto& peer : stablePeers) {
        if (concurrents >= 0 && seen++ >= concurrents)
            break;
        if (peer->pendingRequestCount < 1)
            return peer;
    }
    return nullptr;
}

int32_t Channel::scheduleStable(int64_t at, int64_t first) {
    auto& segments = metaData_->segments;
    if (stablePeers.empty() || segments.empty())
        return 0;
    const int64_t window = requestWindow();
    const int64_t urgentSize = context_->p2pUrgentSize;
    // Every idle session takes its own share of the window, about one urgent span of play time (at least
    // one segment): handing the whole window to one session left the others idle while it fetched one
    // segment after another, until the holds ran out and they fetched the same segments again.
    const int64_t share = urgentSize * 1000LL;
    int32_t requests = 0;
    int64_t sum = 0;
    size_t i = static_cast<size_t>(std::max<int64_t>(first, 0));
    while (i < segments.size() && sum < window) {
        auto peer = pickStableSession();
        if (!peer)
            break;
        int64_t given = 0;
        for (; i < segments.size() && sum < window && given < share; ++i) {
            auto& segment = segments[i];
            sum += segment.duration;
            if (segment.completedTime >= 1)
                continue;
            protocol::base::Message message;
            int64_t offset = 0;
            for (auto& piece : segment.pieces) {
                if (piece.completedTime >= 1)
                    continue;
                const int64_t hold = (piece.size < 1 ? urgentSize : urgentSize / 2) * 1000000;
                if (piece.receiveStartTime > 0 && piece.receiveByStable &&
                    (piece.receiveStartTime + hold > at ||
                     (piece.size < 1 && stableStillReceiving(at, hold, segment.id))))
                    continue;
                if (piece.size > 0 && segment.size > 0)
                    offset += static_cast<int64_t>(static_cast<double>(segment.duration) *
                                                   static_cast<double>(piece.size) /
                                                   static_cast<double>(segment.size)) *
                              1000;
                message.requests.push_back(pieceRequest(1, segment, piece));
                piece.receiveByStable = true;
                piece.receiveStartTime = at + offset;
                noteStableRequest(segment.id);
                askedOfStable_.insert(segment.id);
                if (segment.startReceiveTime == 0)
                    segment.startReceiveTime = at;
                ++requests;
                // The rest of this segment waits for a later round.
                if (message.requests.size() >= kStableBatch)
                    break;
            }
            if (sendStableRequests(at, peer, segment.id, message))
                given += std::max<int64_t>(segment.duration, 1);
        }
    }
    return requests;
}

int32_t Channel::scheduleOthers(int64_t at, int64_t first) {
    auto& segments = metaData_->segments;
    if (otherPeers.empty() || segments.empty())
        return 0;
    otherPeerRequestCount = 0;
    bool urgent = false;
    int64_t start = static_cast<int64_t>(segments.size()) - 1;
    if (urgentIndex >= 0) {
        urgent = isStableTooSlow();
        const int64_t window = context_->p2pUrgentSize * (enviroment().isMobileNetwork() ? 1500LL : 2000LL);
        int64_t sum = 0;
        int64_t served = -1;
        for (size_t i = static_cast<size_t>(urgentIndex); i < segments.size(); ++i) {
            sum += segments[i].duration;
            if (urgent || sum >= window) {
                requestFromOthers(at, urgent, segments[i]);
                if (served < 0)
                    served = static_cast<int64_t>(i);
            }
        }
        if (served >= 0)
            start = served;
    }
    for (int64_t i = start; i >= std::max<int64_t>(first, 0); --i) {
        auto& segment = segments[static_cast<size_t>(i)];
        if (segment.completedTime < 1)
            requestFromOthers(at, urgent, segment);
    }
    return otherPeerRequestCount;
}

void Channel::requestFromOthers(int64_t at, bool urgent, core::tarnel::MetaSegment& segment) {
    const int64_t retryAfter = context_->p2pUrgentSize / 2 * 1000000LL;
    for (auto& piece : segment.pieces) {
        if (piece.completedTime >= 1 || piece.size <= 0)
            continue;
        if (piece.receiveStartTime > 0 && piece.receiveStartTime + retryAfter > at &&
            (!urgent || !piece.receiveByStable))
            continue;
        auto peer = findOtherPeer(piece.type, piece.id);
        if (!peer)
            continue;
        protocol::base::Message message;
        message.requests.push_back(pieceRequest(0, segment, piece));
        piece.receiveStartTime = at;
        peer->lastRequestTime = at;
        peer->requestedSegmentId = segment.id;
        peer->currentPiece = piece;
        peer->markReceive(at);
        sendRequests(peer, message);
        ++otherPeerRequestCount;
    }
}

void Channel::onSegmentComplete(core::tarnel::MetaSegment& segment) {
    SourceChannel::onSegmentComplete(segment);
    noteIndexChange();
}

void Channel::noteIndexChange() {
    indexChanged_ = true;
    // The cost of a save is known once it is written: until then every segment that completed would
    // post one more, each a copy of the whole playlist's progress on the loop.
    if (indexSavePosted_ || indexWrites_ > 0 || now() - lastIndexSave_ < lastIndexSaveCost_ * 10)
        return;
    indexSavePosted_ = true;
    postIndexSave("segment");
}

void Channel::postIndexSave(const char* reason) {
    auto self = std::static_pointer_cast<Channel>(shared_from_this());
    std::string why = reason;
    boost::asio::post(ioService(), [self, why] { self->saveIndex(why); });
}

void Channel::stopTransfers() {
    // Before its playlist is ready a task keeps nothing worth resuming from: a GSLB or playlist request
    // (or the wait before its retry) is dropped, and the next start opens the task again.
    if (openTime != 0 && !indexReady_) {
        close();
        return;
    }
    requestTimer_->cancel();
    bucket_->close();
    stablePeers.clear();
    otherPeers.clear();
    if (nodePool_)
        nodePool_->close();
    statData_->urgentReceiveSpeed = 0;
    statData_->lastReceiveSpeed = 0;
    lastPausedTick_ = 0;
}

void Channel::suspend() {
    if (state_ == kStateStarted) {
        postIndexSave("pending");
        stopTransfers();
    }
    suspended_ = true;
    state_ = kStatePending;
}

bool Channel::doAction(const std::string& action, const json::Value& params) {
    if (action == "pause") {
        if (state_ != kStatePending && state_ != kStateStarted)
            return false;
        if (state_ == kStateStarted) {
            postIndexSave("pause");
            stopTransfers();
        }
        paused = true;
        state_ = kStatePaused;
        return true;
    }
    if (action != "resume")
        return true;
    const auto takeParams = [&] {
        if (params.isMember("dsratio"))
            context_->downloadSpeedRatio = core::tarnel::Context::boundedSpeedRatio(params["dsratio"]);
        if (params.isMember("downloadConcurrents"))
            context_->downloadConcurrents =
                core::tarnel::Context::boundedConcurrents(params["downloadConcurrents"]);
    };
    const std::string address = params["url"].asString();
    // A fresh address replaces the one a running task is still trying, which has expired when the app
    // asks for another: left running, the task would go on asking the dead address and fail from it.
    const bool moved = !address.empty() && address != url;
    if (state_ == kStateStarted && !moved) {
        takeParams();
        return true;
    }
    if (state_ != kStatePending && state_ != kStateFailed && state_ != kStatePaused &&
        state_ != kStateStarted)
        return false;
    if (!address.empty()) {
        // Whatever the old address still has in flight (a playlist retry, segment requests) ends here.
        if (state_ == kStateStarted)
            close();
        else
            stopTransfers();
        openTime = 0;
        indexReady_ = false;
        url = address;
        playUrl_->parse(address);
        openParams["url"] = json::Value(playUrl_->toString());
    }
    takeParams();
    state_ = kStatePending;
    paused = false;
    return true;
}

void Channel::fail(int32_t code, const std::string& details) {
    errorCode_ = code;
    errorDetails_ = details;
    state_ = kStateFailed;
    Log::info("logic::download::Channel(%d)::Download %s, task(%s), index path(%s), reason(%s), url(%s)",
              __LINE__, "FAILED", taskid.c_str(), indexPath_.c_str(), details.c_str(), url.c_str());
    close();
    auto self = std::static_pointer_cast<Channel>(shared_from_this());
    boost::asio::post(ioService(), [self] { self->askManager(); });
}

bool Channel::stop() {
    close();
    return true;
}

void Channel::onConvertEvent(int) {}

void Channel::onConvertComplete(int errorCode) {
    finishedTime_ = now();
    errorCode_ = errorCode;
    state_ = errorCode != 0 ? kStateFailed : kStateFinished;
    auto self = std::static_pointer_cast<Channel>(shared_from_this());
    boost::asio::post(ioService(), [self] { self->askManager(); });
}

void Channel::close() {
    converter_->stop();
    if (errorCode_ == 0 && !itemDirectory_.empty() && File::exists(itemDirectory_) && keepFiles_)
        saveIndex("close");
    indexReady_ = false;
    openTime = 0;
    bucket_->close();
    stablePeers.clear();
    otherPeers.clear();
    if (nodePool_)
        nodePool_->close();
    // The base keeps the stored segment files of a download; the segments of the playlist it drops are
    // read again from the playlist and the index at the next start.
    totalFinishedTime_ = completedDuration();
    storedTotalDuration_ = metaData_->totalDuration > 0 ? metaData_->totalDuration : storedTotalDuration_;
    sizeBackup_ = metaData_->dataSize > 0 ? metaData_->dataSize : sizeBackup_;
    SourceChannel::close();
}

void Channel::deleteFiles() {
    // File work still on the writers would write into the folder as it leaves, or into a new task's of
    // the same name: it is skipped rather than waited for, since a drain on a busy disk holds the local
    // API for as long as every task's backlog takes.
    bucket_->abandon();
    if (!itemDirectory_.empty() && !manager_.discard(itemDirectory_))
        Log::error("logic::download::Channel(%d)::Delete local directory(%s) failed", __LINE__,
                   itemDirectory_.c_str());
}

}  // namespace logic::download
