// The playlist of a source channel: its request with time-outs, node rotation and retries, the
// local meta cache, parsing with the skip range, the answer to the player and the error records.

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "engine/channels/base/SourceChannel.h"
#include "engine/channels/base/StatData.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::base {

namespace {

constexpr const char* kMetaTag = "base::meta";
constexpr int32_t kMetaTimeout = 8000;
// Both kinds of request share requestTimer_ and metaDownloader_, so they run one after the other,
// each with its own delay and timer tag.
constexpr int32_t kMetaTimeoutTag = -2;
constexpr const char* kChecksumTag = "base::checksum";
constexpr int32_t kChecksumTimeout = 10000;
constexpr int32_t kChecksumTimeoutTag = -4;
// Failed checksum requests after which the playlist is read without the document.
constexpr int32_t kMaxChecksumTries = 3;

bool isSuccess(int32_t code) {
    return code >= 200 && code <= 299;
}

// The segments of a play list as its #EXTINF tags count them, up to one past `limit`.
size_t countSegments(const std::string& body, size_t limit) {
    size_t segments = 0;
    // The search goes on from just past the seven characters of the tag and stops once the count
    // exceeds the limit, so a huge body is not scanned to its end. With a limit of 3 and ten tags
    // the result is 4, which tells the caller "too many" without the real number.
    for (size_t at = body.find("#EXTINF"); at != std::string::npos && segments <= limit;
         at = body.find("#EXTINF", at + 7))
        ++segments;
    return segments;
}

// The address of a source's checksum document: its path with the extension replaced by ".xml".
std::string checksumAddress(const std::string& address) {
    core::tarnel::Url parsed;
    parsed.parse(address);
    // The dot is looked for in the path alone, so dots in the host or the query do not matter, and
    // the query stays in the address. "/a/film.mp4" becomes "/a/film.xml", and "/a/film", which
    // has no dot, gets ".xml" appended.
    const size_t dot = parsed.path.rfind('.');
    parsed.path = (dot == std::string::npos || dot == 0 ? parsed.path : parsed.path.substr(0, dot)) + ".xml";
    return parsed.toString();
}

}  // namespace

// An explicit "direct" parameter wins over the address. As a string it switches the mode off when
// it is empty, "0" or "false" and on otherwise; other types go through asBool. The result is
// copied into metaData_ so that the model and the channel agree on the mode.
bool SourceChannel::checkDirectMode() {
    if (openParams.isObject() && openParams.isMember("direct")) {
        const json::Value& value = openParams["direct"];
        directMetaMode =
            (value.type() == json::stringValue)
                ? (value.asString() != "0" && value.asString() != "false" && !value.asString().empty())
                : value.asBool();
    } else {
        // Without the parameter the extension decides. The path is tested rather than the whole
        // address, so a query after ".m3u8" does no harm, and the length check asks for at least
        // one character before the extension.
        const std::string& path = playUrl_->path;
        directMetaMode = path.size() >= 6 && path.compare(path.size() - 5, 5, ".m3u8") == 0;
    }
    metaData_->directMode = directMetaMode;
    return directMetaMode;
}

// Sets the address that requestMeta reads and starts the node list afresh with that address as its
// one entry. Nodes that addSlaveNodes put there for an earlier playlist are dropped, and
// onMetaFailure rotates through whatever the list holds by then.
void SourceChannel::prepareMeta() {
    if (redirectMode) {
        metaData_->metaUrl = url;
    } else {
        core::tarnel::Url channel;
        channel.parse(url);
        auto m3v = channel.query.find("m3v");
        // An m3v value in the address is kept unless it is empty or "0"; in those cases, and when
        // it is missing, the configured default is written in. A redirected address is used as it
        // stands.
        if (m3v != channel.query.end() && !m3v->second.empty() && m3v->second != "0") {
            metaData_->metaUrl = url;
        } else {
            channel.query["m3v"] = enviroment().defaultGslbM3v;
            metaData_->metaUrl = channel.toString();
        }
    }
    json::Value node(json::objectValue);
    node["name"] = json::Value("PRIMARY");
    node["location"] = json::Value(metaData_->metaUrl);
    json::Value nodes(json::arrayValue);
    nodes.append(node);
    if (!context_->gslbResponse.isObject())
        context_->gslbResponse = json::Value(json::objectValue);
    context_->gslbResponse["nodelist"] = nodes;
}

