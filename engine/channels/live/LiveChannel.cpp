#include "engine/channels/live/LiveChannel.h"

#include <algorithm>
#include <cstdio>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/base/Peer.h"
#include "engine/channels/base/SegmentBudget.h"
#include "engine/channels/base/StatData.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/json/Value.h"
#include "engine/front/storage/Bucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Session.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::live {

namespace {

constexpr const char* kReloadTag = "live::meta";
constexpr int32_t kReloadTimerTag = 0;
constexpr size_t kMaxStableRequests = 50;
constexpr int64_t kProgramChangeGrace = 120000000;
constexpr int32_t kReloadParseFailed = 701;

std::string liveText(const json::Value& params, const char* key) {
    if (!params.isObject() || !params.isMember(key))
        return {};
    const json::Value& value = params[key];
    return value.type() == json::stringValue ? value.asString() : value.toFastString();
}

int64_t jsonInt(const json::Value& object, const char* key, int64_t fallback) {
    if (!object.isObject() || !object.isMember(key))
        return fallback;
    const json::Value& value = object[key];
    if (value.type() == json::stringValue)
        return std::strtoll(value.asString().c_str(), nullptr, 10);
    return value.asInt64();
}

}  // namespace

Channel::Channel(const std::string& channelUrl, Services services, logic::base::EventListener* listener)
    : SourceChannel(Live, channelUrl, channelUrl, std::move(services), listener),
      liveReloadTimer_(std::make_unique<protocol::base::Timer>(*services_.ioService, *services_.clock)),
      liveBackupMeta_(std::make_unique<core::tarnel::MetaData>()) {
    // The kind the selector query, the peers and the reports name this channel by.
    context_->playType = "live";
    metaData_->channelType = Live;
    maxSleepTime = 60000000;
}

Channel::~Channel() = default;

bool Channel::isLiveRequest(const std::string& url, const json::Value& params) {
    const std::string stream = liveText(params, "stream");
    if (!stream.empty() && std::strtoll(stream.c_str(), nullptr, 10) > 0)
        return true;
    core::tarnel::Url parsed;
    parsed.parse(url);
    return parsed.query.count("stream_id") > 0;
}

logic::base::ChannelMaker Channel::maker(Services services, logic::base::ChannelMaker other) {
    return makerOf(std::move(services), false, makes<Channel>(), isLiveRequest, std::move(other));
}

std::shared_ptr<core::storage::Bucket> Channel::getBucket() const {
    return storageBucket(context_->liveStorageMemoryOnly);
}

int64_t Channel::livePseudoPlayTime() const {
    const int64_t skip = std::min<int64_t>(std::max<int64_t>(liveSkipSegmentTime / 1000, 0), 60);
    return liveCurrentTime + (now() - liveTimeBase) / 1000000 + skip + context_->specialPlayerTimeOffset -
           livePlayOffset;
}

bool Channel::open() {
    if (!SourceChannel::open())
        return false;
    const std::string from = liveText(openParams, "from");
    ownPlatform_ = from.empty() || from == "orvu";
    // The partner's service answers with the playlist itself: the play address is its query as it
    // stands, and what comes back is fetched directly, without the live time query of the maker's.
    if (gslbClient_ && gslbClient_->isPartner()) {
        gslbRequestUrl = gslbEncryptUrl = playUrl_->toString();
        directMetaMode = true;
        metaData_->directMode = true;
        gslbClient_->start(gslbRequestUrl);
        return true;
    }
    auto& settings = enviroment();
    if (settings.livePlayOffset > 0)
        livePlayOffset = settings.livePlayOffset;
    auto& query = playUrl_->query;
    if (auto found = query.find("stream_id"); found != query.end())
        liveStreamId = found->second;
    playerHistoryKey = "live:" + liveStreamId;
    signStreamUrl(false);
    if (auto found = query.find("timeshift"); found != query.end()) {
        livePlayerShift = std::strtoll(found->second.c_str(), nullptr, 10);
        if (livePlayerShift == 0)
            query.erase(found);
    }
    // A direct meta play has no GSLB answer that could have failed.
    if (directMetaMode)
        context_->gslbServerErrorCode = 0;
    startScheduling(defaultSchedulingHost);
    return true;
}

