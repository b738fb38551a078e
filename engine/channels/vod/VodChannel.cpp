#include "engine/channels/vod/VodChannel.h"

#include <algorithm>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/base/Peer.h"
#include "engine/channels/base/PieceIntake.h"
#include "engine/channels/base/SegmentBudget.h"
#include "engine/channels/base/StatData.h"
#include "engine/front/common/Log.h"
#include "engine/front/storage/Bucket.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Session.h"
#include "engine/protocols/cdn/CdnSession.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::vod {

namespace {

constexpr int32_t kScheduleTag = 0;
constexpr int32_t kScheduleInterval = 3000;
constexpr size_t kMaxStableItems = 50;
// A newcomer's reader fills its buffer at once, so that the CDN's window of its first segments runs
// ahead of the player before any peer has answered: these segments are the ones left to the peers.
constexpr int64_t kPlayStartSegments = 4;

bool isRedirectType(int64_t vtype) {
    return (vtype >= 23 && vtype <= 26) || (vtype >= 29 && vtype <= 34) || vtype == 59 ||
           (vtype >= 92 && vtype <= 123);
}

std::string textParam(const json::Value& params, const char* key) {
    if (!params.isObject() || !params.isMember(key))
        return {};
    const json::Value& value = params[key];
    return (value.type() == json::stringValue) ? value.asString() : value.toFastString();
}

}  // namespace

Channel::Channel(const std::string& channelUrl, Services services, logic::base::EventListener* listener)
    : SourceChannel(Vod, channelUrl, channelUrl, std::move(services), listener) {
    // The kind the selector query, the peers and the reports name this channel by.
    context_->playType = "vod";
}

logic::base::ChannelMaker Channel::maker(Services services) {
    return makerOf(std::move(services), true, makes<Channel>(), nullptr, nullptr);
}

std::shared_ptr<core::storage::Bucket> Channel::getBucket() const {
    return storageBucket(context_->vodStorageMemoryOnly);
}

bool Channel::open() {
    if (!SourceChannel::open())
        return false;
    auto& query = playUrl_->query;
    if (textParam(openParams, "mediatype") == "mp4") {
        query["tss"] = "no";
        redirectMode = true;
    } else {
        auto found = query.find("vtype");
        const int64_t vtype = found == query.end() ? 0 : std::strtoll(found->second.c_str(), nullptr, 10);
        redirectMode = false;
        if (textParam(openParams, "ext") != "m3u8" && isRedirectType(vtype))
            redirectMode = true;
    }
    if (gslbClient_)
        gslbClient_->redirect = redirectMode;
    applyGslbQueryDefaults(redirectMode);
    startScheduling(defaultSchedulingHost);
    return true;
}

bool Channel::onMetaReady() {
    stablePeers.clear();
    otherPeers.clear();
    // A vod's list stays as loaded until the next load, which comes here again, and every piece it
    // stores or drops passes the channel base: the ranges after each piece look only at what changed.
    rangeWalk_.keep(true);
    if (nodePool_ && !nodePool_->open())
        return false;
    buildWholeLocalPlaylist(false);
    armTimer(kScheduleTag, *requestTimer_, kScheduleInterval);
    if (fromSegmentRequest || playerInitialPosition < 0)
        return true;
    int64_t sum = 0;
    for (const auto& segment : metaData_->segments) {
        sum += segment.duration;
        if (sum >= playerInitialPosition) {
            urgentSegmentId = segment.id;
            urgentIndex = segment.index;
            urgentClock = now();
            urgentMediaTime = segment.startTimeActual;
            break;
        }
    }
    return true;
}

void Channel::onTimer(int32_t tag, protocol::base::Timer& timer, int error) {
    if (error != 0 || &timer != requestTimer_.get() || tag != kScheduleTag || !opened)
        return;
    schedule(false);
    armTimer(kScheduleTag, *requestTimer_, kScheduleInterval);
}

