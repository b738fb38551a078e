/*
 * Splits a live stream between its stable sources and peers, sub-stream by sub-stream, and passes
 * this node's own sub-stream on to other peers. A candidate peer is first probed through a
 * detector, which forwards its payloads to the channel while noting how far they have come. Once a
 * probe passes, the peer takes the sub-stream over and the first stable peer pauses it; a peer
 * that falls behind is dropped. Session events change this state at once, while schedule() refills
 * free slots and rotates out what has stalled. init() has to run first, since without status
 * entries no peer can be applied.
 */
#include "engine/channels/rtlstream/SubStreams.h"

#include <algorithm>
#include <random>

#include "engine/channels/base/Peer.h"
#include "engine/front/common/Log.h"
#include "engine/protocols/base/Session.h"

namespace logic::rtlstream {

using core::common::Log;
using logic::base::Peer;
using protocol::base::StreamControlEvent;
using protocol::base::StreamControlRequest;

namespace {

// Converts to 4294967295, which stands for the whole stream in a request where an index would name
// one sub-stream.
constexpr uint32_t kAllSubStreams = static_cast<uint32_t>(-1);

// The pointer belongs to the session's name, so use it at once, as the log calls do, and don't
// keep it.
const char* nameOf(const std::shared_ptr<Peer>& peer) {
    return peer && peer->session ? peer->session->name.c_str() : "";
}

}  // namespace

// ---- PeerDetector ----

SubStreams::PeerDetector::PeerDetector(SubStreams& owner, logic::base::Media* sink)
    : owner_(owner), sink_(sink) {}

// The capability questions go to the sink, so a session feeding a probe gets the same answers as
// one feeding the channel directly.
bool SubStreams::PeerDetector::supportSubStream(int32_t count, const logic::base::SubStreamDetails* details) {
    return sink_->supportSubStream(count, details);
}

bool SubStreams::PeerDetector::isMultiThreaded() const {
    return sink_->isMultiThreaded();
}

bool SubStreams::PeerDetector::wantsPayloadBuffer() const {
    return sink_->wantsPayloadBuffer();
}

// Payloads fetched during a probe still reach the channel; the probe only adds a note of their
// time, by which detectionCheck() later judges the peer.
void SubStreams::PeerDetector::pushPayload(const logic::base::PayloadBuffer& buffer, int channelIndex,
                                           int64_t timestamp, int32_t subStream) {
    newestTimestamp = static_cast<uint32_t>(timestamp);
    // The peer is set only after its play request succeeded, so a payload that comes earlier is
    // forwarded but not counted.
    if (peer && buffer)
        peer->countReceivedBytes(owner_.host_.now(), static_cast<int64_t>(buffer->size()));
    sink_->pushPayload(buffer, channelIndex, timestamp, subStream);
}

// Ends the probe on the peer's side. The detector stays in the list, and the caller has to erase
// it.
void SubStreams::PeerDetector::stop(int32_t) {
    if (!peer)
        return;
    owner_.request(peer, StreamControlRequest::DropOutput, 0, static_cast<uint32_t>(peer->subStreamIndex),
                   owner_.host_.adapter(), false);
    peer->refreshSpeed(owner_.host_.now());
    peer->totalSendRequests += 1;
}

// ---- SubStreams ----

SubStreams::SubStreams(SubStreamHost& host) : host_(host) {}

// Discards all status entries and with them the peers they held. The upload sub-stream survives if
// it still lies within the new count, so a repeated call doesn't needlessly change what this node
// offers.
void SubStreams::init(uint32_t count) {
    subStreamCount = count;
    subStreams.clear();
    for (uint32_t i = 0; i < count; ++i)
        subStreams.push_back(std::make_shared<StreamStatus>());
    maxDetectors = 1;
    // One upload slot per sub-stream: with 4 sub-streams at most 4 peers are served.
    uploadLimit = count;
    // The cast makes a negative index huge, so one comparison catches both a negative index and
    // one beyond the count.
    if (static_cast<uint32_t>(uploadSubStream) >= count) {
        // Spreads the nodes of one stream over its sub-streams.
        static std::mt19937 random{std::random_device{}()};
        // With 4 sub-streams a draw of 10 gives 10 % 4 = 2. A count of zero can't be a divisor, so
        // there the mask just clears the top bit to keep the index from turning negative.
        const uint32_t drawn = random();
        uploadSubStream = static_cast<int32_t>(count == 0 ? drawn & 0x7fffffff : drawn % count);
    }
    Log::info("logic::rtlstream::Channel(%d)::Init with %d sub streams and decide to upload substream %d",
              __LINE__, static_cast<int>(count), uploadSubStream);
}

// Peers supply the indexes used here, so negative or too large ones are expected. They give null,
// which callers must test for.
SubStreams::StreamStatus* SubStreams::status(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= subStreams.size())
        return nullptr;
    return subStreams[static_cast<size_t>(index)].get();
}

