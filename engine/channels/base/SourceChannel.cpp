// Life cycle of a source channel: construction, open with its parameters and signature, the periodic
// check, pause and resume, buffering notes, activation and close.

#include "engine/channels/base/SourceChannel.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cmath>
#include <thread>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/base/BlockRequestSchedule.h"
#include "engine/channels/base/Peer.h"
#include "engine/channels/base/PieceIntake.h"
#include "engine/channels/base/StatData.h"
#include "engine/channels/gslb/GslbKwal.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Time.h"
#include "engine/front/storage/Bucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Session.h"
#include "engine/tools/reports/CdnQuality.h"
#include "engine/tools/reports/ClientTraffic.h"
#include "engine/tools/reports/ReportClient.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::base {

namespace {

// In milliseconds. onCheckTimer arms the next wait after its own work, so the time that work takes
// adds to the gap between two checks.
constexpr int32_t kCheckInterval = 3000;

// The text form of a JSON member, as a query value or a parameter read as text.
std::string textOf(const json::Value& value) {
    switch (value.type()) {
        case json::nullValue:
            // Null becomes empty text, in which millisecondsOf finds no number and so returns its
            // fallback.
            return {};
        case json::stringValue:
        case json::numberValue:
            return value.asString();
        case json::booleanValue:
            return value.asBool() ? "true" : "false";
        case json::intValue:
        case json::int64Value:
            return std::to_string(value.asInt64());
        case json::uintValue:
        case json::uint64Value:
            return std::to_string(value.asUInt64());
        case json::realValue: {
            const double number = value.asDouble();
            // A whole number is written without decimals, so 12.0 gives "12" while 12.5 gives
            // "12.500000". The 1e15 bound keeps the cast to int64_t in range, and NaN fails the
            // comparison with its own floor and goes to the line below.
            if (std::floor(number) == number && std::fabs(number) < 1e15)
                return std::to_string(static_cast<int64_t>(number));
            return std::to_string(number);
        }
        default:
            return value.toFastString();
    }
}

// Seconds given as text or number, kept as milliseconds; `fallback` when absent or unreadable.
int64_t millisecondsOf(const json::Value& params, const char* key, int64_t fallback) {
    if (!params.isObject() || !params.isMember(key))
        return fallback;
    const std::string text = textOf(params[key]);
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // No leading number, an infinity, a NaN or a huge value gives the fallback; the 9e12 bound
    // keeps the product with 1000 inside int64_t. Text after a number is ignored, so "12.5s" still
    // counts as 12.5.
    if (end == text.c_str() || !std::isfinite(seconds) || std::fabs(seconds) > 9e12)
        return fallback;
    // "12.5" becomes 12500. Fractions of a millisecond are cut off and negative values pass
    // through, "-5" giving -5000.
    return static_cast<int64_t>(seconds * 1000);
}

}  // namespace

// Needs a non-null ioService and enviroment, since both are dereferenced here. Nothing is started:
// timers and shared ownership come into play in open, which has to run after a shared pointer
// holds the channel.
SourceChannel::SourceChannel(int32_t type, const std::string& channelUrl, const std::string& playAddress,
                             Services services, logic::base::EventListener* listener)
    : Channel(channelUrl),
      services_(std::move(services)),
      listener_(listener),
      context_(std::make_unique<core::tarnel::Context>()),
      metaData_(std::make_unique<core::tarnel::MetaData>()),
      playUrl_(std::make_unique<core::tarnel::Url>()),
      statData_(std::make_unique<StatData>()) {
    // Has to be settled before the timers are built and before now() is called, as both
    // dereference the clock.
    if (services_.clock == nullptr)
        services_.clock = &protocol::base::Clock::steady();
    kind = type;
    playUrl_->parse(playAddress);
    metaData_->sourceUrl = channelUrl;
    metaData_->channelType = static_cast<uint32_t>(type);
    metaData_->channelName = id;
    auto& io = *services_.ioService;
    requestTimer_ = std::make_unique<protocol::base::Timer>(io, *services_.clock);
    checkTimer_ = std::make_unique<protocol::base::Timer>(io, *services_.clock);
    retryTimer_ = std::make_unique<protocol::base::Timer>(io, *services_.clock);
    reportClient_ =
        std::make_shared<tools::collector::ReportClient>(io, *services_.enviroment, *context_, *metaData_);
    reportTraffic_ = std::make_unique<tools::collector::ClientTraffic>();
    createTime = now();
    lastIndexReportTime = lastTrafficFlushTime = createTime;
}

