/*
 * Fetches a channel's pieces from one CDN node with HTTP range requests, one download at a time.
 * Requests come in through `sendMessage` and wait in `pending_`, one group per segment;
 * `requestRange` moves a contiguous run into `current_` and starts it; the two download callbacks
 * cut the body into pieces and hand them to the manager's listener. Bad answers leave waits in
 * `retries_` and `nodeNotBefore_`, which decide what is asked next. The playlist wait, the range
 * time-out and the retry wait share one timer.
 */
#include "engine/protocols/cdn/CdnSession.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/cdn/CdnManager.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/playlist/MetaData.h"

namespace protocol::cdn {

namespace {

// The completion callback tells a playlist download from a range download by these tags, so each
// download must set its own before it starts.
constexpr const char* kRangeTag = "cdn::range-data";
constexpr const char* kMetaTag = "cdn::meta";
// Other nodes are woken by a failed range answer at most once per this many µs after the tenth.
constexpr int64_t kFailureReportQuiet = 5000000;
// Waits (µs) after a bad answer, doubled with every further one: a node that answers badly is not
// asked again at once, nor is a segment it served badly; neither waits longer than its cap. The node's
// wait stays short: it comes between the tries of every segment, and where every segment fails a long
// one held each player waiting for a segment's give-up for minutes.
constexpr int64_t kNodeBackoff = 250000;
constexpr int64_t kNodeBackoffCap = 1000000;
constexpr int64_t kSegmentBackoff = 1000000;
constexpr int64_t kSegmentBackoffCap = 16000000;

// The first failure waits `first`, and each further one twice as long up to `cap`: with the node's
// values 250000, 500000, then 1000000 from the third on. At most 16 doublings are made, so that a
// long row of failures cannot shift the value out of range.
int64_t backoff(int64_t first, int32_t failures, int64_t cap) {
    const int32_t doublings = std::min(std::max(failures - 1, 0), 16);
    return std::min(first << doublings, cap);
}

// An answer that names no piece. Callers add one for each request that ends here without data, so
// the listener can count the request as over.
base::MessageResponse failedPiece() {
    base::MessageResponse response;
    response.pieceId = -1;
    return response;
}

// Failure answers for the pieces of `group`, from `from` on, that did not complete.
void appendUnfinished(const RangeGroup& group, size_t from, std::vector<base::MessageResponse>& responses) {
    for (size_t i = from; i < group.pieces.size(); ++i) {
        const auto& piece = group.pieces[i];
        // A piece that failed its checksum is marked completed too, and was answered when it was
        // found; it is not reported a second time here.
        if (piece.completedTime != 0)
            continue;
        base::MessageResponse failed;
        failed.segmentId = group.segmentId;
        failed.pieceId = piece.id;
        failed.pieceType = piece.type;
        responses.push_back(std::move(failed));
    }
}

}  // namespace

// Cuts the group down to one run of neighbouring pieces that a single byte range can cover, and
// appends the others to `rest` for a later request. With pieces of 1000 bytes at indexes 3, 4 and
// 6, the run is 3 and 4, `rangeLength` is 2000 and piece 6 goes to `rest`. A `rangeLength` of 0 on
// return means that the whole file is fetched without a Range header.
void RangeGroup::prepare(RangeGroup& rest) {
    rangeOffset = 0;
    rangeLength = 0;
    std::stable_sort(pieces.begin(), pieces.end(), core::tarnel::MetaPiece::lessByOffset);
    // With no known segment size the group keeps its pieces and asks for the whole file.
    if (segmentSize < 1)
        return;
    std::vector<core::tarnel::MetaPiece> run;
    bool started = false;
    for (const auto& piece : pieces) {
        if (piece.size <= 0) {
            // A piece of unknown size: only the whole segment file serves it.
            rangeOffset = 0;
            rangeLength = 0;
            return;
        }
        // A completed piece goes neither into the run nor into `rest`. It still leaves a gap in
        // the indexes, so the piece after it starts no longer belongs to a run begun before it.
        if (piece.completedTime != 0)
            continue;
        if (!started) {
            started = true;
            firstIndex = lastIndex = piece.index;
            rangeOffset = piece.offset;
            rangeLength = piece.size;
            run.push_back(piece);
        } else if (piece.index == lastIndex + 1) {
            lastIndex = piece.index;
            rangeLength += piece.size;
            run.push_back(piece);
        } else {
            rest.pieces.push_back(piece);
        }
    }
    pieces = std::move(run);
    // A run that covers the segment needs no range when the segment is a file of its own. With a
    // `segmentOffset` of 0 or more the segment lies inside a larger file, and the range has to
    // stay.
    if (rangeLength >= segmentSize && segmentOffset < 0)
        rangeLength = 0;
}

// An empty location makes this a primary session, which works from the channel's playlist and
// leaves `own_` null. Any other location gets an `own_` playlist, so code that reads `own_` must
// first rule out a primary session.
Session::Session(base::Manager* owner, base::Pool& pool, const std::string& location, int32_t index)
    : base::Session(owner, location.empty() ? pool.metaData.metaUrl : location),
      primary(location.empty()),
      sessionIndex(index),
      pool_(pool),
      timer_(std::make_unique<base::Timer>(owner->ioService, pool.clock)) {
    const auto& channelMeta = pool.metaData;
    if (!primary) {
        own_ = std::make_unique<core::tarnel::MetaData>();
        own_->metaUrl = location;
        own_->channelName = channelMeta.channelName;
        own_->channelType = channelMeta.channelType;
        own_->verifyMethod = channelMeta.verifyMethod;
        own_->rangeParamsSupported = channelMeta.rangeParamsSupported;
        nodeUrl_.parse(location);
    } else {
        speed = channelMeta.metaSpeed;
        segmentUrl_.parse(channelMeta.firstSegmentUrl);
        nodeUrl_.parse(channelMeta.firstSegmentUrl.empty() ? channelMeta.metaUrl
                                                           : channelMeta.firstSegmentUrl);
    }
    // The "* " marks a primary node in the logs, and a port of 0 is shown as 80.
    address = core::common::format("%s%s:%u", primary ? "* " : "", nodeUrl_.host.c_str(),
                                   static_cast<unsigned>(nodeUrl_.port == 0 ? 80 : nodeUrl_.port));
}

// The downloader was given a plain pointer to this session as its listener, so it is closed before
// the session goes.
Session::~Session() {
    if (downloader_)
        downloader_->close(true);
}

// This is the channel's playlist for further nodes too. Piece and segment ids are looked up here,
// while `own_` only helps to find the address on the node.
core::tarnel::MetaData& Session::meta() const {
    return pool_.metaData;
}

const char* Session::typeName() const {
    return core::common::getChannelTypeName(static_cast<int>(pool_.metaData.channelType));
}

int64_t Session::now() const {
    return pool_.clock.now();
}

// A primary session, or one whose address carries `__vrn_attach__`, takes its segments from the
// channel's playlist and is connected at once. Any other node stays unconnected until
// `onMetaComplete` has loaded its playlist. Calling this on a connected session changes nothing.
bool Session::open() {
    if (connected)
        return true;
    opened = true;
    metaRequestTime = 0;
    failureReports = 0;
    lastFailureReportTime = 0;
    auto attach = nodeUrl_.query.find("__vrn_attach__");
    if (primary || attach != nodeUrl_.query.end()) {
        if (primary) {
            // Without a measured figure from the playlist download, the primary node starts with
            // an assumed 200000 bytes per second.
            if (speed <= 0)
                speed = 200000;
        } else {
            // The value of the attach parameter is the position in each segment's backup list;
            // text that is no number falls back to 0.
            applyAttach(core::common::toInt(attach->second, 0));
            speed = 1;
        }
        connected = true;
        if (manager->listener != nullptr)
            manager->listener->onProtocolSessionOpen(shared_from_this());
        return true;
    }
    metaTries = 0;
    // A further node is asked for its playlist a little later: the primary node may well serve
    // everything, and a failing sibling wakes it sooner.
    if (pool_.metaData.channelType == 2)
        requestMeta();
    else
        armTimer(kMetaTimer, *timer_, 5000);
    return true;
}

// Gives the node a copy of the channel's playlist in which each segment points to its backup URL
// at `index`. With two backup URLs, index 1 takes the second, while index 2 or a negative one
// leaves the segment's own URL. The copy is made once: for a segment it does not hold,
// `segmentUrl` falls back to the channel's address.
void Session::applyAttach(int32_t index) {
    *own_ = pool_.metaData;
    for (auto& segment : own_->segments) {
        // An empty backup URL names no node: the segment keeps its own.
        if (index >= 0 && segment.cdnPaths.size() > static_cast<size_t>(index) &&
            !segment.cdnPaths[static_cast<size_t>(index)].empty()) {
            segment.url = segment.cdnPaths[static_cast<size_t>(index)];
            segment.absoluteUrl = segment.url;
        }
        segment.cdnPaths.clear();
    }
    if (!own_->segments.empty())
        segmentUrl_.parse(own_->segments.front().url);
    attached_ = true;
}

// Called when a sibling node fails, to cut the opening wait short. A nonzero `metaRequestTime`
// means that the playlist was already asked for, so repeated wake-ups start no second download.
void Session::activate() {
    if (primary || connected || metaRequestTime != 0 || !opened)
        return;
    core::common::Log::info("protocol::cdn::Session(%d)::[%s]Trigger active, session(%s), channel(%s)....",
                            __LINE__, typeName(), address.c_str(), meta().channelName.c_str());
    requestMeta();
}

// Starts one try at the node's playlist. Only a session with an `own_` playlist may come here,
// which `open` and `activate` ensure by turning primary sessions away.
void Session::requestMeta() {
    metaRequestTime = now();
    lastCompletionTime = metaRequestTime;
    dropDownloader("cancel");
    downloader_ = std::make_shared<core::tarnel::HttpDownloader>(manager->ioService, this);
    // Each try gets ten seconds. The expiry lands in the playlist branch of `onTimer`, which drops
    // the download and decides whether to try again.
    armTimer(kMetaTimer, *timer_, 10000);
    downloader_->keepAlive = pool_.context.cdnKeepAlive;
    downloader_->autoAuthorization = pool_.context.cdnKeepAlive;
    downloader_->tag = kMetaTag;
    downloader_->channel = own_->channelName;
    downloader_->download(own_->metaUrl, false, false);
}

// Loads the node's playlist and makes the session connected. The caller has already released
// `downloader_`, so the range request started from here gets a new one.
void Session::onMetaComplete(const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) {
    const int32_t code = downloader->responseCode;
    const bool ok = downloader->succeeded && code >= 200 && code <= 299;
    core::common::Log::info("protocol::cdn::Session(%d)::[%s]Meta complete %s, url(%s), channel(%s)",
                            __LINE__, typeName(), downloader->succeeded && code == 200 ? "OK" : "FAILED",
                            core::tarnel::redactUrl(own_->metaUrl).c_str(), own_->channelName.c_str());
    if (downloader->succeeded)
        takeServerAddress(*downloader);
    // The timer set by `requestMeta` is left running after a failed answer: its expiry counts the
    // try and asks again.
    if (!ok)
        return;
    if (downloader->speed > 0)
        speed = downloader->speed;
    timer_->cancel();
    own_->channelName = meta().channelName;
    own_->baseUrl = downloader->url;
    if (!own_->loadM3u8(downloader->responseBody, now() - metaRequestTime, true) || own_->segments.empty()) {
        core::common::Log::error(
            "protocol::cdn::Session(%d)::[%s]Parse meta response failed, url(%s), channel(%s), "
            "size(%d)",
            __LINE__, typeName(), core::tarnel::redactUrl(own_->metaUrl).c_str(), own_->channelName.c_str(),
            static_cast<int>(downloader->responseBody.size()));
        return;
    }
    // The host and port of the node's first segment are what `segmentUrl` puts into the channel's
    // segment addresses.
    const auto& first = own_->segments.front();
    segmentUrl_.parse(first.absoluteUrl.empty() ? first.url : first.absoluteUrl);
    connected = true;
    // Pieces queued while the playlist download held the downloader start now.
    requestRange();
    if (manager->listener != nullptr)
        manager->listener->onProtocolSessionOpen(shared_from_this());
}

void Session::takeServerAddress(const core::tarnel::HttpDownloader& downloader) {
    if (!downloader.remoteAddress.empty())
        address = (primary ? "* " : "") + downloader.remoteAddress;
}

// The queued groups and the retry records stay as they are; with `opened` false, `requestRange`
// starts nothing and `onTimer` ignores expiries.
bool Session::close() {
    opened = false;
    connected = false;
    timer_->cancel();
    if (downloader_) {
        downloader_->close(true);
        downloader_.reset();
    }
    return true;
}

// Once `downloader_` is reset, a late callback of the dropped download no longer matches it, and
// both callbacks ignore it as expired.
void Session::dropDownloader(const char* reason) {
    if (!downloader_)
        return;
    downloader_->logResult(reason);
    downloader_->close(true);
    downloader_.reset();
}

// Measures the running request, but only when more than a second has passed since its start, as a
// shorter span says little; until then the last figure stands. 500000 bytes after 2000000 µs give
// 250000 bytes per second.
int64_t Session::updateSpeed(int64_t at, bool busy) {
    if ((!pending_.empty() || current_.active || busy) && requestStartTime >= 1 &&
        at - requestStartTime > 1000000)
        speed = requestBytes * 1000000 / (at - requestStartTime);
    return speed;
}

// Drops the queue and the running download without reporting an answer for any of their pieces;
// the one who asks for this must count them as gone.
void Session::cleanPending() {
    core::common::Log::trace(
        "protocol::cdn::Session(%d)::[%s]Clean all pending requests, session(%s), channel(%s)", __LINE__,
        typeName(), address.c_str(), meta().channelName.c_str());
    timer_->cancel();
    dropDownloader("clean");
    pending_.clear();
    current_.active = false;
}

// Picks the address from which this node serves a channel segment. The cases are tried in order:
// the primary's own address, the attached copy, direct mode, the playlist's backup URL, and last
// the channel's address moved to this node's host.
std::string Session::segmentUrl(const core::tarnel::MetaSegment& segment) const {
    const std::string text = segment.absoluteUrl.empty() ? segment.url : segment.absoluteUrl;
    // The primary node serves the channel's own playlist.
    if (primary)
        return text;
    if (attached_) {
        const core::tarnel::MetaSegment* mine = own_->findSegment(segment.id);
        return mine == nullptr ? text : (mine->absoluteUrl.empty() ? mine->url : mine->absoluteUrl);
    }
    if (own_->directMode)
        return text;
    const auto& channel = meta();
    // Backup URLs are numbered from the first further node: session 1 uses `cdnPaths[0]`, session
    // 2 `cdnPaths[1]`. Session 0 has none, and the test for a positive index keeps `backup - 1`
    // from wrapping around.
    const auto backup = static_cast<size_t>(sessionIndex);
    if (channel.channelType == 1 && !channel.directMode && sessionIndex > 0 &&
        segment.cdnPaths.size() >= backup && !segment.cdnPaths[backup - 1].empty()) {
        core::common::Log::info(
            "protocol::cdn::Session(%d)::[%s]Using backup url from meta, index(%d), url(%s), channel(%s)",
            __LINE__, typeName(), sessionIndex - 1, segment.cdnPaths[backup - 1].c_str(),
            channel.channelName.c_str());
        return segment.cdnPaths[backup - 1];
    }
    // The channel's segment, fetched from this node: same path and query, this node's host and port
    // and the node's own "path" and "proxy" values.
    core::tarnel::Url url;
    // `segmentUrl_` has no host until the node's playlist is loaded, and an address that cannot be
    // parsed cannot be moved; both keep the channel's address.
    if (segmentUrl_.host.empty() || !url.parse(text))
        return text;
    // Port 0 stands for an address without a port, so it counts as equal to an explicit 80.
    auto effective = [](uint16_t port) { return port == 0 ? 80 : port; };
    if (url.host == segmentUrl_.host && effective(url.port) == effective(segmentUrl_.port))
        return text;
    url.host = segmentUrl_.host;
    url.port = segmentUrl_.port;
    for (const char* key : {"path", "proxy"}) {
        auto found = segmentUrl_.query.find(key);
        if (found != segmentUrl_.query.end())
            url.query[key] = found->second;
    }
    return url.toString();
}

// Signs the address when the pool has a signer and adds the context's extra query. Without a
// signer the text goes out exactly as it came, not rebuilt from its parsed parts.
std::string Session::requestUrl(const std::string& text) const {
    auto& context = pool_.context;
    core::tarnel::Url url;
    url.parse(text);
    std::string result = text;
    if (pool_.signUrl) {
        pool_.signUrl(url);
        result = url.toString();
    }
    // The context takes its qos from the first address that carries a nonzero one; while it is 0,
    // each further request looks again.
    if (context.qos == 0) {
        auto qos = url.query.find("qos");
        context.qos = qos == url.query.end() ? 0 : core::common::toInt(qos->second, 0);
    }
    // An address that already has a `p1` parameter gets no extra query. The query is appended
    // after signing, so `signUrl` does not see it.
    if (!context.extraQuery.empty() && result.find("&p1=") == std::string::npos &&
        result.find("?p1=") == std::string::npos)
        result += (result.find('?') == std::string::npos ? "?" : "&") + context.extraQuery;
    return result;
}

// Queues the requested pieces by segment and starts a download if none is running. It returns
// false only on a session that is not open; a request that cannot be taken is answered with a
// failed piece instead. Those answers are gathered and reported at the end.
bool Session::sendMessage(const base::Message& message) {
    if (!opened)
        return false;
    auto& playlist = meta();
    const int64_t urgent = playlist.segmentCursor;
    // The running download is for a segment before the play cursor. Stopping it lets
    // `requestRange` below start on one that is still ahead.
    if (current_.active && current_.segmentId < urgent) {
        dropDownloader("cancel");
        current_.active = false;
    }
    std::vector<base::MessageResponse> failures;
    // Segments asked for again after every node gave them up: whoever waits for them hears of it.
    std::vector<int64_t> givenUp;
    // Queued groups before the cursor are dropped, with one failed answer for each piece: with the
    // cursor at 12, groups 10 and 11 go and 12 stays.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->first < urgent) {
            for (size_t i = 0; i < it->second.pieces.size(); ++i)
                failures.push_back(failedPiece());
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& request : message.requests) {
        // A piece id of -1 is a reset command, not a request. It clears the speed figures and the
        // queue, and what follows it in the message is not looked at.
        if (request.pieceId == -1) {
            speed = -1;
            requestBytes = 0;
            requestStartTime = 0;
            cleanPending();
            return true;
        }
        int64_t segmentId = request.segmentId;
        // A request may name only its piece; the segment is then found from the piece's type and
        // id.
        if (segmentId < 0) {
            int64_t index = playlist.getSegmentIndexByPiece(request.pieceType, request.pieceId);
            segmentId = index < 0 ? -1 : playlist.segments[static_cast<size_t>(index)].id;
        }
        core::tarnel::MetaSegment* segment = segmentId < 0 ? nullptr : playlist.findSegment(segmentId);
        if (segment == nullptr) {
            core::common::Log::error(
                "protocol::cdn::Session(%d)::[%s]Send piece from session(%s) not found, "
                "type(%s), id(%ld), ignore it for channel(%s)",
                __LINE__, typeName(), address.c_str(), base::pieceTypeName(request.pieceType),
                static_cast<long>(request.pieceId), playlist.channelName.c_str());
            failures.push_back(failedPiece());
            continue;
        }
        int64_t pieceIndex = segment->getPieceIndex(request.pieceType, request.pieceId);
        if (pieceIndex < 0) {
            failures.push_back(failedPiece());
            continue;
        }
        // A segment this node gave up is not asked of it again.
        if (segmentFailed(segment->id)) {
            failures.push_back(failedPiece());
            if (std::find(givenUp.begin(), givenUp.end(), segment->id) == givenUp.end())
                givenUp.push_back(segment->id);
            continue;
        }
        const auto& piece = segment->pieces[static_cast<size_t>(pieceIndex)];
        auto holds = [&](const RangeGroup& group) {
            return std::any_of(
                group.pieces.begin(), group.pieces.end(),
                [&](const core::tarnel::MetaPiece& p) { return p.type == piece.type && p.id == piece.id; });
        };
        // A whole-file download is running for this segment, so the piece can join it: `deliver`
        // cuts each piece at its own offset in the body. A running range covers only its own
        // pieces, so there the request goes to the queue instead.
        if (current_.active && current_.segmentId == segment->id && current_.rangeLength == 0) {
            if (holds(current_))
                failures.push_back(failedPiece());
            else
                current_.pieces.push_back(piece);
            continue;
        }
        RangeGroup& group = pending_[segment->id];
        group.segmentOffset = segment->fileOffset;
        group.segmentId = segment->id;
        group.segmentSize = segment->size;
        // The address is chosen once per group and kept for the pieces that join later.
        if (group.url.empty())
            group.url = segmentUrl(*segment);
        if (holds(group))
            failures.push_back(failedPiece());
        else
            group.pieces.push_back(piece);
    }
    // Reports come last because the listener may call back into this session; by then no iterator
    // or reference into `pending_` is in use.
    requestRange();
    if (!failures.empty())
        report(std::move(failures));
    reportGivenUp(givenUp);
    return true;
}