// False means that the peer has no session or that the session refused the request. The media
// pointer is passed raw, so whoever owns the media has to outlive its use by the session.
bool SubStreams::request(const std::shared_ptr<Peer>& peer, uint32_t type, uint32_t timestamp,
                         uint32_t subStream, logic::base::Media* media, bool flag) {
    if (!peer || !peer->session)
        return false;
    StreamControlRequest control;
    control.type = type;
    control.timestamp = timestamp;
    control.subStream = subStream;
    control.media = media;
    control.subStreamOnly = flag;
    return peer->session->sendStreamControl(control);
}

// Tells a peer which sub-stream this node uploads and whether it may ask for it. The availability
// travels in the request's subStreamOnly field, which has a different meaning in play and pause
// requests.
void SubStreams::hello(const std::shared_ptr<Peer>& peer, bool available) {
    request(peer, StreamControlRequest::Hello, 0, static_cast<uint32_t>(uploadSubStream), host_.adapter(),
            available);
}

// Searches the candidates and not the stable list, so onClosing() and onStreamStatus() do nothing
// for a session found only among the stable peers.
std::shared_ptr<Peer> SubStreams::candidateOf(const std::shared_ptr<protocol::base::Session>& session) const {
    for (const auto& peer : host_.candidateList())
        if (peer->session == session)
            return peer;
    return nullptr;
}

bool SubStreams::isUploadPeer(const std::shared_ptr<Peer>& peer) const {
    return std::find(uploadPeers.begin(), uploadPeers.end(), peer) != uploadPeers.end();
}

bool SubStreams::everyTrackReady() const {
    const int tracks = host_.adapter()->getChannelCount();
    // Two tracks give (1 << 2) - 1 = 3. Shifting a 32-bit value by 32 is undefined, hence the
    // separate case. Without tracks the mask is 0 and the answer is true.
    const uint32_t all = tracks >= 32 ? ~0u : (1u << tracks) - 1;
    return (readyTrackMask & all) == all;
}

// Starts a probe of the sub-stream the candidate announces. The free slot is the caller's to
// check; nothing here compares the number of detectors with the limit.
void SubStreams::addPeerDetector(const std::shared_ptr<Peer>& candidate) {
    if (candidate->passed)
        Log::operationFailed("addPeerDetector", __LINE__);
    // Marked before the request so that schedule() doesn't start a second probe of the same
    // sub-stream; removeDetector() and detectionCheck() clear the mark.
    if (StreamStatus* sub = status(candidate->subStreamIndex))
        sub->detecting = true;
    logic::base::Media* adapter = host_.adapter();
    auto detector = std::make_shared<PeerDetector>(*this, adapter);
    std::vector<uint32_t> types;
    for (int i = 0; i < adapter->getChannelCount(); ++i)
        types.push_back(adapter->getChannelType(i));
    // The detector needs the adapter's track layout before the play request below names it as the
    // receiver.
    detector->setChannels(static_cast<int>(types.size()), types.data());
    detectors.push_back(detector);

    Log::info(
        "logic::rtlstream::Channel::PeerFilter(%d)::Start detect heading peer %ld for substream, mark %d",
        __LINE__, static_cast<long>(candidate->serial), candidate->subStreamIndex);
    // The probe starts level with the stream, so a peer that sends nothing falls behind as the
    // stream moves on and fails the check.
    detector->newestTimestamp = static_cast<uint32_t>(host_.streamNewest());
    if (!request(candidate, StreamControlRequest::Play, detector->newestTimestamp,
                 static_cast<uint32_t>(candidate->subStreamIndex), detector.get(), true)) {
        // A probe that never started has nothing to judge: the sub-stream is free for the next one.
        removeDetector(detector, candidate->subStreamIndex);
        return;
    }
    // From here on detectionCheck() judges the probe; it passes over detectors without a peer.
    detector->peer = candidate;
    candidate->markReceive(host_.now());
    candidate->totalSendRequests += 1;
}

