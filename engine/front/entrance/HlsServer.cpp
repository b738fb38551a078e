#include "engine/front/entrance/HlsServer.h"

#include <cmath>
#include <map>
#include <sstream>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/base/LinkProtection.h"
#include "engine/channels/base/SourceChannel.h"
#include "engine/channels/gslb/GslbKwal.h"
#include "engine/channels/live/LiveChannel.h"
#include "engine/channels/rtlstream/RtlChannel.h"
#include "engine/channels/vod/VodChannel.h"
#include "engine/download/HttpManager.h"
#include "engine/front/common/Base64.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/LocalFileCache.h"
#include "engine/front/entrance/LogPipe.h"
#include "engine/front/entrance/RTSPServerFilter.h"
#include "engine/front/entrance/RequestValues.h"
#include "engine/tools/speed-test/SpeedTest.h"
#include "engine/transport/Compression.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/http/LinkProtection.h"

namespace core::entrance {

namespace {

constexpr int kTickSeconds = 5;

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string decodeByEncoding(const std::string& text, const std::string& encoding) {
    if (encoding.empty() || encoding == "base64")
        return core::common::base64Decode(text);
    if (encoding == "defb64") {
        std::string packed = core::common::base64Decode(text);
        std::string inflated;
        // The address may come as a zlib stream or as raw deflate data.
        if (core::tarnel::inflateData(packed.data(), packed.size(), inflated, false) == 0)
            return inflated;
        return text;
    }
    return text;
}

}  // namespace

struct HlsServer::Tick {
    explicit Tick(boost::asio::io_context& io) : timer(io) {}
    boost::asio::steady_timer timer;
};

HlsServer::HlsServer(boost::asio::io_context& ioService, int64_t moduleStartTime,
                     core::tarnel::Enviroment& enviroment, std::shared_ptr<LogPipe> logPipe)
    : core::tarnel::HttpServer("HLS", ioService, this),
      moduleStartTime_(moduleStartTime),
      enviroment_(enviroment),
      logPipe_(std::move(logPipe)),
      tick_(std::make_unique<Tick>(ioService)),
      localFiles_(std::make_unique<LocalFileCache>(kLocalCacheEntryBytes, kLocalCacheBytes)) {
    backupPort = kBackupPort;
    // No request of the local API or of RTSP carries a body: one announced is refused unread.
    maxBodySize = 0;
    support_ = std::make_shared<tools::collector::SupportSession>(ioService, enviroment_, this);
    channels_ = std::make_unique<logic::base::Manager>(ioService, enviroment_);
    logic::base::SourceChannel::Services services;
    services.ioService = &ioService;
    services.enviroment = &enviroment_;
    services.channelCount = [this] { return channels_->channelCount(); };
    services.streamKeys = &channels_->streamKeys();
    services.authorization = &channels_->authorization();
    channels_->setChannelMaker(
        logic::rtlstream::Channel::maker(
            services, logic::live::Channel::maker(services, logic::vod::Channel::maker(services))),
        {"http", "https", "rtmp"});
    downloads_ = std::make_shared<logic::download::HttpManager>(ioService, *channels_, enviroment_, this);
    speedTest_ = std::make_shared<tools::speedtest::SpeedTest>(ioService, enviroment_);
    rtsp_ = std::make_unique<RTSPServerFilter>(*this, *channels_);
    // A CDN's 401 challenge is answered by the link protection whose grant and secret the start values
    // give; without the grant no answer is made and the challenge is given up.
    core::tarnel::LinkProtection::setProvider(&logic::base::LinkProtection::answerChallenge);
}

HlsServer::~HlsServer() {
    shutdown();
}

void HlsServer::shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    close();
    support_->close(true);
    downloads_->close();
    channels_->exit();
    speedTest_->stop();
}