// Looks only at the queue, so pieces in `current_` stay with the running download. With the limits
// 20 and 25, groups 19 and 27 are given back and 22 stays. No failed answers are reported for
// them: the returned list tells the caller.
std::vector<base::MessageRequest> Session::withdrawOutside(int64_t firstSegmentId, int64_t lastSegmentId) {
    std::vector<base::MessageRequest> withdrawn;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->first >= firstSegmentId && it->first <= lastSegmentId) {
            ++it;
            continue;
        }
        for (const auto& piece : it->second.pieces) {
            base::MessageRequest request;
            request.kind = 1;
            request.segmentId = it->first;
            request.pieceId = piece.id;
            request.pieceType = piece.type;
            request.checksum = piece.checksum;
            withdrawn.push_back(request);
        }
        it = pending_.erase(it);
    }
    if (!withdrawn.empty())
        core::common::Log::info(
            "protocol::cdn::Session(%d)::[%s]Withdraw %d queued piece request(s) outside segments(%ld-%ld), "
            "session(%s), channel(%s)",
            __LINE__, typeName(), static_cast<int>(withdrawn.size()), static_cast<long>(firstSegmentId),
            static_cast<long>(lastSegmentId), address.c_str(), meta().channelName.c_str());
    return withdrawn;
}

// Each request must carry its segment id, since the queue is searched by it; unlike `sendMessage`,
// nothing is looked up from the piece id alone. Pieces that are not queued are left out of the
// result.
std::vector<base::MessageRequest> Session::withdrawPieces(const std::vector<base::MessageRequest>& pieces) {
    std::vector<base::MessageRequest> withdrawn;
    for (const auto& request : pieces) {
        auto group = pending_.find(request.segmentId);
        if (group == pending_.end())
            continue;
        auto& queued = group->second.pieces;
        auto found = std::find_if(queued.begin(), queued.end(), [&](const core::tarnel::MetaPiece& piece) {
            return piece.type == request.pieceType && piece.id == request.pieceId;
        });
        if (found == queued.end())
            continue;
        queued.erase(found);
        withdrawn.push_back(request);
        // An empty group left behind would still be picked by `nextGroup` and start a download
        // that serves no piece.
        if (queued.empty())
            pending_.erase(group);
    }
    return withdrawn;
}

