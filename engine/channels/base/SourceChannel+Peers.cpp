// Peers of a source channel: the events of the node pool and its sessions, the channel's own ranges,
// answers to other peers, received pieces, the time-outs of peers and pieces, and the queries the
// schedulers use.

#include <algorithm>
#include <set>
#include <tuple>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "engine/channels/base/BlockRequestSchedule.h"
#include "engine/channels/base/Peer.h"
#include "engine/channels/base/PieceIntake.h"
#include "engine/channels/base/SourceChannel.h"
#include "engine/channels/base/StatData.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/SocketAddress.h"
#include "engine/front/storage/Bucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/base/Session.h"
#include "engine/tools/reports/CdnQuality.h"
#include "engine/tools/reports/ClientTraffic.h"
#include "engine/tools/reports/ReportClient.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::base {

namespace {

// In milliseconds: armRetry multiplies it by 1000 for the timer, which gives the 10 seconds named
// in the log lines.
constexpr int32_t kProtocolRetry = 10000;
// Most pieces, and most bytes of pieces, one request message from a peer is answered with.
constexpr size_t kMaxAnsweredPieces = 32;
constexpr int64_t kMaxAnswerBytes = 4194304;

// Gates the owner counts, the piece time-outs and the answers to peers: a segment marked cdnOnly
// is left out of all three.
bool hasP2pPieces(const core::tarnel::MetaSegment& segment) {
    return !segment.cdnOnly;
}

bool hasContent(const protocol::base::Message& message) {
    return !message.ranges.empty() || !message.requests.empty() || !message.responses.empty();
}

// Matches by session identity, not by name or address. Null means the session has no Peer in this
// list, and the callers must be ready for that.
std::shared_ptr<Peer> peerOf(const std::list<std::shared_ptr<Peer>>& peers,
                             const std::shared_ptr<protocol::base::Session>& session) {
    for (const auto& peer : peers) {
        if (peer->session == session)
            return peer;
    }
    return nullptr;
}

}  // namespace

void SourceChannel::onProtocolManagerOpen(const std::shared_ptr<protocol::base::Manager>& manager,
                                          int32_t code) {
    if (!nodePool_ || !nodePool_->opened)
        return;
    const bool failed = opened && code != 0;
    core::common::Log::info(
        "logic::base::Channel(%d)::[%s]Protocol manager(%s://%s) open, channel(%s), code(%d), %s", __LINE__,
        typeName().c_str(), manager->protocolName(), manager->peerId.c_str(), id.c_str(), code,
        failed ? "try open after 10 seconds..." : "OK");
    // A failed open or an empty id leaves the ids already in the shared context as they are.
    if (code == 0 && manager->protocolType == protocol::base::kProtocolRtmfp && !manager->peerId.empty()) {
        context_->p2pPeerId = manager->peerId;
        context_->p2pRtmfpPeerId = manager->peerId;
    }
    // A failure is retried only while the channel is open; one that arrives after closing is just
    // logged.
    if (failed)
        armRetry(manager);
}

void SourceChannel::armRetry(const std::shared_ptr<protocol::base::Manager>& manager) {
    retryTimer_->expiresAfter(static_cast<int64_t>(kProtocolRetry) * 1000);
    std::weak_ptr<SourceChannel> weak = weak_from_this();
    // lock() gives null where shared_from_this() would throw, so a channel already being destroyed
    // arms nothing. The handler then holds both the channel and the manager, and neither can go
    // away during the wait.
    auto self = weak.lock();
    if (!self)
        return;
    retryTimer_->asyncWait([self, manager](int error) { self->onProtocolRetryTimer(error, manager); });
}

void SourceChannel::onProtocolRetryTimer(int error, const std::shared_ptr<protocol::base::Manager>& manager) {
    // The channel may have closed during the wait, so `opened` is tested again here. If the new
    // open also ends in onProtocolManagerOpen with a non-zero code, the timer is armed once more.
    if (error != 0 || !opened)
        return;
    core::common::Log::error(
        "logic::base::Channel(%d)::[%s]Protocol(%s) schedule timeout, channel(%s), reopen again ...",
        __LINE__, typeName().c_str(), manager->protocolName(), id.c_str());
    manager->open();
}