void Channel::close() {
    liveReloadTimer_->cancel();
    if (reloadDownloader_) {
        reloadDownloader_->close(true);
        reloadDownloader_.reset();
    }
    SourceChannel::close();
}

void Channel::signStreamUrl(bool force) {
    const int64_t serverTime = services_.authorization != nullptr ? services_.authorization->serverTimeNow()
                                                                  : enviroment().serverTimeNow();
    const int64_t tm = serverTime + 300;
    auto& query = playUrl_->query;
    auto platform = query.find("splatid");
    const std::string key =
        services_.streamKeys == nullptr
            ? std::string()
            : services_.streamKeys->keyFor(platform == query.end() ? std::string() : platform->second);
    applyGslbQueryDefaults(false);
    query["mslice"] = "5";
    query["utp"] = "701";
    auto oldTime = query.find("tm");
    if (!force && oldTime != query.end() && query.count("key") > 0 &&
        std::strtoll(oldTime->second.c_str(), nullptr, 10) > 0)
        return;
    query["tm"] = std::to_string(tm);
    query["key"] = core::common::md5Hex(liveStreamId + "," + std::to_string(tm) + "," + key, false);
}

std::string Channel::buildMetaUrl(int64_t at) const {
    std::string result = liveMetaUrl.empty() ? metaData_->metaUrl : liveMetaUrl;
    if (!ownPlatform_)
        return result;
    result += result.find('?') == std::string::npos ? "?" : "&";
    const long random = static_cast<long>(at / 1000);
    char extra[128];
    if (livePlayerShift != 0) {
        if (result.find("&timeshift=") != std::string::npos ||
            result.find("?timeshift=") != std::string::npos)
            std::snprintf(extra, sizeof(extra), "vrnrnd=%ld", random);
        else
            std::snprintf(extra, sizeof(extra), "timeshift=%ld&vrnrnd=%ld",
                          static_cast<long>(livePlayerShift), random);
    } else {
        std::snprintf(extra, sizeof(extra), "abtimeshift=%ld&vrnrnd=%ld", static_cast<long>(liveAbTimeShift),
                      random);
    }
    return result + extra;
}

std::string Channel::signedMetaUrl(int64_t at) const {
    std::string result = buildMetaUrl(at);
    if (!ownPlatform_)
        return result;
    core::tarnel::Url signedUrl;
    signedUrl.parse(result);
    signQuery(signedUrl.query);
    return signedUrl.toString();
}

void Channel::requestMeta() {
    const int64_t at = now();
    if (gslbReloadTimes == 0) {
        const json::Value& reply = context_->gslbResponse;
        const int64_t serverTime = services_.authorization != nullptr
                                       ? services_.authorization->serverTimeNow()
                                       : enviroment().serverTimeNow();
        liveNewestSegmentTime = 0;
        liveSfTime = static_cast<int32_t>(directMetaMode ? 60 : jsonInt(reply, "livesftime", -1));
        if (liveSfTime >= 0)
            livePlayOffset = static_cast<int32_t>(std::min<int64_t>(livePlayMaxTimeLength - 20, liveSfTime));
        livePlayMaxTimeLength = livePlayOffset < 30 ? 120 : livePlayOffset + 90;
        liveCurrentTime = directMetaMode ? serverTime : jsonInt(reply, "curtime", 0);
        liveStartTime = jsonInt(reply, "starttime", 0);
        liveNowPlayOffset = livePlayOffset;
        if (livePlayerShift != 0)
            liveCurrentTime += livePlayerShift + livePlayOffset;
        core::common::Log::info(
            "logic::live::Channel(%d)::Detect channel(%s), time shift(%d sec), gslb reload(%d sec), current "
            "time(%ld), start time(%ld)",
            __LINE__, id.c_str(), liveSfTime, static_cast<int>(context_->gslbReloadInterval / 1000000),
            static_cast<long>(liveCurrentTime), static_cast<long>(liveStartTime));
        liveAbTimeShift = liveCurrentTime - liveNowPlayOffset;
        liveCurrentTime += 10;
        liveTimeBase = liveLastReloadTime = at;
    }
    // The base's request reads the playlist location from the model; the live one carries the time.
    const std::string location = metaData_->metaUrl;
    metaData_->metaUrl = signedMetaUrl(at);
    SourceChannel::requestMeta();
    metaData_->metaUrl = location;
}