void Channel::onPlayerSegment(bool playerAsked, int64_t segmentId) {
    auto& segments = metaData_->segments;
    if (segments.empty()) {
        SourceChannel::onPlayerSegment(playerAsked, segmentId);
        return;
    }
    // A play starts at the player's first request and again wherever it jumps to.
    if (playerAsked &&
        (playStartIndex_ < 0 || segmentId < lastPlayerSegmentId || segmentId > lastPlayerSegmentId + 1)) {
        playStartIndex_ = metaData_->getSegmentIndex(segmentId);
        playStartTime_ = now();
    }
    if (playerAsked && enviroment().isMemoryOnlyApp()) {
        urgentSegmentId = playerSegmentId = lastPlayerSegmentId = segmentId;
        return;
    }
    // Before the player asks for one, the urgent id is -1, which no segment of a vod list has: every
    // round's look-up of it would scan a long list through to the end.
    const auto* requested = segmentId < 0 ? nullptr : metaData_->findSegment(segmentId);
    if (requested == nullptr)
        return;
    if (playerSkipPosition >= 1 && skipScheduled && requested->id < playerSkipEndSegmentId && !playerSkipped)
        return;
    const int64_t at = now();
    const int64_t current = urgentSegmentId;
    bool reset = true;
    if (current >= 0 && current <= segmentId) {
        if (playerAsked && lastPlayerSegmentId + 1 < segmentId) {
            playerSegmentId = lastPlayerSegmentId = segmentId;
        } else if (const int64_t index = metaData_->getSegmentIndex(current); index >= 0) {
            if (urgentClock <= 0)
                urgentClock = at;
            const int64_t reach = (at - urgentClock) / 1000 + context_->p2pUrgentSize * 1000LL + 60000;
            for (size_t i = static_cast<size_t>(index); i < segments.size(); ++i) {
                const auto& segment = segments[i];
                if (segment.startTimeActual - urgentMediaTime > reach || segment.id > playerSegmentId)
                    break;
                urgentSegmentId = segment.id;
            }
            reset = false;
        }
    }
    if (playerAsked)
        playerSegmentId = lastPlayerSegmentId = segmentId;
    if (reset) {
        urgentSegmentId = segmentId;
        urgentClock = at;
        urgentMediaTime = requested->startTimeActual;
    }
    core::common::Log::trace(
        "logic::vod::Channel(%d)::update urgent segment(%ld/%ld msec), urgent segment id(%ld) for "
        "channel(%s)",
        __LINE__, static_cast<long>(urgentClock), static_cast<long>(urgentMediaTime),
        static_cast<long>(urgentSegmentId), id.c_str());
}

int64_t Channel::seek(int64_t milliseconds) {
    for (const auto& segment : metaData_->segments) {
        if (segment.startTimeActual + segment.duration < milliseconds)
            continue;
        urgentSegmentId = segment.id;
        urgentClock = now();
        urgentMediaTime = segment.startTimeActual;
        core::common::Log::info(
            "logic::vod::Channel(%d)::Update player urgent time(%ld msec), segment id(%ld/%ld), segment "
            "time(%ld/%ld), duration(%ld/%ld) for channel(%s)",
            __LINE__, static_cast<long>(milliseconds), static_cast<long>(segment.id),
            static_cast<long>(segment.id), static_cast<long>(segment.startTimeActual),
            static_cast<long>(segment.startTimeActual), static_cast<long>(segment.duration),
            static_cast<long>(segment.duration), id.c_str());
        schedule(false);
        return urgentSegmentId;
    }
    return -1;
}

