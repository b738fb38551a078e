#include "engine/channels/base/Authorization.h"

#include "engine/channels/base/LinkProtection.h"

#include <curl/curl.h>

#include <ctime>

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/http/HttpRedaction.h"

namespace logic::base {

namespace {

constexpr int32_t kRequestTimeout = 5000;
constexpr int64_t kUpdateSpacing = 5000000;
// 9999-12-31T23:59:59Z, in seconds.
constexpr int64_t kLatestServerTime = 253402300799;

int64_t deviceTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

BasicAuthorization::BasicAuthorization(boost::asio::io_context& ioService, protocol::base::Clock& clock,
                                       core::tarnel::Enviroment& enviroment, Owner owner)
    : ioService_(ioService),
      clock_(clock),
      enviroment_(enviroment),
      owner_(std::move(owner)),
      timer_(std::make_unique<protocol::base::Timer>(ioService, clock)) {}

BasicAuthorization::~BasicAuthorization() {
    close();
}

int64_t BasicAuthorization::uptimeSeconds() {
    return core::common::getSystemUptime() / 1000000;
}

bool BasicAuthorization::initialize() {
    currentUrl = "http://" + enviroment_.mapDomain(timeHost) + "/time";
    timeUrls = {currentUrl, dateSource, timeAddress};
    return true;
}

void BasicAuthorization::useTimeService(const std::string& host) {
    timeHost = host;
    timeAddress = "http://" + host + "/time";
}

bool BasicAuthorization::close() {
    timer_->cancel();
    if (downloader_) {
        downloader_->close(true);
        downloader_.reset();
    }
    return true;
}

void BasicAuthorization::updateTime() {
    const int64_t now = clock_.now();
    if (now < lastRequestTime + kUpdateSpacing)
        return;
    core::common::Log::info("logic::base::Authorization(%d)::Update time again, previous success(%s)",
                            __LINE__, synced ? "yes" : "no");
    synced = false;
    lastRequestTime = now;
    requestTime();
}

void BasicAuthorization::requestTime() {
    lastRequestTime = clock_.now();
    if (downloader_) {
        downloader_->logResult("cancel");
        downloader_->close(true);
        downloader_.reset();
    }
    if (urlIndex < timeUrls.size())
        currentUrl = timeUrls[urlIndex];
    // Before initialize() there is no time source to ask: the time-out settles on the device's clock.
    if (!currentUrl.empty()) {
        downloader_ = std::make_shared<core::tarnel::HttpDownloader>(ioService_, this);
        downloader_->tag = "logic::auth";
        if (currentUrl.find("/time") == std::string::npos)
            downloader_->method = "HEAD";
        downloader_->download(currentUrl + "?timestamp=" + std::to_string(deviceTime()), false, false);
    }
    auto self = shared_from_this();
    timer_->expiresAfter(static_cast<int64_t>(kRequestTimeout) * 1000);
    timer_->asyncWait([self](int error) { self->onTimeout(error); });
    core::common::Log::info(
        "logic::base::BasicAuthorization(%d)::Starting get server time from %s, %d times ...", __LINE__,
        core::tarnel::redactUrl(currentUrl).c_str(), tryTimes);
}

void BasicAuthorization::settle(int64_t serverTime) {
    remoteServerTime = serverTime;
    localTime = deviceTime();
    absoluteTime = uptimeSeconds();
    enviroment_.syncLocalUptime = absoluteTime;
    enviroment_.syncServerTime = remoteServerTime;
    if (owner_.openSyncedChannels)
        owner_.openSyncedChannels();
}

bool BasicAuthorization::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    if (client != downloader_.get())
        return true;
    auto downloader = std::move(downloader_);
    downloader_.reset();
    if (downloader->succeeded && downloader->responseCode == 200 &&
        (downloader->method == "HEAD" || !downloader->responseBody.empty())) {
        auto date = downloader->responseHeaders.find("date");
        const int64_t value =
            serverTimeOf(downloader->method == "HEAD",
                         date == downloader->responseHeaders.end() ? std::string() : date->second,
                         downloader->responseBody);
        if (value > 0) {
            timer_->cancel();
            synced = true;
            settle(value);
        }
        latestDelay = downloader->totalUsedTime / 1000;
        core::common::Log::info(
            "logic::base::BasicAuthorization(%d)::Get server time completed %s, status code: %d, "
            "server time(%ld), diff(%ld)",
            __LINE__, value > 0 ? "OK" : "FAILED", downloader->responseCode,
            static_cast<long>(remoteServerTime), static_cast<long>(timeDiff()));
        return true;
    }
    core::common::Log::error(
        "logic::base::BasicAuthorization(%d)::Get server time error, status code: %d/%s, "
        "response data length: %d",
        __LINE__, downloader->responseCode, downloader->responseDetails.c_str(),
        static_cast<int>(downloader->responseBody.size()));
    return true;
}

int64_t BasicAuthorization::serverTimeOf(bool head, const std::string& dateHeader, const std::string& body) {
    int64_t value = 0;
    if (head) {
        std::string text = dateHeader;
        core::common::trim(text);
        value = text.empty() ? 0 : static_cast<int64_t>(curl_getdate(text.c_str(), nullptr));
    } else {
        json::Value reply;
        json::Reader reader;
        if (reader.parse(body, reply, false) && reply.isObject()) {
            const json::Value& view = reply;
            value = view.isMember("stime") ? view["stime"].asInt64() : 0;
        } else {
            core::common::Log::error(
                "logic::base::BasicAuthorization(%d)::Parse server time error, content size: "
                "%d, error: %s",
                __LINE__, static_cast<int>(body.size()), reader.getFormattedErrorMessages().c_str());
        }
    }
    // A time past the year 9999 is no clock's: the arithmetic on it would overflow.
    return value > kLatestServerTime ? 0 : value;
}

void BasicAuthorization::onTimeout(int error) {
    if (error != 0)
        return;
    tryTimes += 1;
    core::common::Log::error(
        "logic::base::BasicAuthorization(%d)::Get server time timeout, url:%s, %d/%d try times, "
        "synced(%s)",
        __LINE__, core::tarnel::redactUrl(currentUrl).c_str(), tryTimes, 1, synced ? "yes" : "no");
    latestDelay = kRequestTimeout;
    if (downloader_) {
        downloader_->logResult("timeout");
        downloader_->close(true);
        downloader_.reset();
    }
    if (synced)
        return;
    settle(deviceTime());
    if (tryTimes >= 5) {
        if (enviroment_.isNetworkUnknown()) {
            core::common::Log::error(
                "logic::base::BasicAuthorization(%d)::get server time %d times, synced(%s), has "
                "network(%s)",
                __LINE__, tryTimes, "failed", "false");
            tryTimes = 0;
            return;
        }
        const size_t channels = owner_.channelCount ? owner_.channelCount() : 0;
        if (channels == 0) {
            core::common::Log::error(
                "logic::base::BasicAuthorization(%d)::get server time %d times, synced(%s), "
                "channel count(%d)",
                __LINE__, tryTimes, "failed", 0);
            tryTimes = 0;
            return;
        }
    }
    urlIndex += 1;
    if (urlIndex > timeUrls.size())
        urlIndex = 0;
    requestTime();
}

int64_t BasicAuthorization::serverTimeNow() const {
    const int64_t uptime = uptimeSeconds();
    if (remoteServerTime > 0 && uptime >= 1)
        return remoteServerTime + uptime - absoluteTime;
    return deviceTime();
}

int64_t BasicAuthorization::timeDiff() const {
    const int64_t uptime = uptimeSeconds();
    if (remoteServerTime <= 0 || uptime < 1)
        return -1;
    return remoteServerTime + uptime - absoluteTime - deviceTime();
}

bool BasicAuthorization::hasGrantAll() const {
    return LinkProtection::grantAll;
}

std::string BasicAuthorization::Encrypt(const std::string& url) const {
    if (!hasGrantAll()) {
        core::common::Log::info("logic::base::Authorization(%d)::Encrypt, the value of has_grant_all is 0",
                                __LINE__);
        return url;
    }
    if (url.find("qldg=") != std::string::npos && !synced) {
        core::common::Log::info(
            "logic::base::Authorization(%d)::Encrypt, url already crypt with tesmar but sync not completed",
            __LINE__);
        return url;
    }
    int32_t diff = static_cast<int32_t>(timeDiff());
    if (diff == 0)
        diff = -1;
    std::string stamped;
    const int32_t code = LinkProtection::protect(url, deviceTime() + diff, stamped);
    if (code != 0 && !stamped.empty())
        return stamped;
    core::common::Log::error("logic::base::Authorization(%d)::Encrypt url error, url: %s, code: %d", __LINE__,
                             core::tarnel::redactUrl(url).c_str(), code);
    return url;
}

}  // namespace logic::base