bool Channel::onMetaReady() {
    auto& segments = metaData_->segments;
    int64_t smallest = segments.empty() ? 0 : INT64_MAX;
    liveNewestSegmentTime = 0;
    for (const auto& segment : segments) {
        liveNewestSegmentTime = std::max(liveNewestSegmentTime, segment.startTime);
        smallest = std::min(smallest, segment.startTime);
    }
    const int64_t oldest = smallest / 1000;
    if (gslbReloadTimes == 0) {
        if (liveAbTimeShift < oldest)
            liveCurrentTime += oldest - liveAbTimeShift;
    } else if (!liveBackupMeta_->segments.empty()) {
        if (liveBackupMeta_->p2pGroupId == metaData_->p2pGroupId) {
            const int32_t added = metaData_->combineWith(*liveBackupMeta_, true, false);
            for (const auto& segment : segments)
                liveNewestSegmentTime = std::max(liveNewestSegmentTime, segment.startTime);
            core::common::Log::trace(
                "logic::live::Channel(%d)::Add %d backup meta segment(s) to reloaded channel(%s), total %d "
                "segment(s) now",
                __LINE__, added, id.c_str(), static_cast<int>(segments.size()));
        }
        *liveBackupMeta_ = core::tarnel::MetaData();
    }
    stablePeers.clear();
    otherPeers.clear();
    metaData_->resetPieceTransfers();
    if (nodePool_ && !nodePool_->open())
        return false;
    armTimer(kReloadTimerTag, *liveReloadTimer_, static_cast<int32_t>(liveMetaRefreshInterval));
    metaData_->buildM3u8(livePseudoPlayTime(), false, false);
    liveMetaUrl = metaData_->metaUrl;
    return true;
}

void Channel::onTimer(int32_t tag, protocol::base::Timer& timer, int error) {
    if (error != 0 || !opened || &timer != liveReloadTimer_.get())
        return;
    liveReloadTimer_->cancel();
    if (tag != kReloadTimerTag)
        return;
    if (reloadDownloader_) {
        metaServerResponseCode = 0;
        reloadDownloader_->logResult("timeout");
        reloadDownloader_->close(true);
        reloadDownloader_.reset();
        switchMetaSource();
    }
    reloadMeta();
}

void Channel::reloadMeta() {
    const int64_t at = now();
    if (at < context_->gslbLoadTime + context_->gslbReloadInterval || directMetaMode) {
        if (liveNowPlayOffset > 0)
            liveNowPlayOffset = std::max<int64_t>(liveNowPlayOffset - liveSfTime, 0);
        liveAbTimeShift = liveNewestSegmentTime / 1000;
        if (liveNewestSegmentTime <= 999)
            liveAbTimeShift = liveCurrentTime - liveSfTime;
        liveLastReloadTime = at;
        if (reloadDownloader_ && !context_->cdnKeepAlive) {
            reloadDownloader_->logResult("cancel");
            reloadDownloader_->close(true);
            reloadDownloader_.reset();
        }
        if (!reloadDownloader_)
            reloadDownloader_ = std::make_shared<core::tarnel::HttpDownloader>(*services_.ioService, this);
        else
            reloadDownloader_->responseHeaders.clear();
        armTimer(kReloadTimerTag, *liveReloadTimer_, static_cast<int32_t>(liveMetaRefreshInterval));
        liveReloadUrl = signedMetaUrl(at);
        reloadDownloader_->keepAlive = context_->cdnKeepAlive;
        reloadDownloader_->tag = kReloadTag;
        reloadDownloader_->channel = id;
        reloadDownloader_->download(liveReloadUrl, false, false);
        return;
    }
    if (liveProgramChangeTime > 0) {
        core::common::Log::info("logic::live::Channel(%d)::program changing, skip this gslb reload action",
                                __LINE__);
        context_->gslbLoadTime = at;
        armTimer(kReloadTimerTag, *liveReloadTimer_, static_cast<int32_t>(liveMetaRefreshInterval));
        return;
    }
    core::common::Log::info(
        "logic::live::Channel(%d)::Channel(%s), gslb reload(%d sec) expired, last(%ld), reload gslb again "
        "...",
        __LINE__, id.c_str(), static_cast<int>(context_->gslbReloadInterval / 1000000),
        static_cast<long>(context_->gslbLoadTime));
    gslbReloadTimes += 1;
    *liveBackupMeta_ = *metaData_;
    signStreamUrl(true);
    if (ownPlatform_)
        signQuery(playUrl_->query);
    metaData_->metaUrl.clear();
    requestGslb();
}

