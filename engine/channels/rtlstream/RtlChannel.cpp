/*
 * Turns one RTMP source into a real-time channel that mixes payloads from the source with
 * sub-stream payloads from peers. Opening signs the play query and asks for CDN nodes, or goes
 * straight to the metadata for a debug link; the player gets its SDP once metadata and sequence
 * headers have come in. From then on payloads are queued per track under 64-bit times and go to
 * the outputs a fixed delay later, paced by a timer that restarts its time base with each new
 * stage. The `answered` flag divides these two phases: the track and sub-stream layout can change
 * only before it is set, and payloads are queued only after.
 */
#include "engine/channels/rtlstream/RtlChannel.h"

#include <boost/asio/post.hpp>
#include <cinttypes>
#include <cstdlib>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/base/Peer.h"
#include "engine/channels/base/StatData.h"
#include "engine/channels/live/LiveChannel.h"
#include "engine/channels/rtlstream/HttpOut.h"
#include "engine/channels/rtlstream/RTPOut.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/videoMetaData.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Session.h"
#include "engine/protocols/base/StreamControlRequest.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::rtlstream {

using core::common::Log;
using protocol::base::StreamControlRequest;

namespace {

// Tags of the channel's own timers (the base's are negative).
constexpr int32_t kRtlMetaTimeoutTag = 0x7100;
constexpr int32_t kRtlInvestigationTag = 0x7101;
// Dispatch timers carry their stage as tag, from 1 up; stages stay below this.
constexpr int64_t kRtlStageSpan = 65536;
// One full turn of a 32-bit millisecond timestamp. An extended time is the number of wraps times
// this plus the low 32 bits: one wrap and a timestamp of 10 give 4294967306.
constexpr uint64_t kRtlWrap = 4294967296ULL;

}  // namespace

Channel::Channel(const std::string& channelUrl, Services services, logic::base::EventListener* listener)
    : SourceChannel(RealTime, channelUrl, channelUrl, std::move(services), listener),
      SubStreams(static_cast<SubStreamHost&>(*this)) {
    // Both timers exist from construction on, so close() and the destructor can cancel them
    // without a null check, even if open() never ran or failed.
    dispatchTimer_ = std::make_unique<protocol::base::Timer>(SourceChannel::ioService(), clock());
    investigationTimer_ = std::make_unique<protocol::base::Timer>(SourceChannel::ioService(), clock());
    lastCdnRefresh = now();
}

Channel::~Channel() {
    dispatchTimer_->cancel();
    investigationTimer_->cancel();
}

// An rtmp address is accepted as it is. Any other address must pass the live channel's own test
// and also carry scheme=rtmp in its query. With the feature disabled the answer is false before
// the address is even parsed.
bool Channel::isRealTimeRequest(const std::string& url, const json::Value& params, bool enabled) {
    if (!enabled)
        return false;
    core::tarnel::Url parsed;
    parsed.parse(url);
    if (parsed.scheme == "rtmp")
        return true;
    auto scheme = parsed.query.find("scheme");
    return logic::live::Channel::isLiveRequest(url, params) && scheme != parsed.query.end() &&
           scheme->second == "rtmp";
}

logic::base::ChannelMaker Channel::maker(Services services, logic::base::ChannelMaker other) {
    // Read out before `services` is moved into makerOf below. The lambda keeps this raw pointer
    // and reads the flag on each call, so a later change of the setting applies to the next
    // request, and the enviroment has to outlive the maker.
    core::tarnel::Enviroment* enviroment = services.enviroment;
    auto accepts = [enviroment](const std::string& address, const json::Value& params) {
        return isRealTimeRequest(address, params, enviroment != nullptr && enviroment->rtlStreamEnabled);
    };
    // Only this channel speaks RTMP; the others would fetch the address over HTTP.
    auto others = [other = std::move(other)](
                      const std::string& address, const json::Value& params,
                      const std::map<std::string, std::string>& headers,
                      logic::base::EventListener* listener) -> std::shared_ptr<logic::base::Channel> {
        // rfind with position 0 tests only the start of the address, so an rtmp address inside a
        // query does not match.
        if (address.rfind("rtmp:", 0) == 0) {
            Log::warning("logic::rtlstream::Channel(%d)::Real-time streams are off, refuse %s", __LINE__,
                         core::tarnel::redactUrl(address).c_str());
            return nullptr;
        }
        return other ? other(address, params, headers, listener) : nullptr;
    };
    return makerOf(std::move(services), false, makes<Channel>(), accepts, others);
}