void Channel::schedule(bool shareOnly) {
    const int64_t at = now();
    if (paused || !opened)
        return;
    core::common::Log::trace("logic::vod::Channel(%d)::Schedule %s for channel(%s) ...", __LINE__,
                             shareOnly ? "share only" : "multi mode", id.c_str());
    scheduleTimes[0] = at;
    refreshPeers(at, stablePeers);
    auto& segments = metaData_->segments;
    if (playerSkipPosition > 0 && playerSkipBeginSegmentId >= 0 && !skipScheduled) {
        for (const auto& segment : segments) {
            if (segment.completedTime <= 0 &&
                (playerSkipInitSegmentId < 0 || segment.id >= playerSkipInitSegmentId))
                break;
            if (segment.id >= playerSkipBeginSegmentId) {
                core::common::Log::info(
                    "logic::vod::Channel(%d)::Schedule to skip segment(%ld) for channel(%s)", __LINE__,
                    static_cast<long>(playerSkipEndSegmentId), id.c_str());
                skipScheduled = true;
                urgentSegmentId = std::max(urgentSegmentId, playerSkipEndSegmentId);
                break;
            }
        }
    }
    if (!shareOnly)
        onPlayerSegment(false, urgentSegmentId);
    markUrgentWindow(true);
    if (!shareOnly)
        refreshForSchedule(at);
    metaData_->segmentCursor = urgentSegmentId;
    countUrgentIncomplete();
    // A segment left to the peers is not urgent: while it alone is missing, the peers are asked for it
    // and what follows it at full width.
    for (int64_t i = urgentIndex + 1; urgentIndex >= 0 && i < static_cast<int64_t>(segments.size()); ++i) {
        const auto& segment = segments[static_cast<size_t>(i)];
        if (segment.id > urgentSegmentEndId)
            break;
        if (segment.completedTime <= 0 && leftToPeers(at, static_cast<size_t>(i), segment))
            urgentIncompleteCount -= 1;
    }
    const int32_t stableSent =
        !shareOnly && urgentIndex != -1 && !stablePeers.empty() ? stablePass(at, urgentIndex) : 0;
    otherPeerRequestCount = urgentIndex == -1 ? 0 : otherPass(at, urgentIndex);
    updateDownloadedDuration();
    core::common::Log::trace(
        "logic::vod::Channel(%d)::Schedule %d piece request(s) to %d stable peer(s), %d to %d other peer(s), "
        "channel(%s), urgent(%d/%d)",
        __LINE__, stableSent, static_cast<int>(stablePeers.size()), otherPeerRequestCount,
        static_cast<int>(otherPeers.size()), id.c_str(), static_cast<int>(urgentIndex),
        urgentIndex >= 0 && urgentIndex < static_cast<int64_t>(segments.size())
            ? static_cast<int>(segments[static_cast<size_t>(urgentIndex)].pieces.size())
            : 0);
}

bool Channel::requestStablePieces(int64_t at, const std::shared_ptr<logic::base::Peer>& peer,
                                  core::tarnel::MetaSegment& segment, protocol::base::Message& message,
                                  int64_t& offset, size_t limit, bool sparePeerPieces) {
    const int64_t urgentSize = context_->p2pUrgentSize;
    for (auto& piece : segment.pieces) {
        if (piece.completedTime > 0)
            continue;
        // Asked of the CDN as well, the piece would come twice, and the CDN's copy is on its bill
        // whichever comes first. Once the peer is overdue the piece is the CDN's again.
        if (sparePeerPieces && dueFromOtherPeer(at, piece, segment))
            continue;
        const int64_t hold = piece.size < 1 ? urgentSize : urgentSize / 2;
        if (piece.receiveStartTime > 0 && piece.receiveByStable &&
            (at < piece.receiveStartTime + hold * 1000000 ||
             (piece.size < 1 && stableStillReceiving(at, hold * 1000000, segment.id))))
            return false;
        if (piece.size > 0 && segment.size > 0 && segment.duration > 0)
            offset += segment.duration * piece.size / segment.size * 1000;
        message.requests.push_back(pieceRequest(1, segment, piece));
        piece.receiveByStable = true;
        piece.receiveStartTime = at + offset;
        noteStableRequest(segment.id);
        if (segment.startReceiveTime == 0)
            segment.startReceiveTime = at;
        if (message.requests.size() >= limit) {
            if (sendStableRequests(at, peer, segment.id, message))
                stableMessages_ += 1;
            offset = 0;
            break;
        }
    }
    return true;
}

bool Channel::dueFromOtherPeer(int64_t at, const core::tarnel::MetaPiece& piece,
                               const core::tarnel::MetaSegment& segment) const {
    // The other-peer pass's own time before a piece is asked again. Its start is the latest request:
    // a piece already asked again of another peer had its first peer overdue, and the CDN waits no
    // more.
    const int64_t retryAfter = context_->p2pUrgentSize / 2 * 1000000LL;
    if (piece.receiveByStable || piece.receiveStartTime <= 0 || at >= piece.receiveStartTime + retryAfter)
        return false;
    return !intake_ || intake_->pendingCount(segment.id, piece.type, piece.id) < 2;
}

int64_t Channel::stableWindow() const {
    return getUrgentWindow(enviroment().isMobileNetwork() ? 1000 : 1500) + bufferElapsed / 1000;
}

