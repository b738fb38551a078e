/*
 * Drives the HTTP tracker exchange as a loop over the manager's state: idle asks the selector,
 * connecting opens the RTMFP server connection, connected sends a heartbeat. dispatchTask picks
 * the step by that state, and a finished download comes back through onHttpDownloadCompleted,
 * where a reader turns the body into a code. Code 0 lets the exchange go on; the negative codes go
 * to handleResult, which picks the wait before the same step is tried again. Each wait runs on one
 * timer that ends in dispatchTask, so the state must be set before dispatchTask is called or a
 * wait is armed.
 */
#include <algorithm>

#include "engine/front/common/Log.h"
#include "engine/front/json/Reader.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/rtmfp/RtmfpManagerImpl.h"
#include "engine/protocols/rtmfp/RtmfpSelectorReply.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/playlist/MetaData.h"

namespace protocol::rtmfp {

using core::common::Log;

namespace {

// Milliseconds, like the waits below; the clock and the timer work in microseconds, so
// scheduleTask multiplies by 1000.
constexpr uint32_t kV1MinHeartbeat = 30000;
constexpr int32_t kV1RetryStep = 3000;
// The linear back-off reaches this at the 40th failure in a row (40 * 3000). It is also the fixed
// wait after a "failed" reply.
constexpr int32_t kV1RetryCeiling = 120000;
// A redirect is followed through the timer after this short wait, not by a nested call from inside
// the completion handler.
constexpr int32_t kV1AskAgain = 5;
constexpr int32_t kV1MinWait = 5;
// An engine left short of peers asks again this soon after its last heartbeat, and twice as late each
// further time, rather than waiting out the whole interval while every peer it was given is full: a
// late joiner or a replacement in a swarm of full peers would otherwise fetch everything from the CDN.
constexpr int32_t kV1ShortAsk = 4000;

bool v1IsText(const json::Value& value) {
    return value.type() == json::stringValue;
}

bool v1IsNumber(const json::Value& value) {
    const json::ValueType type = value.type();
    return type == json::intValue || type == json::uintValue || type == json::int64Value ||
           type == json::uint64Value || type == json::realValue || type == json::numberValue;
}

// A missing member, a member of another type and a value that is not an object all give an empty
// string, so callers need just one test for "not there".
std::string v1Text(const json::Value& object, const char* name) {
    return object.isObject() && object.isMember(name) && v1IsText(object[name]) ? object[name].asString()
                                                                                : std::string();
}

std::string v1Url(const std::string& address, const std::string& path,
                  const std::map<std::string, std::string>& query) {
    core::tarnel::Url url;
    url.scheme = "http";
    // The last colon splits host from port: "a.b:8080" gives host "a.b" and port 8080. With no
    // colon the port keeps whatever default Url has, and with nothing after the colon it becomes
    // 0.
    const size_t colon = address.rfind(':');
    if (colon != std::string::npos) {
        url.host = address.substr(0, colon);
        url.port = static_cast<uint16_t>(std::strtoul(address.c_str() + colon + 1, nullptr, 10));
    } else {
        url.host = address;
    }
    url.path = path;
    url.query = query;
    return url.toString();
}

}  // namespace

ManagerImplv1::ManagerImplv1(Manager& owner)
    : ManagerImpl(owner),
      taskTimer_(std::make_unique<base::Timer>(owner.ioService, owner.clock)),
      shortWait_(kV1ShortAsk) {}

ManagerImplv1::~ManagerImplv1() {
    // Set first, so that an onPeersChanged reached during the teardown below returns at once and
    // cannot arm the timer again. The downloader holds a raw pointer to this object as its
    // listener, hence the close before it is dropped.
    stopped_ = true;
    taskTimer_->cancel();
    if (downloader_) {
        downloader_->close(true);
        downloader_.reset();
    }
}

bool ManagerImplv1::init() {
    if (!ManagerImpl::init())
        return false;
    if (owner_.state != Manager::kIdle)
        Log::operationFailed("init", __LINE__);
    heartbeatInterval_ = kV1MinHeartbeat;
    auto& context = owner_.pool->context;
    // Both hosts are needed to skip the selector; with just one of them known, the selector is
    // still asked for both.
    if (!context.rtmfpServerHost.empty() && !context.gatherServerHost.empty()) {
        Log::trace("protocol::rtmfp::ManagerImplv1(%d)::Info from selector has avaiable: [%s, %s]", __LINE__,
                   context.rtmfpServerHost.c_str(), context.gatherServerHost.c_str());
        serverAddress_ = context.rtmfpServerHost;
        gatherAddress_ = context.gatherServerHost;
        // hbInterval is in seconds: 45 gives 45000 ms, while 10, 0 or a negative value gives the
        // 30000 ms floor.
        heartbeatInterval_ = std::max<uint32_t>(
            kV1MinHeartbeat, static_cast<uint32_t>(std::max(context.hbInterval, 0)) * 1000u);
        // Moving to connecting before dispatchTask is what makes it open the server connection.
        // Left idle, it would build a selector request from an empty address.
        owner_.state = Manager::kConnecting;
        startTime_ = owner_.clock.now();
        dispatchTask();
        return true;
    }
    selectorAddress_ = !context.selectorServerHost.empty()
                           ? context.selectorServerHost
                           : owner_.pool->enviroment.mapDomain(core::tarnel::Enviroment::kSelectorHost);
    startTime_ = owner_.clock.now();
    dispatchTask();
    return true;
}

std::string ManagerImplv1::selectorUrl() const {
    const auto& context = owner_.pool->context;
    return v1Url(selectorAddress_, "/query",
                 {{"groupId", groupId()},
                  {"module", "vrn"},
                  {"type", context.playType},
                  {"version", context.moduleVersion}});
}

std::string ManagerImplv1::heartbeatUrl() const {
    const auto& context = owner_.pool->context;
    // Only fixed sessions count as held; peers still connecting or new do not reduce the room.
    // With maxPeers 20 and 12 fixed, room is 8, so the query carries query=1 and expect=16. At
    // zero or negative room it carries query=0 and no expect.
    const int32_t room = owner_.maxPeers - static_cast<int32_t>(fixedCount());
    std::map<std::string, std::string> query = {
        {"arealevel1", context.countryCode},
        {"arealevel2", std::to_string(context.province)},
        {"arealevel3", std::to_string(context.city)},
        {"groupId", groupId()},
        {"ispId", std::to_string(context.isp)},
        {"module", "vrn"},
        {"neighbors", std::to_string(fixedCount())},
        {"peerId", owner_.peerId},
        {"pos", std::to_string(context.playingPosition)},
        {"query", room >= 1 ? "1" : "0"},
        {"rtmfpId", serverAddress_},
        {"tid", "1"},
        {"ver", context.playType + "." + context.moduleVersion},
    };
    if (room >= 1)
        query["expect"] = std::to_string(2 * room);
    return v1Url(gatherAddress_, "/heartBeat", query);
}

void ManagerImplv1::dispatchTask() {
    // Each dispatch gets its own downloader. Replacing the pointer also lets
    // onHttpDownloadCompleted tell a late completion of the old one from the current request.
    if (downloader_)
        downloader_->close(true);
    downloader_ = std::make_shared<core::tarnel::HttpDownloader>(owner_.ioService, this);
    downloader_->channel = channelName();
    std::string url;
    switch (owner_.state) {
        case Manager::kIdle:
            url = selectorUrl();
            break;
        case Manager::kConnecting:
            // No timer is armed on this path: after a successful start the exchange goes on when
            // onOpen is called, and after a failed one the listener hears -1 and the exchange
            // ends.
            if (!runServer(serverAddress_)) {
                owner_.state = Manager::kFailed;
                if (owner_.listener != nullptr)
                    owner_.listener->onProtocolManagerOpen(owner_.shared_from_this(), -1);
            }
            return;
        case Manager::kConnected:
            url = heartbeatUrl();
            // onPeersChanged measures the short wait from this moment, and beating_ keeps it from
            // scheduling anything while the request is under way.
            lastBeat_ = owner_.clock.now();
            beating_ = true;
            break;
        default:
            Log::trace("protocol::rtmfp::ManagerImplv1(%d)::Dispatch task called under unexpected state: %d",
                       __LINE__, owner_.state);
            return;
    }
    Log::trace("protocol::rtmfp::ManagerImplv1(%d)::Request with url: %s", __LINE__, url.c_str());
    downloader_->download(url, false, false);
}

void ManagerImplv1::scheduleTask(int32_t milliseconds) {
    // Zero and negative waits are raised to 5 ms, so even an overdue task goes through the timer.
    lastWait_ = std::max(milliseconds, kV1MinWait);
    nextBeat_ = owner_.clock.now() + static_cast<int64_t>(lastWait_) * 1000;
    taskTimer_->expiresAfter(static_cast<int64_t>(lastWait_) * 1000);
    // The wait holds only a weak pointer, so it neither keeps the manager alive nor touches it
    // once gone. The exchange is looked up again when the timer fires, and nothing happens if the
    // manager then holds no exchange of this kind.
    std::weak_ptr<base::Manager> weak = owner_.weak_from_this();
    taskTimer_->asyncWait([weak](int error) {
        if (error != 0)
            return;
        auto manager = std::static_pointer_cast<Manager>(weak.lock());
        if (!manager)
            return;
        if (auto* current = dynamic_cast<ManagerImplv1*>(manager->impl()))
            current->dispatchTask();
    });
}

void ManagerImplv1::handleResult(int32_t code) {
    Log::trace("protocol::rtmfp::ManagerImplv1(%d)::resp parsing return %d", __LINE__, code);
    // Code 0 schedules nothing, because the caller chooses the next step itself. -1 means ask
    // again almost at once, -2 is a failure with a growing wait (3000, 6000, 9000 ms and so on),
    // and -3 is a refusal with the longest wait that leaves the failure count alone. Other codes
    // throw, and the catch in onHttpDownloadCompleted arms no timer.
    switch (code) {
        case 0:
            return;
        case -1:
            scheduleTask(kV1AskAgain);
            return;
        case -2:
            failCount_ += 1;
            scheduleTask(std::min(failCount_ * kV1RetryStep, kV1RetryCeiling));
            return;
        case -3:
            scheduleTask(kV1RetryCeiling);
            return;
        default:
            throw StopTask();
    }
}

bool ManagerImplv1::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    // A downloader that has since been replaced is ignored; its result must not change the state
    // or the schedule.
    if (client == nullptr || client != downloader_.get())
        return false;
    // The dispatchTask call below replaces downloader_, so this reference keeps the calling
    // downloader alive until the handler returns.
    auto keep = downloader_;
    // Both flags drop before the reply is read. While readGather adds peers, and after any
    // failure, answered_ is false, so onPeersChanged cannot override the wait chosen here.
    beating_ = false;
    answered_ = false;
    try {
        if (!client->succeeded || client->responseCode != 200) {
            // Runs before the log line so that the logged count includes this failure.
            handleResult(-2);
            Log::error(
                "protocol::rtmfp::ManagerImplv1(%d)::Request url \"%s\" fail: %d for %d times, current "
                "state %d",
                __LINE__, client->url.c_str(), client->responseCode, failCount_, owner_.state);
            return true;
        }
        if (owner_.state == Manager::kConnected) {
            const int32_t code = readGather(client->responseBody);
            handleResult(code);
            if (code != 0)
                return true;
            // Nonzero only until the first heartbeat is answered, so the recorded time covers that
            // first answer and later beats leave it alone.
            if (startTime_ != 0) {
                owner_.pool->context.gatherServerConnectedTime = owner_.clock.now() - startTime_;
                startTime_ = 0;
            }
            answered_ = true;
            const bool full = static_cast<int32_t>(fixedCount()) >= owner_.maxPeers;
            resetShortWaitOnceHalfFull();
            if (shortOfPeers()) {
                // With a 30000 ms interval, answers that keep finding the engine short wait 4000,
                // 8000, 16000 and then 30000 ms. The current value is used first and doubled
                // afterwards.
                scheduleTask(std::min(shortWait_, static_cast<int32_t>(heartbeatInterval_)));
                shortWait_ = std::min(2 * shortWait_, static_cast<int32_t>(heartbeatInterval_));
            } else {
                // With every place taken there is nothing to ask for, so the report goes out half
                // as often: 60000 ms instead of 30000.
                scheduleTask(static_cast<int32_t>(full ? 2 * heartbeatInterval_ : heartbeatInterval_));
            }
        } else if (owner_.state == Manager::kIdle) {
            const int32_t code = readSelector(client->responseBody);
            // After a redirect the state stays idle, so the timer armed here asks the selector
            // again, now at the address readSelector has just stored.
            handleResult(code);
            if (code != 0)
                return true;
            const int64_t now = owner_.clock.now();
            owner_.pool->context.selectorConnectedTime = now - startTime_;
            startTime_ = now;
            owner_.state = Manager::kConnecting;
            dispatchTask();
        }
        // Skipped by the early returns above, so neither a redirect nor a refusal clears the
        // back-off; a reply read with code 0 does.
        failCount_ = 0;
    } catch (const StopTask&) {
        Log::error("protocol::rtmfp::ManagerImplv1(%d)::Request has halt because of an fatal error",
                   __LINE__);
        failCount_ = 0;
    }
    return true;
}

