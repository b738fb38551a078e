#include "engine/channels/base/ChannelManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/channels/base/Authorization.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpRedaction.h"

namespace logic::base {

namespace {

// The lower-case scheme of an address, empty when it has none.
std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    const std::string scheme = url.substr(0, colon);
    const bool wellFormed =
        std::isalpha(static_cast<unsigned char>(scheme[0])) &&
        std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    return wellFormed ? core::common::toLower(scheme) : std::string();
}

}  // namespace

Channel::Channel(const std::string& address) : url(address), id(core::common::md5Hex(address, false)) {}

void Channel::activate(bool) {
    activeTime = core::common::getSystemUptime();
}

void Channel::markPlayerRequest(int64_t time) {
    if (lastPlayerRequest > 0)
        largestRequestGap = std::max(largestRequestGap, time - lastPlayerRequest);
    lastPlayerRequest = time;
}

std::string Channel::typeName() const {
    return core::common::getChannelTypeName(kind);
}

int64_t Channel::seek(int64_t) {
    return -1;
}

void Channel::startFarDownload(int64_t) {}

void Channel::pause(bool) {
    paused = true;
}

void Channel::resume(bool) {
    paused = false;
}

void Channel::stateReport(const json::Value&, json::Value& out) const {
    out["id"] = json::Value(id);
    out["url"] = json::Value(url);
    out["type"] = json::Value(kind);
    out["paused"] = json::Value(paused);
}

void Channel::olderState(json::Value& out) const {
    out["id"] = json::Value(id);
    out["type"] = json::Value(kind);
}

void Channel::report(const json::Value& params, json::Value& out) const {
    stateReport(params, out);
}

void Channel::errorState(const json::Value&, json::Value& out) const {
    out["channelId"] = json::Value(id);
}

void StreamKeyTable::fill() {
    keys_ = settingKeys;
    defaultKey_ = settingDefaultKey;
}

void StreamKeyTable::clear() {
    keys_.clear();
    defaultKey_.clear();
}

std::string StreamKeyTable::lookup(const std::string& platform) const {
    auto found = keys_.find(platform);
    return found == keys_.end() ? std::string() : found->second;
}

std::string StreamKeyTable::keyFor(const std::string& platform) const {
    std::string key = lookup(platform);
    return key.empty() ? defaultKey_ : key;
}

Manager::Manager(boost::asio::io_context& ioService, core::tarnel::Enviroment& enviroment,
                 protocol::base::Clock& clock)
    : enviroment_(enviroment) {
    BasicAuthorization::Owner owner;
    owner.openSyncedChannels = [this] { openSyncedChannels(); };
    owner.channelCount = [this] { return channels_.size(); };
    authorization_ = std::make_shared<BasicAuthorization>(ioService, clock, enviroment, std::move(owner));
}

Manager::Manager(boost::asio::io_context& ioService, core::tarnel::Enviroment& enviroment)
    : Manager(ioService, enviroment, protocol::base::Clock::steady()) {}

Manager::~Manager() {
    exit();
}

bool Manager::initialize() {
    streamKeys_.fill();
    if (!authorization_->initialize())
        return false;
    requestTimeSync();
    return true;
}

void Manager::exit() {
    for (auto& entry : channels_)
        entry.second->close();
    channels_.clear();
    authorization_->close();
    streamKeys_.clear();
}

void Manager::requestTimeSync() {
    if (authorization_->synced || enviroment_.isNetworkUnknown())
        return;
    authorization_->updateTime();
}

void Manager::openSyncedChannels() {
    for (auto it = channels_.begin(); it != channels_.end();) {
        // Opening may close other channels through the listener: step on before.
        auto channel = it->second;
        ++it;
        if (channel->opened || channel->closeTime > 0)
            continue;
        if (!channel->open()) {
            core::common::Log::error(
                "logic::base::Manager(%d)::Open time synced %s channel id(%s), url(%s), player task(%s) "
                "failed, total %d channel(s) now",
                __LINE__, channel->typeName().c_str(), channel->id.c_str(),
                core::tarnel::redactUrl(channel->url).c_str(), channel->playerTask.c_str(),
                static_cast<int>(channels_.size()));
        }
    }
}