// Starts one read of metaData_->metaUrl, over the network or from the local cache. Raising
// metaReadSerial_ is what overtakes older work: a parse on the reader thread and a posted retry
// both remember the number they started with and give up when it has changed.
void SourceChannel::requestMeta() {
    Channel::activate(false);
    // A read still running belongs to an earlier playlist.
    ++metaReadSerial_;
    const std::string& location = metaData_->metaUrl;
    // The address supplies qos only while none is set. Text that does not start with a number
    // gives 0, which still counts as unset, so a later request looks again.
    if (context_->qos == 0) {
        core::tarnel::Url parsed;
        parsed.parse(location);
        auto qos = parsed.query.find("qos");
        if (qos != parsed.query.end())
            context_->qos = static_cast<int32_t>(std::strtol(qos->second.c_str(), nullptr, 10));
    }
    // A playlist held in the local cache needs no request and no timer. It is posted rather than
    // called, because loadCachedMeta goes through to the player's answer, which would otherwise
    // happen inside the caller. The captured pointer keeps the channel alive until then.
    if (location.rfind("http://127.0.0.1", 0) == 0 && location.find("play/caches/") != std::string::npos) {
        std::weak_ptr<SourceChannel> weak = weak_from_this();
        if (auto self = weak.lock())
            boost::asio::post(*services_.ioService, [self] { self->loadCachedMeta(); });
        return;
    }
    // The old download is closed before it is replaced, so one at most is current. Should its
    // completion still arrive, the pointer comparison in onHttpDownloadCompleted drops it.
    if (metaDownloader_) {
        metaDownloader_->logResult("cancel");
        metaDownloader_->close(true);
    }
    metaDownloader_ = std::make_shared<core::tarnel::HttpDownloader>(*services_.ioService, this);
    armTimer(kMetaTimeoutTag, *requestTimer_, kMetaTimeout);
    // For a plain file the model is filled from the response headers and the checksum text, so the
    // body is not fetched.
    if (!hlsMeta)
        metaDownloader_->method = "HEAD";
    metaDownloader_->keepAlive = context_->cdnKeepAlive;
    metaDownloader_->autoAuthorization = context_->cdnKeepAlive;
    metaDownloader_->tag = kMetaTag;
    metaDownloader_->channel = id;
    metaDownloader_->download(location, false, false);
}

// Serves the playlist from keyDataCache by filling a downloader as if a server had answered 200
// and passing it to the usual completion handler. Cached and fetched playlists thus share the same
// parsing, reporting and answer.
void SourceChannel::loadCachedMeta() {
    // The call was posted, so the channel may have been closed in between.
    if (!opened)
        return;
    core::tarnel::Url location;
    location.parse(metaData_->metaUrl);
    auto key = location.query.find("key");
    auto& cache = enviroment().keyDataCache;
    auto found = key == location.query.end() ? cache.end() : cache.find(key->second);
    // An address without a key and a key that is not in the cache both end here, and the player
    // gets a 500 with no retry on another node.
    if (found == cache.end()) {
        context_->channelErrorCode = kMetaCacheNotFound;
        respondOpen(500, "Meta Cache Not Found", "");
        return;
    }
    if (metaDownloader_) {
        metaDownloader_->logResult("cancel");
        metaDownloader_->close(true);
    }
    metaDownloader_ = std::make_shared<core::tarnel::HttpDownloader>(*services_.ioService, this);
    metaDownloader_->tag = kMetaTag;
    metaDownloader_->responseCode = 200;
    metaDownloader_->succeeded = true;
    metaDownloader_->remoteAddress =
        location.host + ":" + std::to_string(location.port == 0 ? 80u : static_cast<unsigned>(location.port));
    metaDownloader_->url = metaData_->metaUrl;
    metaDownloader_->responseBody = found->second.second;
    metaDownloader_->channel = id;
    onHttpDownloadCompleted(metaDownloader_.get());
}