// The pointer is taken by value because onClosing() passes the list's own element: the copy keeps
// the detector alive while the list drops it.
void SubStreams::removeDetector(std::shared_ptr<PeerDetector> detector, int32_t index) {
    detectors.remove(detector);
    if (StreamStatus* sub = status(index))
        sub->detecting = false;
}

// Settles the probes that have run long enough, then measures how far each sub-stream lags behind
// `newest`. A forced check comes from schedule() when the stream itself has stalled, and it also
// judges sub-streams that have no timestamp yet.
void SubStreams::detectionCheck(uint64_t newest, bool forced) {
    const int64_t now = host_.now();
    bool changed = false;
    bool stableBehind = false;
    for (auto it = detectors.begin(); it != detectors.end();) {
        const std::shared_ptr<PeerDetector> detector = *it;
        const std::shared_ptr<Peer> candidate = detector->peer;
        // The delay is in milliseconds and the clock in microseconds: 1800 * 1000 gives a probe
        // 1.8 seconds before it is judged.
        if (!candidate || candidate->receiveMarkTime + int64_t{kDispatchDelay} * 1000 > now) {
            ++it;
            continue;
        }
        StreamStatus* sub = status(candidate->subStreamIndex);
        if (sub != nullptr)
            sub->detecting = false;
        bool applied = false;
        // Were the period 2000, a probe that reached 5000 would fail once the stream is past 7000.
        if (uint64_t{detector->newestTimestamp} + detectionPeriod < newest) {
            Log::info("logic::rtlstream::Channel(%d)::An detected peer [%s] is timeout", __LINE__,
                      nameOf(candidate));
            // A peer that withdrew its offer during the probe isn't blamed for the silence.
            if (candidate->available) {
                candidate->timeoutCount += 1;
                candidate->lastTimeoutTime = now;
            }
        } else {
            Log::info("logic::rtlstream::Channel(%d)::An detected peer [%s] is passed", __LINE__,
                      nameOf(candidate));
            // Kept even if the sub-stream already has a peer: dropPeer() looks among passed
            // candidates for a replacement.
            candidate->passed = true;
            if (sub != nullptr && !sub->peer && applyPeer(candidate)) {
                // The detector is released below, so the session is first told to deliver to the
                // adapter. The peer goes on playing, which is why stop() is skipped for it.
                request(candidate, StreamControlRequest::SetOutput, 0,
                        static_cast<uint32_t>(candidate->subStreamIndex), host_.adapter(), true);
                candidate->refreshSpeed(now);
                candidate->markReceive(now);
                applied = true;
            }
        }
        if (!applied)
            detector->stop(0);
        it = detectors.erase(it);
        changed = true;
    }

    for (size_t i = 0; i < subStreams.size(); ++i) {
        StreamStatus& sub = *subStreams[i];
        // Zero means nothing has arrived yet, which only a forced check counts as lag.
        const auto reached = static_cast<uint64_t>(sub.newestTimestamp);
        if (reached == 0 && !forced)
            continue;
        // Counts whole periods: with a period of 2000, a sub-stream at 4000 in a stream at 9000 is
        // 5000 / 2000 = 2 behind. One that is ahead gets 0 instead of an unsigned underflow.
        const auto behind =
            static_cast<uint32_t>(reached < newest ? (newest - reached) / detectionPeriod : 0);
        if (sub.peer) {
            // Only a growing lag costs the peer its place: going from 1 to 2 drops it, staying at
            // 2 doesn't. The new lag is stored after the drop, so dropPeer() still sees the
            // previous one.
            if (sub.periodsBehind < behind) {
                sub.peer->timeoutCount += 1;
                sub.peer->lastTimeoutTime = now;
                sub.peer->passed = false;
                dropPeer(i);
            }
            sub.periodsBehind = behind;
        } else if (behind > 0) {
            // A sub-stream without a peer is the stable peer's job, so its lag counts against that
            // one, once per check however many sub-streams are late.
            stableBehind = true;
            changed = true;
        }
    }
    if (!forced)
        host_.onDetected();
    auto& stable = host_.stableList();
    if (stableBehind && !stable.empty()) {
        stable.front()->timeoutCount += 1;
        stable.front()->lastTimeoutTime = now;
        rotateStablePeers();
    }
    // Probe slots or sub-streams may have become free, so a full schedule() is asked for instead
    // of waiting for the timer.
    if (changed)
        host_.postInvestigation();
}