int32_t Channel::stablePass(int64_t at, int64_t start) {
    auto& segments = metaData_->segments;
    const int64_t window = stableWindow();
    if (urgentIndex >= 0 && urgentIndex < static_cast<int64_t>(segments.size()) &&
        segments[static_cast<size_t>(urgentIndex)].completedTime <= 0) {
        for (const auto& peer : std::list<std::shared_ptr<logic::base::Peer>>(stablePeers)) {
            // A peer still asked for pieces of the urgent segment is fetching it, not something far ahead,
            // whatever segment it started its requests with.
            const bool fetchesUrgent = intake_ && intake_->isAskedFrom(*peer, urgentSegmentId) &&
                                       peer->requestedSegmentId <= urgentSegmentId;
            // A node that gave the urgent segment up answers every request for it at once: cancelling
            // what it fetches after it would only have it asked again, round after round, and never
            // let it answer anything.
            auto node = std::dynamic_pointer_cast<protocol::cdn::Session>(peer->session);
            const bool cannotFetchUrgent = node && node->segmentFailed(urgentSegmentId);
            if (peer->pendingRequestCount <= 0 || peer->requestedSegmentId == urgentSegmentId ||
                fetchesUrgent || cannotFetchUrgent)
                continue;
            core::common::Log::info(
                "logic::vod::Channel(%d)::[%s]Cancel far downloading stable peer, segment(%ld), pending(%d), "
                "id(%s), "
                "address(%s) for channel(%s)",
                __LINE__, typeName().c_str(), static_cast<long>(peer->requestedSegmentId),
                peer->pendingRequestCount, peer->session ? peer->session->name.c_str() : "",
                peer->session ? peer->session->address.c_str() : "", id.c_str());
            releasePeerPieces(peer->serial);
            resetPeer(at, false, peer);
        }
    }
    auto bucket = getBucket();
    auto peer = firstIdleStablePeer();
    if (window <= 0 || start >= static_cast<int64_t>(segments.size()) || !peer)
        return 0;
    // The viewers just behind the front of the swarm ask their peers only for segments past their own
    // CDN window, and the front fetches each segment only as it enters its window, about when it enters
    // theirs: with nobody ahead of it, the front fetches as far ahead as they ask their peers, and an
    // urgent size more for the time a segment takes to reach them. Not while the player's segment is
    // incomplete: the CDN's time goes to it first, at the start of a play above all.
    int64_t reach = window;
    size_t usualEnd = static_cast<size_t>(start);
    for (int64_t sum = 0; usualEnd < segments.size() && sum < window; ++usualEnd)
        sum += segments[usualEnd].duration;
    if (segments[static_cast<size_t>(start)].completedTime > 0 && leadsPeersFrom(usualEnd))
        reach = std::max<int64_t>(window, otherWindow() + context_->p2pUrgentSize * 1000LL);
    logic::base::SegmentBudget budget(bucket);
    const int64_t before = stableMessages_;
    int64_t sum = 0;
    bool inFlight = false;
    for (size_t i = static_cast<size_t>(start); i < segments.size() && sum < reach; ++i) {
        auto& segment = segments[i];
        sum += segment.duration;
        if (segment.completedTime > 0)
            continue;
        if (buffering && !bufferLogged && !budget.take(segment)) {
            bufferLogged = true;
            core::common::Log::info(
                "logic::vod::Channel(%d)::[%s]Break downloading stable peer, segment(%ld), segment "
                "index(%d), used "
                "segment count(%d), offset bytes(%ld/%ld) for channel(%s)",
                __LINE__, typeName().c_str(), static_cast<long>(segment.id), static_cast<int>(start),
                static_cast<int>(budget.examined()), static_cast<long>(budget.bytes()),
                static_cast<long>(budget.bytesLimit()), id.c_str());
        }
        if (inFlight || leftToPeers(at, i, segment))
            continue;
        protocol::base::Message message;
        int64_t offset = 0;
        inFlight = !requestStablePieces(at, peer, segment, message, offset, kMaxStableItems, true);
        if (sendStableRequests(at, peer, segment.id, message))
            stableMessages_ += 1;
    }
    return static_cast<int32_t>(stableMessages_ - before);
}

bool Channel::leftToPeers(int64_t at, size_t index, const core::tarnel::MetaSegment& segment) const {
    const auto position = static_cast<int64_t>(index);
    if (playStartIndex_ < 0 || urgentIndex < 0 || position <= urgentIndex ||
        position >= playStartIndex_ + kPlayStartSegments)
        return false;
    if (!heardFromPeers())
        return isP2pOpened() && at < playStartTime_ + context_->p2pUrgentSize * 1000000LL;
    return std::all_of(segment.pieces.begin(), segment.pieces.end(),
                       [&](const auto& piece) { return piece.completedTime > 0 || heldByPeers(piece); });
}

