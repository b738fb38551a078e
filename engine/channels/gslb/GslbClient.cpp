#include "engine/channels/gslb/GslbClient.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cstdint>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "engine/tools/reports/ReportClient.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::gslb {

namespace {

constexpr const char* kTag = "base::gslb";
constexpr int64_t kRequestTimeout = 5000;

}  // namespace

GslbBase::GslbBase(int32_t clientType, boost::asio::io_context& ioService, protocol::base::Clock& clock,
                   core::tarnel::Context& context, core::tarnel::MetaData& metaData,
                   GslbEventListener* listener)
    : type(clientType),
      ioService_(ioService),
      clock_(clock),
      context_(context),
      meta_(metaData),
      listener_(listener),
      timer_(std::make_unique<protocol::base::Timer>(ioService, clock)) {}

GslbBase::~GslbBase() = default;

int64_t GslbBase::now() const {
    return clock_.now();
}

void GslbBase::retrySoon() {
    const uint64_t serial = ++retrySerial_;
    auto self = shared_from_this();
    boost::asio::post(ioService_, [self, serial] {
        if (self->started && serial == self->retrySerial_)
            self->sendRequest();
    });
}

GslbOrvu::GslbOrvu(boost::asio::io_context& ioService, protocol::base::Clock& clock,
                   core::tarnel::Context& context, core::tarnel::MetaData& metaData,
                   core::tarnel::Enviroment& enviroment, GslbEventListener* listener)
    : GslbBase(kType, ioService, clock, context, metaData, listener), enviroment_(enviroment) {}

GslbOrvu::~GslbOrvu() {
    close();
}

bool GslbOrvu::start(const std::string& url) {
    started = true;
    requestUrl = url;
    sendRequest();
    return true;
}

bool GslbOrvu::close() {
    started = false;
    dropPendingRetry();
    timer_->cancel();
    if (downloader_) {
        downloader_->close(true);
        downloader_.reset();
    }
    return true;
}

void GslbOrvu::armTimeout() {
    auto self = std::static_pointer_cast<GslbOrvu>(shared_from_this());
    timer_->expiresAfter(kRequestTimeout * 1000);
    timer_->asyncWait([self](int error) {
        if (error == 0)
            self->onTimeout();
    });
}

void GslbOrvu::sendRequest() {
    // The stage record of the answer already carries the play address's link protection.
    context_.loadProtectionParams(meta_.sourceUrl, requestUrl);
    dropPendingRetry();
    lastEventTime = now();
    if (downloader_) {
        downloader_->logResult("cancel");
        downloader_->close(true);
    }
    downloader_ = std::make_shared<core::tarnel::HttpDownloader>(ioService_, this);
    armTimeout();
    downloader_->serverAddress = forcedAddress;
    if (!nextAddress.empty()) {
        downloader_->serverAddress = nextAddress;
        nextAddress.clear();
    }
    downloader_->keepAlive = false;
    downloader_->autoAuthorization = false;
    downloader_->tag = kTag;
    downloader_->channel = context_.channelId;
    downloader_->download(requestUrl, false, false);
}

bool GslbOrvu::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    const char* typeName = core::common::getChannelTypeName(static_cast<int>(meta_.channelType));
    if (!started || client != downloader_.get()) {
        core::common::Log::info(
            "logic::gslb::GslbOrvu(%d)::[%s]Expired http complete for tag(%s), channel(%s), ignore", __LINE__,
            typeName, client->tag.c_str(), context_.channelId.c_str());
        return false;
    }
    core::common::Log::info(
        "logic::gslb::GslbOrvu(%d)::[%s]Http complete for tag(%s), channel(%s), response "
        "code(%d), details(%s), size(%d)",
        __LINE__, typeName, client->tag.c_str(), context_.channelId.c_str(), client->responseCode,
        client->responseDetails.c_str(), static_cast<int>(client->responseBody.size()));
    if (client->tag != kTag)
        return false;
    auto downloader = downloader_;
    downloader_->close(true);
    downloader_.reset();
    lastEventTime = now();
    const bool answered = downloader->succeeded && downloader->responseCode > 0;
    context_.gslbServerResponseCode = answered ? downloader->responseCode : -1;
    context_.gslbServerIp = downloader->remoteAddress;
    timer_->cancel();
    if (answered && downloader->responseCode >= 200 && downloader->responseCode <= 299) {
        if (parseResponse(downloader->responseBody)) {
            listener_->reportServerError(1, *downloader);
            listener_->recordServerError(1, *downloader);
            auto version = downloader->responseHeaders.find("x-orvu-server-version");
            serverVersion = version == downloader->responseHeaders.end() ? std::string() : version->second;
            context_.serverTexts[0] = serverVersion;
            if (!stageReported) {
                stageReported = true;
                if (enviroment_.playFrameStageReport)
                    listener_->reportStage(11, lastEventTime - channelOpenTime, 0,
                                           context_.gslbWorkValues.failures + 1, *downloader);
                else if (reportClient != nullptr)
                    reportClient->reportClientStage(11, 0, downloader->remoteAddress,
                                                    lastEventTime - channelOpenTime);
            }
            const int32_t code = context_.gslbServerErrorCode;
            char details[64];
            if (context_.overLoadProtected && code == 444) {
                snprintf(details, sizeof(details), "overLoad protect %d", 444);
                listener_->respondOpen(500, details, "");
            } else if (meta_.channelType == 2 && code != 0) {
                snprintf(details, sizeof(details), "GSLB Response Failed %d", code);
                listener_->respondOpen(500, details, "");
            } else if (redirect) {
                listener_->respondOpen(302, "Moved", meta_.metaUrl);
            } else {
                listener_->requestMeta();
            }
            return true;
        }
        listener_->reportServerError(1, *downloader);
        if (context_.gslbServerErrorCode == kResponseNotJson) {
            onTimeout();
        } else {
            char details[64];
            snprintf(details, sizeof(details), "GSLB Response Failed %d", context_.gslbServerErrorCode);
            listener_->respondOpen(500, details, "");
        }
        return true;
    }
    listener_->reportServerError(1, *downloader);
    onTimeout();
    return true;
}