// Without a listener the answers are dropped.
void Session::report(std::vector<base::MessageResponse> responses) {
    if (manager->listener == nullptr)
        return;
    base::Message message;
    message.responses = std::move(responses);
    manager->listener->onProtocolSessionMessage(shared_from_this(), message);
}

// Starts the next download unless one is in progress; the completion and the timer come back here
// to carry the queue on. The loop passes over segments whose address cannot be fetched until it
// finds a usable one, a wait or an empty queue.
void Session::requestRange() {
    if (!opened || (downloader_ && downloader_->inProgress))
        return;
    const int64_t at = now();
    std::string target;
    std::vector<base::MessageResponse> refused;
    std::vector<int64_t> givenUp;
    while (target.empty() && !pending_.empty()) {
        int64_t wake = 0;
        auto first = nextGroup(at, wake);
        if (first == pending_.end()) {
            // The wait shares the timer with the playlist wait of a node that is not connected yet.
            if (connected)
                armTimer(kRetryTimer, *timer_, static_cast<int32_t>((wake - at + 999) / 1000));
            break;
        }
        // The group is copied before its queued pieces are cleared, because `prepare` appends to
        // the queued group what does not fit the run. Of indexes 0, 1 and 3, the first two are
        // fetched now and 3 stays queued under the same segment.
        current_ = first->second;
        first->second.pieces.clear();
        current_.prepare(first->second);
        if (first->second.pieces.empty())
            pending_.erase(first);
        target = requestUrl(current_.url);
        // An address of another scheme would have this client speak HTTP to whatever listens there,
        // or fail before any answer for as long as it is asked; it is given up before it is tried.
        if (!fetchable(target)) {
            // This may erase the queued group, so `first` must not be used after it.
            refuseSegment(current_, refused);
            givenUp.push_back(current_.segmentId);
            target.clear();
        }
    }
    // The download starts before the refusals are reported, so a request sent from inside the
    // listener finds it already running.
    if (!target.empty())
        startRange(target);
    if (!refused.empty())
        report(std::move(refused));
    reportGivenUp(givenUp);
}