SourceChannel::~SourceChannel() {
    // Runs again even after an explicit close, so closeChannel has to tolerate pointers already
    // dropped and an empty segment list. A virtual call made from here reaches this class's
    // version, not a subclass's override.
    closeChannel();
}

int64_t SourceChannel::now() const {
    return services_.clock->now();
}

void SourceChannel::applyOpenParams(const json::Value& params, const json::Value& customContextParams,
                                    const std::map<std::string, std::string>& headers) {
    // Anything but an object is replaced by an empty object, so the isMember lookups here and in
    // open need no further type check.
    openParams = params.isObject() ? params : json::Value(json::objectValue);
    taskid = openParams.isMember("taskid") ? textOf(openParams["taskid"]) : std::string();
    metaData_->taskId = taskid;
    if (openParams.isMember("icp"))
        icpCode = static_cast<int32_t>(std::strtol(textOf(openParams["icp"]).c_str(), nullptr, 10));
    metaData_->rangeParamsSupported = icpCode == 0;
    // An explicit parameter wins, even when it is 0. Without one, a protection flag that is
    // already set selects state 2.
    if (openParams.isMember("overLoadProtect"))
        overloadState =
            static_cast<int>(std::strtol(textOf(openParams["overLoadProtect"]).c_str(), nullptr, 10));
    else if (overloadProtect)
        overloadState = 2;
    context_->applyOpenParams(openParams, customContextParams, headers);
}

void SourceChannel::signPlayUrl() {
    signQuery(playUrl_->query);
}

// Overwrites earlier signature entries, so a query can be signed again. The digest covers "vrnid",
// "splatid", "vrn" and "vrntm", and "splatid" is taken from the query as it stands, so it has to
// be in place before this call.
void SourceChannel::signQuery(std::map<std::string, std::string>& query) const {
    const auto& settings = enviroment();
    query["vrn"] = "1022";
    query["vrnid"] = settings.moduleId;
    query["appid"] = settings.externalAppId;
    // The server's time is used so that a wrong clock on the device does not shift "vrntm"; the
    // authorization's value is preferred to the environment's.
    const int64_t serverTime = services_.authorization != nullptr ? services_.authorization->serverTimeNow()
                                                                  : settings.serverTimeNow();
    query["vrntm"] = std::to_string(serverTime + 300);
    std::string text;
    // The order of the keys and the comma after each value are part of the signed text, and a
    // missing key leaves an empty field. With vrnid 7, no splatid and a server time of 1000 the
    // text is "7,,1022,1300," before the suffix is added.
    for (const char* key : {"vrnid", "splatid", "vrn", "vrntm"}) {
        auto found = query.find(key);
        text += (found == query.end() ? std::string() : found->second) + ",";
    }
    query["vrnkey"] = core::common::md5Hex(text + signatureSuffix, false);
}