// Returns true once the requests are under way; the player's answer comes later through
// respondOpen. The stream id must be read before signStreamQuery, which hashes it.
bool Channel::open() {
    if (!SourceChannel::open())
        return false;
    context_->playType = "stream";
    metaTimerArmed_ = false;
    auto& query = playUrl_->query;
    auto found = query.find("stream_id");
    streamId = found == query.end() ? std::string() : found->second;
    if (auto role = query.find("p2prole"); role != query.end()) {
        char* end = nullptr;
        // The whole value has to be a number: "3" gives sub-stream 3, while "3x" or an empty value
        // gives kNoUploadSubStream. Without the parameter the member keeps the value it had.
        const long value = std::strtol(role->second.c_str(), &end, 10);
        const bool parsed = !role->second.empty() && end != nullptr && *end == '\0';
        uploadSubStream = parsed ? static_cast<int32_t>(value) : kNoUploadSubStream;
    }
    debugLink = query.count("debuglink") > 0;
    if (debugLink) {
        // A debug link is itself the source address, so the GSLB request and the signature are
        // skipped. The query is cleared on a copy, because playUrl_ must keep its parameters.
        core::tarnel::Url bare = *playUrl_;
        bare.query.clear();
        metaData_->metaUrl = bare.toString();
        lastCdnRefresh = now();
        requestMeta();
        return true;
    }
    const auto& settings = enviroment();
    query["format"] = "1";
    query["expect"] = settings.defaultGslbExpect;
    query["vrn"] = "1022";
    query["vrnid"] = settings.moduleId;
    query["appid"] = settings.externalAppId;
    signStreamQuery();
    requestGslb();
    lastCdnRefresh = now();
    return true;
}

// Writes tm and key into the play query, replacing earlier values, so it can be called again for
// each refresh. The key is the MD5 of "streamId,tm,secret", where the secret is looked up by the
// splatid parameter. With a server time of 1000 the query gets tm=1300, and the hash must use that
// same number.
void Channel::signStreamQuery() {
    auto& query = playUrl_->query;
    const int64_t serverTime = services_.authorization != nullptr ? services_.authorization->serverTimeNow()
                                                                  : enviroment().serverTimeNow();
    const int64_t tm = serverTime + 300;
    auto platform = query.find("splatid");
    const std::string key =
        services_.streamKeys == nullptr
            ? std::string()
            : services_.streamKeys->keyFor(platform == query.end() ? std::string() : platform->second);
    query["tm"] = std::to_string(tm);
    query["key"] = core::common::md5Hex(streamId + "," + std::to_string(tm) + "," + key, false);
}

void Channel::close() {
    SourceChannel::close();
    dispatchTimer_->cancel();
    investigationTimer_->cancel();
    // No more of the stream comes: progressive answers end now rather than hold their players, and
    // this channel, for as long as the connections stay up.
    for (const auto& [output, flags] : outputs_) {
        // Only progressive HTTP outputs are ended here; the cast yields null for the other kinds
        // and they are passed over.
        if (auto* progressive = dynamic_cast<HttpPDOut*>(output))
            progressive->finish();
    }
}

// Opens the node pool and starts the wait for metadata. After the player has been answered it only
// reopens the CDN side, since a second answer must not be sent.
void Channel::requestMeta() {
    logic::base::Channel::activate(false);
    if (answered) {
        if (nodePool_)
            nodePool_->reopenCdn();
        return;
    }
    if (!nodePool_ || !nodePool_->open()) {
        context_->channelErrorCode = kInternalProtocolFailed;
        respondOpen(500, "Internal Protocol Failed", "");
        return;
    }
    // Counted from the first opening: the refreshes of a dead source must not put the answer off
    // for ever.
    if (!metaTimerArmed_) {
        metaTimerArmed_ = true;
        armTimer(kRtlMetaTimeoutTag, *requestTimer_, kMetaTimeout);
    }
}