// Completion of both the checksum and the playlist request, told apart by the tag. It returns
// false for a download that is no longer current or has an unknown tag, and true once the result
// has been dealt with, even when that result was a failure.
bool SourceChannel::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    if (!opened || client != metaDownloader_.get()) {
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Expired http complete for tag(%s), channel(%s), ignore", __LINE__,
            typeName().c_str(), client->tag.c_str(), id.c_str());
        return false;
    }
    core::common::Log::info(
        "logic::base::Channel(%d)::[%s]Http complete for tag(%s), channel(%s), response code(%d), "
        "details(%s), "
        "size(%d)",
        __LINE__, typeName().c_str(), client->tag.c_str(), id.c_str(), client->responseCode,
        client->responseDetails.c_str(), static_cast<int>(client->responseBody.size()));
    if (client->tag == kChecksumTag) {
        // The local pointer keeps the downloader alive after the member is reset. The member has
        // to be empty before the next step, or requestMeta and onChecksumTimeout would log and
        // close this finished download as a cancelled or timed-out one.
        auto downloader = metaDownloader_;
        downloader->close(true);
        metaDownloader_.reset();
        const bool answered = downloader->succeeded && downloader->responseCode > 0;
        checksumServerResponseCode = answered ? downloader->responseCode : -1;
        requestTimer_->cancel();
        // A 2xx keeps the document. A 4xx goes straight on to the playlist without it, as asking
        // again is not tried. Anything else, such as a 503 or no response at all, is counted as a
        // failed try, and the zero passed on makes it count like a timer that fired.
        if (answered && isSuccess(downloader->responseCode)) {
            checksumText = downloader->responseBody;
            core::common::trim(checksumText);
            requestMeta();
        } else if (answered && downloader->responseCode >= 400 && downloader->responseCode <= 499) {
            requestMeta();
        } else {
            onChecksumTimeout(0);
        }
        return true;
    }
    if (client->tag != kMetaTag)
        return false;
    // As with the checksum, the member is emptied first. onMetaFailure then finds no downloader
    // and does not report the same error a second time; the report is made here instead.
    auto downloader = metaDownloader_;
    downloader->close(true);
    metaDownloader_.reset();
    // Recorded before success is judged, because a 2xx response carrying the "orvu-auth" header is
    // to be kept as well.
    recordServerError(2, *downloader);
    const bool responded = downloader->succeeded && downloader->responseCode > 0;
    metaServerResponseCode = responded ? downloader->responseCode : -1;
    context_->metaServerIp = downloader->remoteAddress;
    requestTimer_->cancel();
    if (!responded || !isSuccess(downloader->responseCode)) {
        reportServerError(2, *downloader);
        onMetaFailure();
        return true;
    }
    metaData_->baseUrl = downloader->url.empty() ? metaData_->metaUrl : downloader->url;
    metaData_->metaSpeed = downloader->speed > 0 ? downloader->speed : 0;
    metaData_->showOrvuCks = enviroment().showOrvuCks;
    auto server = downloader->responseHeaders.find("server");
    context_->serverTexts[1] = server == downloader->responseHeaders.end() ? std::string() : server->second;
    if (hlsMeta) {
        // Lists from kOffLoopSegments up to kMaxPlaylistSegments are parsed on a thread, and the
        // answer to the player follows later. Shorter ones are parsed here at once; longer ones
        // also fall through, to be refused by parseMeta.
        const size_t segments = countSegments(downloader->responseBody, kMaxPlaylistSegments);
        if (segments >= kOffLoopSegments && segments <= kMaxPlaylistSegments) {
            readMetaOffLoop(downloader);
            return true;
        }
    }
    if (!parseMeta(*downloader)) {
        context_->channelErrorCode = kMetaResponseFailed;
        respondOpen(500, "Meta Response Failed", "");
        return true;
    }
    onMetaParsed(*downloader);
    return true;
}