bool Channel::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    if (client == nullptr || client->tag != kReloadTag)
        return SourceChannel::onHttpDownloadCompleted(client);
    // Only the reload in flight counts; one replaced or timed out meanwhile is stale.
    if (!opened || !reloadDownloader_ || client != reloadDownloader_.get())
        return false;
    auto reply = reloadDownloader_;
    reloadDownloader_.reset();
    if (!context_->cdnKeepAlive)
        reply->close(true);
    const bool responded = reply->succeeded && reply->responseCode > 0;
    metaServerResponseCode = responded ? reply->responseCode : -1;
    context_->metaServerIp = reply->remoteAddress;
    if (!responded || reply->responseCode < 200 || reply->responseCode > 299) {
        schedule(false);
        switchMetaSource();
        return true;
    }
    if (parseReloadedMeta(*reply)) {
        recordServerError(2, *reply);
        metaParseCount += 1;
        metaLastLoadTime = activeTime;
    } else {
        switchMetaSource();
    }
    return true;
}

void Channel::rebuildLocalPlaylist() {
    metaData_->buildM3u8(livePseudoPlayTime(), false, false);
    answerBody = metaData_->m3u8Text;
}

void Channel::settleContentType() {
    if (answerCode == 200 && !metaData_->segments.empty())
        rebuildLocalPlaylist();
    SourceChannel::settleContentType();
}