// Returns the codes handleResult understands and writes what it finds to `out`, touching no
// exchange state; readSelector applies the result.
int32_t readSelectorReply(const std::string& body, SelectorReply& out) {
    if (body.empty()) {
        Log::error("protocol::rtmfp::ManagerImplv1(%d)::selector response failed: no content", __LINE__);
        return -2;
    }
    json::Reader reader;
    json::Value reply;
    if (!reader.parse(body, reply, false) || reply.type() != json::objectValue) {
        Log::error(
            "protocol::rtmfp::ManagerImplv1(%d)::selector response failed, partily details(%s), all "
            "size(%d)",
            __LINE__, body.c_str(), static_cast<int>(body.size()));
        return -2;
    }
    const std::string result = v1Text(reply, "result");
    const json::Value& value = reply["value"];
    if (result == "success") {
        if (value.type() != json::objectValue) {
            Log::error(
                "protocol::rtmfp::ManagerImplv1(%d)::selector response failed, data do not include valid "
                "value",
                __LINE__);
            return -2;
        }
        // Both addresses are required, and a missing or empty one makes the whole reply a failure.
        // The numbers after the loop are optional: absent or not numeric, they stay unset and the
        // context keeps its own values.
        for (auto [tag, target] : {std::pair<const char*, std::string*>{"rtmfpId", &out.serverAddress},
                                   std::pair<const char*, std::string*>{"proxyId", &out.gatherAddress}}) {
            const std::string text = v1Text(value, tag);
            if (text.empty()) {
                Log::error(
                    "protocol::rtmfp::ManagerImplv1(%d)::selector response failed, data do not include "
                    "valid tag %s",
                    __LINE__, tag);
                return -2;
            }
            Log::trace("protocol::rtmfp::ManagerImplv1(%d)::selector told tag [%s] is %s", __LINE__, tag,
                       text.c_str());
            *target = text;
        }
        if (value.isMember("maxPeers") && v1IsNumber(value["maxPeers"]))
            out.maxPeers = value["maxPeers"].asInt();
        if (value.isMember("urgentSize") && v1IsNumber(value["urgentSize"]))
            out.urgentSize = value["urgentSize"].asInt();
        if (value.isMember("fetchRate") && v1IsNumber(value["fetchRate"]))
            out.fetchRate = value["fetchRate"].asDouble();
        return 0;
    }
    if (result == "redirect") {
        // `value` need not be an object here; v1Text then gives an empty string and the reply
        // counts as a failure.
        const std::string target = v1Text(value, "mselectorId");
        if (!target.empty()) {
            out.redirect = target;
            Log::info("protocol::rtmfp::ManagerImplv1(%d)::selector is redirected to %s", __LINE__,
                      target.c_str());
            return -1;
        }
        Log::error(
            "protocol::rtmfp::ManagerImplv1(%d)::selector response failed, an redirect resp has no "
            "selectorId being specified",
            __LINE__);
        return -2;
    }
    if (result == "failed") {
        Log::info("protocol::rtmfp::ManagerImplv1(%d)::selector response told request is failed", __LINE__);
        return -3;
    }
    Log::error("protocol::rtmfp::ManagerImplv1(%d)::selector response failed: unexpect response type(%s)",
               __LINE__, result.c_str());
    return -2;
}