// Sends `current_` to the node. The delivery counters restart here because both callbacks continue
// from them as the body grows.
void Session::startRange(const std::string& target) {
    const bool keepAlive = pool_.context.cdnKeepAlive;
    // With keep-alive the last downloader is used again. Its headers are cleared first, or the old
    // Range would go out with a request that asks for the whole file.
    if (keepAlive && downloader_) {
        downloader_->requestHeaders.clear();
    } else {
        dropDownloader("cancel");
        downloader_ = std::make_shared<core::tarnel::HttpDownloader>(manager->ioService, this);
    }
    current_.active = true;
    current_.badPieces = 0;
    current_.deliveredBytes = 0;
    current_.deliveredCount = 0;
    // -1 tells `bodyOffset` that no range was asked for.
    current_.rangeStart = -1;
    std::string range;
    if (current_.rangeLength > 0) {
        // Positions count from the start of the file, and both ends are included: a segment at
        // 1000000 with `rangeOffset` 4096 and `rangeLength` 8192 asks for bytes=1004096-1012287. A
        // negative segment offset counts as 0.
        current_.rangeStart = std::max<int64_t>(current_.segmentOffset, 0) + current_.rangeOffset;
        range = "bytes=" + std::to_string(current_.rangeStart) + "-" +
                std::to_string(current_.rangeStart + current_.rangeLength - 1);
        downloader_->requestHeaders["Range"] = range;
    }
    // `updateSpeed` divides these bytes by the time since this start, so both restart together.
    requestBytes = 0;
    requestStartTime = now();
    armTimer(kRangeTimer, *timer_, rangeTimeout);
    // Pieces are cut by their offsets in the plain file; a compressed body would not match them.
    downloader_->acceptEncoding = false;
    downloader_->keepAlive = keepAlive;
    downloader_->autoAuthorization = keepAlive;
    downloader_->tag = kRangeTag;
    downloader_->method = "GET";
    downloader_->channel = meta().channelName + ":" + std::to_string(sessionIndex) + "-" +
                           std::to_string(current_.segmentId) + "(" + range + ")";
    downloader_->download(target, false, false);
}