bool Channel::parseReloadedMeta(const core::tarnel::HttpDownloader& reply) {
    const int64_t at = now();
    core::tarnel::MetaData fresh;
    fresh.channelType = metaData_->channelType;
    fresh.directMode = metaData_->directMode;
    fresh.metaUrl = liveReloadUrl;
    fresh.baseUrl = reply.url.empty() ? liveReloadUrl : reply.url;
    fresh.sourceUrl = metaData_->sourceUrl;
    fresh.channelName = metaData_->channelName;
    fresh.taskId = metaData_->taskId;
    fresh.isRefresh = true;
    fresh.showOrvuCks = enviroment().showOrvuCks;
    if (!fresh.loadM3u8(reply.responseBody, at - liveLastReloadTime, true)) {
        core::common::Log::error(
            "logic::live::Channel(%d)::Parse meta response failed, url(%s), channel(%s), size(%d)", __LINE__,
            core::tarnel::redactUrl(liveReloadUrl).c_str(), id.c_str(),
            static_cast<int>(reply.responseBody.size()));
        context_->gslbServerResponseCode = kReloadParseFailed;
        schedule(false);
        return false;
    }
    bool groupChanged = false;
    bool added = true;
    if (fresh.p2pGroupId == metaData_->p2pGroupId) {
        const int32_t count = metaData_->combineWith(fresh, false, true);
        added = count > 0;
        if (added)
            core::common::Log::trace(
                "logic::live::Channel(%d)::Channel(%s) Add %d new meta segment(s) to channel(%s), total %d "
                "segment(s) now",
                __LINE__, id.c_str(), count, id.c_str(), static_cast<int>(metaData_->segments.size()));
        else
            metaData_->updateTime = at;
    } else {
        core::common::Log::info(
            "logic::live::Channel(%d)::Meta p2p group id change from(%s) to(%s), channal(%s) reopen p2p "
            "protocols...",
            __LINE__, metaData_->p2pGroupId.c_str(), fresh.p2pGroupId.c_str(), id.c_str());
        if (liveProgramChangeTime == 0) {
            liveProgramChangeTime = at;
            metaData_->combineSameGroup(fresh);
        }
        bool pending = false;
        for (const auto& segment : metaData_->segments) {
            if (segment.id >= urgentSegmentId && segment.completedTime <= 0) {
                pending = true;
                break;
            }
        }
        if (at < liveProgramChangeTime + kProgramChangeGrace && pending) {
            schedule(false);
            return true;
        }
        metaData_->p2pGroupId = fresh.p2pGroupId;
        metaData_->markAllCdnOnly();
        if (metaData_->combineWith(fresh, true, true) == 0)
            metaData_->reindex();
        updateRanges(rangeMessage);
        groupChanged = true;
    }
    if (added || groupChanged) {
        metaData_->updateTime = at;
        removeExpiredSegments();
        updatePieceOwners(true);
        metaData_->computeGaps();
        rebuildLocalPlaylist();
    }
    liveProgramChangeTime = 0;
    for (const auto& segment : metaData_->segments)
        liveNewestSegmentTime = std::max(liveNewestSegmentTime, segment.startTime);
    liveGroupChanged = groupChanged;
    if (groupChanged) {
        otherPeers.clear();
        context_->resetP2pState();
        if (nodePool_)
            nodePool_->reopenP2p();
    }
    schedule(false);
    return true;
}

void Channel::removeExpiredSegments() {
    auto& segments = metaData_->segments;
    const int64_t window = livePlayMaxTimeLength * 1000;
    int64_t sum = 0;
    size_t keepFrom = 0;
    bool reached = false;
    for (size_t i = segments.size(); i-- > 1;) {
        sum += segments[i].duration;
        if (sum >= window) {
            keepFrom = i;
            reached = true;
            break;
        }
    }
    if (!reached || keepFrom == 0)
        return;
    auto bucket = getBucket();
    for (size_t i = 0; i < keepFrom; ++i) {
        if (bucket)
            bucket->remove(metaData_->channelUrl(segments[i].id));
        metaData_->pieceTotal -= static_cast<int32_t>(segments[i].pieces.size());
    }
    segments.erase(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    core::common::Log::trace(
        "logic::live::Channel(%d)::Remove %d expired meta segment(s) from channel(%s), total %d segment(s) "
        "now",
        __LINE__, static_cast<int>(keepFrom), id.c_str(), static_cast<int>(segments.size()));
    metaData_->reindex();
    updateRanges(rangeMessage);
}

void Channel::switchMetaSource() {
    liveMetaFailCount += 1;
    const std::string old = liveMetaUrl;
    if (directMetaMode) {
        core::common::Log::info(
            "logic::live::Channel(%d)::[%s]Meta timeout/error for url(%s), channel(%s), %d try times, direct "
            "meta "
            "mode, no need to switch next source...",
            __LINE__, typeName().c_str(), core::tarnel::redactUrl(old).c_str(), id.c_str(),
            static_cast<int>(liveMetaFailCount));
        return;
    }
    const json::Value& reply = context_->gslbResponse;
    const json::Value& nodes =
        reply.isObject() && reply.isMember("nodelist") ? reply["nodelist"] : json::Value::null;
    const uint32_t n = nodes.isArray() ? nodes.size() : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const json::Value& node = nodes[(i + liveMetaFailCount) % n];
        const std::string location =
            node.isObject() && node.isMember("location") ? node["location"].asString() : std::string();
        if (location.empty() || location == liveMetaUrl)
            continue;
        liveMetaUrl = location;
        core::tarnel::Url parsed;
        parsed.parse(location);
        context_->metaServerIp =
            parsed.host + ":" + std::to_string(parsed.port == 0 ? 80u : static_cast<unsigned>(parsed.port));
        break;
    }
    core::common::Log::info(
        "logic::live::Channel(%d)::[%s]Meta timeout/error for url(%s), channel(%s), %d try times, switch "
        "next "
        "source(%s)...",
        __LINE__, typeName().c_str(), core::tarnel::redactUrl(old).c_str(), id.c_str(),
        static_cast<int>(liveMetaFailCount), core::tarnel::redactUrl(liveMetaUrl).c_str());
}