void Manager::checkChannels() {
    const bool mobile = enviroment_.isMobileNetwork();
    // Activity is stamped on the uptime clock (Channel::activate), so idleness is measured on it too.
    const int64_t now = core::common::getSystemUptime();
    for (auto it = channels_.begin(); it != channels_.end();) {
        auto next = std::next(it);
        const auto channel = it->second;
        if (channel->activeTime + channel->maxSleepTime < now) {
            core::common::Log::info(
                "logic::base::Manager(%d)::Close timeout channel id(%s), type(%s), url(%s), total %d "
                "channel(s) now",
                __LINE__, channel->id.c_str(), channel->typeName().c_str(),
                core::tarnel::redactUrl(it->first).c_str(), static_cast<int>(channels_.size()) - 1);
            dropChannel(it);
        } else if (channel->opened && channel->isP2pEnabled()) {
            const bool silent =
                mobile || channel->activeTime + channel->p2pSilentTime < now || channel->paused;
            if (silent && channel->isP2pOpened()) {
                channel->closeP2p();
                core::common::Log::info(
                    "logic::base::Manager(%d)::Deactive slient channel, mobile network(%s), id(%s), "
                    "type(%s), "
                    "url(%s)",
                    __LINE__, mobile ? "yes" : "no", channel->id.c_str(), channel->typeName().c_str(),
                    core::tarnel::redactUrl(it->first).c_str());
            } else if (!silent && !channel->isP2pOpened()) {
                channel->openP2p();
                core::common::Log::info(
                    "logic::base::Manager(%d)::Activate slient channel, mobile network(%s), id(%s), "
                    "type(%s), "
                    "url(%s)",
                    __LINE__, mobile ? "yes" : "no", channel->id.c_str(), channel->typeName().c_str(),
                    core::tarnel::redactUrl(it->first).c_str());
            }
        }
        it = next;
    }
}

void Manager::onNetworkChanged() {
    requestTimeSync();
    checkChannels();
}

int64_t Manager::tagTimeOf(const json::Value& params) {
    int64_t tagTime = 0;
    if (params.isMember("tagtime")) {
        // Seconds from a request: only those that hold as microseconds count.
        const int64_t seconds = params["tagtime"].asInt64();
        tagTime = seconds >= INT64_MIN / 1000000 && seconds <= INT64_MAX / 1000000 ? seconds * 1000000 : 0;
        if (tagTime > 0)
            return tagTime;
    }
    if (!params.isMember("uuid"))
        return tagTime;
    const std::string uuid = params["uuid"].asString();
    auto digits = [&](size_t count, int64_t scale) {
        const std::string text = uuid.substr(12, count);
        char* end = nullptr;
        errno = 0;
        long long value = std::strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() + text.size() || errno != 0 || value > INT64_MAX / scale ||
            value < INT64_MIN / scale)
            return;
        tagTime = value * scale;
    };
    if (uuid.size() >= 25)
        digits(13, 1000);
    else if (uuid.size() >= 22)
        digits(10, 1000000);
    return tagTime < 1000000000001LL ? 0 : tagTime;
}

std::string Manager::refusalOf(const std::string& url) const {
    if (url.empty())
        return "play address missing";
    const std::string scheme = schemeOf(url);
    if (scheme.empty())
        return "play address without scheme";
    if (schemes_.count(scheme) == 0)
        return core::common::format("play address scheme(%s) not supported", scheme.c_str());
    return {};
}