// Timers are told apart by object first and then by tag. requestTimer_ is shared with the base
// class, so its tag must match as well, and whatever is not recognised goes on to the base. A
// non-zero error means no action for the channel's own timers.
void Channel::onTimer(int32_t tag, protocol::base::Timer& timer, int error) {
    if (&timer == requestTimer_.get() && tag == kRtlMetaTimeoutTag) {
        // The answer may have gone out, or the channel may have closed, between arming and firing;
        // in both cases the timeout has nothing left to report.
        if (error == 0 && opened && !answered) {
            context_->channelErrorCode = kMetaRequestFailed;
            respondOpen(500, "Meta Request Failed", "");
        }
        return;
    }
    if (&timer == dispatchTimer_.get()) {
        if (error == 0)
            onSampleDispatch(static_cast<uint32_t>(tag));
        return;
    }
    if (&timer == investigationTimer_.get() && tag == kRtlInvestigationTag) {
        if (error == 0 && opened)
            schedule(false);
        return;
    }
    SourceChannel::onTimer(tag, timer, error);
}

void Channel::attachOutput(logic::base::Media* output, bool remove) {
    if (output == nullptr)
        return;
    if (remove) {
        removeOutput(output);
        return;
    }
    firstSegmentRequestTime = now();
    addOutput(output);
}

bool Channel::supportSubStream(int32_t, const logic::base::SubStreamDetails*) {
    return true;
}

// Sizes trackQueues, which pushPayload and updateMeta index by channel number. Once the player has
// its SDP the layout is fixed: a different count is logged and otherwise ignored. A negative count
// gives no queues.
void Channel::setChannels(int count, const uint32_t* codes) {
    if (answered) {
        if (count != getChannelCount())
            Log::operationFailed("setChannels", __LINE__);
        return;
    }
    RTMPSourceForMultiMediaAdapter::setChannels(count, codes);
    trackQueues.resize(static_cast<size_t>(std::max(count, 0)));
}

// Needs setChannels first, because without channels the sub-streams are not initialised and the
// call only logs an error. After the answer the count can no longer change.
void Channel::setSubStreamCnt(int32_t count, const logic::base::SubStreamDetails*) {
    if (answered) {
        if (count != static_cast<int32_t>(subStreamCount))
            Log::operationFailed("setSubStreamCnt", __LINE__);
        return;
    }
    if (getChannelCount() == 0) {
        Log::error("logic::rtlstream::Channel(%d)::Could not init substream: no channel info!", __LINE__);
        return;
    }
    init(static_cast<uint32_t>(std::max(count, 0)));
}

void Channel::updateMeta(int, const uint8_t*, size_t) {
    if (!answered)
        Log::error("logic::rtlstream::Channel(%d)::Unexpected called for another version of updateMeta",
                   __LINE__);
}

// Hands the metadata to both base classes first, then derives how many milliseconds one sample of
// each track lasts. Video at 25 frames per second gives 1000 / 25 = 40. Audio counts 1024 samples
// per frame, so 44100 Hz gives 1024000 / 44100 = 23. An unknown rate falls back to 30 for video
// and 20 for audio.
void Channel::updateMeta(const uint8_t* bytes, size_t length) {
    MetadatafromRTMP::updateMeta(bytes, length);
    RTMPSourceForMultiMediaAdapter::updateMeta(bytes, length);
    for (size_t i = 0; i < trackQueues.size(); ++i) {
        const uint32_t type = getChannelType(static_cast<int>(i));
        uint32_t interval = 0;
        if (type < 64) {
            const double rate = videoMeta() ? videoMeta()->frameRate : 0;
            interval = rate > 0 ? static_cast<uint32_t>(1000 / rate) : 30;
            Log::info(
                "logic::rtlstream::Channel(%d)::Video channel %d has updated its sampling interval to %d ms",
                __LINE__, static_cast<int>(i), static_cast<int>(interval));
        } else if (type < 128) {
            const int rate = audioMeta() ? audioMeta()->getSampleRate() : 0;
            interval = rate > 0 ? static_cast<uint32_t>(1024000 / rate) : 20;
            Log::info(
                "logic::rtlstream::Channel(%d)::Audio channel %d has updated its sampling interval to %d ms",
                __LINE__, static_cast<int>(i), static_cast<int>(interval));
        } else {
            continue;
        }
        trackQueues[i].samplingInterval = interval;
        // This maximum only grows, even if a later update shortens the intervals. onSampleDispatch
        // uses it as the longest pause between two runs.
        largestSamplingInterval = std::max(largestSamplingInterval, interval);
    }
    if (!answered)
        tryInit();
}

