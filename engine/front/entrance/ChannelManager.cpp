/*
 * Keeps the open channels, returns the existing one when an address is asked for again, and closes
 * the earliest opened one when the limit is reached. The manager holds channels_ to find a channel
 * by address and order_ for the order of opening; openChannel, closeChannel and exit change both
 * together, and the two must list the same addresses. New channels come from maker_, and without
 * it none can be opened. Pausing, resuming and reporting look the channel up by address and answer
 * false when it is not open.
 */
#include "engine/front/entrance/ChannelManager.h"

#include <algorithm>

#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/Enviroment.h"

namespace logic::base {

// The id is the MD5 of the address, so one address gives the same id each time it is opened.
Channel::Channel(const std::string& address) : url(address), id(core::common::md5Hex(address, false)) {}

void Channel::activate(bool) {
    activeTime = core::common::getSystemUptime();
}

// Tracks the longest pause between player requests. With 1000 stored, a request at 4000 records a
// gap of 3000, and one at 5000 leaves that 3000 in place. Without an earlier time above zero there
// is no gap to measure.
void Channel::markPlayerRequest(int64_t time) {
    if (lastPlayerRequest > 0)
        largestRequestGap = std::max(largestRequestGap, time - lastPlayerRequest);
    lastPlayerRequest = time;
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

Manager::Manager(boost::asio::io_context&, core::tarnel::Enviroment& enviroment) : enviroment_(enviroment) {}

Manager::~Manager() {
    exit();
}

bool Manager::initialize() {
    return true;
}

// Channels are shared pointers that a caller may still hold, so each is closed explicitly instead
// of relying on its destruction. Both containers end up empty, which lets the destructor run this
// again after an earlier call.
void Manager::exit() {
    for (auto& entry : channels_)
        entry.second->close();
    channels_.clear();
    order_.clear();
}

void Manager::checkChannels() {}

void Manager::onNetworkChanged() {
    checkChannels();
}

std::shared_ptr<Channel> Manager::openChannel(const std::string& url, const json::Value& params,
                                              const std::map<std::string, std::string>& headers,
                                              EventListener* listener, bool segmentRequest) {
    // An open channel is returned as it is: the new params, headers and listener are not applied,
    // and its place in order_ stays the same.
    if (auto existing = getChannelByUrl(url))
        return existing;
    if (!maker_ || url.empty())
        return nullptr;
    // A capacity of zero or less counts as 1, so one channel can still be opened.
    if (channels_.size() >= static_cast<size_t>(std::max(capacity, 1))) {
        // A segment request may not push out another channel; at the limit it gets null.
        if (segmentRequest || order_.empty())
            return nullptr;
        closeChannel(order_.front());
    }
    auto channel = maker_(url, params, headers, listener);
    if (!channel)
        return nullptr;
    channel->overloadProtect = params.get("overLoadProtect", json::Value("")).asString() == "1";
    channel->activate(false);
    channels_[url] = channel;
    order_.push_back(url);
    return channel;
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
    // This runs before the channel lookup, so for a local address with key=abc in its query the
    // cached entry "abc" is dropped even when no such channel is open and the result is false.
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
    found->second->close();
    channels_.erase(found);
    // This stays last because openChannel passes order_.front(), so url can be the very list
    // element removed here and must not be read afterwards.
    order_.remove(url);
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
}

void Manager::currentState(const json::Value& params, json::Value& report) const {
    json::Value manager(json::objectValue);
    manager["channelCapacity"] = json::Value(capacity);
    manager["multiMode"] = json::Value(multiMode);
    manager["channelCount"] = json::Value(static_cast<int>(channels_.size()));
    report["manager"] = manager;
    // An array already in the report is kept and added to, because HttpManager::channelsState puts
    // its tasks under the same name.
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