// Takes out the peers whose session runs on the closed protocol and leaves the others in the list
// alone. Unlike an open, which is retried on failure, a close arms the retry whenever the channel
// is still open.
void SourceChannel::onProtocolManagerClose(const std::shared_ptr<protocol::base::Manager>& manager) {
    if (!nodePool_ || !nodePool_->opened)
        return;
    auto& peers = manager->isStable() ? stablePeers : otherPeers;
    int removed = 0;
    for (auto it = peers.begin(); it != peers.end();) {
        if ((*it)->session && (*it)->session->getProtocolType() == manager->protocolType) {
            // Must come before the erase, while the serial can still be read. It frees the pieces
            // asked of this peer so that the schedulers can ask somebody else.
            releasePeerPieces((*it)->serial);
            it = peers.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (removed > 0) {
        // Done once after the loop, as a recount walks the pieces of many segments for every
        // remaining peer.
        updatePieceOwners(true);
        // The sample is 0 because the loop has just removed every peer of this protocol type from
        // the list.
        if (!manager->isStable())
            reportTraffic_->addSample(*reportClient_, manager->protocolType, 0, false);
    }
    core::common::Log::info(
        "logic::base::Channel(%d)::[%s]Protocol manager(%s://%s) close, remove %d session(s), channel(%s), "
        "%s",
        __LINE__, typeName().c_str(), manager->protocolName(), manager->peerId.c_str(), removed, id.c_str(),
        opened ? "try open after 10 seconds..." : "exit");
    if (opened)
        armRetry(manager);
}

void SourceChannel::onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>& session) {
    if (!nodePool_ || !nodePool_->opened)
        return;
    const bool stable = session->isStable();
    session->getTerminalType();
    // The flag is set even when playFrameStageReport holds the report back, so this stage is
    // considered once per flag reset and not at each session.
    if (session->getProtocolType() == 2 && !firstGatherReported && context_->gatherServerConnectedTime > 0) {
        firstGatherReported = true;
        if (!enviroment().playFrameStageReport)
            reportClientStage(4, context_->gatherServerHost, context_->gatherServerConnectedTime);
    }
    auto& peers = stable ? stablePeers : otherPeers;
    auto peer = peerOf(peers, session);
    if (!peer) {
        peer = std::make_shared<Peer>();
        peer->session = session;
        peers.push_back(peer);
    } else {
        // A session that opens again keeps its Peer with what is known of it. Clearing the
        // time-outs makes it eligible in findOtherPeer again, which passes over peers with more
        // than five.
        peer->timeoutCount = 0;
    }
    peer->lastRequestTime = now();
    if (!stable) {
        const int32_t protocolType = session->getProtocolType();
        // Counts after the push above, so the sample includes the session that has just opened.
        const auto sessions =
            std::count_if(peers.begin(), peers.end(), [&](const std::shared_ptr<Peer>& other) {
                return other->session && other->session->getProtocolType() == protocolType;
            });
        reportTraffic_->addSample(*reportClient_, protocolType, static_cast<int>(sessions), false);
    }
    // A new peer hears at once what the channel holds instead of waiting for the next round of
    // sendRangesToPeers.
    if (hasContent(rangeMessage) && enviroment().p2pEnabled) {
        peer->countSentMessage(rangeMessage);
        session->sendMessage(rangeMessage);
    }
    postSchedule(!stable);
}

// The same teardown as for a closed protocol, but for one session and without a retry. A session
// that has no Peer changes nothing, and the owners are not recounted.
void SourceChannel::onProtocolSessionClose(const std::shared_ptr<protocol::base::Session>& session) {
    if (!nodePool_ || !nodePool_->opened)
        return;
    auto& peers = session->isStable() ? stablePeers : otherPeers;
    bool removed = false;
    for (auto it = peers.begin(); it != peers.end();) {
        if ((*it)->session == session) {
            releasePeerPieces((*it)->serial);
            it = peers.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        updatePieceOwners(true);
}

// Handles the parts of a message in a fixed order: the ranges mark what the peer holds, its
// requests are answered, then its responses are stored. Scheduling comes last, so that the new
// round sees the pieces just stored and the peer that has become free.
void SourceChannel::onProtocolSessionMessage(const std::shared_ptr<protocol::base::Session>& session,
                                             const protocol::base::Message& message) {
    if (!nodePool_ || !nodePool_->opened)
        return;
    core::common::Log::trace(
        "logic::base::Channel(%d)::[%s]onProtocolSessionMessage for from(%s://%s/%s) channel(%s), %d "
        "range(s), %d "
        "request(s), %d response(s)",
        __LINE__, typeName().c_str(), session->getProtocolName(), session->address.c_str(),
        session->name.c_str(), id.c_str(), static_cast<int>(message.ranges.size()),
        static_cast<int>(message.requests.size()), static_cast<int>(message.responses.size()));
    session->getTerminalType();
    auto peer = peerOf(session->isStable() ? stablePeers : otherPeers, session);
    if (!peer)
        return;
    const int64_t at = now();
    // Any message counts as a sign of life: checkPeerTimeouts measures the silence of a stable
    // peer from this time, not just from the last request sent to it.
    peer->lastRequestTime = at;
    peer->countReceivedMessage(message);
    const int32_t marked = message.ranges.empty() ? 0 : onPeerRanges(at, peer, message);
    // While the urgent window still has an incomplete segment, requests from peers go unanswered
    // unless p2pUrgentUploadEnabled allows uploading at such a time.
    if (!message.requests.empty() && enviroment().p2pEnabled &&
        !(urgentIncompleteCount >= 1 && !context_->p2pUrgentUploadEnabled))
        processMessageRequests(at, peer, message);
    // Read before the responses are processed, because onSegmentComplete raises the counter. A
    // difference afterwards means that at least one whole segment was finished by this message.
    const int64_t completedBefore = completedSegmentCount;
    // A positive result covers stored pieces and reset segments alike; in both cases the ranges
    // last built no longer match what is held. Peers are told at once when a segment was finished,
    // otherwise at their next interval.
    if (!message.responses.empty() && processMessageResponses(at, peer, message) > 0) {
        updateRanges(rangeMessage);
        if (completedSegmentCount != completedBefore)
            announceRangesAtOnce(at);
    }
    // Responses lead to a new round each time. Ranges alone do so only when more than 300000 us
    // have passed since the last one, so peers that announce often cannot cause a round per
    // message.
    if (!message.responses.empty() || (marked > 0 && lastRangeScheduleTime + 300000 < at)) {
        lastRangeScheduleTime = at;
        postSchedule(!session->isStable());
    }
}

void SourceChannel::onProtocolSessionHttp(const std::shared_ptr<protocol::base::Session>&,
                                          const std::shared_ptr<core::tarnel::HttpDownloader>& downloader,
                                          bool completed) {
    if (!nodePool_ || !nodePool_->opened || !downloader)
        return;
    reportCdnHttp(*downloader, completed);
}

void SourceChannel::onProtocolSegmentFailed(const std::shared_ptr<protocol::base::Session>&,
                                            int64_t segmentId, bool answered) {
    const core::tarnel::MetaSegment* segment = metaData_->findSegment(segmentId);
    // A segment that has left the playlist or was completed in the meantime, perhaps from another
    // peer, is not a failure worth telling.
    if (segment == nullptr || segment->completedTime > 0 || listener_ == nullptr)
        return;
    // Told from the scheduling that asked for the segment, which the listener may be inside of: it
    // hears of it once that has returned.
    std::weak_ptr<SourceChannel> weak = weak_from_this();
    // The weak pointer keeps the posted call from holding the channel alive. `opened` and the
    // listener are tested again inside, since both can change before the call runs.
    boost::asio::post(*services_.ioService, [weak, segmentId, answered] {
        auto self = weak.lock();
        if (self && self->opened && self->listener_ != nullptr)
            self->listener_->onChannelSegmentFailed(self, segmentId, answered);
    });
}

void SourceChannel::onProtocolSessionStreamStatus(const std::shared_ptr<protocol::base::Session>&,
                                                  const protocol::base::StreamControlEvent&) {
    core::common::Log::error("logic::base::Channel(%d)::Unimplied onProtocolSessionStreamStatus is called",
                             __LINE__);
}

int32_t SourceChannel::onPeerRanges(int64_t at, const std::shared_ptr<Peer>& peer,
                                    const protocol::base::Message& message) {
    peer->announcedTn.clear(true);
    peer->announcedPn.clear(true);
    // The peer caps what one message may mark; a huge count cannot make us walk billions of ids.
    const int32_t marked = peer->takeRanges(message);
    // Ranges are answered with our own, but at most once per p2pShareRangeInterval seconds for
    // each peer. Without the limit, two peers that both answer this way would send ranges back and
    // forth without end.
    if (enviroment().p2pEnabled && peer->lastRangeTime + context_->p2pShareRangeInterval * 1000000LL <= at &&
        hasContent(rangeMessage)) {
        peer->lastRangeTime = at;
        peer->countSentMessage(rangeMessage);
        peer->session->sendMessage(rangeMessage);
    }
    // A recount is costly, so range messages bring one about at most once a second. Ranges that
    // arrive in between are marked in the peer and enter the counts at the next recount.
    if (marked >= 1 && lastOwnerRecountTime + 1000000 < at) {
        lastOwnerRecountTime = at;
        updatePieceOwners(true);
    }
    // The number of marks goes back to onProtocolSessionMessage, which uses it to decide whether
    // the ranges deserve a scheduling round.
    return marked;
}

void SourceChannel::updateRanges(protocol::base::Message& message) {
    // The walk appends to the list, so the ranges of the last call have to go first.
    message.ranges.clear();
    // With uploading off, peers are told of piece 0 of type 0 and nothing else, whatever is
    // stored. The message still has content, so the range rounds go on sending it.
    if (!(context_->p2pUploadEnabled && enviroment().p2pUploadEnabled)) {
        protocol::base::MessageRange only;
        only.pieceType = 0;
        only.firstPieceId = 0;
        only.pieceCount = 1;
        message.ranges.push_back(only);
        return;
    }
    rangeWalk_.walk(metaData_->segments, message.ranges);
}

// Writes into each piece how many of the other peers hold it; stable peers are not counted. With
// `fromUrgent` the segments before the urgent one keep their old counts. An urgent id that is not
// in the list makes the walk start at the front.
void SourceChannel::updatePieceOwners(bool fromUrgent) {
    auto& segments = metaData_->segments;
    size_t start = 0;
    if (fromUrgent && urgentSegmentId >= 0) {
        const int64_t index = metaData_->getSegmentIndex(urgentSegmentId);
        start = index < 0 ? 0 : static_cast<size_t>(index);
    }
    for (size_t i = start; i < segments.size(); ++i) {
        if (!hasP2pPieces(segments[i]))
            continue;
        for (auto& piece : segments[i].pieces) {
            piece.shareInRanges = static_cast<int32_t>(
                std::count_if(otherPeers.begin(), otherPeers.end(),
                              [&](const auto& peer) { return peer->hasPiece(piece.type, piece.id); }));
        }
    }
}

void SourceChannel::refreshPeers(int64_t at, std::list<std::shared_ptr<Peer>>& peers) {
    for (const auto& peer : peers)
        peer->refreshSpeed(at);
}

// Undoes both records of a request: releaseSerial removes the entries from the intake and returns
// them, and the marks in the playlist's pieces are then cleared. With receiveStartTime back at 0 a
// piece qualifies in requestFromOtherPeers immediately instead of after the retry time.
void SourceChannel::releasePeerPieces(int64_t serial) {
    if (!intake_)
        return;
    for (const auto& [segmentId, type, pieceId] : intake_->releaseSerial(serial)) {
        auto* segment = metaData_->findSegment(segmentId);
        // The playlist may have dropped the segment since the request was made, and a complete one
        // has nothing left to ask for.
        if (segment == nullptr || segment->completedTime > 0)
            continue;
        const int64_t index = segment->getPieceIndex(type, pieceId);
        if (index < 0)
            continue;
        auto& piece = segment->pieces[static_cast<size_t>(index)];
        piece.receiveByStable = false;
        piece.receiveStartTime = 0;
    }
}

// Books requests that a session has given up. The return value and the peer's counters cover the
// whole list, including requests whose segment has left the playlist, because the session no
// longer owes those either.
int32_t SourceChannel::takeBack(Peer& peer, const std::vector<protocol::base::MessageRequest>& withdrawn) {
    for (const auto& request : withdrawn) {
        if (intake_)
            intake_->forget(peer.serial, request.segmentId, request.pieceType, request.pieceId);
        auto* segment = metaData_->findSegment(request.segmentId);
        const int64_t index =
            segment == nullptr ? -1 : segment->getPieceIndex(request.pieceType, request.pieceId);
        if (index < 0 || segment->completedTime > 0)
            continue;
        auto& piece = segment->pieces[static_cast<size_t>(index)];
        // A piece without the stable mark is not the CDN's to release: its start time may belong
        // to a request made to another peer and has to stay.
        if (piece.completedTime > 0 || !piece.receiveByStable)
            continue;
        piece.receiveByStable = false;
        piece.receiveStartTime = 0;
    }
    const auto count = static_cast<int32_t>(withdrawn.size());
    // Held at 0, since a reset may have cleared the pending count before the withdrawal is booked.
    peer.pendingRequestCount = std::max(0, peer.pendingRequestCount - count);
    peer.totalSendRequests -= count;
    return count;
}

void SourceChannel::spareStableFetches(const std::vector<protocol::base::MessageRequest>& arrived) {
    if (arrived.empty())
        return;
    // Each busy stable peer is offered the whole list, and its session returns the requests it has
    // dropped. Those alone are booked by takeBack, so a request the session goes on with stays
    // pending.
    for (const auto& peer : stablePeers)
        if (peer->session && peer->pendingRequestCount > 0)
            takeBack(*peer, peer->session->withdrawPieces(arrived));
}

int32_t SourceChannel::withdrawOutsideStableWindow(bool markWindow) {
    const auto& segments = metaData_->segments;
    // Refreshes urgentIndex, from which the walk below starts. A caller that passes false relies
    // on the index left by an earlier marking.
    if (markWindow)
        markUrgentWindow(kind != Live);
    const int64_t window = stableWindow();
    if (window < 0 || urgentIndex < 0 || urgentIndex >= static_cast<int64_t>(segments.size()))
        return 0;
    // The schedule passes' walk: the segment that takes the sum to the window is still in it.
    int64_t sum = 0;
    // With a window of 10000 and segments of 4000 the walk takes three, entered at sums of 0, 4000
    // and 8000. A window of 0 takes none, and the last id stays -1.
    int64_t lastSegmentId = -1;
    for (size_t i = static_cast<size_t>(urgentIndex); i < segments.size() && sum < window; ++i) {
        sum += segments[i].duration;
        lastSegmentId = segments[i].id;
    }
    int32_t total = 0;
    for (const auto& peer : stablePeers) {
        if (!peer->session || peer->pendingRequestCount <= 0)
            continue;
        total += takeBack(*peer, peer->session->withdrawOutside(urgentSegmentId, lastSegmentId));
    }
    if (total > 0)
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Urgent size %d s: took back %d CDN piece request(s) outside "
            "segments(%ld-%ld) for channel(%s)",
            __LINE__, typeName().c_str(), context_->p2pUrgentSize, total, static_cast<long>(urgentSegmentId),
            static_cast<long>(lastSegmentId), id.c_str());
    return total;
}

// Clears the peer's own books and tells its session to cancel. The marks on the pieces are not
// touched here: checkPeerTimeouts calls releasePeerPieces for them just before.
void SourceChannel::resetPeer(int64_t at, bool clearSpeed, const std::shared_ptr<Peer>& peer) {
    protocol::base::Message cancel;
    protocol::base::MessageRequest everything;
    // One request with -1 as segment and piece id stands for everything asked of the peer, so no
    // list of the single pieces is needed.
    everything.segmentId = -1;
    everything.pieceId = -1;
    everything.pieceType = 0;
    cancel.requests.push_back(everything);
    peer->requestedSegmentId = -1;
    peer->pendingRequestCount = 0;
    if (clearSpeed)
        peer->lastReceiveSpeed = 0;
    // Making the requests sent equal to the responses received leaves no request outstanding in
    // these totals.
    peer->totalSendRequests = peer->totalReceiveResponses;
    // Restarts the silence clock as well, or the next check would find the peer silent again
    // straight away.
    peer->lastRequestTime = peer->lastTimeoutTime = at;
    if (peer->session)
        peer->session->sendMessage(cancel);
}

// Uses two different tests. A stable peer can have many requests pending and is judged by silence
// or by working on segments already played past; another peer has one request at a time and is
// judged by the age of that one.
void SourceChannel::checkPeerTimeouts(int64_t at) {
    const int64_t limit = peerReceiveTimeout;
    // The grace shortens the wait: with a limit of 10 seconds and no p2pGroupId, a stable peer
    // counts as silent after 5 seconds, and with a group id after the full 10.
    const int64_t grace = metaData_->p2pGroupId.empty() ? limit / 2 : 0;
    // Walks a copy of the list, so that a peer removed while a cancel is being sent neither breaks
    // the loop nor is destroyed under it.
    for (const auto& peer : std::list<std::shared_ptr<Peer>>(stablePeers)) {
        if (peer->pendingRequestCount <= 0)
            continue;
        // Bytes on their way count as life: a segment of unknown size sends no message until it is
        // whole, and one that needs longer than the limit would otherwise be cut and begun again for good.
        const int64_t heard =
            std::max(peer->lastRequestTime, peer->session ? peer->session->lastDataTime() : 0);
        const bool silent = heard < at - limit + grace;
        // A peer still asked for the urgent segment or later ones is not behind, whatever segment its
        // requests began with.
        const bool behind = peer->requestedSegmentId >= 0 && peer->requestedSegmentId < urgentSegmentId &&
                            !(intake_ && intake_->isAskedFrom(*peer, urgentSegmentId));
        if (!silent && !behind)
            continue;
        peer->timeoutCount += 1;
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Peer stable blocked %d times, peer id(%s), address(%s) for "
            "channel(%s)",
            __LINE__, typeName().c_str(), peer->timeoutCount,
            peer->session ? peer->session->name.c_str() : "",
            peer->session ? peer->session->address.c_str() : "", id.c_str());
        // Frees the pieces first: once the peer is reset, they can be asked again in the round
        // that follows.
        releasePeerPieces(peer->serial);
        resetPeer(at, false, peer);
    }
    for (const auto& peer : otherPeers) {
        auto& current = peer->currentPiece;
        // A start time of 0 or less means the peer is idle; this is the same test findOtherPeer
        // uses to pick one.
        if (current.receiveStartTime <= 0 || current.receiveStartTime + limit > at)
            continue;
        peer->lastReceiveSpeed = 0;
        peer->timeoutCount += 1;
        peer->lastTimeoutTime = at;
        // Kept aside before the peer is made idle, because the comparison with the piece below
        // still needs it.
        const int64_t startedAt = current.receiveStartTime;
        current.receiveStartTime = 0;
        const int64_t segmentIndex = metaData_->getSegmentIndexByPiece(current.type, current.id);
        if (segmentIndex < 0)
            continue;
        auto& segment = metaData_->segments[static_cast<size_t>(segmentIndex)];
        const int64_t index = segment.getPieceIndex(current.type, current.id);
        if (index < 0)
            continue;
        auto& piece = segment.pieces[static_cast<size_t>(index)];
        // The mark is cleared only if it comes from this request. If the piece was asked here at
        // second 5 and elsewhere at second 8, it carries 8, and clearing it would make the newer
        // request look as if it had not been made.
        if (piece.receiveStartTime == startedAt)
            piece.receiveStartTime = 0;
        // With the request forgotten, a late answer from this peer no longer counts as asked for,
        // and the intake does not store it.
        if (intake_)
            intake_->forget(peer->serial, segment.id, piece.type, piece.id);
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Peer timeout %d times, peer(%s://%s), address(%s), segment "
            "id(%ld), piece "
            "type(%s), id(%ld), %d/%d for channel(%s)",
            __LINE__, typeName().c_str(), peer->timeoutCount,
            peer->session ? peer->session->getProtocolName() : "",
            peer->session ? peer->session->name.c_str() : "",
            peer->session ? peer->session->address.c_str() : "", static_cast<long>(segment.id),
            protocol::base::pieceTypeName(piece.type), static_cast<long>(piece.id),
            static_cast<int>(index + 1), static_cast<int>(segment.pieces.size()), id.c_str());
    }
}

void SourceChannel::checkPieceTimeouts(int64_t at) {
    auto& segments = metaData_->segments;
    auto begin = segments.begin();
    auto end = segments.end();
    // Only a piece asked of a stable peer times out here: on a list in id order those lie between the
    // urgent segment and the last one asked, wherever the play is in a list of any length.
    if (metaData_->orderedForWalks()) {
        // With ids 100 to 200, an urgent segment 120 and 130 as the last one asked, the walk
        // covers 120 to 130. If the last one asked lies before the urgent segment, both bounds
        // meet and nothing is walked.
        begin = std::lower_bound(begin, end, urgentSegmentId,
                                 [](const core::tarnel::MetaSegment& segment, int64_t segmentId) {
                                     return segment.id < segmentId;
                                 });
        end = std::upper_bound(begin, end, stableAskedTo_,
                               [](int64_t segmentId, const core::tarnel::MetaSegment& segment) {
                                   return segmentId < segment.id;
                               });
    }
    for (auto it = begin; it < end; ++it) {
        auto& segment = *it;
        // On a list that is not in order the bounds above are not set, so the id has to be tested
        // for each segment.
        if (!hasP2pPieces(segment) || segment.id < urgentSegmentId || segment.completedTime > 0)
            continue;
        releaseTimedOutPieces(at, segment);
    }
}

// Releases the overdue pieces asked of a stable peer and returns whether others are still within
// their time. Pieces asked only of another peer are skipped; checkPeerTimeouts handles those
// through the peer.
bool SourceChannel::releaseTimedOutPieces(int64_t at, core::tarnel::MetaSegment& segment) {
    bool waiting = false;
    for (auto& piece : segment.pieces) {
        if (piece.completedTime > 0 || !piece.receiveByStable || piece.receiveStartTime <= 0)
            continue;
        if (piece.receiveStartTime + peerReceiveTimeout > at) {
            waiting = true;
            continue;
        }
        // Just the marks are cleared, so the piece can be asked again. The request stays noted in
        // the intake, and data that arrives late can still be accepted while it is there.
        piece.receiveByStable = false;
        piece.receiveStartTime = 0;
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Piece stable timeout, channel://%s/%ld/%s/%ld, %d/%d, release "
            "for "
            "channel(%s)",
            __LINE__, typeName().c_str(), id.c_str(), static_cast<long>(segment.id),
            protocol::base::pieceTypeName(piece.type), static_cast<long>(piece.id),
            static_cast<int>(piece.index + 1), static_cast<int>(segment.pieces.size()), id.c_str());
    }
    return waiting;
}