// Gives a free sub-stream to the candidate that announced it. False means that the index is out of
// range or another peer already holds the sub-stream.
bool SubStreams::applyPeer(const std::shared_ptr<Peer>& candidate) {
    const int32_t index = candidate->subStreamIndex;
    StreamStatus* sub = status(index);
    if (sub == nullptr || sub->peer) {
        Log::operationFailed("applyPeer", __LINE__);
        return false;
    }
    logic::base::Media* adapter = host_.adapter();
    // Playing starts from the last timestamp the sub-stream reached, so that the peer continues
    // where the stable one is.
    if (!request(candidate, StreamControlRequest::Play, static_cast<uint32_t>(sub->newestTimestamp),
                 static_cast<uint32_t>(index), adapter, false))
        Log::error("logic::rtlstream::Channel(%d)::Peer [%s] could not request for substream %d", __LINE__,
                   nameOf(candidate), index);
    candidate->markReceive(host_.now());
    candidate->totalSendRequests += 1;
    Log::info("logic::rtlstream::Channel(%d)::Substream %d has applied a peer [%s]", __LINE__, index,
              nameOf(candidate));
    sub->peer = candidate;
    auto& stable = host_.stableList();
    if (!stable.empty()) {
        // Paused only after the peer was asked to play, and for this sub-stream alone; the stable
        // peer goes on with the others.
        request(stable.front(), StreamControlRequest::Pause, 0, static_cast<uint32_t>(index), adapter, true);
        stable.front()->totalSendRequests += 1;
    }
    return true;
}

// Takes the sub-stream from its peer, then asks a passed candidate for it or, failing that, the
// first stable peer.
void SubStreams::dropPeer(size_t index) {
    const auto at = static_cast<int32_t>(index);
    StreamStatus* sub = status(at);
    if (sub == nullptr || !sub->peer) {
        Log::error("logic::rtlstream::Channel(%d)::Substream %d have no peer", __LINE__, at);
        return;
    }
    const int64_t now = host_.now();
    logic::base::Media* adapter = host_.adapter();
    // A copy, because the entry is reset below while the peer is still needed to exclude it from
    // the search.
    const std::shared_ptr<Peer> dropped = sub->peer;
    request(dropped, StreamControlRequest::DropOutput, 0, static_cast<uint32_t>(index), adapter, false);
    dropped->refreshSpeed(now);
    dropped->totalSendRequests += 1;
    Log::info("logic::rtlstream::Channel(%d)::Substream %d has dropped a peer [%s]", __LINE__, at,
              nameOf(dropped));
    sub->peer.reset();

    const auto from = static_cast<uint32_t>(sub->newestTimestamp);
    // With a lag of detectionFactor periods or more no other candidate is tried, and the stable
    // peer gets the request directly.
    if (sub->periodsBehind < detectionFactor) {
        for (const auto& candidate : host_.candidateList()) {
            if (candidate == dropped || candidate->subStreamIndex != at || !candidate->available ||
                !candidate->passed)
                continue;
            if (request(candidate, StreamControlRequest::Play, from, static_cast<uint32_t>(index), adapter,
                        false)) {
                candidate->markReceive(now);
                candidate->totalSendRequests += 1;
                Log::info("logic::rtlstream::Channel(%d)::Substream %d has switch to a peer [%s]", __LINE__,
                          at, nameOf(candidate));
                return;
            }
            Log::error("logic::rtlstream::Channel(%d)::Peer [%s] could not request for substream %d",
                       __LINE__, nameOf(candidate), at);
            // One refusal ends the search; the stable peer then resumes instead of further
            // candidates being asked.
            break;
        }
    }
    // Nobody took the sub-stream over: the stable peer resumes it where it stopped.
    auto& stable = host_.stableList();
    if (!stable.empty()) {
        request(stable.front(), StreamControlRequest::Play, from, static_cast<uint32_t>(index), adapter,
                true);
        stable.front()->totalSendRequests += 1;
    }
}