// Called after each metadata update and source payload until it succeeds. Video needs its sequence
// header, and audio, if announced, needs its own too; a stream without video needs audio metadata
// and header. True means that an answer was given, which includes the 500 sent when no SDP could
// be built.
bool Channel::tryInit() {
    if (answered)
        return false;
    if (videoMeta()) {
        if (!videoHeader() || (audioMeta() && !audioHeader()))
            return false;
    } else if (!audioMeta() || !audioHeader()) {
        return false;
    }
    // From here on pushPayload queues payloads instead of feeding them to the adapter, and
    // setChannels and setSubStreamCnt refuse changes.
    answered = true;
    Log::info("logic::rtlstream::Channel(%d)::Channel %s has been inited from base rtmp source", __LINE__,
              core::tarnel::redactUrl(url).c_str());
    if (subStreamCount == 0)
        Log::warning("logic::rtlstream::Channel(%d)::Channel %s do not support sub stream", __LINE__,
                     core::tarnel::redactUrl(url).c_str());
    dispatchDelay = kDispatchDelay;
    cacheHorizon = kCacheHorizon;
    // The max keeps a factor of 0 from dividing by zero. pushPayload runs the detection after more
    // than half of this period in stream time.
    detectionPeriod = kDispatchDelay / std::max<uint32_t>(detectionFactor, 1) + 2;
    // Stages count from 1, so 0 lets the first payload with a time above 0 start the dispatch.
    dispatchStage = 0;
    lastDetectionTimestamp = 0;
    newestTimestamp = 0;
    investigationState = 0;
    lastInvestigation = 0;
    if (!onMetaReady()) {
        context_->channelErrorCode = kInternalProtocolFailed;
        respondOpen(500, "Internal Protocol Failed", "");
    }
    return true;
}

// Builds the SDP section for one kind of track, or an empty string if there is no such track or
// the builder fails. With several channels of the kind the last one is named in the control line:
// video at index 0 and audio at index 1 give "_0" and "_1" after the channel id.
std::string Channel::sdpPart(bool video) const {
    int last = -1;
    for (int i = 0; i < getChannelCount(); ++i) {
        const uint32_t type = getChannelType(i);
        if (video ? type < 64 : (type >= 64 && type < 128))
            last = i;
    }
    if (last < 0)
        return std::string();
    std::string part;
    const bool built = video ? logic::stream::buildVideoSdp(videoMeta().get(), part, -1)
                             : logic::stream::buildAudioSdp(audioMeta().get(), part, -1);
    if (!built)
        return std::string();
    return part + "a=control:" + id + "_" + std::to_string(last) + "\r\n";
}

bool Channel::onMetaReady() {
    metaData_->p2pGroupId = streamId + "_stream_v1_" + kPlaylistVersionTag;
    // The chain stops at the first step that fails. A failure is only logged, as the stream can
    // still be played from its source without peers.
    if (!nodePool_ || !nodePool_->closeP2pManagers() || !nodePool_->reopenP2p())
        Log::error("logic::rtlstream::Channel(%d)::p2p pool could not opened for id %s", __LINE__,
                   metaData_->p2pGroupId.c_str());
    mediaStartTime = now();
    if (const auto& header = videoHeader()) {
        size_t length = 0;
        if (const uint8_t* record = sequenceHeaderPayload(header->data(), header->size(), false, length))
            setVideoConfig(record, length);
    }
    if (const auto& header = audioHeader()) {
        size_t length = 0;
        if (const uint8_t* config = sequenceHeaderPayload(header->data(), header->size(), true, length))
            setAudioConfig(config, length);
    }
    // One kind of track is enough for an answer; only when both parts are empty does tryInit send
    // the error.
    const std::string body = sdpPart(true) + sdpPart(false);
    if (body.empty())
        return false;
    respondOpen(200, "OK", body);
    return true;
}