void SourceChannel::sendRangesToPeers(int64_t at) {
    if (rangeMessage.ranges.empty())
        return;
    for (const auto& peer : otherPeers) {
        // Each peer has its own clock: with an interval of 5, one told at second 100 is passed
        // over at 104 and told again at 105. The other places that send ranges on an interval or
        // at once set the same clock, which puts off the next regular message.
        if (peer->lastRangeTime + context_->p2pShareRangeInterval * 1000000LL > at || !peer->session)
            continue;
        peer->lastRangeTime = at;
        peer->countSentMessage(rangeMessage);
        peer->session->sendMessage(rangeMessage);
    }
}

// Ignores the interval of sendRangesToPeers, but sets the clock so that the regular message does
// not follow right behind. With uploading off the ranges are a fixed placeholder, and there is
// nothing new to tell.
void SourceChannel::announceRangesAtOnce(int64_t at) {
    if (!enviroment().p2pEnabled || !(context_->p2pUploadEnabled && enviroment().p2pUploadEnabled) ||
        !hasContent(rangeMessage))
        return;
    for (const auto& peer : otherPeers) {
        if (!peer->session)
            continue;
        peer->lastRangeTime = at;
        peer->countSentMessage(rangeMessage);
        peer->session->sendMessage(rangeMessage);
    }
}