// Moves the first stable peer to the back and starts the next: [A, B] becomes [B, A], with A
// paused for the whole stream. A must be off the list before the activation, which works on the
// front entry.
void SubStreams::rotateStablePeers() {
    auto& stable = host_.stableList();
    if (stable.empty()) {
        Log::error("logic::rtlstream::Channel(%d)::Stablepeer has no enough valid entries!", __LINE__);
        return;
    }
    const std::shared_ptr<Peer> first = stable.front();
    stable.pop_front();
    if (!stable.empty()) {
        Log::info("logic::rtlstream::Channel(%d)::Push stable peer [%s] as last candicator! ", __LINE__,
                  nameOf(first));
        request(first, StreamControlRequest::Pause, 0, kAllSubStreams, host_.adapter(), false);
        first->refreshSpeed(host_.now());
        first->totalSendRequests += 1;
        activateFirstStablePeer();
    } else {
        // With a single stable peer there is nothing to switch to: it goes back into the list
        // without any request and keeps playing.
        Log::info("logic::rtlstream::Channel(%d)::The only stable peer [%s] has timeout for %d times! ",
                  __LINE__, nameOf(first), first->timeoutCount);
    }
    stable.push_back(first);
}

// Plays the whole stream from the first stable peer, then pauses the sub-streams that peers carry,
// so they don't arrive twice. With a peer on sub-stream 2 of 4, the stable one is left with 0, 1
// and 3. The pauses have to follow the play request, which covers all sub-streams.
void SubStreams::activateFirstStablePeer() {
    auto& stable = host_.stableList();
    if (stable.empty()) {
        Log::error("logic::rtlstream::Channel(%d)::Stablepeer has no valid entries!", __LINE__);
        return;
    }
    const std::shared_ptr<Peer> first = stable.front();
    logic::base::Media* adapter = host_.adapter();
    request(first, StreamControlRequest::Play, 0, kAllSubStreams, adapter, false);
    first->totalSendRequests += 1;
    for (size_t i = 0; i < subStreams.size(); ++i)
        if (subStreams[i]->peer)
            request(first, StreamControlRequest::Pause, static_cast<uint32_t>(subStreams[i]->newestTimestamp),
                    static_cast<uint32_t>(i), adapter, true);
    first->markReceive(host_.now());
}