int32_t ManagerImplv1::readSelector(const std::string& body) {
    SelectorReply reply;
    const int32_t code = readSelectorReply(body, reply);
    // Fields the reply left empty keep the earlier address. This runs whatever the code is,
    // because a redirect arrives with -1 and its address must be stored before the next request.
    if (!reply.serverAddress.empty())
        serverAddress_ = reply.serverAddress;
    if (!reply.gatherAddress.empty())
        gatherAddress_ = reply.gatherAddress;
    if (!reply.redirect.empty())
        selectorAddress_ = reply.redirect;
    if (code == 0) {
        auto& context = owner_.pool->context;
        if (reply.maxPeers)
            context.p2pMaxPeers = *reply.maxPeers;
        // Taken from the context even when the reply named no limit, so the manager and the
        // context agree from here on.
        owner_.maxPeers = context.p2pMaxPeers;
        if (reply.urgentSize)
            context.p2pUrgentSize = *reply.urgentSize;
        if (reply.fetchRate)
            context.p2pFetchRate = *reply.fetchRate;
    }
    return code;
}

int32_t ManagerImplv1::readGather(const std::string& body) {
    // An empty body is a valid answer that brings no peers, so the normal schedule goes on.
    if (body.empty())
        return 0;
    json::Reader reader;
    json::Value reply;
    if (!reader.parse(body, reply, false) || reply.type() != json::objectValue) {
        Log::error(
            "protocol::rtmfp::ManagerImplv1(%d)::gather response failed, partily details(%.*s), all "
            "size(%d)",
            __LINE__, static_cast<int>(std::min<size_t>(body.size(), 128)), body.c_str(),
            static_cast<int>(body.size()));
        return -2;
    }
    const std::string result = v1Text(reply, "result");
    if (result == "success") {
        const json::Value& value = reply["value"];
        if (!value.isArray()) {
            Log::error(
                "protocol::rtmfp::ManagerImplv1(%d)::gather response failed, data do not include valid "
                "value",
                __LINE__);
            return -2;
        }
        // Entries that are not text are passed over without failing the list.
        for (json::Value::ArrayIndex i = 0; i < value.size(); ++i)
            if (v1IsText(value[i]))
                addPeer(value[i].asString());
        updateNodeCount();
        return 0;
    }
    // Handled as a failure with the growing wait, not as the 5 ms retry a selector redirect gets.
    if (result == "again")
        return -2;
    if (result == "failed") {
        Log::info("protocol::rtmfp::ManagerImplv1(%d)::gather response told request is failed", __LINE__);
        return -3;
    }
    Log::error("protocol::rtmfp::ManagerImplv1(%d)::gather response failed: unexpect response type(%s)",
               __LINE__, result.c_str());
    return -2;
}