// Accepts an address only if it is not too long, can be parsed, names a host and uses the http
// scheme in any letter case: "HTTP" passes, "https" does not.
bool Session::fetchable(const std::string& url) {
    if (url.size() > kMaxUrlBytes)
        return false;
    std::string scheme;
    std::string host;
    uint16_t port = 0;
    std::string directory;
    std::string path;
    if (!core::common::parseUrl(url, scheme, host, port, directory, path, true) || host.empty())
        return false;
    // The character is taken as unsigned because `tolower` is undefined for negative values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http";
}

// Gives a segment up without asking the node, and adds failed answers for the pieces in `group`
// and those still queued for the segment.
void Session::refuseSegment(const RangeGroup& group, std::vector<base::MessageResponse>& failures) {
    const std::string shown = core::tarnel::redactUrl(group.url).substr(0, 256);
    core::common::Log::error(
        "protocol::cdn::Session(%d)::[%s]Refuse segment(%ld), url(%s%s) of %d byte(s) cannot be fetched, "
        "session(%s), channel(%s)",
        __LINE__, typeName(), static_cast<long>(group.segmentId), shown.c_str(),
        shown.size() < group.url.size() ? "..." : "", static_cast<int>(group.url.size()), address.c_str(),
        meta().channelName.c_str());
    // Full tries together with `answered` make `segmentFailed` true with no time limit, so
    // `sendMessage` turns later requests for this segment away.
    auto& retry = retries_[group.segmentId];
    retry.tries = std::max(retry.tries, kMaxSegmentTries);
    retry.answered = true;
    appendUnfinished(group, 0, failures);
    // The caller may already have erased the queued group, so it is looked up again by id.
    auto rest = pending_.find(group.segmentId);
    if (rest != pending_.end()) {
        appendUnfinished(rest->second, 0, failures);
        pending_.erase(rest);
    }
}