bool Channel::heardFromPeers() const {
    return std::any_of(otherPeers.begin(), otherPeers.end(),
                       [](const auto& peer) { return peer->totalReceiveRanges > 0; });
}

bool Channel::heldByPeers(const core::tarnel::MetaPiece& piece) const {
    return std::any_of(otherPeers.begin(), otherPeers.end(), [&](const auto& peer) {
        return peer->timeoutCount <= 5 && peer->hasPiece(piece.type, piece.id);
    });
}

bool Channel::leadsPeersFrom(size_t index) const {
    if (!heardFromPeers())
        return false;
    const auto& segments = metaData_->segments;
    for (size_t i = index; i < segments.size(); ++i) {
        const auto& pieces = segments[i].pieces;
        if (std::any_of(pieces.begin(), pieces.end(), [&](const auto& piece) { return heldByPeers(piece); }))
            return false;
    }
    return true;
}

int64_t Channel::otherWindow() const {
    return getUrgentWindow(enviroment().isMobileNetwork() ? 1500 : 2000);
}

int32_t Channel::otherPass(int64_t at, int64_t start) {
    auto& segments = metaData_->segments;
    if (otherPeers.empty() || segments.empty())
        return 0;
    int32_t count = countBusyOtherPeers(at);
    const int32_t limit = urgentIncompleteCount > 0 ? context_->p2pMaxUrgentRequestPieces
                                                    : context_->p2pMaxParallelRequestPieces;
    const int64_t window = otherWindow();
    const bool tooSlow = isStableTooSlow();
    if (count >= limit)
        return count;
    logic::base::SegmentBudget budget(getBucket());
    int64_t sum = 0;
    int64_t first = -1;
    for (size_t i = static_cast<size_t>(std::max<int64_t>(start, 0)); i < segments.size() && count < limit;
         ++i) {
        auto& segment = segments[i];
        if (!budget.take(segment))
            break;
        sum += segment.duration;
        if (segment.cdnOnly)
            continue;
        if (tooSlow || sum > window || urgentIndex == -1 || leftToPeers(at, i, segment)) {
            count = requestFromOtherPeers(at, tooSlow, count, limit, segment);
            if (first < 0)
                first = static_cast<int64_t>(i);
            if (urgentIncompleteCount > 0 && urgentSegmentEndId >= 0 && segment.id >= urgentSegmentEndId)
                break;
        }
    }
    if (first >= 0 && first >= start) {
        for (int64_t i = first; i >= start && count < limit; --i) {
            auto& segment = segments[static_cast<size_t>(i)];
            if (segment.cdnOnly || segment.completedTime > 0)
                continue;
            count = requestFromOtherPeers(at, tooSlow, count, limit, segment);
        }
    }
    return count;
}

void Channel::startFarDownload(int64_t segmentId) {
    auto& segments = metaData_->segments;
    if (stablePeers.empty() || segments.empty())
        return;
    const int64_t index = metaData_->getSegmentIndex(segmentId);
    if (index < 0)
        return;
    if (index < urgentIndex) {
        core::common::Log::info(
            "logic::vod::Channel(%d)::do not need to schedule far download for channel(%s), start "
            "segment(%d), "
            "urgent(%d)",
            __LINE__, id.c_str(), static_cast<int>(index), static_cast<int>(urgentIndex));
        return;
    }
    core::common::Log::info(
        "logic::vod::Channel(%d)::schedule far download for channel(%s),start segment(%d), urgent(%d)",
        __LINE__, id.c_str(), static_cast<int>(index), static_cast<int>(urgentIndex));
    const int64_t at = now();
    auto peer = firstIdleStablePeer();
    auto& segment = segments[static_cast<size_t>(index)];
    protocol::base::Message message;
    if (peer && segment.completedTime <= 0) {
        int64_t offset = 0;
        // The player is waiting for this segment: every piece it lacks goes to the CDN at once.
        requestStablePieces(at, peer, segment, message, offset, SIZE_MAX, false);
    }
    core::common::Log::info(
        "logic::vod::Channel(%d)::far download for channel(%s), total %d pieces, segment(%d)", __LINE__,
        id.c_str(), static_cast<int>(message.requests.size()), static_cast<int>(index));
    if (peer && sendStableRequests(at, peer, segment.id, message))
        stableMessages_ += 1;
}

}  // namespace logic::vod