void HlsServer::configure(const json::Value& config) {
    if (config.isMember("logic.channel.channelCapacity")) {
        int capacity = config["logic.channel.channelCapacity"].asInt();
        channels_->capacity = capacity < 0 || capacity > 10 ? 10 : std::max(capacity, 1);
    }
    if (config.isMember("logic.channel.defaultMultiMode"))
        channels_->multiMode = config["logic.channel.defaultMultiMode"].asBool();
    if (config.isMember("logic.channel.playedHistoryKey"))
        channels_->addPlayedHistoryKey(config["logic.channel.playedHistoryKey"].asString());
    if (config.isMember("core.entrance.hlsServer.autoActive"))
        autoActive = config["core.entrance.hlsServer.autoActive"].asBool();
    if (config.isMember("logic.auth.timeHost") && !config["logic.auth.timeHost"].asString().empty())
        channels_->authorization().useTimeService(config["logic.auth.timeHost"].asString());
    if (config.isMember("logic.auth.dateSource") && !config["logic.auth.dateSource"].asString().empty())
        channels_->authorization().useDateSource(config["logic.auth.dateSource"].asString());
    // A deployment whose play service checks protected addresses switches the stamp on, with its secret.
    if (config.isMember("logic.auth.linkProtect"))
        logic::base::LinkProtection::grantAll = config["logic.auth.linkProtect"].asBool();
    if (config.isMember("logic.auth.linkSecret") && !config["logic.auth.linkSecret"].asString().empty())
        logic::base::LinkProtection::secret = config["logic.auth.linkSecret"].asString();
    // What the partner's scheduling service is sent when a play address leaves these out.
    const auto partnerDefault = [&config](const char* key, std::string& target) {
        if (config.isMember(key) && !config[key].asString().empty())
            target = config[key].asString();
    };
    partnerDefault("logic.gslb.kwalSessionKey", logic::gslb::GslbKwal::defaultSessionKey);
    partnerDefault("logic.gslb.kwalTenantId", logic::gslb::GslbKwal::defaultTenantId);
    partnerDefault("logic.gslb.kwalChannelId", logic::gslb::GslbKwal::defaultChannelId);
    partnerDefault("logic.gslb.kwalCredential", logic::gslb::GslbKwal::defaultCredential);
    // The signing secrets shared with the play service's checks: the engine signature's suffix, and the
    // live and real-time stream keys ("ID:KEY,ID:KEY" by platform id, and the key of the others).
    partnerDefault("logic.channel.signatureSuffix", logic::base::SourceChannel::signatureSuffix);
    partnerDefault("logic.channel.streamDefaultKey", logic::base::StreamKeyTable::settingDefaultKey);
    if (config.isMember("logic.channel.streamKeys")) {
        std::map<std::string, std::string> keys;
        std::istringstream pairs(config["logic.channel.streamKeys"].asString());
        for (std::string pair; std::getline(pairs, pair, ',');) {
            const auto colon = pair.find(':');
            if (colon != std::string::npos && colon > 0 && colon + 1 < pair.size())
                keys[pair.substr(0, colon)] = pair.substr(colon + 1);
        }
        logic::base::StreamKeyTable::settingKeys = std::move(keys);
    }
}

bool HlsServer::listen(const std::string& listenAddress, uint32_t& listenPort, bool allowBackup,
                       bool reuseAddress) {
    if (!open(listenAddress, listenPort, allowBackup, reuseAddress))
        return false;
    if (!channels_->initialize())
        return false;
    downloads_->initialize();
    armTick();
    return true;
}

bool HlsServer::open(const std::string& listenAddress, uint32_t& listenPort, bool allowBackup,
                     bool reuseAddress) {
    if (!core::tarnel::HttpServer::open(listenAddress, listenPort, allowBackup, reuseAddress))
        return false;
    enviroment_.hlsServerPort = static_cast<uint16_t>(listenPort);
    return true;
}

bool HlsServer::close() {
    core::tarnel::HttpServer::close();
    tick_->timer.cancel();
    for (auto& notifier : notifiers_) {
        if (notifier.connection)
            notifier.connection->close();
    }
    notifiers_.clear();
    return true;
}

bool HlsServer::restart() {
    if (closed)
        return false;
    // Closing stopped the maintenance tick; a server listening again needs it again.
    bool reopened = core::tarnel::HttpServer::restart();
    if (reopened)
        armTick();
    return reopened;
}

int HlsServer::syncRestart() {
    if (closed)
        return -1;
    if (detectAcceptor()) {
        core::common::Log::info(
            "core::entrance::HlsServer(%d)::Sync restart, but acceptor still active, ignore", __LINE__);
        return 0;
    }
    std::weak_ptr<HlsServer> weak = weak_from_this();
    boost::asio::post(*ioService, [weak] {
        if (auto self = weak.lock())
            self->restart();
    });
    return 1;
}