// Walks the candidates to hand out sub-streams, probes and upload offers. With `shareOnly` it ends
// there; otherwise it also looks for a stalled stream, does the periodic upkeep and arms the timer
// for the next run.
void SubStreams::schedule(bool shareOnly) {
    const int64_t now = host_.now();
    uint32_t freeDetectors =
        maxDetectors > detectors.size() ? maxDetectors - static_cast<uint32_t>(detectors.size()) : 0;
    // Nothing is offered until the upload cache of each track reaches back far enough; the mask
    // that tells so is renewed in the upkeep below.
    uint32_t freeUploads = uploadLimit > uploadPeers.size() && everyTrackReady()
                               ? uploadLimit - static_cast<uint32_t>(uploadPeers.size())
                               : 0;
    std::vector<std::shared_ptr<Peer>> waiting;
    auto& others = host_.candidateList();
    for (auto it = others.begin(); it != others.end();) {
        // The copy keeps the peer alive after its list entry is erased.
        const std::shared_ptr<Peer> candidate = *it;
        if (candidate->timeoutCount > maxTimeouts) {
            // A closed session sends nothing: it must not hold an upload slot either.
            uploadPeers.remove(candidate);
            if (candidate->session)
                candidate->session->close();
            it = others.erase(it);
            continue;
        }
        ++it;
        const int32_t index = candidate->subStreamIndex;
        if (index < 0)
            continue;
        StreamStatus* sub = status(index);
        // This node's own sub-stream comes from the source, never from a peer.
        if (sub != nullptr && sub->peer != candidate && index != uploadSubStream) {
            // A pass expires: after passedValidity milliseconds without data the peer has to be
            // probed again.
            if (candidate->passed && candidate->lastReceiveTime + int64_t{passedValidity} * 1000 < now)
                candidate->passed = false;
            if (!sub->detecting && candidate->available) {
                if (candidate->passed) {
                    if (!sub->peer && sub->periodsBehind < static_cast<uint32_t>(maxTimeouts))
                        applyPeer(candidate);
                } else if (freeDetectors > 0 &&
                           (candidate->lastTimeoutTime == 0 ||
                            candidate->lastTimeoutTime + int64_t{retryDelay} * 1000 < now)) {
                    // Sub-streams without a peer get the free probes first. Candidates for the
                    // others wait and use what is left, to stand ready as replacements.
                    if (!sub->peer) {
                        addPeerDetector(candidate);
                        freeDetectors -= 1;
                    } else {
                        waiting.push_back(candidate);
                    }
                }
            }
        }
        // A peer that uploads the same sub-stream has no use for the offer. Offers to one peer lie
        // at least retryDelay plus 3000 milliseconds apart, so a delay of 5000 gives 8 seconds.
        // The offer reserves nothing; the slot is taken when the peer requests the stream.
        if (freeUploads > 0 && index != uploadSubStream && !candidate->uploading &&
            candidate->lastHelloTime + (int64_t{retryDelay} + 3000) * 1000 < now) {
            hello(candidate, true);
            candidate->lastHelloTime = now;
            candidate->totalSendRanges += 1;
            freeUploads -= 1;
        }
    }
    for (auto it = waiting.rbegin(); it != waiting.rend() && freeDetectors > 0; ++it) {
        addPeerDetector(*it);
        freeDetectors -= 1;
    }
    if (shareOnly)
        return;

    const uint64_t newest = host_.streamNewest();
    // Every two periods the stream must have reached the mark set earlier. With a period of 2000
    // and the stream at 10000 the mark is 12000; if the stream is still at 11000 when next
    // examined, the forced check measures all sub-streams against 12000. The mark stays until it
    // is reached.
    if (lastInvestigation + int64_t{2} * detectionPeriod * 1000 < now) {
        if (newest < investigationState) {
            Log::warning("logic::rtlstream::Channel(%d)::investation is driven by timeout at state %lld ",
                         __LINE__, static_cast<long long>(investigationState));
            detectionCheck(investigationState, true);
        } else {
            investigationState = newest + detectionPeriod;
        }
        lastInvestigation = now;
    }
    int64_t& scheduled = host_.scheduleTime();
    // Runs can come much closer together than the timer, so the upkeep has its own clock of 1.8
    // seconds.
    if (scheduled + int64_t{kDispatchDelay} * 1000 < now) {
        scheduled = now;
        host_.sampleStatistics();
        auto& stable = host_.stableList();
        if (!stable.empty()) {
            const auto& first = stable.front();
            first->refreshSpeed(now);
            first->markReceive(now);
            // Old timeouts are forgiven once retryDelay milliseconds pass without a new one.
            if (first->lastTimeoutTime + int64_t{retryDelay} * 1000 < now)
                first->timeoutCount = 0;
            // Rotation moves failing peers to the back, so the removal looks there, at one peer
            // per upkeep.
            const std::shared_ptr<Peer> last = stable.back();
            if (last->timeoutCount > maxTimeouts) {
                Log::info(
                    "logic::rtlstream::Channel(%d)::A stable peer [%s] has been removed for many timeouts! ",
                    __LINE__, nameOf(last));
                request(last, StreamControlRequest::DropOutput, 0, 0, nullptr, false);
                last->totalSendRequests += 1;
                stable.pop_back();
            }
        }
        // Without stable peers new CDN addresses are asked for, but no more often than the refresh
        // interval allows, even if the list stays empty.
        if (stable.empty() && lastCdnRefresh + kCdnRefreshMicroseconds < now) {
            Log::warning("logic::rtlstream::Channel(%d)::Refresh CDN peers at %ld", __LINE__,
                         static_cast<long>(now));
            host_.refreshCdn();
            lastCdnRefresh = now;
        }
        for (const auto& sub : subStreams)
            if (sub->peer) {
                sub->peer->refreshSpeed(now);
                sub->peer->markReceive(now);
            }
        for (const auto& peer : uploadPeers)
            peer->lastSendTime = now;
        // Rebuilt from nothing each time. A track is ready when its oldest cached payload is more
        // than 3 * 1800 = 5400 behind the stream: at 20000 it must be older than 14600. The mask
        // has 32 bits, hence the cap on tracks.
        readyTrackMask = 0;
        const int tracks = std::min(host_.adapter()->getChannelCount(), 32);
        for (int i = 0; i < tracks; ++i) {
            uint64_t oldest = 0;
            if (host_.oldestUploadTimestamp(static_cast<size_t>(i), oldest) &&
                oldest + 3 * kDispatchDelay < newest)
                readyTrackMask |= 1u << i;
        }
    }
    host_.armInvestigation(static_cast<int32_t>(kDispatchDelay));
}