std::shared_ptr<Channel> Manager::openChannel(const std::string& url, const json::Value& params,
                                              const std::map<std::string, std::string>& headers,
                                              EventListener* listener, bool segmentRequest) {
    if (!maker_ || url.empty())
        return nullptr;
    const std::string scheme = schemeOf(url);
    if (schemes_.count(scheme) == 0) {
        core::common::Log::warning("logic::base::Manager(%d)::Refuse play address of scheme(%s)", __LINE__,
                                   scheme.c_str());
        return nullptr;
    }
    const bool multi = params.isMember("multi") ? params["multi"].asBool() : multiMode;
    const bool exclusive = params.isMember("exclusive") && params["exclusive"].asBool();
    int32_t group = params.isMember("pip") ? params["pip"].asInt() : 0;
    if (params.isMember("group"))
        group = params["group"].asInt();

    std::shared_ptr<Channel> reused;
    if (auto found = channels_.find(url); found != channels_.end()) {
        if (exclusive)
            dropChannel(found);
        else
            reused = found->second;
    }
    const size_t room = static_cast<size_t>(std::max(capacity, 1));
    // A segment request reopens a channel only into free room: it closes nothing, not even in
    // single-channel mode.
    if (!reused && segmentRequest && channels_.size() >= room)
        return nullptr;
    if (!multi) {
        for (auto it = channels_.begin(); it != channels_.end();) {
            auto next = std::next(it);
            if (it->second != reused && it->second->groupType == group) {
                core::common::Log::info(
                    "logic::base::Manager(%d)::Single channel mode, close other channel id(%s), "
                    "url(%s), total %d channel(s) now",
                    __LINE__, it->second->id.c_str(), core::tarnel::redactUrl(it->first).c_str(),
                    static_cast<int>(channels_.size()) - 1);
                dropChannel(it);
            }
            it = next;
        }
    }
    if (reused) {
        reused->applyOpenParams(params, enviroment_.customContextParams, headers);
        if (!reused->answered || reused->answerCode == 200)
            reused->activate(true);
        return reused;
    }
    if (channels_.size() >= room)
        closeOverflowChannel(group);
    // A live play asked for by its meta type, without a stream of its own, plays the direct live stream.
    std::string address = url;
    core::tarnel::Url parsed;
    parsed.parse(url);
    const std::string metaType =
        params.isMember("meta_type") ? params["meta_type"].asString() : std::string();
    const auto streamId = parsed.query.find("stream_id");
    const bool live = (params.isMember("stream") && params["stream"].asInt() > 0) || metaType == "live" ||
                      (streamId != parsed.query.end() && !streamId->second.empty());
    if (metaType == "live" && (streamId == parsed.query.end() || streamId->second.empty())) {
        const size_t fragment = address.find('#');
        const size_t end = fragment == std::string::npos ? address.size() : fragment;
        const size_t query = address.find('?');
        // An empty "stream_id" in the query takes the value; without one the query gains it.
        size_t empty = std::string::npos;
        for (size_t at = query; at < end; at = address.find('&', at + 1)) {
            if (address.compare(at + 1, 10, "stream_id=") == 0 &&
                (at + 11 == end || address[at + 11] == '&')) {
                empty = at + 11;
                break;
            }
        }
        if (empty != std::string::npos)
            address.insert(empty, "direct_live");
        else
            address.insert(end, std::string(query < end ? "&" : "?") + "stream_id=direct_live");
    }
    if (!authorization_->synced && !enviroment_.isNetworkUnknown())
        authorization_->updateTime();
    auto channel = maker_(address, params, headers, listener);
    if (!channel)
        return nullptr;
    channel->groupType = group;
    channel->fromSegmentRequest = segmentRequest;
    channel->urlTagTime = tagTimeOf(params);
    channel->sequence = ++counter_;
    channel->overloadProtect = params.get("overLoadProtect", json::Value("")).asString() == "1";
    channel->activate(false);
    channel->playerTask = params.isMember("taskid") ? params["taskid"].asString() : std::string();
    // Until the server time is known the channel waits registered: it would sign with the device's clock.
    const bool timeKnown = authorization_->remoteServerTime > 0;
    if (timeKnown && !channel->open()) {
        core::common::Log::error(
            "logic::base::Manager(%d)::Open new channel id(%s), group(%d), url(%s), player task(%s) failed, "
            "total %d channel(s) now",
            __LINE__, channel->id.c_str(), group, core::tarnel::redactUrl(url).c_str(),
            channel->playerTask.c_str(), static_cast<int>(channels_.size()));
        channel->close();
        return nullptr;
    }
    channels_[url] = channel;
    core::common::Log::info(
        "logic::base::Manager(%d)::Open %s %s channel id(%s), group(%d), url(%s), player task(%s) OK, total "
        "%d channel(s) now",
        __LINE__, timeKnown ? "new" : "sync", live ? "live" : "vod", channel->id.c_str(), group,
        core::tarnel::redactUrl(url).c_str(), channel->playerTask.c_str(),
        static_cast<int>(channels_.size()));
    return channel;
}