void HlsServer::armTick() {
    tick_->timer.expires_after(std::chrono::seconds(kTickSeconds));
    std::weak_ptr<HlsServer> weak = weak_from_this();
    tick_->timer.async_wait([weak](const boost::system::error_code& error) {
        if (error)
            return;
        if (auto self = weak.lock())
            self->onTick();
    });
}

void HlsServer::onTick() {
    channels_->checkChannels();
    rtsp_->checkDetachedSessions();
    closeInactiveNotifiers();
    checkNotifyTimeouts();
    armTick();
}

json::Value HlsServer::queryParamsToJson(const Request& request) {
    json::Value params(json::objectValue);
    for (const auto& [name, value] : request->params)
        params[name] = json::Value(value);
    return params;
}

std::string HlsServer::normalizeLocalUrl(const std::string& url) {
    if (!startsWith(url, "http://127.0.0.1") && !startsWith(url, "http://localhost"))
        return url;
    core::tarnel::Url parsed;
    parsed.parse(url);
    if (parsed.path == "/play/cache" || startsWith(parsed.path, "/play/caches/"))
        return url;
    auto inner = parsed.query.find("url");
    if (inner == parsed.query.end())
        return url;
    auto encoding = parsed.query.find("enc");
    std::string enc = encoding == parsed.query.end() ? std::string() : encoding->second;
    if (enc.empty() || enc == "base64")
        return core::common::base64Decode(inner->second);
    return inner->second;
}

std::string HlsServer::readPlayUrl(const Request& request) {
    auto url = request->params.find("url");
    if (url == request->params.end() || url->second.empty())
        return std::string();
    auto encoding = request->params.find("enc");
    std::string enc = encoding == request->params.end() ? std::string() : encoding->second;
    return normalizeLocalUrl(decodeByEncoding(url->second, enc));
}

bool HlsServer::onRequest(const Request& request) {
    return dispatchRequest(request);
}

bool HlsServer::dispatchRequest(const Request& request) {
    using Handler = bool (HlsServer::*)(const Request&);
    struct Route {
        const char* path;
        bool prefix;
        Handler handler;
    };
    static const Route kRoutes[] = {
        {"/play", false, &HlsServer::servePlay},
        {"/play/stop", false, &HlsServer::servePlayStop},
        {"/play/pause", false, &HlsServer::servePlayPause},
        {"/play/resume", false, &HlsServer::servePlayResume},
        {"/play/slice", false, &HlsServer::servePlaySlices},
        {"/play/slices/", true, &HlsServer::servePlaySlices},
        {"/play/file", false, &HlsServer::servePlayFile},
        {"/play/cache", false, &HlsServer::servePlayCaches},
        {"/play/caches/", true, &HlsServer::servePlayCaches},
        {"/play/local", false, &HlsServer::servePlayLocals},
        {"/play/locals/", true, &HlsServer::servePlayLocals},
        {"/control/params", false, &HlsServer::serveControlParams},
        {"/show-player", false, &HlsServer::serveShowPlayer},
        {"/show-console", false, &HlsServer::serveShowConsole},
        {"/vrn", false, &HlsServer::serveShowConsole},
        {"/crossdomain.xml", false, &HlsServer::serveCrossDomain},
        {"/log/pipe", false, &HlsServer::serveLogPipe},
        {"/log/text", false, &HlsServer::serveLogText},
        {"/state/ok", false, &HlsServer::serveStateOk},
        {"/state/all", false, &HlsServer::serveStateAll},
        {"/state/current", false, &HlsServer::serveStateCurrent},
        {"/state/downloads", false, &HlsServer::serveStateDownloads},
        {"/state/play", false, &HlsServer::serveStatePlay},
        {"/state/list", false, &HlsServer::serveStateAll},
        {"/state/resource", false, &HlsServer::serveStateAll},
        {"/state/config", false, &HlsServer::serveStateConfig},
        {"/report/traffic", false, &HlsServer::serveReportTraffic},
        {"/report/common", false, &HlsServer::serveReportCommon},
        {"/report/error", false, &HlsServer::serveReportError},
        {"/download/add", false, &HlsServer::serveDownloadAdd},
        {"/download/readd", false, &HlsServer::serveDownloadAdd},
        {"/download/offline", false, &HlsServer::serveDownloadOffline},
        {"/download/online", false, &HlsServer::serveDownloadOffline},
        {"/download/startDownload", false, &HlsServer::serveDownloadStart},
        {"/download/stopDownload", false, &HlsServer::serveDownloadStop},
        {"/support/open", false, &HlsServer::serveSupportOpen},
        {"/support/stop", false, &HlsServer::serveSupportStop},
        {"/support/state", false, &HlsServer::serveSupportState},
        {"/speed/start", false, &HlsServer::serveSpeedStart},
        {"/speed/result", false, &HlsServer::serveSpeedResult},
        {"/speed/stop", false, &HlsServer::serveSpeedStop},
    };
    static const char* const kDownloadActions[] = {"pause", "resume", "prefer", "up",
                                                   "down",  "remove", "delete", "deleteall"};
    const std::string& path = request->path;
    if (request->protocol.find("RTSP") != std::string::npos)
        return rtsp_->onRTSPRequest(request);
    if (startsWith(path, "/stream"))
        return rtsp_->onStreamRequest(request);
    for (const auto& route : kRoutes) {
        if (route.prefix ? startsWith(path, route.path) : path == route.path)
            return (this->*route.handler)(request);
    }
    if (startsWith(path, "/download/")) {
        std::string action = path.substr(10);
        for (const char* known : kDownloadActions) {
            if (action == known)
                return serveDownloadAction(request, action);
        }
    }
    core::common::Log::info("core::entrance::HlsServer(%d)::Request uri(%s) not support now", __LINE__,
                            core::tarnel::redactUrl(path).c_str());
    return false;
}