// A negative segment id means that the request names its piece by type and id alone, and the
// playlist is searched for the segment that holds it. The pointer leads into the segment list and
// is valid only until that list changes.
core::tarnel::MetaSegment* SourceChannel::segmentFor(int64_t segmentId, int32_t pieceType, int64_t pieceId) {
    if (segmentId < 0) {
        const int64_t index = metaData_->getSegmentIndexByPiece(pieceType, pieceId);
        return index < 0 ? nullptr : &metaData_->segments[static_cast<size_t>(index)];
    }
    return metaData_->findSegment(segmentId);
}

void SourceChannel::resetSegment(core::tarnel::MetaSegment& segment) {
    core::common::Log::info("base::logic::processMessageRequests(%d)::reset segment(%ld)", __LINE__,
                            static_cast<long>(segment.id));
    segment.resetReceiveState();
    // The kept walk takes it for granted that a complete segment stays complete. Without this call
    // it would go on announcing pieces whose data has gone.
    rangeWalk_.forget();
    onSegmentsReset();
}

// Builds one answer for the whole message, with a response for each distinct request up to the
// limits. The data is read from the bucket here, then either handed to the request schedule or
// sent directly.
int32_t SourceChannel::processMessageRequests(int64_t at, const std::shared_ptr<Peer>& peer,
                                              const protocol::base::Message& message) {
    protocol::base::Message answer;
    auto bucket = getBucket();
    int64_t bytes = 0;
    bool reset = false;
    // A piece asked twice in one message is answered once, and one message gets no more than a few
    // pieces and bytes, so a short request cannot make the channel read and send megabytes.
    std::set<std::tuple<int64_t, int32_t, int64_t>> answered;
    for (const auto& request : message.requests) {
        // Tested before a piece is read, so the last one may carry the answer past the byte limit
        // by its own size.
        if (answer.responses.size() >= kMaxAnsweredPieces || bytes >= kMaxAnswerBytes)
            break;
        auto* segment = segmentFor(request.segmentId, request.pieceType, request.pieceId);
        // Using the id that was found makes a piece asked once with its segment id and once with
        // -1 count as the same piece.
        const int64_t segmentId = segment != nullptr ? segment->id : request.segmentId;
        if (!answered.emplace(segmentId, request.pieceType, request.pieceId).second)
            continue;
        // A piece that is missing, incomplete or reserved for the CDN still gets a response, with
        // empty data.
        protocol::base::MessageResponse response;
        response.pieceId = request.pieceId;
        response.pieceType = request.pieceType;
        if (segment != nullptr && hasP2pPieces(*segment) && bucket) {
            const std::string key = metaData_->channelUrl(segment->id);
            const int64_t index = segment->getPieceIndex(request.pieceType, request.pieceId);
            if (bucket->exists(key)) {
                if (index >= 0 && segment->pieces[static_cast<size_t>(index)].completedTime > 0) {
                    const auto& piece = segment->pieces[static_cast<size_t>(index)];
                    response.segmentId = segment->id;
                    // A piece of unknown size is read from offset 0 without a length; one of known
                    // size is read at its own offset within the segment's data.
                    if (piece.size <= 0)
                        bucket->read(key, 0, response.data);
                    else {
                        response.data.resize(static_cast<size_t>(piece.size));
                        const int64_t got = bucket->read(key, piece.offset, response.data.data(), piece.size);
                        // Cuts the buffer to what was read. A negative result leaves it empty, so
                        // the peer does not receive the zero bytes that resize put there.
                        response.data.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
                    }
                    bytes += static_cast<int64_t>(response.data.size());
                }
            } else if (segment->completedPieceCount > 0) {
                // The bucket no longer has the segment although pieces are marked complete. It is
                // reset, so that it can be downloaded again and is not offered to peers any more.
                resetSegment(*segment);
                reset = true;
            }
        }
        answer.responses.push_back(std::move(response));
    }
    // Rebuilt once after the loop, however many segments were reset.
    if (reset)
        updateRanges(rangeMessage);
    // With an upload limit the schedule takes the answer over, and the counting in sendAnswer is
    // not done here.
    if (context_->p2pUploadLimit && requestSchedule_) {
        requestSchedule_->dispatch(at, peer, answer, -1);
        return 0;
    }
    sendAnswer(at, peer, answer, bytes);
    return 0;
}