// Parses a long list on metaReader_ without sharing the channel with it. The thread works on a
// copy of the model, then posts finish to the loop, which moves the copy into metaData_ and
// continues as the direct path does.
void SourceChannel::readMetaOffLoop(const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) {
    auto read = std::make_shared<core::tarnel::MetaData>(metaData_->copyForLoad());
    auto built = std::make_shared<std::optional<BuiltPlaylist>>();
    // What the thread needs from the channel is read here, on the loop. An empty value means that
    // no playlist text is built in advance.
    const std::optional<bool> names = wholeLocalPlaylistNames();
    // The serial shows that another playlist was requested meanwhile, and the open time that the
    // channel was opened again; either one makes the result obsolete.
    const int64_t serial = metaReadSerial_;
    const int64_t openedAt = openTime;
    const int64_t fetchDuration = now() - openTime;
    // Weak, so that the thread does not keep the channel alive. If it held the last reference, the
    // channel would be destroyed on its own reader thread, and a std::jthread cannot join itself.
    std::weak_ptr<SourceChannel> weak = weak_from_this();
    auto finish = [weak, serial, openedAt, read, built, downloader](bool loaded, bool stopped) {
        auto self = weak.lock();
        // A stopped read was overtaken by a newer one or by the close.
        if (stopped || !self || !self->opened || serial != self->metaReadSerial_ ||
            openedAt != self->openTime) {
            // An overtaken read of a long list is freed where it cannot hold the loop.
            releaseOffLoop(std::move(read->segments));
            return;
        }
        *self->metaData_ = std::move(*read);
        if (!loaded || self->metaData_->segments.empty()) {
            core::common::Log::error(
                "logic::base::Channel(%d)::[%s]Parse hls meta response failed, url(%s), channel(%s), "
                "size(%d)",
                __LINE__, self->typeName().c_str(),
                core::tarnel::redactUrl(downloader->url.empty() ? self->metaData_->metaUrl : downloader->url)
                    .c_str(),
                self->id.c_str(), static_cast<int>(downloader->responseBody.size()));
            self->context_->channelErrorCode = kMetaResponseFailed;
            self->respondOpen(500, "Meta Response Failed", "");
            return;
        }
        // The text built in advance is offered just for the length of onMetaParsed, where
        // buildWholeLocalPlaylist can take it. If nobody does, the reset drops it, so that it
        // cannot be used for a later playlist.
        self->takeParsedMeta(*downloader);
        self->builtPlaylist_ = std::move(*built);
        self->onMetaParsed(*downloader);
        self->builtPlaylist_.reset();
    };
    // The thread only reads the copy and posts back: the channel is used on the loop alone. A read
    // still running from an earlier playlist, or when the channel goes, is stopped and waited for,
    // which its checks of the stop keep to a moment.
    metaReader_ = std::jthread([read, built, names, text = downloader->responseBody, fetchDuration,
                                finish = std::move(finish),
                                io = services_.ioService](std::stop_token stop) mutable {
        const bool loaded = read->loadM3u8(text, fetchDuration, true, stop);
        // A line per segment: a long list's text took the loop tens of milliseconds to build. It is
        // kept apart from the model, which holds it only once the channel builds its local playlist.
        if (loaded && names && !read->segments.empty() && !stop.stop_requested()) {
            read->buildM3u8(-1, true, *names);
            *built = BuiltPlaylist{std::move(read->m3u8Text), std::move(read->segmentsSummary)};
            // A moved-from string has an unspecified value, so both are cleared to leave the model
            // without text.
            read->m3u8Text.clear();
            read->segmentsSummary.clear();
        }
        // Asked again after the build, so a stop that came during it also discards the result.
        const bool stopped = stop.stop_requested();
        // The thread gives up its reference before posting; from here on finish alone holds the
        // copy.
        read.reset();
        boost::asio::post(*io, [finish = std::move(finish), loaded, stopped] { finish(loaded, stopped); });
    });
}