// The listener hears of a segment only when every connected node of the manager has given it up.
// While one of them may still serve it, this node's failure stays a matter of single pieces.
void Session::reportGivenUp(const std::vector<int64_t>& segmentIds) {
    auto* cdn = dynamic_cast<Manager*>(manager);
    for (int64_t segmentId : segmentIds) {
        if (cdn != nullptr && cdn->segmentGivenUp(segmentId) && manager->listener != nullptr)
            manager->listener->onProtocolSegmentFailed(shared_from_this(), segmentId, true);
    }
}

// Returns the group with the lowest segment id whose wait is over, so an earlier segment still
// waiting does not hold up a later one. When none is ready it returns the end and sets `wake` to
// the earliest time worth trying again.
std::map<int64_t, RangeGroup>::iterator Session::nextGroup(int64_t at, int64_t& wake) {
    // The node's own wait holds back all groups, whatever their segments' waits are.
    if (at < nodeNotBefore_) {
        wake = nodeNotBefore_;
        return pending_.end();
    }
    wake = INT64_MAX;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        auto retry = retries_.find(it->first);
        if (retry == retries_.end() || retry->second.notBefore <= at)
            return it;
        wake = std::min(wake, retry->second.notBefore);
    }
    return pending_.end();
}

int32_t Session::segmentTries(int64_t segmentId) const {
    auto retry = retries_.find(segmentId);
    return retry == retries_.end() ? 0 : retry->second.tries;
}

// A segment the node answered badly up to the limit stays failed. One that failed because no
// answer came counts as failed only until `notBefore`, after which the node may be asked for it
// again.
bool Session::segmentFailed(int64_t segmentId) const {
    auto retry = retries_.find(segmentId);
    return retry != retries_.end() && retry->second.tries >= kMaxSegmentTries &&
           (retry->second.answered || now() < retry->second.notBefore);
}

// Records a failed request against the node and against the segment in `current_`, which must
// still be the one that failed. `answered` tells whether the node replied at all.
void Session::noteBadAnswer(bool answered) {
    const int64_t at = now();
    nodeFailures_ += 1;
    nodeNotBefore_ = at + backoff(kNodeBackoff, nodeFailures_, kNodeBackoffCap);
    // A node that cannot be reached fails the segment as surely as one that answers it badly: asked
    // for good, the players waiting for the segment would never hear of it.
    auto& retry = retries_[current_.segmentId];
    retry.tries += 1;
    retry.answered = retry.answered || answered;
    // The segment waits 1000000 µs after its first failure, 2000000 after the second and 4000000
    // after the third, apart from the shorter wait of the node.
    retry.notBefore = at + backoff(kSegmentBackoff, retry.tries, kSegmentBackoffCap);
    if (retry.tries < kMaxSegmentTries)
        return;
    // A segment given up without any answer gets a fixed pause in place of the doubled one.
    // `tries` is not reset, so when the pause is over one more failure gives it up again.
    if (!retry.answered)
        retry.notBefore = at + kUnreachableGiveUp;
    core::common::Log::error(
        "protocol::cdn::Session(%d)::[%s]Give up segment(%ld) after %d failed request(s), %s, session(%s), "
        "channel(%s)",
        __LINE__, typeName(), static_cast<long>(current_.segmentId), retry.tries,
        retry.answered ? "answered badly" : "no answer", address.c_str(), meta().channelName.c_str());
    // The id is copied because `report` calls the listener, which may send requests that replace
    // `current_`.
    const int64_t segmentId = current_.segmentId;
    auto waiting = pending_.find(segmentId);
    if (waiting != pending_.end()) {
        const size_t count = waiting->second.pieces.size();
        // The group is erased before its failures are reported, so pieces the listener asks for
        // again are not mixed with the old ones. The pieces of `current_` are left to the caller.
        pending_.erase(waiting);
        if (count > 0)
            report(std::vector<base::MessageResponse>(count, failedPiece()));
    }
    reportGivenUp({segmentId});
}

// Returns where in the body the asked range begins, or -1 when the body does not hold its start.
// Asked from 5000, an answer "bytes 4096-" gives 904, and one that begins at 6000 gives -1. A 206
// answer without a Content-Range header is taken to begin as asked.
int64_t Session::bodyOffset(const core::tarnel::HttpDownloader& downloader) const {
    if (current_.rangeStart < 0)
        return 0;
    // A node that ignores Range sends the whole file.
    if (downloader.responseCode == 200)
        return current_.rangeStart;
    if (downloader.responseCode != 206)
        return 0;
    auto contentRange = downloader.responseHeaders.find("content-range");
    if (contentRange == downloader.responseHeaders.end())
        return 0;
    // Bytes from another place than asked would be handed over as the wrong pieces.
    long long first = -1;
    if (sscanf(contentRange->second.c_str(), "bytes %lld-", &first) != 1 || first < 0 ||
        first > current_.rangeStart)
        return -1;
    return current_.rangeStart - first;
}