// Books the upload, then sends it. `bytes` is the payload the caller has added up, without the
// overhead of the message.
void SourceChannel::sendAnswer(int64_t at, const std::shared_ptr<Peer>& peer,
                               const protocol::base::Message& message, int64_t bytes) {
    if (!peer->session)
        return;
    const int32_t protocolIndex = peer->session->getProtocolType();
    statData_->countSend(at, protocolIndex, static_cast<int64_t>(message.responses.size()), bytes);
    reportTraffic_->addUpload(*reportClient_, protocolIndex, bytes, false);
    peer->countSentPieces(at, static_cast<int64_t>(message.responses.size()), bytes);
    peer->countSentMessage(message);
    peer->session->sendMessage(message);
}

// Works in two steps: the intake checks and stores the whole message, and the callback merely
// notes what was stored. Statistics, reports and listener calls follow afterwards, when the intake
// is no longer in the middle of its work.
int32_t SourceChannel::processMessageResponses(int64_t at, const std::shared_ptr<Peer>& peer,
                                               const protocol::base::Message& message) {
    if (!intake_ || !peer->session)
        return 0;
    const bool stable = peer->session->isStable();
    const int32_t protocolIndex = peer->session->getProtocolType();
    std::vector<std::pair<int64_t, int32_t>> stored;
    std::set<int64_t> completed;
    PieceIntake::Tally tally;
    const int32_t result = intake_->takeResponses(
        at, *peer, protocolIndex, message,
        [&](int64_t segmentId, int32_t pieceIndex) { stored.emplace_back(segmentId, pieceIndex); }, &tally);
    // Counted even when nothing was stored, because duplicate bytes and failed checks belong in
    // the traffic report too.
    countReceived(protocolIndex, peer->session->terminalType, tally.storedBytes, tally.duplicateBytes,
                  tally.verified, tally.failed);
    if (tally.resets > 0) {
        // A segment whose data was dropped breaks the kept walk's assumption that finished
        // segments stay finished.
        rangeWalk_.forget();
        onSegmentsReset();
    }
    if (stable) {
        // An empty answer or a failed piece from a CDN node slows it to nothing until it delivers again.
        for (const auto& response : message.responses) {
            // Stops where takeResponses stops, so the responses it left out do not affect the
            // speed.
            if (response.pieceId < 0)
                break;
            if (response.data.empty())
                peer->lastReceiveSpeed = 0;
        }
    }
    if (!stable) {
        // What a peer brought is no longer the CDN's to fetch: its requests still queued there go.
        std::vector<protocol::base::MessageRequest> arrived;
        // The segment is looked up again by id, and one that is no longer in the playlist is left
        // out.
        for (const auto& [segmentId, pieceIndex] : stored)
            if (auto* segment = metaData_->findSegment(segmentId))
                arrived.push_back(
                    pieceRequest(1, *segment, segment->pieces[static_cast<size_t>(pieceIndex)]));
        spareStableFetches(arrived);
    }
    for (const auto& [segmentId, pieceIndex] : stored) {
        // Looked up anew for each piece, since the listener called at the end of the previous turn
        // may have changed the playlist.
        auto* segment = metaData_->findSegment(segmentId);
        if (segment == nullptr)
            continue;
        // The difference of the two pointers is the segment's index. The walk looks only as far as
        // the last touched segment, so a stored piece that is not touched could be missing from
        // the announced ranges.
        rangeWalk_.touch(static_cast<size_t>(segment - metaData_->segments.data()));
        const auto& piece = segment->pieces[static_cast<size_t>(pieceIndex)];
        // Both ends of the window belong to it. As long as no window has been marked, everything
        // counts as urgent.
        const bool urgent = urgentSegmentId < 0 || urgentSegmentEndId < 0 ||
                            (urgentSegmentId <= segmentId && segmentId <= urgentSegmentEndId);
        // A piece without a size of its own is counted with the size of its segment.
        statData_->countReceive(at, urgent, protocolIndex, 1, piece.size > 0 ? piece.size : segment->size);
        if (mediaStartTime == 0)
            mediaStartTime = at;
        // Measured from the loading of the playlist, or from the opening of the channel if no load
        // time was noted.
        const int64_t taken = at - (metaLoadTime != 0 ? metaLoadTime : openTime);
        // The flag is set even if the report is held back, so a later piece is not reported as the
        // first.
        if (!firstPieceReported) {
            firstPieceReported = true;
            if (!enviroment().playFrameStageReport)
                reportClientStage(12, peer->session->address, taken);
        }
        // Tracked apart from the first piece overall, which may well come from the CDN. Here both
        // report modes send something: one a record with address and port split, the other the
        // plain stage.
        if (!stable && !firstPeerPieceReported) {
            firstPeerPieceReported = true;
            if (enviroment().playFrameStageReport) {
                tools::collector::cdnQualityClientStage first(5);
                const core::common::SocketAddress remote(peer->session->address);
                first.ip = remote.getIp();
                first.port = remote.getPort();
                first.utime = taken;
                reportClient_->sendStageReport(first);
            } else {
                reportClientStage(5, peer->session->address, taken);
            }
        }
        updateChannelState();
        // A segment that a newly stored piece completed is counted once, however many of its pieces
        // this message brought.
        if (segment->completedTime > 0 &&
            segment->completedPieceCount == static_cast<int64_t>(segment->pieces.size()) &&
            completed.insert(segmentId).second)
            onSegmentComplete(*segment);
        // Comes after onSegmentComplete, so the listener finds the counters and the last completed
        // id already up to date.
        if (listener_ != nullptr)
            listener_->onChannelEvent(shared_from_this(), segmentId, pieceIndex);
    }
    return result;
}