// The last steps after a parse on either path: statistics, the protocol's own preparation, then
// the answer.
void SourceChannel::onMetaParsed(const core::tarnel::HttpDownloader& downloader) {
    if (firstSegment < 0 && !metaData_->segments.empty())
        firstSegment = metaData_->segments.front().id;
    if (auto* state = enviroment().getChannelState(stateSlot); state != nullptr && stateSlot >= 0)
        state->totalDuration = metaData_->totalDuration;
    if (metaParseCount == 0) {
        const int64_t at = now();
        // The stage counts from the last event of the gslb client, or from the opening if there
        // was none. With at 9000, start 5000 and requested 1500, the stage report gets 2500 for
        // the time before the request and 1500 for the request itself; the shorter report gets the
        // whole 4000.
        const int64_t start =
            gslbClient_ && gslbClient_->lastEventTime > 0 ? gslbClient_->lastEventTime : openTime;
        const int64_t requested = std::max<int64_t>(downloader.totalUsedTime, 0);
        if (enviroment().playFrameStageReport)
            reportStage(1, at - start - requested, requested, metaTryTimes + 1, downloader);
        else
            reportClientStage(1, downloader.remoteAddress, at - start);
    }
    metaParseCount += 1;
    context_->videoFormat = metaData_->p2pGroupId.empty() ? "m3u8" : "lm3u8";
    // Has to run before the answer, whose body is the m3u8Text the model holds after this call.
    if (!onMetaReady()) {
        context_->channelErrorCode = kInternalProtocolFailed;
        respondOpen(500, "Internal Protocol Failed", "");
        return;
    }
    if (channelOpenedTime == 0)
        channelOpenedTime = now();
    respondOpen(200, "OK", metaData_->m3u8Text);
}

// Fills metaData_ on the loop: from the body for HLS, from the headers and checksumText for a
// file. On false the caller answers the player.
bool SourceChannel::parseMeta(const core::tarnel::HttpDownloader& downloader) {
    const std::string& body = downloader.responseBody;
    const std::string finalUrl = downloader.url.empty() ? metaData_->metaUrl : downloader.url;
    if (hlsMeta) {
        // One far longer than any real one is refused unread: every pass over its segments on the
        // service thread would hold up everything else the engine does.
        if (countSegments(body, kMaxPlaylistSegments) > kMaxPlaylistSegments) {
            core::common::Log::error(
                "logic::base::Channel(%d)::[%s]Hls meta response of more than %d segments refused, url(%s), "
                "channel(%s), size(%d)",
                __LINE__, typeName().c_str(), static_cast<int>(kMaxPlaylistSegments),
                core::tarnel::redactUrl(finalUrl).c_str(), id.c_str(), static_cast<int>(body.size()));
            return false;
        }
        // A list that loads but has no segments is a failure too, as in the read off the loop.
        if (!metaData_->loadM3u8(body, now() - openTime, true) || metaData_->segments.empty()) {
            core::common::Log::error(
                "logic::base::Channel(%d)::[%s]Parse hls meta response failed, url(%s), channel(%s), "
                "size(%d)",
                __LINE__, typeName().c_str(), core::tarnel::redactUrl(finalUrl).c_str(), id.c_str(),
                static_cast<int>(body.size()));
            return false;
        }
    } else if (!metaData_->loadFileMeta(finalUrl, downloader.responseHeaders, checksumText)) {
        core::common::Log::error(
            "logic::base::Channel(%d)::[%s]Parse file meta response failed, url(%s), channel(%s), size(%d)",
            __LINE__, typeName().c_str(), core::tarnel::redactUrl(finalUrl).c_str(), id.c_str(),
            static_cast<int>(body.size()));
        return false;
    }
    takeParsedMeta(downloader);
    return true;
}

// Leaves the text and its summary in the model, either built now or taken from what the reader
// thread prepared. In the second case idNames is not looked at: the thread used the value of
// wholeLocalPlaylistNames, so callers must pass the same one.
void SourceChannel::buildWholeLocalPlaylist(bool idNames) {
    if (!builtPlaylist_) {
        metaData_->buildM3u8(-1, true, idNames);
        return;
    }
    metaData_->m3u8Text = std::move(builtPlaylist_->text);
    metaData_->segmentsSummary = std::move(builtPlaylist_->summary);
    builtPlaylist_.reset();
}