// Appends an answer for each further piece that has fully arrived. It runs again and again on the
// same growing body and goes on after the pieces already counted: with three pieces of 1000 bytes
// and 2500 bytes received, it hands over two, and the next call begins with the third.
void Session::deliver(const core::tarnel::HttpDownloader& downloader,
                      std::vector<base::MessageResponse>& responses) {
    const std::string& body = downloader.responseBody;
    const int64_t base = bodyOffset(downloader);
    if (base < 0)
        return;
    int64_t position = current_.deliveredBytes;
    for (size_t i = static_cast<size_t>(current_.deliveredCount); i < current_.pieces.size(); ++i) {
        auto& piece = current_.pieces[i];
        // A piece of unknown size has no end to cut at; the completion callback hands over the
        // whole body for it.
        if (piece.size <= 0)
            break;
        // In a whole-file body each piece lies at its own offset, whereas in a range the pieces
        // follow one another from the range's start.
        if (current_.rangeLength == 0)
            position = piece.offset;
        if (static_cast<int64_t>(body.size()) < position + piece.size + base)
            break;
        // Bytes the playlist's checksum refuses go back as a failed piece, and make the answer a bad one
        // of this node: taken as good, the channel refused them and asked the node again at once, for
        // good, while the players waiting for the segment heard nothing.
        if (piece.completedTime == 0 && pool_.enviroment.verifyPiece &&
            !meta().verifyPiece(piece, body.data() + position + base, static_cast<size_t>(piece.size))) {
            core::common::Log::error(
                "protocol::cdn::Session(%d)::[%s]Piece(%ld) of segment(%ld) fails its checksum, from(%s), "
                "channel(%s)",
                __LINE__, typeName(), static_cast<long>(piece.id), static_cast<long>(current_.segmentId),
                address.c_str(), meta().channelName.c_str());
            base::MessageResponse failed;
            failed.segmentId = current_.segmentId;
            failed.pieceId = piece.id;
            failed.pieceType = piece.type;
            responses.push_back(std::move(failed));
            // Marked as done although it failed, so that `appendUnfinished` does not answer it
            // twice. `badPieces` is what later makes the whole answer count as a bad one.
            piece.completedTime = std::max<int64_t>(now(), 1);
            current_.badPieces += 1;
        } else if (piece.completedTime == 0) {
            base::MessageResponse response;
            response.segmentId = current_.segmentId;
            response.pieceId = piece.id;
            response.pieceType = piece.type;
            response.data =
                body.substr(static_cast<size_t>(position + base), static_cast<size_t>(piece.size));
            responses.push_back(std::move(response));
            // 0 means "not received": a clock that starts at 0 must not unmark it.
            piece.completedTime = std::max<int64_t>(now(), 1);
        }
        // Pieces that failed their checksum are counted as well, or the next call would stop at
        // the same piece again.
        current_.deliveredBytes += piece.size;
        current_.deliveredCount += 1;
        if (current_.rangeLength > 0)
            position += piece.size;
    }
}

// Hands over pieces while the answer is still arriving. It returns true only when at least one
// piece went to the listener.
bool Session::onHttpDownloadData(core::tarnel::HttpDownloader* client) {
    if (client != downloader_.get()) {
        core::common::Log::info(
            "protocol::cdn::Session(%d)::[%s]Expired http data for tag(%s), url(%s), channel(%s), response "
            "code(%d), details(%s), size(%d), ignore",
            __LINE__, typeName(), client->tag.c_str(), core::tarnel::redactUrl(client->url).c_str(),
            meta().channelName.c_str(), client->responseCode, client->responseDetails.c_str(),
            static_cast<int>(client->responseBody.size()));
        return false;
    }
    if (client->tag != kRangeTag || !current_.active)
        return false;
    metaRequestTime = 0;
    if (current_.deliveredCount == 0)
        takeServerAddress(*client);
    if (client->responseCode < 200 || client->responseCode > 299)
        return false;
    // The time moves only when new bytes came, so a stalled download does not look alive.
    if (client->totalBytes > requestBytes)
        lastDataTime_ = now();
    requestBytes = client->totalBytes;
    // The first 2000 bytes are too few for a useful speed figure.
    if (requestBytes > 2000 && client->speed > 0)
        speed = client->speed;
    std::vector<base::MessageResponse> responses;
    deliver(*client, responses);
    if (responses.empty())
        return false;
    // Holds the session while the listener runs, as the listener may let go of it.
    auto self = shared_from_this();
    if (manager->listener != nullptr)
        manager->listener->onProtocolSessionHttp(self, downloader_, false);
    report(std::move(responses));
    return true;
}