// Only the first stable peer is started; later ones wait in the list for a rotation.
void SubStreams::onStableOpened(bool hadStable) {
    if (hadStable)
        return;
    const size_t count = host_.stableList().size();
    if (count != 1)
        Log::operationFailed("onProtocolSessionOpen", __LINE__);
    if (count > 0)
        activateFirstStablePeer();
}

// Relies on the new candidate having just been appended: if the last entry has another session,
// nothing is sent.
void SubStreams::onCandidateOpened(const std::shared_ptr<protocol::base::Session>& session) {
    auto& others = host_.candidateList();
    if (subStreams.empty() || others.empty() || others.back()->session != session)
        return;
    const std::shared_ptr<Peer> candidate = others.back();
    // The hello goes out even without a free slot, so the peer learns this node's sub-stream. Only
    // a real offer sets the hello time, which leaves schedule() free to make one later.
    const bool available = uploadPeers.size() < uploadLimit && everyTrackReady();
    hello(candidate, available);
    if (available)
        candidate->lastHelloTime = candidate->lastRequestTime;
}

// Frees the upload slot and the probe of a closing session and returns the sub-stream it carried,
// or -1. The sub-stream's entry still names the peer afterwards; the index tells the caller which
// one is affected.
int32_t SubStreams::onClosing(const std::shared_ptr<protocol::base::Session>& session) {
    const std::shared_ptr<Peer> candidate = candidateOf(session);
    if (!candidate)
        return -1;
    // What the closed session held ends with it: its upload slot and a probe of it.
    uploadPeers.remove(candidate);
    candidate->uploading = false;
    for (const auto& detector : detectors)
        if (detector->peer == candidate) {
            removeDetector(detector, candidate->subStreamIndex);
            // The removal erased the element this loop stands on, so it can't go on.
            break;
        }
    for (size_t i = 0; i < subStreams.size(); ++i)
        if (subStreams[i]->peer == candidate)
            return static_cast<int32_t>(i);
    if (candidate->subStreamIndex >= 0 &&
        static_cast<uint32_t>(candidate->subStreamIndex) >= subStreamCount &&
        candidate->subStreamIndex != uploadSubStream)
        Log::operationFailed("onProtocolSessionClose", __LINE__);
    return -1;
}