// Also serves a reopen: counters and first-time flags go back to their start, and the earlier pool
// and GSLB client are closed before new ones replace them. It sends no GSLB or playlist request
// itself; startScheduling does that.
bool SourceChannel::open() {
    auto& settings = enviroment();
    // A reopen without a close in between keeps its slot; closeChannel sets -1 so that the next
    // open allocates a new one.
    if (stateSlot < 0)
        stateSlot = settings.allocChannelState(id);
    gslbTryTimes = checksumTryTimes = metaTryTimes = 0;
    context_->gslbServerResponseCode = 0;
    context_->gslbServerErrorCode = -1;
    checksumServerResponseCode = metaServerResponseCode = 0;
    missingSegmentRequests = 0;
    openTime = now();
    Channel::activate(false);
    lastSegmentRequestTime = 0;
    urgentSegmentId = -1;
    urgentIncompleteCount = 0;
    firstPieceReported = firstPeerPieceReported = false;
    firstSelectorReported = firstRtmfpServerReported = firstTrackerReported = firstGatherReported = false;
    reportClient_->start();

    // Closed explicitly, because dropping this pointer alone would not stop a pool that something
    // else still holds.
    if (nodePool_)
        nodePool_->close();
    nodePool_ = services_.nodePoolMaker
                    ? services_.nodePoolMaker(*this)
                    : std::make_shared<protocol::base::Pool>(settings, *context_, *metaData_,
                                                             *services_.ioService, this, *services_.clock);
    requestSchedule_ = std::make_shared<BlockRequestSchedule>(*this);
    // Every range request to a CDN node carries the engine signature, as the play address does.
    std::weak_ptr<SourceChannel> signer = weak_from_this();
    // The pool belongs to the channel, so a strong pointer in its callback would form a cycle that
    // keeps both alive. Once the channel is gone the callback leaves the address unsigned. A maker
    // may return no pool, hence the test.
    if (nodePool_)
        nodePool_->signUrl = [signer](core::tarnel::Url& url) {
            if (auto channel = signer.lock())
                channel->signQuery(url.query);
        };

    opened = true;
    answered = false;
    answerCode = 0;

    // Each field is its own fallback, so a parameter that is absent or unreadable leaves the
    // present value, -1 for the two positions by default.
    playerInitialPosition = millisecondsOf(openParams, "playpos", playerInitialPosition);
    playerSkipPosition = millisecondsOf(openParams, "skippos", playerSkipPosition);
    playerSkipDuration = millisecondsOf(openParams, "skipduration", playerSkipDuration);

    // The partner platform has a scheduling service of its own; any platform other than these two is
    // asked through the maker's service, but is not signed as the maker's own.
    const std::string from = openParams.isMember("from") ? textOf(openParams["from"]) : std::string();
    context_->defaultSource = from.empty() || from == "orvu";
    if (gslbClient_)
        gslbClient_->close();
    if (from == "kwal" || from == "6") {
        gslbClient_ = std::make_shared<logic::gslb::GslbKwal>(*services_.ioService, *services_.clock,
                                                              *context_, *metaData_, this);
    } else {
        // Kept under its concrete type until the members particular to it are set, then handed
        // over as the common base pointer.
        auto own = std::make_shared<logic::gslb::GslbOrvu>(*services_.ioService, *services_.clock, *context_,
                                                           *metaData_, settings, this);
        own->reportClient = reportClient_.get();
        // The callback holds a plain pointer, so the authorization has to outlive this GSLB
        // client.
        if (auto* authorization = services_.authorization)
            own->resyncTime = [authorization] { authorization->updateTime(); };
        gslbClient_ = std::move(own);
    }
    gslbClient_->channelOpenTime = openTime;

    // Read again here because open also settles the flag and the context's copy: "2" gives true
    // and state 2, "0" gives false and state 0. An absent parameter leaves both as applyOpenParams
    // left them.
    if (openParams.isMember("overLoadProtect")) {
        const int value =
            static_cast<int>(std::strtol(textOf(openParams["overLoadProtect"]).c_str(), nullptr, 10));
        overloadProtect = value > 0;
        overloadState = value;
        context_->overLoadProtected = value > 0;
    }
    if (checkDirectMode())
        metaData_->directMode = true;

    if (settings.customMediaParams.isObject()) {
        // These settings replace entries of the same name that came with the play address.
        for (const auto& name : settings.customMediaParams.getMemberNames())
            playUrl_->query[name] = textOf(settings.customMediaParams[name]);
    }
    settings.loadAppParams(playUrl_->query);
    context_->loadUrlParams(*playUrl_, settings);
    context_->channelId = id;
    // The reports name the open as a moment of the calendar, not of the channel's clock.
    context_->openTime = core::common::getCurrentTime();
    // The manager's count of channels made, which the reports carry as the channel's number.
    context_->ccid = sequence;
    // The bucket depends on the context's storage settings, known only now; reads go to the same one.
    intakeBucket_ = getBucket();
    intake_ = intakeBucket_ ? std::make_unique<PieceIntake>(*metaData_, *intakeBucket_) : nullptr;
    // Without a bucket there is no intake, and the channel still opens.
    if (intake_)
        intake_->verifyChecksums = settings.verifyPiece;
    // Comes after the custom and app parameters: a later change to "vrnid" or "splatid" would no
    // longer match the digest, and signing last also overrides signature names among those
    // parameters.
    signPlayUrl();
    if (settings.playFrameStageReport) {
        tools::collector::cdnQualityClientStage init(0);
        // The time from construction to open in microseconds: created at 1000000 and opened at
        // 1250000 gives 250000.
        init.utime = openTime - createTime;
        reportClient_->sendStageReport(init);
        sendIndexReport();
    } else {
        reportClientStage(0, std::string(), openTime - createTime);
    }
    armTimer(-1, *checkTimer_, kCheckInterval);
    return true;
}