void SourceChannel::onSegmentComplete(core::tarnel::MetaSegment& segment) {
    if (segment.completedTime <= 0)
        return;
    if (firstSegmentLoadTime == 0)
        firstSegmentLoadTime = now();
    // Holds the highest id completed, not the latest: if segment 12 is finished before segment 10,
    // it stays at 12.
    if (segment.id > completedSegmentId)
        completedSegmentId = segment.id;
    // onProtocolSessionMessage compares this counter before and after a message to decide whether
    // peers are told at once.
    completedSegmentCount += 1;
    statData_->totalReceiveDuration += segment.duration;
    storeCachedSegment(segment);
    core::common::Log::info("logic::base::Channel(%d)::[%s]segment(%ld/%d) download finish for channel(%s)",
                            __LINE__, typeName().c_str(), static_cast<long>(segment.id),
                            static_cast<int>(segment.pieces.size()), id.c_str());
}

// The callers here pass kind 0 for a request to another peer and kind 1 for the list of pieces to
// be withdrawn from stable sessions.
protocol::base::MessageRequest SourceChannel::pieceRequest(int32_t kind,
                                                           const core::tarnel::MetaSegment& segment,
                                                           const core::tarnel::MetaPiece& piece) {
    protocol::base::MessageRequest request;
    request.kind = kind;
    request.segmentId = segment.id;
    request.pieceId = piece.id;
    request.pieceType = piece.type;
    request.checksum = piece.checksum;
    return request;
}