// Common to both parsing paths; metaData_ must already hold the new playlist.
void SourceChannel::takeParsedMeta(const core::tarnel::HttpDownloader& downloader) {
    const std::string& body = downloader.responseBody;
    const std::string finalUrl = downloader.url.empty() ? metaData_->metaUrl : downloader.url;
    core::common::Log::info(
        "logic::base::Channel(%d)::[%s]Parsed file meta response OK, %d segment(s), duration %ld msec, data "
        "size "
        "%ld byte(s), url(%s), channel(%s), size(%d)",
        __LINE__, typeName().c_str(), static_cast<int>(metaData_->segments.size()),
        static_cast<long>(metaData_->totalDuration), static_cast<long>(metaData_->dataSize),
        core::tarnel::redactUrl(finalUrl).c_str(), id.c_str(), static_cast<int>(body.size()));
    metaLoadTime = metaLastLoadTime = now();
    if (directMetaMode)
        addSlaveNodes();

    // With segments of length 10 from time 0, ids from 0, a skip of 30 and a position of 60,
    // segment 2 is the first to end at 30, so the range begins at id 4. Segment 8 is the first to
    // end at 90, so it ends at id 8.
    if (playerSkipPosition > 0) {
        playerSkipBeginSegmentId = playerSkipEndSegmentId = -1;
        const int64_t skip = playerSkipDuration > 0 ? playerSkipDuration : metaData_->directDuration;
        bool reached = false;
        for (const auto& segment : metaData_->segments) {
            const int64_t end = segment.startTime + segment.duration;
            if (playerSkipBeginSegmentId < 0 && end >= skip)
                playerSkipBeginSegmentId = segment.id + 2;
            if (end >= playerSkipPosition + skip) {
                playerSkipEndSegmentId = segment.id;
                reached = true;
                break;
            }
        }
        // A position of 10 in that example gives an end of 3, below the begin of 4, and the range
        // shrinks to 3 alone. If the list is too short to reach the position, both ids become -1.
        if (!reached || playerSkipEndSegmentId < playerSkipBeginSegmentId)
            playerSkipBeginSegmentId = playerSkipEndSegmentId;
    }
}

void SourceChannel::addSlaveNodes() {
    const auto& paths = metaData_->cdnPaths;
    // pathCount may be negative or larger than the list, so it is bounded on both sides before it
    // is used as an index limit.
    const size_t count = std::min(static_cast<size_t>(std::max(metaData_->pathCount, 0)), paths.size());
    if (count == 0)
        return;
    if (!context_->gslbResponse.isObject())
        context_->gslbResponse = json::Value(json::objectValue);
    json::Value& nodes = context_->gslbResponse["nodelist"];
    if (!nodes.isArray())
        nodes = json::Value(json::arrayValue);
    for (size_t i = 0; i < count; ++i) {
        if (paths[i].empty())
            continue;
        core::tarnel::Url slave;
        if (!slave.parse(paths[i]) || slave.host.empty())
            continue;
        // Path, query and fragment of the CDN address are replaced, and the index tells apart two
        // paths on one host. The index counts from 0 and the name from 1, and skipped entries keep
        // their number: if the first path is empty, the second becomes SLAVE-2 with index 1.
        slave.path = "/slave.m3u8";
        slave.query.clear();
        slave.fragment.clear();
        slave.query["__vrn_attach__"] = std::to_string(i);
        const std::string location = slave.toString();
        // A live playlist is read again and again; each of its paths is one node, not one per read.
        bool listed = false;
        // Read through a const reference, because looking up a missing name in a non-const value
        // would insert it.
        const json::Value& known = nodes;
        for (json::Value::ArrayIndex k = 0; k < known.size() && !listed; ++k)
            listed = known[k].isObject() && known[k]["location"].asString() == location;
        if (listed)
            continue;
        json::Value node(json::objectValue);
        node["name"] = json::Value(core::common::format("SLAVE-%d", static_cast<int>(i + 1)));
        node["location"] = json::Value(location);
        nodes.append(node);
    }
}

// Runs ahead of the playlist request and uses the same downloader and timer. The text is cleared
// first, so a failed try cannot leave an older document for parseMeta.
void SourceChannel::requestChecksum() {
    Channel::activate(false);
    checksumLoadTime = now();
    checksumText.clear();
    if (metaDownloader_) {
        metaDownloader_->logResult("cancel");
        metaDownloader_->close(true);
    }
    metaDownloader_ = std::make_shared<core::tarnel::HttpDownloader>(*services_.ioService, this);
    armTimer(kChecksumTimeoutTag, *requestTimer_, kChecksumTimeout);
    metaDownloader_->keepAlive = false;
    metaDownloader_->autoAuthorization = false;
    metaDownloader_->tag = kChecksumTag;
    metaDownloader_->channel = id;
    metaDownloader_->download(checksumAddress(metaData_->metaUrl), false, false);
}

