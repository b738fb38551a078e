#pragma once
// The GSLB clients of a channel: the shared face a channel holds, and the maker's client, which asks
// the scheduling service of one channel where its playlist lies and which CDN nodes serve it, retries
// over fallback addresses, and fills the channel's context and playlist model from the reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/base/Clock.h"
#include "engine/transport/http/HttpDownloaderListener.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class Context;
class Enviroment;
class HttpDownloader;
class MetaData;
}  // namespace core::tarnel

namespace tools::collector {
class ReportClient;
}

namespace logic::gslb {

class GslbEventListener {
  public:
    virtual ~GslbEventListener() = default;
    // The playlist location is known.
    virtual void requestMeta() = 0;
    // The query ended without a playlist to fetch; for 302 the body is the redirect location.
    virtual void respondOpen(int32_t code, const std::string& details, const std::string& body) = 0;
    virtual void reportServerError(int32_t kind, const core::tarnel::HttpDownloader& downloader) = 0;
    virtual void recordServerError(int32_t kind, const core::tarnel::HttpDownloader& downloader) = 0;
    virtual void reportStage(int32_t kind, int64_t value, int64_t value2, int32_t tries,
                             const core::tarnel::HttpDownloader& downloader) = 0;
};

// What a channel holds of either GSLB client: one query at a time, started with the URL the channel
// built and stopped by the channel's close. Always owned by a shared pointer, which a pending time-out
// keeps alive. Both clients work on the channel's loop, clock, context and playlist model, with one timer.
class GslbBase : public std::enable_shared_from_this<GslbBase> {
  public:
    static constexpr int32_t kRequestFailed = 52000;
    static constexpr int32_t kResponseNotJson = 52001;
    static constexpr int32_t kNoLocation = 52002;

    GslbBase(int32_t clientType, boost::asio::io_context& ioService, protocol::base::Clock& clock,
             core::tarnel::Context& context, core::tarnel::MetaData& metaData, GslbEventListener* listener);
    virtual ~GslbBase();
    GslbBase(const GslbBase&) = delete;
    GslbBase& operator=(const GslbBase&) = delete;

    virtual bool start(const std::string& url) = 0;
    virtual bool close() = 0;
    // The partner platform's client builds its own request from the URL it is given.
    bool isPartner() const { return type > 1; }

    // 1: the maker's client, 2: the partner's.
    const int32_t type;
    std::string requestUrl;
    bool started = false;
    // When the current request was sent, then when its answer arrived.
    int64_t lastEventTime = 0;
    // When the channel opened, on the same clock: the first answer's stage report counts from it.
    int64_t channelOpenTime = 0;
    // Set by the channel when the player asked to be redirected to the playlist; the partner's client
    // takes this from its own open parameter instead.
    bool redirect = false;

  protected:
    int64_t now() const;
    // Sends the next request on a later turn of the loop: a service that fails every try at once then
    // neither deepens the stack nor keeps the loop from the local API's requests. A close, or a request
    // sent meanwhile, drops it.
    void retrySoon();
    // A request that goes out, or a close, makes a retry still waiting stale.
    void dropPendingRetry() { ++retrySerial_; }
    virtual void sendRequest() = 0;

    boost::asio::io_context& ioService_;
    protocol::base::Clock& clock_;
    core::tarnel::Context& context_;
    core::tarnel::MetaData& meta_;
    GslbEventListener* listener_;
    std::unique_ptr<protocol::base::Timer> timer_;

  private:
    uint64_t retrySerial_ = 0;
};

class GslbOrvu : public GslbBase, public core::tarnel::HttpDownloaderListener {
  public:
    static constexpr int32_t kType = 1;
    static constexpr int32_t kMaxTries = 100;

    GslbOrvu(boost::asio::io_context& ioService, protocol::base::Clock& clock, core::tarnel::Context& context,
             core::tarnel::MetaData& metaData, core::tarnel::Enviroment& enviroment,
             GslbEventListener* listener);
    ~GslbOrvu() override;

    bool start(const std::string& url) override;
    bool close() override;

    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;
    // Takes the service's answer into the context and the playlist model; false when it is no JSON
    // object or names no playlist location.
    bool parseResponse(const std::string& body);

    // The channel's report poster, for the stage record of the older report format; none: not sent.
    tools::collector::ReportClient* reportClient = nullptr;
    // Asks for the server time again: the service answers 424 or 428 when the signature's time is off.
    // Empty: the channel signs with a clock nobody synchronises.
    std::function<void()> resyncTime;

    int32_t tryTimes = 0;
    int32_t proxyTryTimes = 0;
    std::string forcedAddress;
    std::string nextAddress;
    std::string serverVersion;
    bool stageReported = false;

  private:
    void sendRequest() override;
    // A failed try: the request timed out, failed or was answered with no usable reply.
    void onTimeout();
    void rotateAddress();
    // The environment's fallback addresses of the service, tried in turn after the URL's host.
    std::vector<std::string> backupAddresses() const;
    void armTimeout();

    core::tarnel::Enviroment& enviroment_;
    std::shared_ptr<core::tarnel::HttpDownloader> downloader_;
};

}  // namespace logic::gslb