bool Manager::closeOverflowChannel(int32_t group) {
    if (channels_.size() < static_cast<size_t>(std::max(capacity, 1)) || channels_.empty())
        return false;
    auto leastActive = [&](bool anyGroup) {
        auto chosen = channels_.end();
        for (auto it = channels_.begin(); it != channels_.end(); ++it) {
            if (!anyGroup && it->second->groupType != group)
                continue;
            if (chosen == channels_.end() || it->second->activeTime < chosen->second->activeTime)
                chosen = it;
        }
        return chosen;
    };
    // A full manager stays full: a group without channels takes the room of another group's.
    auto chosen = leastActive(false);
    if (chosen == channels_.end())
        chosen = leastActive(true);
    core::common::Log::info("logic::base::Manager(%d)::Close one overflow channel(%s)", __LINE__,
                            core::tarnel::redactUrl(chosen->first).c_str());
    dropChannel(chosen);
    return true;
}

void Manager::dropChannel(std::map<std::string, std::shared_ptr<Channel>>::iterator entry) {
    auto channel = entry->second;
    channels_.erase(entry);
    channel->close();
}

std::shared_ptr<Channel> Manager::getChannel(const std::string& id) const {
    for (const auto& entry : channels_) {
        if (entry.second->id == id)
            return entry.second;
    }
    return nullptr;
}

std::shared_ptr<Channel> Manager::getChannelByUrl(const std::string& url) const {
    auto found = channels_.find(url);
    return found == channels_.end() ? nullptr : found->second;
}

bool Manager::closeChannel(const std::string& url) {
    if (url.rfind("http://127.0.0.1", 0) == 0) {
        std::string scheme, host, directory, path, fragment;
        uint16_t port = 0;
        core::common::QueryMap query;
        core::common::parseUrlFull(url, scheme, host, port, directory, path, fragment, query, false);
        auto key = query.find("key");
        if (key != query.end())
            enviroment_.keyDataCache.erase(key->second);
    }
    auto found = channels_.find(url);
    if (found == channels_.end())
        return false;
    dropChannel(found);
    return true;
}

bool Manager::pauseChannel(const json::Value& params, const std::string& url) {
    auto channel = getChannelByUrl(url);
    if (!channel)
        return false;
    channel->pause(params.get("buffer", json::Value("0")).asInt() != 0);
    return true;
}

bool Manager::resumeChannel(const json::Value& params, const std::string& url) {
    auto channel = getChannelByUrl(url);
    if (!channel)
        return false;
    channel->resume(params.get("buffer", json::Value("0")).asInt() != 0);
    return true;
}

bool Manager::reportTraffic(const json::Value& params, const std::string& url, json::Value& reply) {
    auto channel = getChannelByUrl(url);
    if (!channel)
        return false;
    json::Value report(json::objectValue);
    channel->report(params, report);
    reply["channel"] = report;
    return true;
}

bool Manager::requestErrorState(const json::Value& params, const std::string& url, json::Value& reply) {
    auto channel = getChannelByUrl(url);
    if (!channel)
        return false;
    channel->errorState(params, reply);
    return true;
}