std::shared_ptr<const std::string> HlsServer::sharedAnswerBody(const logic::base::Channel& channel) {
    for (auto it = sharedAnswers_.begin(); it != sharedAnswers_.end();)
        it = it->second.expired() ? sharedAnswers_.erase(it) : std::next(it);
    auto& entry = sharedAnswers_[channel.id];
    auto body = entry.lock();
    if (!body || *body != channel.answerBody) {
        body = std::make_shared<const std::string>(channel.answerBody);
        entry = body;
    }
    return body;
}

void HlsServer::answerPlay(const Request& request, const std::shared_ptr<logic::base::Channel>& channel,
                           bool first) {
    // The channel's texts come from outside: one that would break the reply head is not passed on.
    bool redirect = channel->answerCode == 302;
    if (!headerSafe(channel->answerReason) || !headerSafe(channel->answerContentType) ||
        (redirect && !headerSafe(channel->answerBody))) {
        request->sendResponse(502, "Bad Gateway", "text/plain", "502 - Invalid answer from the source");
        return;
    }
    if (channel->overloadProtect && channel->overloadState == 1) {
        request->sendResponse(200, "OK", "application/json", channel->overloadAnswer);
        core::common::Log::info(
            "core::entrance::HlsServer(%d)::overLoad protect mode completed for channel(%s)", __LINE__,
            channel->id.c_str());
        return;
    }
    if (channel->answerCode == 302) {
        request->sendRedirect(302, channel->answerReason, channel->answerContentType, channel->answerBody);
        return;
    }
    channel->settleContentType();
    request->sendResponseWithHeaders(channel->answerCode, channel->answerReason, channel->answerContentType,
                                     sharedAnswerBody(*channel), {});
    if (channel->kind == logic::base::Channel::Vod || channel->kind == logic::base::Channel::Live) {
        core::common::Log::info("core::entrance::HlsServer(%d)::channel(%s), %s(%s)", __LINE__,
                                channel->id.c_str(), first ? "first play list" : "play list",
                                channel->playListName.c_str());
    }
}

bool HlsServer::servePlay(const Request& request) {
    json::Value params = queryParamsToJson(request);
    std::string url = readPlayUrl(request);
    if (std::string refusal = channels_->refusalOf(url); !refusal.empty()) {
        request->sendResponse(400, "Bad Request", "text/plain", "400 - " + refusal);
        return true;
    }
    channels_->checkChannels();
    auto channel = channels_->openChannel(url, params, request->headers, this, false);
    // Channels this one replaced leave players waiting on them; they hear so now.
    closeInactiveNotifiers();
    if (!channel) {
        // The manager makes room for a play; no channel means none could be made for this address.
        request->sendResponse(400, "Bad Request", "text/plain", "400 - play address not supported");
        return true;
    }
    if (!channel->answered)
        addNotifier(channel->id, -1, 0, 0, request);
    else
        answerPlay(request, channel, false);
    channel->markPlayerRequest(core::common::getSystemUptime());
    if (enviroment_.autoDownload)
        downloads_->suspendDownloads();
    return true;
}