// Carries the track's newest time past the 32-bit limit. A step back of at least half the range
// counts as a wrap: after 4294967290 a timestamp of 10 lies 4294967280 lower, so the newest time
// becomes 4294967306. A small step back, such as 4000 after 5000, is a late payload and leaves the
// newest time alone.
void Channel::extendTimestamp(TrackQueue& queue, int64_t timestamp, int32_t subStream) {
    const auto t = static_cast<uint32_t>(timestamp);
    const auto low = static_cast<uint32_t>(queue.newestTimestamp);
    uint64_t wraps = queue.newestTimestamp >> 32;
    if (t < low && low - t >= 2147483648u) {
        wraps += 1;
        Log::info(
            "logic::rtlstream::Channel(%d)::Play time has been wrapped to %lld in substream %d of channel "
            "%s ",
            __LINE__, static_cast<long long>(wraps * kRtlWrap + t), subStream, id.c_str());
        queue.newestTimestamp = (wraps << 32) | t;
    } else if (t > low) {
        queue.newestTimestamp = (wraps << 32) | t;
    }
}

// Credits the bytes to the first stable peer if there is one; the channel's own statistics count
// them either way.
void Channel::countSourceBytes(int64_t bytes) {
    if (!stablePeers.empty())
        stablePeers.front()->countReceivedBytes(now(), bytes);
    statData_->countReceive(now(), false, 1, 0, bytes);
}

// A negative sub-stream marks data of the source itself, other values a sub-stream. After the
// checks the payload gets its 64-bit time, goes into the track's queue and may start a new
// dispatch stage. The outputs receive it later, from dispatchTrack.
void Channel::pushPayload(const logic::base::PayloadBuffer& buffer, int channelIndex, int64_t timestamp,
                          int32_t subStream) {
    if (channelIndex < 0 || static_cast<size_t>(channelIndex) >= trackQueues.size()) {
        logic::base::Media::pushPayload(nullptr, 0, channelIndex, timestamp, subStream);
        return;
    }
    if (!buffer)
        return;
    if (subStream >= 0 && static_cast<uint32_t>(subStream) >= subStreamCount) {
        // A peer names the sub-stream: a wrong one is its fault, not ours to end the process for.
        Log::error("logic::rtlstream::Channel(%d)::Unexpected substream %d in channel %s", __LINE__,
                   subStream, id.c_str());
        return;
    }
    if (!answered) {
        // Before the answer only source payloads are of use, since they can bring the headers
        // tryInit waits for. Sub-stream payloads are dropped until then.
        if (subStream < 0) {
            RTMPSourceForMultiMediaAdapter::pushPayload(buffer->data(), buffer->size(), channelIndex,
                                                        timestamp, subStream);
            tryInit();
        }
        return;
    }
    const auto track = static_cast<size_t>(channelIndex);
    TrackQueue& queue = trackQueues[track];
    extendTimestamp(queue, timestamp, subStream);
    const uint64_t wraps = queue.newestTimestamp >> 32;
    // Uses the wrap count just updated by extendTimestamp, so this must come after that call.
    const uint64_t n = wraps * kRtlWrap + static_cast<uint32_t>(timestamp);
    const auto bytes = static_cast<int64_t>(buffer->size());

    if (subStream >= 0 && subStream == uploadSubStream) {
        auto& cache = queue.uploadCache;
        // The cache stays in time order because a payload older than its last entry is not stored.
        // oldestUploadTimestamp relies on this when it reads the front, and so does the trimming
        // to cacheHorizon.
        if (cache.empty() || n >= cache.back().first)
            cache.emplace_back(n, buffer);
        while (!cache.empty() && cache.front().first + cacheHorizon < n)
            cache.pop_front();
    }
    if (subStream < 0) {
        auto& source = queue.sourcePayloads;
        // dispatchTrack takes the front of this list as the oldest entry, so a payload that goes
        // back in time is dropped, while an equal time is kept. Its bytes are counted all the
        // same, as they were received.
        if (!source.empty() && n < source.back().first) {
            Log::error("logic::rtlstream::Channel(%d)::Detected an rewinded timestamp: %lld, current %lld ",
                       __LINE__, static_cast<long long>(n), static_cast<long long>(source.back().first));
        } else {
            source.emplace_back(n, buffer);
        }
        countSourceBytes(bytes);
    } else {
        StreamStatus& status = *subStreams[static_cast<size_t>(subStream)];
        if (static_cast<int64_t>(n) < status.newestTimestamp)
            Log::operationFailed("pushPayload", __LINE__);
        status.newestTimestamp = std::max<int64_t>(status.newestTimestamp, static_cast<int64_t>(n));
        // Kept sorted by time, so sub-streams arriving at different speeds are merged into one
        // order per track.
        queue.subStreamPayloads.emplace(n, buffer);
        if (status.peer) {
            status.peer->countReceivedBytes(now(), bytes);
            statData_->countReceive(now(), false, 2, 0, bytes);
        } else {
            // A sub-stream without a peer is counted as source traffic.
            countSourceBytes(bytes);
        }
    }
    updateChannelState();

    if (n > newestTimestamp) {
        newestTimestamp = n;
        // A stage covers 65536 ms of stream time: 200000 / 65536 + 1 gives stage 4. Each new stage
        // pairs a stream time with the clock again, which keeps drift between the two from
        // building up.
        const auto stage = static_cast<uint32_t>(n / kRtlStageSpan + 1);
        if (stage > dispatchStage) {
            dispatchStage = stage;
            stageTimestamp = static_cast<int64_t>(n);
            stageClock = now();
            std::weak_ptr<SourceChannel> weak = weak_from_this();
            // The posted handler holds a shared pointer, so the channel lives until it has run.
            // Posting also keeps the dispatch from running inside this push.
            if (auto self = std::static_pointer_cast<Channel>(weak.lock()))
                boost::asio::post(SourceChannel::ioService(),
                                  [self, stage] { self->onSampleDispatch(stage); });
            Log::info("logic::rtlstream::Channel(%d)::Start new dispatch peroid in %lld (stage %d) ",
                      __LINE__, static_cast<long long>(n), static_cast<int>(stage));
        }
        if (lastDetectionTimestamp == 0)
            lastDetectionTimestamp = newestTimestamp;
        if (lastDetectionTimestamp + detectionPeriod / 2 < newestTimestamp) {
            detectionCheck(newestTimestamp, false);
            lastDetectionTimestamp = newestTimestamp;
        }
    } else {
        if (n + 2ULL * cacheHorizon < newestTimestamp)
            Log::operationFailed("pushPayload", __LINE__);
        // This track's newest time lies more than dispatchDelay behind the newest of the channel.
        // Its due entries are sent at once instead of waiting for the timer.
        if ((queue.newestTimestamp & 0xffffffffULL) + (queue.newestTimestamp >> 32) * kRtlWrap +
                dispatchDelay <
            newestTimestamp) {
            Log::warning("logic::rtlstream::Channel(%d)::Dispatch channel %d by timeout push at %lld",
                         __LINE__, channelIndex, static_cast<long long>(newestTimestamp));
            queue.nextDispatchTime = dispatchTrack(track, static_cast<int64_t>(newestTimestamp));
        }
    }
    if (subStream == uploadSubStream)
        upload(buffer, channelIndex, static_cast<uint32_t>(timestamp));
}