void Manager::olderState(json::Value& state) const {
    json::Value resources(json::arrayValue);
    for (const auto& entry : channels_) {
        json::Value item(json::objectValue);
        entry.second->olderState(item);
        resources.append(item);
    }
    state["resources"] = resources;
    json::Value global(json::objectValue);
    global["channelCount"] = json::Value(static_cast<int>(channels_.size()));
    global["channelCapacity"] = json::Value(capacity);
    state["global"] = global;
    writeResources(state);
}

void Manager::writeResources(json::Value& reply) const {
    json::Value& global = reply["global"];
    global["stop_sleep_time"] = json::Value(0);
    int64_t rate = 0;
    for (const auto& entry : channels_) {
        if (entry.second->opened) {
            rate = entry.second->totals().urgentReceiveSpeed;
            break;
        }
    }
    json::Value detector(json::objectValue);
    detector["mode"] = json::Value(2);
    detector["download_rate"] = json::Value(rate);
    global["range_limitation_detector"] = detector;
    global["latest_stop_delay_time"] = json::Value(0);
    global["latest_dispatch_delay_time"] = json::Value(0);
    global["latest_asl_delay_time"] = json::Value(authorization_->latestDelay);
    global["timeserver_time"] = json::Value(authorization_->remoteServerTime);
    // Channels no longer open add what they moved to what the reply already counts.
    json::Value& stats = reply["history_tasks"]["stats"];
    auto sum = [&stats](const char* key, int64_t value) {
        const json::Value& view = stats;
        const int64_t before = view.isMember(key) ? view[key].asInt64() : 0;
        stats[key] = json::Value(before + value);
    };
    for (const auto& entry : channels_) {
        if (entry.second->opened)
            continue;
        const auto totals = entry.second->totals();
        sum("total_play_size", totals.receiveBytes);
        sum("download_slices", totals.receivePieces);
        sum("payload_slices", totals.receivePieces);
        sum("total_send_slices", totals.sendPieces);
    }
    for (const char* key : {"total_play_size", "download_slices", "payload_slices", "total_send_slices"})
        sum(key, 0);
    stats["payload_play_state"] = json::Value(0);
    stats["payload_duration"] = json::Value(0);
    stats["total_send_duration"] = json::Value(0);
}

void Manager::writeManagerState(json::Value& manager) const {
    manager["defaultMultiMode"] = json::Value(multiMode);
    manager["channelCapacity"] = json::Value(capacity);
    manager["downloadCapacity"] = json::Value(static_cast<int64_t>(downloadCapacity));
    manager["downloadParallelCount"] = json::Value(static_cast<int64_t>(downloadParallelCount));
    manager["authSynced"] = json::Value(authorization_->remoteServerTime > 0);
    manager["authSyncedSuccess"] = json::Value(authorization_->synced);
    manager["authServerTimeNow"] = json::Value(authorization_->serverTimeNow());
    manager["authRemoteServerTime"] = json::Value(authorization_->remoteServerTime);
    manager["authAbsoluteVrnTime"] = json::Value(authorization_->absoluteTime);
    manager["authLocalVrnTime"] = json::Value(authorization_->localTime);
    manager["authTimeDiff"] = json::Value(authorization_->timeDiff());
    manager["playedHistoryCount"] = json::Value(static_cast<int64_t>(playedHistoryKeys_.size()));
}

void Manager::currentState(const json::Value& params, json::Value& report) const {
    json::Value manager(json::objectValue);
    manager["channelCapacity"] = json::Value(capacity);
    manager["multiMode"] = json::Value(multiMode);
    manager["channelCount"] = json::Value(static_cast<int>(channels_.size()));
    writeManagerState(manager);
    report["manager"] = manager;
    json::Value& channels = report["channels"];
    if (!channels.isArray() || channels.isNull())
        channels = json::Value(json::arrayValue);
    for (const auto& entry : channels_) {
        json::Value item(json::objectValue);
        entry.second->stateReport(params, item);
        channels.append(item);
    }
}

}  // namespace logic::base