// Turns a candidate's messages into changes of its offer or of its upload slot. Peers known to
// upload the same sub-stream as this node are ignored, as neither side has anything to give the
// other.
void SubStreams::onStreamStatus(const std::shared_ptr<protocol::base::Session>& session,
                                const StreamControlEvent& event) {
    const std::shared_ptr<Peer> candidate = candidateOf(session);
    if (!candidate)
        return;
    // Despite its name this counter holds a sub-stream index, not a sum; totalReceivePieces below
    // does the same for the peer's index.
    candidate->totalSendPieces = uploadSubStream;
    if (candidate->subStreamIndex == uploadSubStream)
        return;
    const int64_t now = host_.now();
    switch (event.kind) {
        case StreamControlEvent::Available:
        case StreamControlEvent::Pending: {
            const int32_t index = event.subStream;
            StreamStatus* sub = status(index);
            if (sub == nullptr)
                return;
            const bool available = event.kind == StreamControlEvent::Available;
            // Stored before anything else happens, since applyPeer() and addPeerDetector() read
            // the index from the peer.
            candidate->subStreamIndex = index;
            candidate->totalReceivePieces = index;
            candidate->totalReceiveRanges += 1;
            candidate->available = available;
            if (available) {
                Log::info("logic::rtlstream::Channel(%d)::Peer [%s] is avaiable", __LINE__,
                          nameOf(candidate));
                // If no probe slot is free, nothing is lost: the peer stays marked available and
                // schedule() considers it again.
                if (!sub->peer && index != uploadSubStream) {
                    if (candidate->passed)
                        applyPeer(candidate);
                    else if (detectors.size() < maxDetectors)
                        addPeerDetector(candidate);
                }
            } else {
                Log::info("logic::rtlstream::Channel(%d)::Peer [%s] is pending", __LINE__, nameOf(candidate));
                if (sub->peer == candidate)
                    dropPeer(static_cast<size_t>(index));
            }
            return;
        }
        case StreamControlEvent::Requested:
            // A repeated request must not add the peer twice, or upload() would send it each
            // payload twice.
            if (candidate->subStreamIndex < 0 || isUploadPeer(candidate))
                return;
            candidate->totalReceiveRequests += 1;
            Log::info("logic::rtlstream::Channel(%d)::Peer [%s] is requesting stream", __LINE__,
                      nameOf(candidate));
            if (uploadPeers.size() >= uploadLimit) {
                hello(candidate, false);
                candidate->totalSendRanges += 1;
                return;
            }
            candidate->totalSendResponses += 1;
            candidate->uploading = true;
            uploadPeers.push_back(candidate);
            if (uploadPeers.size() >= uploadLimit) {
                Log::info("logic::rtlstream::Channel(%d)::Upload peers has reach limit: %d", __LINE__,
                          static_cast<int>(uploadLimit));
                // Withdraws the offer from peers greeted since the last announcement. Their hello
                // time then equals the announcement time, so the next round skips them unless they
                // were greeted again.
                for (const auto& other : host_.candidateList()) {
                    if (other->uploading || other->lastHelloTime <= lastLimitAnnouncement)
                        continue;
                    hello(other, false);
                    other->lastHelloTime = now;
                    other->totalSendRanges += 1;
                }
                lastLimitAnnouncement = now;
            }
            return;
        case StreamControlEvent::Stopped:
            if (candidate->subStreamIndex < 0)
                return;
            candidate->totalReceiveRequests += 1;
            Log::info("logic::rtlstream::Channel(%d)::Peer [%s] has given up the stream", __LINE__,
                      nameOf(candidate));
            // The freed slot is offered again by schedule(), which counts the entries of this
            // list.
            uploadPeers.remove(candidate);
            candidate->uploading = false;
            return;
        case StreamControlEvent::Thumb:
            if (candidate->subStreamIndex >= 0)
                candidate->thumbCount += 1;
            return;
        default:
            return;
    }
}

// Sends one payload to each uploading peer as a batch of a single frame. The batch only points at
// the payload and at local variables, so it is valid no longer than this call.
void SubStreams::upload(const logic::base::PayloadBuffer& payload, int track, uint32_t timestamp) {
    if (uploadPeers.empty() || !payload)
        return;
    const uint8_t* frame = payload->data();
    const auto length = static_cast<uint32_t>(payload->size());
    // A channel type below 64 gives 9, any other gives 8.
    const uint32_t type = 8 + (host_.adapter()->getChannelType(track) < 64 ? 1 : 0);
    const protocol::base::StreamFrameBatch batch{1, &frame, &length, &timestamp, &type};
    const int64_t now = host_.now();
    for (const auto& peer : uploadPeers) {
        if (peer->session)
            peer->session->sendStreamFrames(batch);
        peer->countSentBytes(now, length);
    }
    // Counts the traffic of all peers together: 1000 bytes for 3 peers add 3000.
    host_.countUpload(static_cast<int64_t>(length) * static_cast<int64_t>(uploadPeers.size()));
}

}  // namespace logic::rtlstream