// Payloads in this form are discarded. The first call and then one in 100000 is logged, so a busy
// stream does not flood the log.
void Channel::pushPayload(const uint8_t*, size_t, int, int64_t, int32_t) {
    static uint64_t calls = 0;
    if (calls++ % 100000 == 0)
        Log::error("logic::rtlstream::Channel(%d)::Unexpected called for another version of pushPayload",
                   __LINE__);
}

// Merges the two queues of a track by time and sends what is due, returning the stream time at
// which to look again. With a delay of 1000, an entry at 5000 is due at 6000: a call with time
// 5900 returns 6000 and sends nothing, a call with 6000 sends it.
int64_t Channel::dispatchTrack(size_t track, int64_t time) {
    TrackQueue& queue = trackQueues[track];
    auto& map = queue.subStreamPayloads;
    auto& list = queue.sourcePayloads;
    while (!map.empty() || !list.empty()) {
        // On equal times the sub-stream payload goes first.
        const bool fromMap = list.empty() || (!map.empty() && map.begin()->first <= list.front().first);
        const uint64_t at = fromMap ? map.begin()->first : list.front().first;
        const int64_t due = static_cast<int64_t>(at) + dispatchDelay;
        if (due > time)
            return due;
        // The queue entry keeps the buffer alive while the outputs read it.
        logic::base::PayloadBuffer payload = fromMap ? map.begin()->second : list.front().second;
        if (fromMap)
            map.erase(map.begin());
        else
            list.pop_front();
        RTMPSourceForMultiMediaAdapter::pushPayload(payload->data(), payload->size(), static_cast<int>(track),
                                                    static_cast<int64_t>(at), -1);
    }
    // Nothing is queued, so the next look is one sample later.
    return time + queue.samplingInterval;
}