void SourceChannel::armTimer(int32_t tag, protocol::base::Timer& timer, int32_t milliseconds) {
    // Zero or negative waits become one millisecond. Widening before the multiplication matters:
    // 3000000 ms is 3000000000 µs, more than int32_t holds.
    timer.expiresAfter(static_cast<int64_t>(milliseconds <= 0 ? 1 : milliseconds) * 1000);
    // weak_from_this yields an empty pointer when no shared pointer owns the channel, as during
    // construction or destruction, where shared_from_this would throw. In that case no wait is
    // started.
    std::weak_ptr<SourceChannel> weak = weak_from_this();
    auto self = weak.lock();
    if (!self)
        return;
    // The handler owns the channel until the wait ends, which also keeps a timer that is a member
    // of the channel alive for the captured reference. Closing cancels the three base timers, so
    // they do not hold the channel for their full time.
    timer.asyncWait([self, tag, &timer](int error) {
        // A tag counts only together with its timer: -2 and -4 share requestTimer_ for the
        // playlist and checksum time-outs. Other pairs go to onTimer, so a subclass can use tags
        // of its own.
        if (&timer == self->checkTimer_.get() && tag == -1)
            self->onCheckTimer(error);
        else if (&timer == self->requestTimer_.get() && tag == -2)
            self->onMetaTimeout(error);
        else if (&timer == self->requestTimer_.get() && tag == -4)
            self->onChecksumTimeout(error);
        else
            self->onTimer(tag, timer, error);
    });
}

// Ignores the tick; a subclass that arms timers of its own overrides this.
void SourceChannel::onTimer(int32_t, protocol::base::Timer&, int) {}

void SourceChannel::onCheckTimer(int error) {
    // Returning without arming again ends the cycle and lets go of the channel, both on a
    // cancelled wait and on one that expired just as the channel closed.
    if (error != 0 || !opened)
        return;
    checkReports();
    if (buffering)
        reportBuffer();
    armTimer(-1, *checkTimer_, kCheckInterval);
}

bool SourceChannel::reportBuffer() {
    Channel::activate(false);
    if (bufferLogged)
        return true;
    bufferElapsed = now() - bufferStartTime;
    const auto& segments = metaData_->segments;
    // All in milliseconds, so the microseconds elapsed are divided by 1000. The window grows with
    // the wait: after 6 seconds of buffering it is 6000 longer.
    const int64_t window =
        getUrgentWindow(enviroment().isMobileNetwork() ? 1000 : 1500) + bufferElapsed / 1000;
    int64_t sum = 0;
    int64_t cover = -1;
    // Adds up durations from the urgent segment until the window is filled. With segments of 10000
    // and a window of 25000 the sum passes it at the third, so cover is the urgent index plus 2;
    // an index past the end leaves cover at -1.
    for (int64_t i = std::max<int64_t>(urgentIndex, 0);
         i < static_cast<int64_t>(segments.size()) && sum < window; ++i) {
        sum += segments[static_cast<size_t>(i)].duration;
        cover = i;
    }
    core::common::Log::info(
        "logic::base::Channel(%d)::[%s]buffer for channel(%s), urgentId(%d), elapsed(%ld), "
        "cover(%d)",
        __LINE__, typeName().c_str(), id.c_str(), static_cast<int>(urgentIndex),
        static_cast<long>(bufferElapsed / 1000), static_cast<int>(cover));
    return true;
}

bool SourceChannel::startBuffer() {
    // Channels of another type do not track buffering, so pause(true) has no effect on them.
    if (metaData_->channelType != 0)
        return false;
    buffering = true;
    bufferLogged = false;
    bufferStartTime = now();
    bufferStartUrgentId = urgentSegmentId;
    core::common::Log::info(
        "logic::base::Channel(%d)::[%s]start buffer for channel(%s), current urgentId(%d)", __LINE__,
        typeName().c_str(), id.c_str(), static_cast<int>(urgentSegmentId));
    return true;
}