void Channel::onPlayerSegment(bool playerAsked, int64_t segmentId) {
    SourceChannel::onPlayerSegment(playerAsked, segmentId);
    if (!playerAsked || liveSkipComputed || segmentId < 0)
        return;
    liveSkipComputed = true;
    // The passes before the player's first request walked from the window's oldest segment; the
    // player starts nearer the newest, and what is queued at the CDN behind it would never play.
    if (opened)
        withdrawOutsideStableWindow();
    int64_t sum = 0;
    for (const auto& segment : metaData_->segments) {
        if (segment.id >= segmentId)
            break;
        if (segment.duration > 0)
            sum += segment.duration;
    }
    liveSkipSegmentTime = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

void Channel::stateReport(const json::Value& params, json::Value& out) const {
    SourceChannel::stateReport(params, out);
    out["liveStreamId"] = json::Value(liveStreamId);
    out["liveStartTime"] = json::Value(static_cast<json::Value::Int64>(liveStartTime));
    out["liveCurrentTime"] = json::Value(static_cast<json::Value::Int64>(liveCurrentTime));
    out["livePlayerShift"] = json::Value(static_cast<json::Value::Int64>(livePlayerShift));
    out["liveAbTimeShift"] = json::Value(static_cast<json::Value::Int64>(liveAbTimeShift));
    out["livePseudoPlayTime"] = json::Value(static_cast<json::Value::Int64>(livePseudoPlayTime()));
    out["liveNowPlayOffset"] = json::Value(static_cast<json::Value::Int64>(liveNowPlayOffset));
    out["livePlayOffset"] = json::Value(static_cast<json::Value::Int64>(livePlayOffset));
    out["livePlayMaxTimeLength"] = json::Value(static_cast<json::Value::Int64>(livePlayMaxTimeLength));
    out["liveMetaRefreshInterval"] = json::Value(static_cast<int32_t>(liveMetaRefreshInterval));
    out["liveSkipSegmentTime"] = json::Value(liveSkipSegmentTime);
}

void Channel::schedule(bool shareOnly) {
    if (paused || !opened)
        return;
    const int64_t at = now();
    core::common::Log::trace("logic::live::Channel(%d)::Schedule %s for channel(%s) ...", __LINE__,
                             shareOnly ? "share only" : "multi mode", id.c_str());
    scheduleTimes[0] = at;
    refreshPeers(at, stablePeers);
    auto& segments = metaData_->segments;
    markUrgentWindow(false);
    if ((urgentIndex < 0 || urgentSegmentId < 0) && !segments.empty())
        urgentIndex = 0;
    countUrgentIncomplete();
    if (!shareOnly)
        refreshForSchedule(at);
    metaData_->segmentCursor = urgentSegmentId;
    if (urgentIndex == -1)
        return;
    if (shareOnly) {
        otherPeerRequestCount = scheduleOtherPeers(urgentIndex);
        return;
    }
    const int32_t stable = stablePeers.empty() ? 0 : scheduleStablePeer(urgentIndex);
    otherPeerRequestCount = scheduleOtherPeers(urgentIndex);
    // Pieces count as nobody's until a peer has told what it holds: a newcomer that pre-fetched then
    // would take from the CDN its share of the whole window its peers already have.
    const bool peersTold = std::any_of(otherPeers.begin(), otherPeers.end(),
                                       [](const auto& peer) { return peer->totalReceiveRanges > 0; });
    const int32_t fetched = !enviroment().isMobileNetwork() && urgentIncompleteCount < 1 && peersTold
                                ? randomFetch(urgentIndex)
                                : 0;
    updateDownloadedDuration();
    core::common::Log::trace(
        "logic::live::Channel(%d)::Schedule %d/%d piece request(s) to %d stable peer(s), %d to %d other "
        "peer(s), "
        "channel(%s), urgent(%d/%d), fetch rate(%0.2lf%%)",
        __LINE__, stable, fetched, static_cast<int>(stablePeers.size()), otherPeerRequestCount,
        static_cast<int>(otherPeers.size()), id.c_str(), static_cast<int>(urgentIndex),
        urgentIndex < static_cast<int64_t>(segments.size())
            ? static_cast<int>(segments[static_cast<size_t>(urgentIndex)].pieces.size())
            : 0,
        context_->p2pFetchRate * 100);
}

int64_t Channel::stableWindow() const {
    return getUrgentWindow(enviroment().isMobileNetwork() ? 1000 : 1500);
}

int32_t Channel::scheduleStablePeer(int64_t urgent) {
    auto& segments = metaData_->segments;
    if (stablePeers.empty() || segments.empty())
        return 0;
    const int64_t at = now();
    const int64_t window = stableWindow();
    auto peer = firstIdleStablePeer();
    // The CDN node works through its queue one range at a time, each paying a round trip: pre-fetches
    // of newer segments queued there would keep the player's segment waiting behind them. While the
    // urgent pieces are incomplete those not yet gone out are taken back, so that the urgent request goes
    // next; the random pass asks for them again once the urgent segments are in. A range already on its
    // way is left to finish.
    if (!peer && urgentIncompleteCount > 0 && withdrawOutsideStableWindow(false) > 0) {
        liveRandomFetchIndex = std::min(liveRandomFetchIndex, urgentSegmentId);
        peer = firstIdleStablePeer();
    }
    const int64_t urgentSize = context_->p2pUrgentSize;
    int32_t requested = 0;
    bool inFlight = false;
    int64_t sum = 0;
    for (size_t i = static_cast<size_t>(std::max<int64_t>(urgent, 0)); i < segments.size(); ++i) {
        auto& segment = segments[i];
        if (i != static_cast<size_t>(urgent) && sum >= window)
            break;
        sum += segment.duration;
        liveRandomFetchIndex = std::max(liveRandomFetchIndex, segment.id);
        if (segment.completedTime > 0 || inFlight || !peer)
            continue;
        protocol::base::Message message;
        int64_t offset = 0;
        for (auto& piece : segment.pieces) {
            if (piece.completedTime > 0)
                continue;
            const int64_t hold = piece.size == 0 ? urgentSize : urgentSize / 2;
            if (piece.receiveByStable && piece.receiveStartTime > 0 &&
                (piece.receiveStartTime + hold * 1000000 > at ||
                 (piece.size < 1 && stableStillReceiving(at, hold * 1000000, segment.id)))) {
                inFlight = true;
                break;
            }
            if (piece.size > 0 && segment.size > 0)
                offset += segment.duration * piece.size / segment.size;
            message.requests.push_back(pieceRequest(1, segment, piece));
            piece.receiveByStable = true;
            piece.receiveStartTime = at + offset * 1000;
            noteStableRequest(segment.id);
            if (segment.startReceiveTime == 0)
                segment.startReceiveTime = at;
            requested += 1;
            if (message.requests.size() >= kMaxStableRequests) {
                sendStableRequests(at, peer, segment.id, message);
                break;
            }
        }
        sendStableRequests(at, peer, segment.id, message);
    }
    return requested;
}

int32_t Channel::scheduleOtherPeers(int64_t urgent) {
    auto& segments = metaData_->segments;
    if (otherPeers.empty() || segments.empty())
        return 0;
    int32_t count = countBusyOtherPeers(now());
    const int32_t limit = urgentIncompleteCount > 0 ? context_->p2pMaxUrgentRequestPieces
                                                    : context_->p2pMaxParallelRequestPieces;
    const size_t start = static_cast<size_t>(std::max<int64_t>(urgent, 0));
    int64_t given = -1;
    if (count < limit) {
        const int64_t window = getUrgentWindow(enviroment().isMobileNetwork() ? 1500 : 2000);
        const bool slow = isStableTooSlow();
        logic::base::SegmentBudget budget(getBucket());
        int64_t sum = 0;
        for (size_t i = start; i < segments.size() && count < limit; ++i) {
            auto& segment = segments[i];
            if (!budget.take(segment))
                break;
            sum += segment.duration;
            if (!((!segment.cdnOnly && sum > window) || slow))
                continue;
            count = requestFromOtherPeers(now(), slow, count, limit, segment);
            if (given < 0)
                given = static_cast<int64_t>(i);
            if (urgentIncompleteCount > 0 && urgentSegmentEndId >= 0 && segment.id >= urgentSegmentEndId)
                break;
        }
    }
    const bool slow = isStableTooSlow();
    for (int64_t i = given >= 0 ? given : static_cast<int64_t>(segments.size()) - 1;
         i >= static_cast<int64_t>(start) && count < limit; --i) {
        auto& segment = segments[static_cast<size_t>(i)];
        if (segment.completedTime <= 0)
            count = requestFromOtherPeers(now(), slow, count, limit, segment);
    }
    return count;
}

int32_t Channel::randomFetch(int64_t urgent) {
    auto& segments = metaData_->segments;
    if (stablePeers.empty() || segments.empty())
        return 0;
    const int64_t at = now();
    const int32_t threshold = static_cast<int32_t>(context_->p2pFetchRate * 100);
    const int64_t startIndex = liveRandomFetchIndex;
    auto peer = firstIdleStablePeer();
    logic::base::SegmentBudget budget(getBucket());
    int32_t idle = 0;
    int32_t fetched = 0;
    auto isIdle = [](const core::tarnel::MetaPiece& piece) {
        return piece.completedTime <= 0 && piece.receiveStartTime <= 0 && piece.shareInRanges <= 0 &&
               piece.size > 0;
    };
    for (size_t i = static_cast<size_t>(std::max<int64_t>(urgent, 0)); i < segments.size() && peer; ++i) {
        auto& segment = segments[i];
        if (urgentIncompleteCount > 0 && urgentSegmentEndId >= 0 && segment.id >= urgentSegmentEndId)
            break;
        if (!budget.take(segment))
            break;
        liveRandomFetchIndex = segment.id;
        if (segment.id <= startIndex || segment.completedTime > 0)
            continue;
        protocol::base::Message message;
        bool previousFetchedTn = false;
        for (size_t p = 0; p < segment.pieces.size(); ++p) {
            auto& piece = segment.pieces[p];
            const bool wasTn = previousFetchedTn;
            previousFetchedTn = false;
            if (!isIdle(piece))
                continue;
            idle += 1;
            bool fetch = piece.shareRandom < threshold;
            if (!fetch && piece.type == 0 && p + 1 < segment.pieces.size()) {
                const auto& next = segment.pieces[p + 1];
                fetch = isIdle(next) && next.shareRandom < threshold;
            }
            if (!fetch && piece.type != 0)
                fetch = wasTn;
            if (!fetch)
                continue;
            piece.receiveByStable = true;
            piece.receiveStartTime = at;
            noteStableRequest(segment.id);
            if (segment.startReceiveTime == 0)
                segment.startReceiveTime = at;
            message.requests.push_back(pieceRequest(1, segment, piece));
            previousFetchedTn = piece.type == 0;
            fetched += 1;
        }
        if (!message.requests.empty()) {
            sendStableRequests(at, peer, segment.id, message);
            peer = firstIdleStablePeer();
        }
    }
    core::common::Log::trace(
        "logic::live::Channel(%d)::Channel(%s) random fetch, start index (%ld), total %d idle pieces, "
        "fetched %d "
        "fetch rate(%0.2lf%%)",
        __LINE__, id.c_str(), static_cast<long>(startIndex), idle, fetched, static_cast<double>(threshold));
    return fetched;
}

}  // namespace logic::live