bool HlsServer::servePlayStop(const Request& request) {
    std::string url = readPlayUrl(request);
    bool ok = channels_->closeChannel(url);
    if (ok)
        closeInactiveNotifiers();
    const char* body = ok ? "Stop OK" : "404 - Channel Close Failed";
    core::common::Log::info("core::entrance::HlsServer(%d)::Request stop channel(%s), result(%s)", __LINE__,
                            core::tarnel::redactUrl(url).c_str(), body);
    request->sendResponse(ok ? 200 : 404, ok ? "OK" : "Not Found", "text/plain", body);
    return true;
}

bool HlsServer::servePlayPause(const Request& request) {
    std::string url = readPlayUrl(request);
    bool ok = channels_->pauseChannel(queryParamsToJson(request), url);
    if (ok)
        closeInactiveNotifiers();
    const char* body = ok ? "Pause OK" : "404 - Channel Pause Failed";
    core::common::Log::info("core::entrance::HlsServer(%d)::Request pause channel(%s), result(%s)", __LINE__,
                            core::tarnel::redactUrl(url).c_str(), body);
    request->sendResponse(ok ? 200 : 404, ok ? "OK" : "Not Found", "text/plain", body);
    return true;
}

bool HlsServer::servePlayResume(const Request& request) {
    std::string url = readPlayUrl(request);
    bool ok = channels_->resumeChannel(queryParamsToJson(request), url);
    if (ok)
        closeInactiveNotifiers();
    const char* body = ok ? "Resume OK" : "404 - Channel Resume Failed";
    core::common::Log::info("core::entrance::HlsServer(%d)::Request resume channel(%s), result(%s)", __LINE__,
                            core::tarnel::redactUrl(url).c_str(), body);
    request->sendResponse(ok ? 200 : 404, ok ? "OK" : "Not Found", "text/plain", body);
    return true;
}

void HlsServer::seekByApi(const std::shared_ptr<DispatchEventContext>& context, const std::string& address,
                          double seconds) {
    std::string url = normalizeLocalUrl(address);
    // Positions outside some thirty years either way, or no number at all, seek to the start.
    int64_t milliseconds =
        std::isfinite(seconds) && std::fabs(seconds) <= 1e9 ? static_cast<int64_t>(seconds * 1000) : 0;
    auto channel = channels_->getChannelByUrl(url);
    if (!channel)
        channel = channels_->getChannelByUrl(core::common::base64Decode(url));
    if (!channel) {
        core::common::Log::info(
            "core::entrance::HlsServer(%d)::Set channel seek position to (%ld ms) but url not found(%s)",
            __LINE__, static_cast<long>(milliseconds), core::tarnel::redactUrl(url).c_str());
        context->result = false;
    } else {
        core::common::Log::info(
            "core::tarnel::HlsServer(%d)::Seek player position to (%ld ms) by api, channel(%s)", __LINE__,
            static_cast<long>(milliseconds), channel->id.c_str());
        channel->activate(true);
        channel->seek(milliseconds);
        context->result = true;
    }
    context->done.store(true, std::memory_order_release);
}

void HlsServer::setNetworkType(int type) {
    int old = enviroment_.networkType;
    core::common::Log::info("core::entrance::HlsServer(%d)::Set network type to(%d), old type(%d).", __LINE__,
                            type, old);
    bool wasMobile = enviroment_.isMobileNetwork();
    enviroment_.setNetworkType(static_cast<unsigned>(type));
    if (!wasMobile && enviroment_.isMobileNetwork()) {
        core::common::Log::info(
            "core::entrance::HlsServer(%d)::Stop support log report while network switch to mobile",
            __LINE__);
        support_->close(true);
    }
    channels_->onNetworkChanged();
}

void HlsServer::sendJson(const Request& request, int code, const std::string& reason, const std::string& type,
                         const json::Value& body, bool styled, bool compress) {
    bool previous = request->allowCompression;
    request->allowCompression = compress;
    request->sendResponse(code, reason, type, styled ? body.toStyledString() : body.toFastString());
    request->allowCompression = previous;
}

}  // namespace core::entrance