bool SourceChannel::stopBuffer() {
    // The check timer looks at this flag, so clearing it ends the repeated buffer reports.
    buffering = false;
    core::common::Log::info("logic::base::Channel(%d)::[%s]stop buffer for channel(%s), current urgentId(%d)",
                            __LINE__, typeName().c_str(), id.c_str(), static_cast<int>(urgentSegmentId));
    return true;
}

void SourceChannel::pause(bool buffer) {
    // With `buffer` set the player is waiting for data, not paused: the paused flag, the peers and
    // their requests stay as they are.
    if (buffer) {
        startBuffer();
        return;
    }
    paused = true;
    const int64_t at = now();
    for (const auto& peer : stablePeers) {
        // A peer that owes nothing has no pieces to give back and keeps its state.
        if (peer->pendingRequestCount <= 0)
            continue;
        core::common::Log::info(
            "logic::base::Channel(%d)::[%s]Peer paused, peer id(%s), address(%s) for channel(%s)", __LINE__,
            typeName().c_str(), peer->session ? peer->session->name.c_str() : "",
            peer->session ? peer->session->address.c_str() : "", id.c_str());
        releasePeerPieces(peer->serial);
        resetPeer(at, false, peer);
    }
    // activate(true) is what reopens the peer protocols, and it refuses while paused is set.
    if (opened && isP2pEnabled())
        closeP2p();
}

void SourceChannel::resume(bool buffer) {
    if (buffer) {
        stopBuffer();
        return;
    }
    paused = false;
    // Before the playlist is read there are no segments to ask for, so no round is posted.
    if (opened && !metaData_->segments.empty())
        postSchedule(false);
}

void SourceChannel::activate(bool reopen) {
    Channel::activate(reopen);
    if (!reopen || !opened || !isP2pEnabled())
        return;
    // On a mobile network the peer protocols are not reopened here, nor while the channel is
    // paused.
    if (isP2pOpened() || enviroment().isMobileNetwork() || paused)
        return;
    openP2p();
    core::common::Log::info(
        "logic::base::Channel(%d)::[%s]Active to reopen channel(%s) id(%s) p2p protocols ....", __LINE__,
        typeName().c_str(), core::tarnel::redactUrl(url).c_str(), id.c_str());
}

void SourceChannel::startScheduling(const std::string& schedulingHost) {
    // The GSLB step is skipped: the address is built directly and 200 is recorded as if the
    // service had answered. The address has to be set before the playlist request starts.
    if (directMetaMode) {
        gslbEncryptUrl = "http://" + enviroment().mapDomain(schedulingHost) + "/recommend?format=1";
        context_->gslbServerResponseCode = 200;
        prepareMeta();
        requestMeta();
        return;
    }
    requestGslb();
}

void SourceChannel::requestGslb() {
    // The plain address is kept next to the one actually sent. Query changes, such as those of
    // applyGslbQueryDefaults, have to be made before this point to be included.
    gslbRequestUrl = playUrl_->toString();
    gslbEncryptUrl = services_.authorization != nullptr ? services_.authorization->Encrypt(gslbRequestUrl)
                                                        : gslbRequestUrl;
    gslbClient_->start(gslbEncryptUrl);
}

void SourceChannel::applyGslbQueryDefaults(bool redirect) {
    const auto& settings = enviroment();
    auto& query = playUrl_->query;
    query["format"] = "1";
    query["expect"] = settings.defaultGslbExpect;
    // A redirected play stops here, so its "m3v" stays as the address gave it.
    if (redirect) {
        query["tss"] = "no";
        return;
    }
    std::string& tss = query["tss"];
    // "ios" from the play address is kept and any other value, or none, gives way to the default.
    // For "m3v" it is the other way round: a value such as "2" stays, and just an empty one or "0"
    // is replaced.
    if (tss != "ios")
        tss = settings.defaultGslbTss;
    std::string& m3v = query["m3v"];
    if (m3v.empty() || m3v == "0")
        m3v = settings.defaultGslbM3v;
}

bool SourceChannel::openP2p() {
    return nodePool_ ? nodePool_->openP2p() : false;
}

