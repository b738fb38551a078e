#include "engine/protocols/base/Pool.h"

#include <algorithm>
#include <random>
#include <vector>

#include "engine/front/common/GlobalConfigure.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "engine/front/storage/Bucket.h"
#include "engine/front/storage/Pool.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/cdn/CdnManager.h"
#include "engine/protocols/rtmfp/RtmfpManager.h"
#include "engine/protocols/websocket/WebSocketManager.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/playlist/MetaData.h"

namespace protocol::base {

using core::common::Log;

namespace {

constexpr int32_t kPoolGslbTimeout = 5000;
// Each selector time-out adds this much to the next wait, up to the ceiling.
constexpr int32_t kPoolSelectorTimeoutStep = 10000;
constexpr int32_t kPoolSelectorTimeoutCeiling = 120000;
// A redirect answer is followed while fewer than this many were counted.
constexpr int32_t kPoolMaxSelectorRedirects = 4;

const char* poolYesNo(bool value) {
    return value ? "yes" : "no";
}

const char* poolOnOff(bool value) {
    return value ? "on" : "off";
}

bool poolAnswered2xx(const core::tarnel::HttpDownloader& downloader) {
    return downloader.succeeded && downloader.responseCode >= 200 && downloader.responseCode <= 299;
}

// The peer managers this engine has, by protocol type.
std::shared_ptr<Manager> poolPeerManager(int32_t protocolType, Pool& pool) {
    if (protocolType == kProtocolWebsocket)
        return std::make_shared<websocket::Manager>(pool.ioService, pool, pool.listener);
    if (protocolType == kProtocolRtmfp)
        return std::make_shared<protocol::rtmfp::Manager>(pool.ioService, pool, pool.listener);
    return nullptr;
}

}  // namespace

Pool::Settings& Pool::defaultSettings() {
    // Placeholders: a deployment points these at its own services (tests at loopback fixtures).
    static Settings settings{core::tarnel::Enviroment::kVodGslbHost, core::tarnel::Enviroment::kSelectorHost,
                             "192.0.2.10,192.0.2.11,192.0.2.12"};
    return settings;
}

Pool::Pool(core::tarnel::Enviroment& settingsOfEngine, core::tarnel::Context& channelContext,
           core::tarnel::MetaData& channelMeta, boost::asio::io_context& io, EventListener* channelListener,
           Clock& timerClock)
    : enviroment(settingsOfEngine),
      context(channelContext),
      metaData(channelMeta),
      ioService(io),
      clock(timerClock),
      listener(channelListener),
      settings(defaultSettings()),
      managerFactory(poolPeerManager),
      poolTimer_(std::make_unique<Timer>(io, timerClock)) {
    // Start parameters may name the GSLB and the P2P selector, as a deployment or a test on loopback does;
    // the GSLB fallback addresses go with the GSLB host they stand in for.
    if (const auto* configure = core::common::GlobalConfigure::getInstance()) {
        const json::Value& gslb = configure->getValue()["core.protocol.gslbHost"];
        if (gslb.type() == json::stringValue && !gslb.asString().empty()) {
            settings.gslbHost = gslb.asString();
            settings.gslbFallbackAddresses.clear();
        }
        // The fallback addresses stand in for the default GSLB, which the service host then replaces.
        if (!enviroment.serviceHost.empty())
            settings.gslbFallbackAddresses.clear();
        const json::Value& host = configure->getValue()["core.protocol.selectorHost"];
        if (host.type() == json::stringValue && !host.asString().empty())
            settings.selectorHost = host.asString();
    }
    // A deployment that names the GSLB service's fallback addresses ("gslb_backups") names them for this
    // query of it too.
    const std::string backups = enviroment.gslbBackupAddresses(settings.gslbHost);
    if (!backups.empty())
        settings.gslbFallbackAddresses = backups;
}

Pool::~Pool() {
    close();
}

const char* Pool::channelName() const {
    return metaData.channelName.c_str();
}

bool Pool::open() {
    Log::info("protocol::base::Pool(%d)::Intialize pool for type(%s), p2p group id(%s), channel(%s)",
              __LINE__, core::common::getChannelTypeName(static_cast<int>(metaData.channelType)),
              metaData.p2pGroupId.c_str(), channelName());
    close();
    opened = true;
    auto cdn = std::make_shared<cdn::Manager>(ioService, *this, listener);
    cdn->open();
    managers.push_back(cdn);
    gslbTries = 0;
    selectorTries = 0;
    fallbackAddress.clear();
    if (!context.geo.empty())
        querySelector();
    else
        queryGslb();
    return true;
}

bool Pool::close() {
    opened = false;
    poolTimer_->cancel();
    if (poolDownloader_) {
        poolDownloader_->close(true);
        poolDownloader_.reset();
    }
    p2pOpened = false;
    selectorAnswerTime = 0;
    auto closing = std::move(managers);
    managers.clear();
    for (auto& manager : closing)
        manager->close();
    return true;
}

bool Pool::openP2p() {
    if (!p2pOpened)
        openP2pManagers();
    return true;
}

bool Pool::closeP2pManagers() {
    if (!p2pOpened)
        return true;
    std::vector<std::shared_ptr<Manager>> closing;
    for (auto it = managers.begin(); it != managers.end();) {
        if (!(*it)->isStable()) {
            closing.push_back(*it);
            it = managers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& manager : closing)
        manager->close();
    context.rtmfpServerConnectedTime = 0;
    context.trackerServerConnectedTime = 0;
    p2pOpened = false;
    return true;
}

bool Pool::reopenP2p() {
    closeP2pManagers();
    selectorAnswerTime = 0;
    querySelector();
    return true;
}

bool Pool::reopenCdn() {
    auto stable = std::find_if(managers.begin(), managers.end(), [](const auto& m) { return m->isStable(); });
    if (stable != managers.end()) {
        auto old = *stable;
        managers.erase(stable);
        old->close();
    }
    auto cdn = std::make_shared<cdn::Manager>(ioService, *this, listener);
    cdn->open();
    managers.push_front(cdn);
    return true;
}

std::shared_ptr<Manager> Pool::cdnManager() const {
    for (const auto& manager : managers)
        if (manager->isStable())
            return manager;
    return nullptr;
}

void Pool::dropDownloader(const char* reason) {
    if (!poolDownloader_)
        return;
    poolDownloader_->logResult(reason);
    poolDownloader_->close(true);
    poolDownloader_.reset();
}

void Pool::armPoolTimer(int32_t milliseconds, void (Pool::*expiry)()) {
    auto self = shared_from_this();
    poolTimer_->cancel();
    poolTimer_->expiresAfter(static_cast<int64_t>(std::max(milliseconds, 1)) * 1000);
    poolTimer_->asyncWait([self, expiry](int error) {
        if (error != 0 || !self->opened)
            return;
        (self.get()->*expiry)();
    });
}

void Pool::startDownloader(const char* tag, const std::string& url) {
    poolDownloader_->tag = tag;
    poolDownloader_->channel = metaData.channelName;
    poolDownloader_->method = "GET";
    poolDownloader_->download(url, false, false);
}

void Pool::queryGslb() {
    if (!context.geo.empty()) {
        querySelector();
        return;
    }
    dropDownloader("cancel");
    poolDownloader_ = std::make_shared<core::tarnel::HttpDownloader>(ioService, this);
    armPoolTimer(kPoolGslbTimeout, &Pool::onGslbTimeout);
    const std::string host = enviroment.mapDomain(settings.gslbHost);
    if (!fallbackAddress.empty())
        poolDownloader_->serverAddress = fallbackAddress;
    startDownloader(kGslbTag, "http://" + host + "/recommend?format=1");
}

void Pool::chooseFallbackAddress() {
    std::vector<std::string> addresses;
    core::common::splitChar(settings.gslbFallbackAddresses, addresses, ',', -1, false, -1);
    addresses.erase(std::remove_if(addresses.begin(), addresses.end(),
                                   [](std::string& text) {
                                       core::common::trim(text);
                                       return text.empty();
                                   }),
                    addresses.end());
    const int32_t phase = gslbTries % 4;
    if ((phase == 1 || phase == 2) && !addresses.empty()) {
        static std::minstd_rand generator{std::random_device{}()};
        fallbackAddress = addresses[generator() % addresses.size()];
    } else {
        fallbackAddress.clear();
    }
}

void Pool::onGslbTimeout() {
    if (!opened)
        return;
    std::string server = context.gslbServerIp;
    if (poolDownloader_) {
        server = poolDownloader_->remoteAddress;
        dropDownloader("timeout");
    }
    gslbTries += 1;
    Log::error("protocol::base::Pool(%d)::Gslb timeout, server(%s) for channel(%s), %d try times, %s",
               __LINE__, server.c_str(), channelName(), gslbTries,
               gslbTries < 3 ? "retry again ..." : "gslb failed");
    if (gslbTries < 2) {
        chooseFallbackAddress();
        queryGslb();
        return;
    }
    json::Value fallback(json::objectValue);
    fallback["remote"] = json::Value("");
    fallback["geo"] = json::Value("CN.1.1.1");
    fallback["desc"] = json::Value("Default GEO");
    fallback["errcode"] = json::Value(0);
    fallback["errinfo"] = json::Value("Default by timeout");
    fallback["forcegslb"] = json::Value(7200);
    json::FastWriter writer;
    loadGslbResponse(writer.write(fallback));
    poolTimer_->cancel();
    querySelector();
}

bool Pool::loadGslbResponse(const std::string& text) {
    json::Reader reader;
    json::Value reply;
    if (!reader.parse(text, reply, false) || !reply.isObject() || reply.isNull()) {
        Log::error("protocol::base::Pool(%d)::Gslb response failed, details(%s), channel(%s), size(%d)",
                   __LINE__, reader.getFormattedErrorMessages().c_str(), channelName(),
                   static_cast<int>(text.size()));
        return false;
    }
    reply["ercode"] = json::Value(0);
    reply["errinfo"] = json::Value("Direct Meta");
    context.loadGslbResponse(reply, true);
    enviroment.syncClientInfo(context);
    return true;
}

void Pool::querySelector() {
    if (metaData.p2pGroupId.empty())
        return;
    dropDownloader("cancel");
    poolDownloader_ = std::make_shared<core::tarnel::HttpDownloader>(ioService, this);
    const int32_t wait = selectorTries > 11
                             ? kPoolSelectorTimeoutCeiling
                             : selectorTries * kPoolSelectorTimeoutStep + kPoolSelectorTimeoutStep;
    armPoolTimer(wait, &Pool::onSelectorTimeout);
    const std::string host = redirectPending ? redirectTarget : enviroment.mapDomain(settings.selectorHost);
    const std::string url = core::common::format(
        "http://%s/"
        "query?groupId=%s&type=%s&module=vrn&version=%s&geo=%s&isp=%d&country=%d&province=%d&city=%d&"
        "area=%d&appid=%d&mac=%s&hwtype=%s",
        host.c_str(), metaData.p2pGroupId.c_str(), context.playType.c_str(), context.moduleVersion.c_str(),
        context.geo.c_str(), context.isp, context.country, context.province, context.city, context.area,
        enviroment.externalAppIdValue,
        core::common::escapeQueryValue(core::tarnel::Enviroment::getMacAddresses()).c_str(),
        core::common::escapeQueryValue(enviroment.deviceType).c_str());
    redirectPending = false;
    startDownloader(kSelectorTag, url);
}

void Pool::onSelectorTimeout() {
    if (!opened)
        return;
    dropDownloader("timeout");
    selectorTries += 1;
    Log::error("protocol::base::Pool(%d)::Selector timeout for channel(%s), %d try times...", __LINE__,
               channelName(), selectorTries);
    querySelector();
}

bool Pool::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    if (client == nullptr || client != poolDownloader_.get()) {
        Log::info("protocol::base::Pool(%d)::Expired http complete for tag(%s), channel(%s), ignore",
                  __LINE__, client == nullptr ? "" : client->tag.c_str(), channelName());
        return false;
    }
    // Held here: dropping the pool's reference must not end the downloader while its answer is read.
    auto downloader = std::move(poolDownloader_);
    poolDownloader_.reset();
    Log::info(
        "protocol::base::Pool(%d)::Http complete for tag(%s), channel(%s), response code(%d), details(%s), "
        "size(%d)",
        __LINE__, downloader->tag.c_str(), channelName(), downloader->responseCode,
        downloader->responseDetails.c_str(), static_cast<int>(downloader->responseBody.size()));
    if (downloader->tag == kGslbTag) {
        context.gslbServerIp = downloader->remoteAddress;
        const bool loaded = poolAnswered2xx(*downloader) && loadGslbResponse(downloader->responseBody);
        poolTimer_->cancel();
        if (loaded)
            querySelector();
        else
            onGslbTimeout();
        return true;
    }
    if (downloader->tag == kSelectorTag) {
        if (!poolAnswered2xx(*downloader))
            return true;
        auto server = downloader->responseHeaders.find("server");
        selectorServerName = server == downloader->responseHeaders.end() ? std::string() : server->second;
        // The stage report of the selector names the server it reached.
        context.serverTexts[3] = selectorServerName;
        if (!loadSelectorResponse(downloader->responseBody))
            return true;
        if (redirectPending) {
            redirectCount += 1;
            Log::info(
                "protocol::base::Pool(%d)::Channel(%s) selector redirect to(%s), total %d redirect times ...",
                __LINE__, channelName(), redirectTarget.c_str(), redirectCount);
            if (redirectCount < kPoolMaxSelectorRedirects) {
                poolTimer_->cancel();
                querySelector();
            } else {
                redirectPending = false;
                redirectCount = 0;
            }
            return true;
        }
        onSelectorAnswer(downloader);
        return true;
    }
    return false;
}

void Pool::onSelectorAnswer(const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) {
    Log::info(
        "protocol::base::Pool(%d)::Query from selector successfully, gather(http://%s), rtmfp(rtmfp://%s), "
        "tracker(http://%s), max peers(%d), urgent size(%d), channel(%s), cdn(%s), rtmfp(%s), websocket(%s), "
        "webrtc(%s), upload(%s), urgent upload(%s), range interval(%d s), upload limit(%s), init throttle(%d "
        "B/s), avg throttle(%d B/s), max reserved(%d B/s), force(%s), http info numbers(%d)",
        __LINE__, context.gatherServerHost.c_str(), context.rtmfpServerHost.c_str(),
        context.trackerServerHost.c_str(), context.p2pMaxPeers, context.p2pUrgentSize, channelName(),
        poolYesNo(!context.protocolCdnDisabled), poolYesNo(!context.protocolRtmfpDisabled),
        poolYesNo(!context.protocolWebsocketDisabled), poolYesNo(!context.protocolWebrtcDisabled),
        poolYesNo(context.p2pUploadEnabled), poolYesNo(context.p2pUrgentUploadEnabled),
        context.p2pShareRangeInterval, poolYesNo(context.p2pUploadLimit), context.p2pUploadThrottleInit,
        context.p2pUploadThrottleAverage, context.p2pUploadMaxReserved, poolYesNo(context.force),
        context.httpInfoLength);
    selectorAnswerTime = std::max<int64_t>(clock.now(), 1);
    context.selectorServerHost = downloader->remoteAddress;
    context.selectorConnectedTime = downloader->totalUsedTime;
    poolTimer_->cancel();
    if (listener != nullptr)
        listener->onProtocolSelectorOpen(0, downloader);
    openP2pManagers();
}

bool Pool::loadSelectorResponse(const std::string& body) {
    json::Reader reader;
    json::Value reply;
    if (!reader.parse(body, reply, false) || !reply.isObject() || reply.isNull()) {
        Log::error("protocol::base::Pool(%d)::Parse selector response data failed:%s, channel(%s)", __LINE__,
                   reader.getFormattedErrorMessages().c_str(), channelName());
        return false;
    }
    const json::Value& answer = reply;
    selectorResult = answer["result"].asString();
    const std::string server = answer["server"].asString();
    if (!server.empty())
        selectorServerName = context.serverTexts[3] = server;
    const json::Value& value = answer["value"];
    if (selectorResult == "success") {
        context.selectorResponse = value;
        context.rtmfpServerHost = value["rtmfpId"].asString();
        context.gatherServerHost = value["proxyId"].asString();
        context.trackerServerHost =
            value.isMember("trackerId") ? value["trackerId"].asString() : context.gatherServerHost;
        context.p2pMaxPeers = std::max(value["maxPeers"].asInt(), 1);
        context.p2pUrgentSize = std::max(value["urgentSize"].asInt(), 1);
        auto has = [&](const char* key) { return value.isMember(key); };
        if (has("p2pUploadEnabled"))
            context.p2pUploadEnabled = value["p2pUploadEnabled"].asBool();
        if (has("p2pUploadLimit"))
            context.p2pUploadLimit = value["p2pUploadLimit"].asBool();
        if (has("p2pUploadThrottleInit"))
            context.p2pUploadThrottleInit = value["p2pUploadThrottleInit"].asInt();
        if (has("p2pUploadThrottleAverage"))
            context.p2pUploadThrottleAverage = value["p2pUploadThrottleAverage"].asInt();
        if (has("p2pUploadMaxReserved"))
            context.p2pUploadMaxReserved = value["p2pUploadMaxReserved"].asInt();
        if (has("p2pUrgentUploadEnabled"))
            context.p2pUrgentUploadEnabled = value["p2pUrgentUploadEnabled"].asBool();
        if (has("p2pShareRangeInterval"))
            context.p2pShareRangeInterval = std::max(value["p2pShareRangeInterval"].asInt(), 2);
        if (has("p2pMaxParallelRequestPieces"))
            context.p2pMaxParallelRequestPieces = value["p2pMaxParallelRequestPieces"].asInt();
        if (has("p2pMaxUrgentRequestPieces"))
            context.p2pMaxUrgentRequestPieces = value["p2pMaxUrgentRequestPieces"].asInt();
        if (has("fetchRate"))
            context.p2pFetchRate = value["fetchRate"].asDouble();
        if (has("cdnSlowThresholdRate"))
            context.cdnSlowThresholdRate = value["cdnSlowThresholdRate"].asDouble();
        if (has("hbInterval"))
            context.hbInterval = std::max(value["hbInterval"].asInt(), 2);
        if (has("statReportInterval") && value["statReportInterval"].asInt() > 0)
            context.statReportInterval = value["statReportInterval"].asInt();
        if (has("livePlayOffset") && value["livePlayOffset"].asInt() > 0)
            enviroment.livePlayOffset = value["livePlayOffset"].asInt();
        if (has("httpInfoLength"))
            context.httpInfoLength = value["httpInfoLength"].asInt();
        if (has("force"))
            context.force = value["force"].asBool();
        if (has("specialPlayerTimeOffset"))
            enviroment.specialPlayerTimeOffset = context.specialPlayerTimeOffset =
                value["specialPlayerTimeOffset"].asInt();
        if (has("specialPlayerTimeLimit"))
            enviroment.specialPlayerTimeLimit = context.specialPlayerTimeLimit =
                value["specialPlayerTimeLimit"].asInt();
        if (has("downloadSpeedRatio") && enviroment.downloadSpeedRatio < 0 && context.downloadSpeedRatio < 0)
            context.downloadSpeedRatio =
                core::tarnel::Context::boundedSpeedRatio(value["downloadSpeedRatio"]);
        if (has("storageMemoryCapacity")) {
            const int64_t requested = value["storageMemoryCapacity"].asInt64();
            auto* storage = core::storage::Pool::getInstance();
            auto bucket = storage == nullptr ? nullptr : storage->getMemoryBucket();
            if (bucket) {
                bucket->setCapacity(requested);
                Log::trace(
                    "protocol::base::Pool(%d)::Channel(%s) set memory storage bucket data capacity( %ld/%ld "
                    "bytes)...",
                    __LINE__, channelName(), static_cast<long>(requested),
                    static_cast<long>(bucket->dataCapacity()));
            }
        }
        if (has("storageLiveMemory")) {
            const bool before = enviroment.liveStorageMemoryOnly;
            enviroment.liveStorageMemoryOnly = value["storageLiveMemory"].asBool();
            Log::trace(
                "protocol::base::Pool(%d)::Channel(%s) set live storage memory from %s to %s, take effect "
                "next "
                "time...",
                __LINE__, channelName(), poolOnOff(before), poolOnOff(enviroment.liveStorageMemoryOnly));
        }
        if (has("storageVodMemory")) {
            const bool before = enviroment.vodStorageMemoryOnly;
            enviroment.vodStorageMemoryOnly = value["storageVodMemory"].asBool();
            Log::trace(
                "protocol::base::Pool(%d)::Channel(%s) set vod storage memory from %s to %s, take effect "
                "next "
                "time...",
                __LINE__, channelName(), poolOnOff(before), poolOnOff(enviroment.vodStorageMemoryOnly));
        }
        if (has("cdnKeepAlive")) {
            const bool before = context.cdnKeepAlive;
            enviroment.cdnKeepAlive = context.cdnKeepAlive = value["cdnKeepAlive"].asBool();
            Log::trace(
                "protocol::base::Pool(%d)::Channel(%s) set cdn keep alive from %s to %s, take effect now...",
                __LINE__, channelName(), poolOnOff(before), poolOnOff(context.cdnKeepAlive));
        }
        const json::Value& protocols = value["protocols"];
        context.protocolCdnDisabled = protocols["cdn"]["disabled"].asBool();
        context.protocolRtmfpDisabled = protocols["rtmfp"]["disabled"].asBool();
        context.protocolWebsocketDisabled = protocols["websocket"]["disabled"].asBool();
        context.protocolWebrtcDisabled = protocols["webrtc"]["disabled"].asBool();
        return true;
    }
    if (selectorResult == "redirect") {
        redirectPending = true;
        redirectTarget = value["mselectorId"].asString();
        return true;
    }
    Log::error("protocol::base::Pool(%d)::Selector response error:%s, channel(%s)", __LINE__,
               selectorResult.c_str(), channelName());
    return false;
}

void Pool::openP2pManagers() {
    if (metaData.p2pGroupId.empty() || p2pOpened || selectorAnswerTime == 0 || enviroment.isMobileNetwork())
        return;
    auto openPeerManager = [&](int32_t type, bool disabledHere, bool disabledByEngine) {
        if (disabledHere || (disabledByEngine && !context.force) || !managerFactory)
            return;
        auto manager = managerFactory(type, *this);
        if (!manager)
            return;
        manager->open();
        manager->setMaxPeers(context.p2pMaxPeers);
        managers.push_back(manager);
    };
    openPeerManager(kProtocolRtmfp, context.protocolRtmfpDisabled, enviroment.protocolRtmfpDisabled);
    openPeerManager(kProtocolWebsocket, context.protocolWebsocketDisabled,
                    enviroment.protocolWebsocketDisabled);
    if (context.protocolCdnDisabled)
        for (const auto& manager : managers)
            if (manager->isStable())
                manager->close();
    p2pOpened = true;
}

}  // namespace protocol::base
