#include "engine/channels/gslb/GslbKwal.h"

#include <algorithm>
#include <boost/asio/ssl/context.hpp>
#include <cstdio>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Context.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpsDownloader.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::gslb {

namespace {

constexpr const char* kKwalTag = "base::gslb";
constexpr int32_t kDefaultRetryTimes = 5;
constexpr int32_t kDefaultRequestTimeout = 8000;
// The partner's answer holds for the whole play.
constexpr int64_t kPartnerReloadInterval = 864000000000LL;

const json::Value* openParam(const core::tarnel::Context& context, const char* key) {
    const json::Value& params = context.openParams;
    if (!params.isObject() || !params.isMember(key))
        return nullptr;
    return &params[key];
}

std::string openText(const core::tarnel::Context& context, const char* key) {
    const json::Value* value = openParam(context, key);
    return value == nullptr ? std::string() : value->asString();
}

}  // namespace

GslbKwal::GslbKwal(boost::asio::io_context& ioService, protocol::base::Clock& clock,
                   core::tarnel::Context& context, core::tarnel::MetaData& metaData,
                   GslbEventListener* listener)
    : GslbBase(kType, ioService, clock, context, metaData, listener),
      tlsContext(std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client)) {
    tlsContext->set_default_verify_paths();
}

GslbKwal::~GslbKwal() {
    close();
}

bool GslbKwal::start(const std::string& url) {
    started = true;
    sourceUrl = url;
    buildRequest();
    sendRequest();
    return true;
}

bool GslbKwal::close() {
    started = false;
    dropPendingRetry();
    timer_->cancel();
    if (httpsDownloader_) {
        httpsDownloader_->close();
        httpsDownloader_.reset();
    }
    return true;
}

void GslbKwal::buildRequest() {
    std::string sessionKey = openText(context_, "sessionKey");
    std::string tenantId = openText(context_, "tenantId");
    std::string channelId = openText(context_, "channelId");
    const std::string userId = openText(context_, "userId");
    const std::string boxNo = openText(context_, "boxNo");
    if (const auto* value = openParam(context_, "redirectMode"))
        redirectMode = value->asBool();
    if (const auto* value = openParam(context_, "bitrate"))
        bitrate = value->asInt();
    if (const auto* value = openParam(context_, "retryTimes"))
        retryTimes = value->asInt();
    if (const auto* value = openParam(context_, "retryInterval"))
        retryInterval = value->asInt();
    if (const auto* value = openParam(context_, "useBackupUrl"))
        useBackupUrl = value->asBool();
    if (const auto* value = openParam(context_, "authorization"))
        authorization = value->asString();
    if (sessionKey.empty())
        sessionKey = defaultSessionKey;
    if (tenantId.empty())
        tenantId = defaultTenantId;
    if (channelId.empty())
        channelId = defaultChannelId;
    requestBody = "{\"sessionKey\": \"" + sessionKey + "\",\"tenantId\": \"" + tenantId +
                  "\",\"channelId\": \"" + channelId + "\",\"userId\": \"" + userId + "\",\"boxNo\": \"" +
                  boxNo + "\"}";
    core::tarnel::Url url;
    url.parse(sourceUrl);
    for (const char* key : {"qltm", "qlbv", "qlst", "qlsv", "qldg"})
        url.query.erase(key);
    requestUrl = url.toString();
    // The session key and the credential stay out of the log.
    core::common::Log::info(
        "logic::gslb::GslbKwal(%d)::Https values: %s&tenantId=%s&channelId=%s&userId=%s&boxNo=%s&bitrate=%d&"
        "redirectMode=%s&retryTimes=%d&retryInterval=%d&useBackupUrl=%s",
        __LINE__, requestUrl.c_str(), tenantId.c_str(), channelId.c_str(), userId.c_str(), boxNo.c_str(),
        bitrate, redirectMode ? "true" : "false", retryTimes, retryInterval, useBackupUrl ? "true" : "false");
}