bool SourceChannel::closeP2p() {
    if (!nodePool_)
        return false;
    // The pieces are found by peer serial, so they are released before the list is cleared. Stable
    // peers are not touched.
    for (const auto& peer : otherPeers)
        releasePeerPieces(peer->serial);
    otherPeers.clear();
    return nodePool_->closeP2pManagers();
}

bool SourceChannel::isP2pOpened() const {
    return nodePool_ ? nodePool_->p2pOpened : false;
}

bool SourceChannel::isP2pEnabled() const {
    return nodePool_ ? nodePool_->p2pEnabled() : false;
}

void SourceChannel::postSchedule(bool shareOnly) {
    std::weak_ptr<SourceChannel> weak = weak_from_this();
    auto self = weak.lock();
    if (!self)
        return;
    // Posted rather than called, so the round starts after the current handler has returned. The
    // channel may close in between, hence the second look at `opened`.
    boost::asio::post(*services_.ioService, [self, shareOnly] {
        if (self->opened)
            self->schedule(shareOnly);
    });
}

void SourceChannel::close() {
    closeChannel();
}

Channel::Totals SourceChannel::totals() const {
    Totals totals;
    totals.receiveBytes = statData_->totalReceiveBytes;
    totals.receivePieces = statData_->totalReceivePieces;
    totals.sendPieces = statData_->totalSendPieces;
    totals.urgentReceiveSpeed = statData_->urgentReceiveSpeed;
    return totals;
}

void SourceChannel::releaseOffLoop(std::vector<core::tarnel::MetaSegment> segments) {
    // A list of 4095 segments is freed on return from this function, one of 4096 on the thread
    // below.
    if (segments.size() < kSegmentsFreedOffLoop)
        return;
    // The thread owns the moved list and refers to nothing of the channel, so it can be detached
    // and outlive it.
    std::thread([doomed = std::move(segments)]() mutable { doomed.clear(); }).detach();
}

bool SourceChannel::closeChannel() {
    // The last traffic record has to be queued before finish() is called below, and a repeated
    // close does not send it twice.
    if (opened)
        reportTraffic_->flush(*reportClient_);
    // Cleared before anything is torn down: a check tick or posted round that still runs sees it
    // and returns without using the dropped objects.
    opened = false;
    closeTime = now();
    stablePeers.clear();
    otherPeers.clear();
    requestTimer_->cancel();
    retryTimer_->cancel();
    checkTimer_->cancel();
    // The reports already queued, the final traffic report among them, still go out after the
    // channel is gone.
    reportClient_->finish();
    if (metaDownloader_) {
        metaDownloader_->close(true);
        metaDownloader_.reset();
    }
    metaReader_.request_stop();
    if (nodePool_)
        nodePool_->close();
    if (requestSchedule_)
        requestSchedule_->close();
    if (gslbClient_)
        gslbClient_->close();
    // Closing and dropping are separate steps, since a pending handler may still hold one of these
    // objects and would keep it working if it were merely released here.
    nodePool_.reset();
    requestSchedule_.reset();
    gslbClient_.reset();
    intake_.reset();
    // A download's stored data stays in the bucket; other kinds remove theirs.
    if (kind != Download) {
        // One walk over the channel's own keys where the bucket keeps them in order: a lookup per
        // segment of a list of tens of thousands held the loop for a third of a second.
        auto bucket = intakeBucket_ ? intakeBucket_ : getBucket();
        // A negative result means the bucket could not remove by prefix, so the keys are removed
        // one by one. Both ways need the segment list or its prefix, which is why this comes
        // before the list is released.
        if (bucket && !metaData_->segments.empty() &&
            bucket->removeNumbered(metaData_->channelUrlPrefix()) < 0) {
            for (const auto& segment : metaData_->segments)
                bucket->remove(metaData_->channelUrl(segment.id));
        }
    }
    // Dropped after intake_, which was built on this bucket.
    intakeBucket_.reset();
    releaseOffLoop(std::move(metaData_->segments));
    metaData_->segments.clear();
    // The -1 makes a second close skip this, so the slot is given back once.
    if (stateSlot >= 0 && services_.enviroment != nullptr) {
        services_.enviroment->freeChannelState(id);
        stateSlot = -1;
    }
    return true;
}

}  // namespace logic::base