// Sends what is due on each track, then arms the timer again with the same stage as tag. When a
// newer stage has begun, a late timer of the old one ends here, so that two chains do not run side
// by side.
void Channel::onSampleDispatch(uint32_t stage) {
    if (!opened || stage != dispatchStage) {
        Log::info("logic::rtlstream::Channel(%d)::Dispatch route for stage %d has ended", __LINE__,
                  static_cast<int>(stage));
        return;
    }
    // The present stream time: the stage's first timestamp plus the milliseconds since then, as
    // the clock counts microseconds. A stage begun at 65600 stands at 65640 after 40000
    // microseconds.
    const int64_t q = stageTimestamp + (now() - stageClock) / 1000;
    int64_t r = q + largestSamplingInterval;
    for (size_t i = 0; i < trackQueues.size(); ++i) {
        TrackQueue& queue = trackQueues[i];
        if (queue.nextDispatchTime > q)
            continue;
        queue.nextDispatchTime = dispatchTrack(i, q);
        r = std::min(r, queue.nextDispatchTime);
    }
    if (q >= r)
        Log::operationFailed("onSampleDispatch", __LINE__);
    // Waits at least 1 ms, so an overdue track cannot make the timer spin without a pause.
    armTimer(static_cast<int32_t>(stage), *dispatchTimer_, q >= r ? 1 : static_cast<int32_t>(r - q));
}

void Channel::onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>& session) {
    const bool stable = session->isStable();
    // Read before the base class handles the session, so that onStableOpened learns whether a
    // stable peer was there beforehand.
    const bool hadStable = !stablePeers.empty();
    SourceChannel::onProtocolSessionOpen(session);
    if (stable)
        onStableOpened(hadStable);
    else
        onCandidateOpened(session);
}

void Channel::onProtocolSessionClose(const std::shared_ptr<protocol::base::Session>& session) {
    // The index is asked for before the base class handles the close, and dropPeer acts on it only
    // afterwards. A negative value means there is nothing to drop.
    const int32_t fed = onClosing(session);
    SourceChannel::onProtocolSessionClose(session);
    if (fed >= 0)
        dropPeer(static_cast<size_t>(fed));
}

void Channel::onProtocolSessionStreamStatus(const std::shared_ptr<protocol::base::Session>& session,
                                            const protocol::base::StreamControlEvent& status) {
    onStreamStatus(session, status);
}

void Channel::schedule(bool shareOnly) {
    if (!opened)
        return;
    // The activity time moves on only while an output is attached, so scheduling alone does not
    // make an unwatched channel look used.
    if (outputCount() > 0)
        activeTime = now();
    SubStreams::schedule(shareOnly);
}

// Gives the extended 64-bit time of the oldest cached upload payload. On false, for an unknown
// track or an empty cache, `timestamp` is left untouched.
bool Channel::oldestUploadTimestamp(size_t track, uint64_t& timestamp) const {
    if (track >= trackQueues.size() || trackQueues[track].uploadCache.empty())
        return false;
    timestamp = trackQueues[track].uploadCache.front().first;
    return true;
}

// Without a stable peer the stream has no source: the CDN nodes are asked for again.
void Channel::refreshCdn() {
    if (debugLink)
        requestMeta();
    else if (gslbClient_) {
        // The signature of the open expires 300 s after it: every refresh is signed anew.
        signStreamQuery();
        requestGslb();
    }
}

void Channel::sampleStatistics() {
    statData_->updateReceiveSpeeds(now(), false);
    statData_->updateSendSpeed(now());
}

void Channel::countUpload(int64_t bytes) {
    statData_->countSend(now(), 2, 0, bytes);
}

// When it fires, onTimer calls schedule(false), provided the channel is still open.
void Channel::armInvestigation(int32_t milliseconds) {
    armTimer(kRtlInvestigationTag, *investigationTimer_, milliseconds);
}

}  // namespace logic::rtlstream