void GslbKwal::sendRequest() {
    dropPendingRetry();
    lastEventTime = now();
    if (httpsDownloader_) {
        httpsDownloader_->logResult("cancel");
        httpsDownloader_->close();
        httpsDownloader_.reset();
    }
    httpsDownloader_ = std::make_shared<core::tarnel::HttpsDownloader>(ioService_, *tlsContext, this);
    auto self = std::static_pointer_cast<GslbKwal>(shared_from_this());
    const int64_t timeout = retryInterval <= 0 ? kDefaultRequestTimeout : int64_t{retryInterval} * 1000;
    timer_->expiresAfter(timeout * 1000);
    timer_->asyncWait([self](int error) { self->onTimeout(error); });
    auto& downloader = *httpsDownloader_;
    downloader.verbose = true;
    downloader.tag = kKwalTag;
    downloader.channel = context_.channelId;
    downloader.method = "POST";
    downloader.requestBody = requestBody;
    downloader.requestHeaders["Content-Type"] = "Application/json";
    downloader.requestHeaders["Authorization"] =
        "basic " + (authorization.empty() ? defaultCredential : authorization);
    downloader.start(requestUrl, false);
}

bool GslbKwal::onHttpsDownloadCompleted(core::tarnel::HttpsDownloader* client) {
    if (!started || client != httpsDownloader_.get()) {
        core::common::Log::info(
            "logic::gslb::GslbKwal(%d)::[]Expired https complete for tag(%s), channel(%s), ignore", __LINE__,
            client->tag.c_str(), context_.channelId.c_str());
        return false;
    }
    auto downloader = httpsDownloader_;
    httpsDownloader_.reset();
    core::common::Log::info(
        "logic::gslb::GslbKwal(%d)::[]Https complete for tag(%s), channel(%s), response code(%d), "
        "details(%s), "
        "size(%d)",
        __LINE__, downloader->tag.c_str(), context_.channelId.c_str(), downloader->responseCode,
        downloader->responseDetails.c_str(), static_cast<int>(downloader->responseBody.size()));
    core::common::Log::info("logic::gslb::GslbKwal(%d)::response:%s", __LINE__,
                            downloader->responseBody.c_str());
    if (downloader->tag != kKwalTag)
        return false;
    lastEventTime = now();
    const bool answered = downloader->headerReceived && downloader->responseCode > 0;
    context_.gslbServerResponseCode = answered ? downloader->responseCode : -1;
    context_.gslbServerIp = downloader->remoteAddress;
    timer_->cancel();
    if (answered && downloader->responseCode >= 200 && downloader->responseCode <= 299) {
        if (!parseResponse(downloader->responseBody, downloader->url)) {
            char details[64];
            std::snprintf(details, sizeof(details), "GSLB Response Failed %d", context_.gslbServerErrorCode);
            listener_->respondOpen(500, details, "");
        } else if (redirectMode) {
            listener_->respondOpen(302, "Moved", meta_.metaUrl);
        } else if (!meta_.metaUrl.empty()) {
            listener_->requestMeta();
        }
        return true;
    }
    onTimeout(0);
    return true;
}