bool GslbOrvu::parseResponse(const std::string& body) {
    const char* typeName = core::common::getChannelTypeName(static_cast<int>(meta_.channelType));
    json::Value reply;
    json::Reader reader;
    if (!reader.parse(body, reply, false) || !reply.isObject()) {
        core::common::Log::error(
            "logic::gslb::GslbOrvu(%d)::[%s]Gslb response failed, details(%s), channel(%s), "
            "size(%d)",
            __LINE__, typeName, reader.getFormattedErrorMessages().c_str(), context_.channelId.c_str(),
            static_cast<int>(body.size()));
        if (context_.gslbServerErrorCode < 1)
            context_.gslbServerErrorCode = kResponseNotJson;
        return false;
    }
    const json::Value& view = reply;
    context_.gslbServerErrorCode = view.isMember("ercode") ? view["ercode"].asInt() : 0;
    context_.gslbServerErrorDetails = view.isMember("errinfo") ? view["errinfo"].asString() : std::string();
    if (view.isMember("x-orvu-server-version") && !view["x-orvu-server-version"].asString().empty())
        serverVersion = view["x-orvu-server-version"].asString();
    context_.gslbLoadTime = now();
    // Seconds from the reply, kept below the microsecond count's limit.
    const int64_t force =
        std::min<int64_t>(view.isMember("forcegslb") ? view["forcegslb"].asInt64() : 0, INT64_MAX / 1000000);
    context_.gslbReloadInterval = force > 120 ? force * 1000000 : 120000000;
    if ((context_.gslbServerErrorCode == 424 || context_.gslbServerErrorCode == 428) && resyncTime)
        resyncTime();
    context_.loadGslbResponse(reply, false);
    enviroment_.syncClientInfo(context_);
    std::string location = view.isMember("location") ? view["location"].asString() : std::string();
    const bool nodes = view.isMember("nodelist") && view["nodelist"].isArray() && view["nodelist"].size() > 0;
    if (location.empty() && nodes) {
        const json::Value& first = view["nodelist"][0u];
        location =
            first.isObject() && first.isMember("location") ? first["location"].asString() : std::string();
    }
    meta_.metaUrl = location;
    core::common::Log::info(
        "logic::gslb::GslbOrvu(%d)::[%s]Gslb responsed, error code(%d), details(%s), channel(%s)", __LINE__,
        typeName, context_.gslbServerErrorCode, context_.gslbServerErrorDetails.c_str(),
        context_.channelId.c_str());
    if (!location.empty())
        return true;
    core::common::Log::error(
        "logic::gslb::GslbOrvu(%d)::[%s]Gslb response failed, no g3 meta url location, "
        "channel(%s), size(%d)",
        __LINE__, typeName, context_.channelId.c_str(), static_cast<int>(body.size()));
    if (context_.gslbServerErrorCode < 1)
        context_.gslbServerErrorCode = kNoLocation;
    return false;
}

void GslbOrvu::onTimeout() {
    if (!started)
        return;
    std::string server = context_.gslbServerIp;
    if (downloader_) {
        listener_->reportServerError(1, *downloader_);
        if (meta_.channelType == 0 && !enviroment_.gslbProxyHost.empty() && downloader_->resolvedTime >= 1 &&
            downloader_->serverAddress.empty() && downloader_->connectedTime <= 0) {
            nextAddress = enviroment_.gslbProxyHost;
            proxyTryTimes += 1;
        }
        server = downloader_->remoteAddress;
        if (!server.empty())
            context_.gslbServerIp = server;
        downloader_->logResult("timeout");
        downloader_->close(true);
        downloader_.reset();
    }
    if (nextAddress.empty())
        tryTimes += 1;
    context_.gslbWorkValues.failures += 1;
    const int32_t tries = tryTimes + proxyTryTimes;
    core::common::Log::error(
        "logic::gslb::GslbOrvu(%d)::[%s]Gslb timeout, server(%s) for channel(%s), %d try times, %s", __LINE__,
        core::common::getChannelTypeName(static_cast<int>(meta_.channelType)), server.c_str(),
        context_.channelId.c_str(), tries, tries <= kMaxTries ? "retry again ..." : "gslb failed");
    if (tries > kMaxTries) {
        context_.gslbServerErrorCode = kRequestFailed;
        listener_->respondOpen(500, "GSLB Request Failed", "");
        return;
    }
    if (nextAddress.empty())
        rotateAddress();
    retrySoon();
}

std::vector<std::string> GslbOrvu::backupAddresses() const {
    std::vector<std::string> addresses;
    core::common::splitChar(enviroment_.gslbBackupAddresses(requestUrl), addresses, ',', -1, false, -1);
    addresses.erase(std::remove_if(addresses.begin(), addresses.end(),
                                   [](std::string& text) {
                                       core::common::trim(text);
                                       return text.empty();
                                   }),
                    addresses.end());
    return addresses;
}

void GslbOrvu::rotateAddress() {
    const auto addresses = backupAddresses();
    if (addresses.empty())
        return;
    const int32_t r = tryTimes % static_cast<int32_t>(addresses.size() + 1);
    forcedAddress = r == 0 ? std::string() : addresses[static_cast<size_t>(r - 1)];
}

}  // namespace logic::gslb