bool SourceChannel::sendStableRequests(int64_t now, const std::shared_ptr<Peer>& peer, int64_t segmentId,
                                       protocol::base::Message& message) {
    if (message.requests.empty())
        return false;
    // Set only when the peer was idle, so it names the segment its pending requests began with.
    // checkPeerTimeouts compares it with the urgent segment to find a peer that has fallen behind.
    if (peer->pendingRequestCount < 1)
        peer->requestedSegmentId = segmentId;
    // Has to be counted before sendRequests, which empties the list.
    peer->pendingRequestCount += static_cast<int32_t>(message.requests.size());
    peer->lastRequestTime = now;
    sendRequests(peer, message);
    return true;
}

// `count` is the number of requests already in flight. It is raised for each one sent and
// returned, so a caller can go from segment to segment under one common limit.
int32_t SourceChannel::requestFromOtherPeers(int64_t now, bool stableTooSlow, int32_t count, int32_t limit,
                                             core::tarnel::MetaSegment& segment) {
    // Half the urgent size in whole seconds, given in microseconds: 15 becomes 7, so a piece may
    // be asked again after 7000000 us.
    const int64_t retryAfter = context_->p2pUrgentSize / 2 * 1000000LL;
    for (auto& piece : segment.pieces) {
        if (count >= limit)
            break;
        if (piece.completedTime > 0 || piece.size <= 0)
            continue;
        // A piece may be asked if nobody is fetching it, if its last request is older than the
        // retry time, or if it is with a CDN node that is too slow. In the last two cases the
        // first request goes on, and the two run side by side.
        const bool qualifies = piece.receiveStartTime <= 0 || piece.receiveStartTime + retryAfter <= now ||
                               (stableTooSlow && piece.receiveByStable);
        if (!qualifies)
            continue;
        auto peer = findOtherPeer(piece.type, piece.id);
        if (!peer)
            continue;
        protocol::base::Message message;
        message.requests.push_back(pieceRequest(0, segment, piece));
        // A piece the CDN is still sending stays marked as the CDN's: another idle node must not be
        // asked for it while the CDN and the peer race for it.
        piece.receiveStartTime = now;
        peer->lastRequestTime = now;
        peer->requestedSegmentId = segment.id;
        // Copied after the start time was set, so the copy carries the same time. That makes the
        // peer busy and later lets checkPeerTimeouts recognise its own request in the piece.
        peer->currentPiece = piece;
        peer->markReceive(now);
        sendRequests(peer, message);
        count += 1;
    }
    return count;
}

// Prepares a scheduling round, and the order matters. Time-outs come first, so that the pieces and
// peers they free can be used in this round. Sorting follows, because a time-out sets a peer's
// speed to 0, and the functions that pick a peer take the first match.
void SourceChannel::refreshForSchedule(int64_t now) {
    checkPieceTimeouts(now);
    checkPeerTimeouts(now);
    sendRangesToPeers(now);
    scheduleTimes[1] = now;
    stablePeers.sort(Peer::fasterFirst);
    otherPeers.sort(Peer::fasterFirst);
    statData_->updateReceiveSpeeds(now, true);
    updateChannelState();
}

void SourceChannel::sendRequests(const std::shared_ptr<Peer>& peer, protocol::base::Message& message) {
    if (message.requests.empty() || !peer->session)
        return;
    if (intake_) {
        // Noted before the message goes out: the intake accepts only pieces it knows were asked,
        // and an answer could otherwise arrive before its request is on record.
        for (const auto& request : message.requests)
            intake_->noteRequest(*peer, request.segmentId, request.pieceType, request.pieceId);
    }
    peer->countSentMessage(message);
    peer->session->sendMessage(message);
    // Leaves the message empty for the caller to fill again. If the peer has no session, the early
    // return above keeps the requests in it.
    message.requests.clear();
}

// True while some stable session is receiving this very segment and its last data is less than
// `hold` old. A transfer that has stalled for longer no longer counts.
bool SourceChannel::stableStillReceiving(int64_t at, int64_t hold, int64_t segmentId) const {
    return std::any_of(stablePeers.begin(), stablePeers.end(), [&](const std::shared_ptr<Peer>& peer) {
        return peer->session && peer->session->receivingSegment() == segmentId &&
               peer->session->lastDataTime() + hold > at;
    });
}

// The list is sorted by refreshForSchedule, so the first idle peer is also the fastest idle one.
// Null means that every stable peer has requests pending.
std::shared_ptr<Peer> SourceChannel::firstIdleStablePeer() const {
    for (const auto& peer : stablePeers) {
        if (peer->pendingRequestCount < 1)
            return peer;
    }
    return nullptr;
}

// Picks the first idle peer that holds the piece, in the order refreshForSchedule has sorted. A
// peer with six or more time-outs is passed over until its count is cleared, as
// onProtocolSessionOpen does.
std::shared_ptr<Peer> SourceChannel::findOtherPeer(int32_t pieceType, int64_t pieceId) const {
    for (const auto& peer : otherPeers) {
        if (peer->timeoutCount <= 5 && peer->currentPiece.receiveStartTime <= 0 &&
            peer->hasPiece(pieceType, pieceId))
            return peer;
    }
    return nullptr;
}