bool GslbKwal::parseResponse(const std::string& body, const std::string& url) {
    const char* typeName = core::common::getChannelTypeName(static_cast<int>(meta_.channelType));
    json::Value reply;
    json::Reader reader;
    if (!reader.parse(body, reply, false) || !reply.isObject()) {
        core::common::Log::error(
            "logic::gslb::GslbKwal(%d)::[%s]Gslb response failed, details(%s), url(%s), channel(%s), "
            "size(%d)",
            __LINE__, typeName, reader.getFormattedErrorMessages().c_str(), url.c_str(),
            context_.channelId.c_str(), static_cast<int>(body.size()));
        if (context_.gslbServerErrorCode < 1)
            context_.gslbServerErrorCode = GslbBase::kResponseNotJson;
        return false;
    }
    const json::Value& view = reply;
    context_.gslbServerErrorCode = view.isMember("ercode") ? view["ercode"].asInt() : 0;
    context_.gslbServerErrorDetails = view.isMember("errinfo") ? view["errinfo"].asString() : std::string();
    context_.gslbLoadTime = now();
    context_.gslbReloadInterval = kPartnerReloadInterval;
    context_.loadGslbResponse(reply, false);
    const json::Value& data = context_.gslbResponse;
    const json::Value& urls = data.isMember("urls") ? data["urls"] : json::Value::null;
    const int32_t code = data.isMember("ID") ? data["ID"].asInt() : 0;
    const std::string description =
        data.isMember("Description") ? data["Description"].asString() : std::string();
    const uint32_t count = urls.isArray() ? urls.size() : 0;
    std::string backup;
    if (meta_.metaUrl.empty() && count > 0) {
        uint32_t chosen = count - 1;
        for (uint32_t i = 0; i < count; ++i) {
            const json::Value& entry = urls[i];
            if (entry.isObject() && entry.isMember("bitrate") && entry["bitrate"].asInt() == bitrate) {
                chosen = i;
                break;
            }
        }
        const json::Value& entry = urls[chosen];
        if (entry.isObject()) {
            meta_.metaUrl = entry.isMember("url") ? entry["url"].asString() : std::string();
            backup = entry.isMember("bkpurl") ? entry["bkpurl"].asString() : std::string();
        }
    }
    core::common::Log::info(
        "logic::gslb::GslbKwal(%d)::[%s]Gslb responsed, error code(%d), description(%s), meta counts(%d), "
        "url(%s), "
        "channel(%s)",
        __LINE__, typeName, code, description.c_str(), static_cast<int>(count), url.c_str(),
        context_.channelId.c_str());
    if (!meta_.metaUrl.empty() && useBackupUrl) {
        json::Value& nodes = context_.gslbResponse["nodelist"];
        if (!nodes.isArray())
            nodes = json::Value(json::arrayValue);
        for (const auto& [name, location] : {std::pair<const char*, std::string>{"PRIMARY", meta_.metaUrl},
                                             {"SLAVE-1", backup},
                                             {"SLAVE-2", backup}}) {
            json::Value node(json::objectValue);
            node["name"] = name;
            node["location"] = location;
            nodes.append(node);
        }
    }
    const json::Value& nodes = context_.gslbResponse;
    if (nodes.isMember("nodelist") && nodes["nodelist"].isArray()) {
        const json::Value& list = nodes["nodelist"];
        for (uint32_t i = 0; i < list.size(); ++i) {
            const json::Value& node = list[i];
            core::common::Log::info(
                "logic::gslb::GslbKwal(%d)::[%s]Gslb cdn node(%d), url(%s), channel(%s)", __LINE__, typeName,
                static_cast<int>(i + 1),
                node.isObject() && node.isMember("location") ? node["location"].asString().c_str() : "",
                context_.channelId.c_str());
        }
    }
    if (!meta_.metaUrl.empty())
        return true;
    core::common::Log::error(
        "logic::gslb::GslbKwal(%d)::[%s]Gslb response failed, no g3 meta url location, url(%s), channel(%s), "
        "size(%d)",
        __LINE__, typeName, url.c_str(), context_.channelId.c_str(), static_cast<int>(body.size()));
    if (context_.gslbServerErrorCode < 1)
        context_.gslbServerErrorCode = GslbBase::kNoLocation;
    return false;
}

void GslbKwal::onTimeout(int error) {
    if (error != 0 || !started)
        return;
    std::string server = context_.gslbServerIp;
    if (httpsDownloader_) {
        server = httpsDownloader_->remoteAddress;
        if (!server.empty())
            context_.gslbServerIp = server;
        httpsDownloader_->logResult("timeout");
        httpsDownloader_->close();
        httpsDownloader_.reset();
    }
    const int32_t limit = retryTimes >= 1 ? retryTimes : kDefaultRetryTimes;
    context_.gslbWorkValues.failures += 1;
    const int32_t tries = context_.gslbWorkValues.failures;
    core::common::Log::error(
        "logic::gslb::GslbKwal(%d)::[%s]Gslb timeout, server(%s) for channel(%s), %d try times, %s", __LINE__,
        core::common::getChannelTypeName(static_cast<int>(meta_.channelType)), server.c_str(),
        context_.channelId.c_str(), tries, tries <= limit ? "retry again ..." : "gslb failed");
    if (tries > limit) {
        context_.gslbServerErrorCode = GslbBase::kRequestFailed;
        listener_->respondOpen(500, "GSLB Request Failed", "");
        return;
    }
    retrySoon();
}

}  // namespace logic::gslb