// Takes both a fired timer and, from onHttpDownloadCompleted, a failed response. In the second
// case the downloader is already gone and the log shows no server. A nonzero error is not counted
// as a try.
void SourceChannel::onChecksumTimeout(int error) {
    if (error != 0 || !opened)
        return;
    std::string server;
    if (metaDownloader_) {
        server = metaDownloader_->remoteAddress;
        metaDownloader_->logResult("timeout");
        metaDownloader_->close(true);
        metaDownloader_.reset();
    }
    checksumTryTimes += 1;
    core::common::Log::error(
        "logic::base::Channel(%d)::[%s]Checksum timeout for server(%s), url(%s), channel(%s), %d try times, "
        "%s",
        __LINE__, typeName().c_str(), server.c_str(), core::tarnel::redactUrl(metaData_->metaUrl).c_str(),
        id.c_str(), checksumTryTimes,
        checksumTryTimes <= kMaxChecksumTries ? "retry again ..." : "skip checksum");
    // The count was raised above, so failures 1 to 3 ask again and the fourth moves on to the
    // playlist.
    if (checksumTryTimes > kMaxChecksumTries)
        requestMeta();
    else
        requestChecksum();
}

void SourceChannel::onMetaTimeout(int error) {
    if (error != 0 || !opened)
        return;
    onMetaFailure();
}

// Counts a failed playlist try, picks the next node and asks again, or gives up with a 500. After
// a timeout the downloader is still there and is reported and closed here; after a failed response
// it has already been reported and removed.
void SourceChannel::onMetaFailure() {
    if (metaDownloader_) {
        reportServerError(2, *metaDownloader_);
        if (!metaDownloader_->remoteAddress.empty())
            context_->metaServerIp = metaDownloader_->remoteAddress;
        metaDownloader_->logResult("timeout");
        metaDownloader_->close(true);
        metaDownloader_.reset();
    }
    metaTryTimes += 1;
    context_->gslbWorkValues.reloads += 1;
    core::common::Log::error(
        "logic::base::Channel(%d)::[%s]Meta timeout for server(%s), url(%s), channel(%s), %d try times, %s",
        __LINE__, typeName().c_str(), context_->metaServerIp.c_str(),
        core::tarnel::redactUrl(metaData_->metaUrl).c_str(), id.c_str(), metaTryTimes,
        metaTryTimes > kMaxMetaTries ? "meta failed" : "retry again ...");
    if (metaTryTimes > kMaxMetaTries) {
        context_->channelErrorCode = kMetaRequestFailed;
        respondOpen(500, "Meta Request Failed", "");
        return;
    }
    const json::Value& reply = context_->gslbResponse;
    if (!directMetaMode && reply.isObject() && reply.isMember("nodelist") && reply["nodelist"].isArray()) {
        const json::Value& nodes = reply["nodelist"];
        const int64_t count = static_cast<int64_t>(nodes.size());
        // The search starts at the try count and takes the first node whose address differs from
        // the current one. With three nodes and one failure it looks at 1, 2, 0. If none differs,
        // as when PRIMARY stands alone, the same address is asked again; an empty list skips the
        // loop and so the division by zero. In direct mode the address does not change.
        for (int64_t i = 0; i < count; ++i) {
            const json::Value& node = nodes[static_cast<json::Value::ArrayIndex>((i + metaTryTimes) % count)];
            const std::string location =
                node.isObject() && node.isMember("location") ? node["location"].asString() : std::string();
            if (!location.empty() && location != metaData_->metaUrl) {
                metaData_->metaUrl = location;
                break;
            }
        }
    }
    // On a later turn of the loop: a node that fails every request at once neither deepens the stack nor
    // keeps the loop from the local API's requests. A playlist asked for meanwhile, or a close, drops it.
    const int64_t serial = metaReadSerial_;
    std::weak_ptr<SourceChannel> weak = weak_from_this();
    boost::asio::post(*services_.ioService, [weak, serial] {
        auto self = weak.lock();
        if (self && self->opened && serial == self->metaReadSerial_)
            self->requestMeta();
    });
}