int32_t SourceChannel::countBusyOtherPeers(int64_t now) const {
    // A request unanswered past the time its piece is asked again elsewhere no longer holds one of the
    // places in flight: a peer gone silent (cut off, or its link lost) would otherwise keep every other
    // peer idle until it times out. The silent peer itself stays busy and is not asked again.
    const int64_t overdue = std::max<int64_t>(context_->p2pUrgentSize / 2, 1) * 1000000LL;
    return static_cast<int32_t>(std::count_if(otherPeers.begin(), otherPeers.end(), [&](const auto& peer) {
        // With an urgent size of 15, a request made 6 seconds ago still holds a place and one made
        // 8 seconds ago does not.
        const int64_t started = peer->currentPiece.receiveStartTime;
        return started > 0 && started + overdue > now;
    }));
}

// Finds the urgent segment's index and the id of the last segment in the window, and sets the
// playing position in seconds. The index stays -1 when there is no urgent segment or it is not in
// the list, and the functions that use it test for that.
void SourceChannel::markUrgentWindow(bool actualStartTime) {
    urgentIndex = -1;
    if (urgentSegmentId < 0)
        return;
    const auto& segments = metaData_->segments;
    const int64_t first = metaData_->getSegmentIndex(urgentSegmentId);
    if (first < 0)
        return;
    // Every round walks from the urgent segment, not from the list's start: on a list whose ids never
    // fall and whose durations never shrink the sum, nothing past the window changes what it found.
    const bool ordered = metaData_->orderedForWalks();
    // The urgent size is in seconds, while the durations added up below are in milliseconds.
    const int64_t window = context_->p2pUrgentSize * 1000LL;
    int64_t sum = 0;
    for (size_t i = static_cast<size_t>(first); i < segments.size(); ++i) {
        const auto& segment = segments[i];
        if (segment.id == urgentSegmentId) {
            urgentIndex = static_cast<int64_t>(i);
            const int64_t start = actualStartTime ? segment.startTimeActual : segment.startTime;
            context_->playingPosition = static_cast<int32_t>(start / 1000);
        } else if (ordered && sum >= window && urgentSegmentEndId > urgentSegmentId) {
            break;
        }
        // The sum is tested before the segment is added, so the one that reaches the window
        // belongs to it: with a window of 15000 and segments of 10000 there are two. The second
        // condition replaces an end left from an earlier position and takes in the following
        // segment even when the urgent one alone, at 20000, fills the window.
        if (sum < window || urgentSegmentEndId <= urgentSegmentId)
            urgentSegmentEndId = segment.id;
        sum += segment.duration;
    }
}

// Counts the segments still missing from the urgent one on, or from the front of the list if there
// is no index. The result decides in onProtocolSessionMessage whether requests from peers are
// answered.
void SourceChannel::countUrgentIncomplete() {
    urgentIncompleteCount = 0;
    const auto& segments = metaData_->segments;
    int64_t sum = 0;
    for (int64_t i = std::max<int64_t>(urgentIndex, 0); i < static_cast<int64_t>(segments.size()); ++i) {
        const auto& segment = segments[static_cast<size_t>(i)];
        if (segment.completedTime <= 0)
            urgentIncompleteCount += 1;
        sum += segment.duration;
        // Tested after the addition and not for the first segment, so at least two are looked at
        // if the list has them, even when the first alone fills the window.
        if (i > std::max<int64_t>(urgentIndex, 0) && sum >= context_->p2pUrgentSize * 1000LL)
            break;
    }
}

// Compares what the urgent segment needs to play in time with the speed of the first busy stable
// peer. If the segment's size or duration is unknown, the answer is false.
bool SourceChannel::isStableTooSlow() const {
    const auto& segments = metaData_->segments;
    if (urgentIndex < 0 || urgentIndex >= static_cast<int64_t>(segments.size()))
        return false;
    const auto& urgent = segments[static_cast<size_t>(urgentIndex)];
    if (urgent.size <= 0 || urgent.duration <= 0)
        return false;
    // Size times 1000 over milliseconds gives bytes per second: 2000000 bytes lasting 10000 ms
    // need 200000, and a threshold rate of 0.8 lowers that to 160000.
    const auto need = static_cast<int64_t>(static_cast<double>(urgent.size * 1000LL / urgent.duration) *
                                           context_->cdnSlowThresholdRate);
    int64_t speed = 0;
    for (const auto& peer : stablePeers) {
        if (peer->pendingRequestCount > 0) {
            speed = peer->lastReceiveSpeed;
            break;
        }
    }
    // With no stable peer busy the speed is still 0, which lies below any positive need. A
    // negative speed gives false.
    return speed >= 0 && speed < need;
}

// `factor` turns the seconds of the urgent size into the caller's unit; 1000 gives milliseconds,
// the unit of the durations.
int64_t SourceChannel::getUrgentWindow(int64_t factor) const {
    int64_t window = context_->p2pUrgentSize * factor;
    const auto& segments = metaData_->segments;
    if (urgentIndex >= 0 && urgentIndex + 1 < static_cast<int64_t>(segments.size())) {
        const auto& urgent = segments[static_cast<size_t>(urgentIndex)];
        const auto& next = segments[static_cast<size_t>(urgentIndex + 1)];
        // An urgent segment that fills the window by itself stretches it over the next one too:
        // with a window of 15000, durations of 20000 and 18000 give 38000. Without a next segment
        // the window stays as it is.
        if (urgent.duration >= window)
            window = std::max<int64_t>(urgent.duration, 0) + std::max<int64_t>(next.duration, 0);
    }
    return window;
}

// Returns a position on the playlist's time line, not a length: the end of the unbroken run of
// complete segments that begins at the urgent one. With a start of 60000 and two complete segments
// of 10000 before a missing one it is 80000; if the urgent segment itself is missing, it is 60000.
int64_t SourceChannel::getDownloadedDuration() const {
    const auto& segments = metaData_->segments;
    if (segments.empty())
        return 0;
    size_t start = urgentIndex >= 0 && urgentIndex < static_cast<int64_t>(segments.size())
                       ? static_cast<size_t>(urgentIndex)
                       : 0;
    // A live channel uses startTime and the other kinds startTimeActual; the loop must read the
    // same field, or the start and the end would lie on different time lines.
    int64_t reached = kind == Live ? segments[start].startTime : segments[start].startTimeActual;
    for (size_t i = start; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        if (segment.completedTime <= 0)
            break;
        reached = (kind == Live ? segment.startTime : segment.startTimeActual) + segment.duration;
    }
    return reached;
}

}  // namespace logic::base