// Ends a download: a playlist goes to `onMetaComplete`, while a range has its remaining pieces
// handed over or failed before the next request starts.
bool Session::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    if (client != downloader_.get()) {
        core::common::Log::info(
            "protocol::cdn::Session(%d)::[%s]Expired http complete for tag(%s), url(%s), channel(%s), "
            "response "
            "code(%d), details(%s), size(%d), ignore",
            __LINE__, typeName(), client->tag.c_str(), core::tarnel::redactUrl(client->url).c_str(),
            meta().channelName.c_str(), client->responseCode, client->responseDetails.c_str(),
            static_cast<int>(client->responseBody.size()));
        return false;
    }
    // Both are held locally because `downloader_` may be reset below and the listener may close
    // the session, while the answer is still read afterwards.
    auto self = shared_from_this();
    auto downloader = downloader_;
    if (client->tag == kMetaTag) {
        downloader_->close(true);
        downloader_.reset();
        lastCompletionTime = now();
        if (manager->listener != nullptr)
            manager->listener->onProtocolSessionHttp(self, downloader, true);
        onMetaComplete(downloader);
        return true;
    }
    // With keep-alive the downloader stays, for `startRange` to use again.
    if (!pool_.context.cdnKeepAlive) {
        downloader_->close(true);
        downloader_.reset();
    }
    lastCompletionTime = now();
    if (manager->listener != nullptr)
        manager->listener->onProtocolSessionHttp(self, downloader, true);
    const int32_t code = downloader->responseCode;
    core::common::Log::info(
        "protocol::cdn::Session(%d)::[%s]Segment(%ld) %d range(s) data complete, piece used(%d), "
        "code(%d), url(%s), channel(%s)",
        __LINE__, typeName(), static_cast<long>(current_.segmentId), static_cast<int>(current_.pieces.size()),
        current_.deliveredCount, code, core::tarnel::redactUrl(downloader->url).c_str(),
        meta().channelName.c_str());
    if (downloader->succeeded)
        takeServerAddress(*downloader);
    // The answer is in, so the range time-out must not fire while it is handled.
    timer_->cancel();
    if (!current_.active) {
        core::common::Log::info(
            "protocol::cdn::Session(%d)::[%s]Ignore url while downloading canceled, url(%s), channel(%s)",
            __LINE__, typeName(), core::tarnel::redactUrl(downloader->url).c_str(),
            meta().channelName.c_str());
        return true;
    }
    current_.active = false;
    if (downloader->succeeded && code >= 200 && code <= 299) {
        if (downloader->speed > 0)
            speed = downloader->speed;
        requestBytes = downloader->totalBytes;
        std::vector<base::MessageResponse> responses;
        const std::string& body = downloader->responseBody;
        // The body arrives whole: its first data is handed over only now.
        const bool firstData = current_.deliveredCount == 0;
        // The only piece size that cannot be cut is an unknown one; the body as a whole becomes
        // that piece.
        if (current_.deliveredCount == 0 && !current_.pieces.empty() && current_.pieces.front().size <= 0) {
            base::MessageResponse whole;
            whole.segmentId = current_.segmentId;
            whole.pieceId = current_.pieces.front().id;
            whole.pieceType = current_.pieces.front().type;
            whole.data = body;
            responses.push_back(std::move(whole));
            current_.deliveredCount = 1;
        } else {
            deliver(*downloader, responses);
        }
        // A body cut short ends the pieces it does not hold at once, so that they can be scheduled
        // elsewhere now rather than after the range time-out; this node is asked for the segment again
        // only after a wait, and a few times at most.
        if (static_cast<size_t>(current_.deliveredCount) < current_.pieces.size()) {
            core::common::Log::info(
                "protocol::cdn::Session(%d)::[%s]Invalid response data from(%s), size(%d), "
                "piece used(%d), channel(%s)",
                __LINE__, typeName(), address.c_str(), static_cast<int>(body.size()), current_.deliveredCount,
                meta().channelName.c_str());
            appendUnfinished(current_, static_cast<size_t>(current_.deliveredCount), responses);
            noteBadAnswer(true);
        } else if (current_.badPieces > 0) {
            noteBadAnswer(true);
        } else {
            // Only an answer with all its pieces intact ends the node's row of failures and
            // forgets the segment's tries.
            nodeFailures_ = 0;
            retries_.erase(current_.segmentId);
        }
        if (firstData && current_.deliveredCount > 0 && manager->listener != nullptr)
            manager->listener->onProtocolSessionHttp(self, downloader, false);
        if (!responses.empty())
            report(std::move(responses));
    } else {
        speed = 0;
        // A response code above 0 means the node replied, which makes giving the segment up final;
        // without one it is only paused.
        noteBadAnswer(downloader->responseCode > 0);
        const int64_t at = now();
        if (!(at - lastFailureReportTime < kFailureReportQuiet && failureReports > 9)) {
            // Other nodes get ready to take over.
            if (auto* cdn = dynamic_cast<Manager*>(manager))
                cdn->wakeIdleSessions();
            failureReports += 1;
            lastFailureReportTime = at;
        }
        // The pieces go back to the channel however often answers fail: held back, they stayed asked
        // of this node until its silence limit, and the players waiting for them heard nothing.
        std::vector<base::MessageResponse> responses;
        // Starts from the first piece; those already handed over while data arrived are marked
        // completed and left out.
        appendUnfinished(current_, 0, responses);
        if (!responses.empty())
            report(std::move(responses));
    }
    // After a bad answer the node's wait is running, so this usually only sets the retry timer.
    requestRange();
    return true;
}

// Serves the three waits that share the timer, told apart by `timerId`. An expiry with an error,
// or one on a closed session, does nothing.
void Session::onTimer(int32_t timerId, base::Timer& timer, int error) {
    if (error != 0 || &timer != timer_.get() || !opened)
        return;
    if (timerId == kMetaTimer) {
        if (downloader_) {
            if (manager->listener != nullptr)
                manager->listener->onProtocolSessionHttp(shared_from_this(), downloader_, true);
            dropDownloader("timeout");
        }
        // The expiry of the opening wait counts as a try as well: a node that waited the five
        // seconds asks up to three times, one asked at once up to four.
        metaTries += 1;
        if (metaTries > 1)
            core::common::Log::error(
                "protocol::cdn::Session(%d)::[%s]Meta timeout for url(%s), channel(%s), %d try "
                "times, %s",
                __LINE__, typeName(), core::tarnel::redactUrl(own_->metaUrl).c_str(),
                own_->channelName.c_str(), metaTries, metaTries < 4 ? "retry again ..." : "meta failed");
        if (metaTries <= 3)
            requestMeta();
        return;
    }
    if (timerId == kRetryTimer) {
        requestRange();
        return;
    }
    if (downloader_) {
        if (manager->listener != nullptr)
            manager->listener->onProtocolSessionHttp(shared_from_this(), downloader_, true);
        dropDownloader("timeout");
    }
    // From here `sendMessage` no longer adds pieces to this group.
    current_.active = false;
    // Pieces handed over before the answer stalled were counted by the channel already.
    const auto unfinished =
        static_cast<size_t>(std::count_if(current_.pieces.begin(), current_.pieces.end(),
                                          [](const auto& piece) { return piece.completedTime == 0; }));
    core::common::Log::info(
        "protocol::cdn::Session(%d)::[%s]Range download timeout, ignore %d item(s), channel(%s)", __LINE__,
        typeName(), static_cast<int>(unfinished), meta().channelName.c_str());
    if (unfinished > 0)
        report(std::vector<base::MessageResponse>(unfinished, failedPiece()));
    // The last argument is false because the segment is not given up; only this download ran out
    // of time.
    if (unfinished > 0 && manager->listener != nullptr)
        manager->listener->onProtocolSegmentFailed(shared_from_this(), current_.segmentId, false);
    requestRange();
}

}  // namespace protocol::cdn