// Stores the whole answer in the channel's fields and then notifies the listener, so the fields,
// the summary and the overload body must be complete before that call.
void SourceChannel::respondOpen(int32_t code, const std::string& details, const std::string& body) {
    const int64_t at = now();
    const long used = static_cast<long>((at - createTime) / 1000);
    if (code == 200) {
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Channel(%s) open successfully, response %d, %s, %d bytes meta to "
            "player, "
            "used %ld ms",
            __LINE__, typeName().c_str(), id.c_str(), code, "m3u8", static_cast<int>(body.size()), used);
    } else if (code == 302) {
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Channel(%s) open successfully, response %d, %s, %d bytes meta to "
            "player, "
            "used %ld ms",
            __LINE__, typeName().c_str(), id.c_str(), code, body.c_str(), static_cast<int>(body.size()),
            used);
    } else {
        core::common::Log::error(
            "logic::base::Channel(%d)::[%s]Channel(%s) open failed, response %d,%s to player, used %ld ms",
            __LINE__, typeName().c_str(), id.c_str(), code, details.c_str(), used);
    }
    Channel::activate(false);
    answerTime = at;
    answered = true;
    answerCode = code;
    answerReason = details;
    if (kind == RealTime)
        answerContentType = code == 200 ? "application/sdp" : "text/plain";
    else if (hlsMeta)
        answerContentType = code == 200 && !context_->debug ? "application/x-mpegURL" : "text/plain";
    else
        answerContentType = code == 200 ? "video/mp4" : "text/plain";
    // A failure usually comes without a body, so the reason, such as "Meta Request Failed", is
    // sent as the text.
    answerBody = body.empty() ? details : body;
    playListName = metaData_->segmentsSummary;
    buildOverloadBody();
    if (listener_ != nullptr)
        listener_->onChannelEvent(shared_from_this(), -1, -1);
    context_->loadProtectionParams(url, gslbEncryptUrl);
    // Cached segments are loaded for a successful Vod opening alone, and after the listener was
    // told, so the player's answer does not wait for them.
    if (kind == Vod && code == 200)
        loadCachedSegments();
}

// Gives a 200 answer the playlist type whatever respondOpen chose, for example "video/mp4" for a
// file channel; debug mode makes it plain text. Other codes keep their type.
void SourceChannel::settleContentType() {
    if (answerCode == 200)
        answerContentType = context_->debug ? "text/plain" : "application/x-mpegURL";
}

void SourceChannel::buildOverloadBody() {
    if (!overloadProtect)
        return;
    // The sign is changed in the context itself, so later readers, such as recordServerError, see
    // the positive code as well: -503 becomes 503.
    if (context_->gslbServerErrorCode < 0)
        context_->gslbServerErrorCode = -context_->gslbServerErrorCode;
    json::Value body(json::objectValue);
    body["errCode"] = json::Value(context_->gslbServerErrorCode);
    overloadAnswer = body.toFastString();
}

// Keeps a response if it is a gslb reply (kind 1) with an error code, carries the "orvu-auth"
// header, or has status 403; others are ignored. The gslb code takes precedence over the HTTP
// status.
void SourceChannel::recordServerError(int32_t kind, const core::tarnel::HttpDownloader& downloader) {
    const bool gslbError = kind == 1 && context_->gslbServerErrorCode != 0;
    auto auth = downloader.responseHeaders.find("orvu-auth");
    const bool noAuth = auth == downloader.responseHeaders.end();
    if (!gslbError && noAuth && downloader.responseCode != 403)
        return;
    const int32_t code = gslbError ? context_->gslbServerErrorCode : downloader.responseCode;
    // Records are grouped by kind and code, so a 403 is filed under the kind's name followed by
    // "_403", and repeats are appended in order of arrival.
    const std::string key = std::string(ServerErrorInfo::kindName(kind)) + "_" + std::to_string(code);
    auto info = std::make_shared<ServerErrorInfo>();
    info->kind = kind;
    info->code = code;
    if (!noAuth)
        info->info = auth->second;
    info->url = downloader.url;
    statData_->responseErrors[key].push_back(std::move(info));
}

}  // namespace logic::base