bool ManagerImplv1::resetShortWaitOnceHalfFull() {
    if (!halfFull())
        return false;
    shortWait_ = kV1ShortAsk;
    return true;
}

void ManagerImplv1::onPeersChanged() {
    if (stopped_ || beating_ || !answered_ || owner_.state != Manager::kConnected)
        return;
    if (resetShortWaitOnceHalfFull() || !shortOfPeers())
        return;
    // The round the last answer started is over with too few peers: the next heartbeat comes forward,
    // but never sooner than the short wait after the last one.
    const int64_t due = lastBeat_ + static_cast<int64_t>(shortWait_) * 1000;
    // Suppose a beat at 0 s was answered and the next is due at 30.2 s. If the peers run out at 2
    // s, due is 4 s, so the task moves to 4 s and the short wait becomes 8 s. A second call then
    // finds due at 8 s, later than the 4 s already armed, and changes nothing.
    if (due >= nextBeat_)
        return;
    const int64_t now = owner_.clock.now();
    // Microseconds back to milliseconds. When the short wait has already run out, this gives 0,
    // which scheduleTask raises to 5 ms.
    scheduleTask(static_cast<int32_t>(std::max<int64_t>(due - now, 0) / 1000));
    shortWait_ = std::min(2 * shortWait_, static_cast<int32_t>(heartbeatInterval_));
}

void ManagerImplv1::onOpen() {
    if (owner_.state != Manager::kConnecting)
        Log::operationFailed("on_open", __LINE__);
    // Connected is the state in which dispatchTask sends a heartbeat, so the first one leaves
    // right away. startTime_ restarts here to time its answer apart from the connecting.
    owner_.state = Manager::kConnected;
    const int64_t now = owner_.clock.now();
    owner_.pool->context.rtmfpServerConnectedTime = now - startTime_;
    startTime_ = now;
    dispatchTask();
}

}  // namespace protocol::rtmfp
