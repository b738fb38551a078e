#pragma once
// The maker's GSLB client: asks the scheduling service of one channel where its playlist lies and
// which CDN nodes serve it, retries over fallback addresses, and fills the channel's context and
// playlist model from the reply.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

namespace protocol::base {
class Clock;
class Timer;
}  // namespace protocol::base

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

class GslbOrvu : public core::tarnel::HttpDownloaderListener, public std::enable_shared_from_this<GslbOrvu> {
  public:
    static constexpr int32_t kRequestFailed = 52000;
    static constexpr int32_t kResponseNotJson = 52001;
    static constexpr int32_t kNoLocation = 52002;
    static constexpr int32_t kMaxTries = 100;

    GslbOrvu(boost::asio::io_context& ioService, protocol::base::Clock& clock, core::tarnel::Context& context,
             core::tarnel::MetaData& metaData, core::tarnel::Enviroment& enviroment,
             GslbEventListener* listener);
    virtual ~GslbOrvu();
    GslbOrvu(const GslbOrvu&) = delete;
    GslbOrvu& operator=(const GslbOrvu&) = delete;

    bool start(const std::string& url);
    bool close();

    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;

    // Fallback addresses of the service, tried in turn after the URL's host; a setting.
    std::vector<std::string> backupAddresses;
    // The host a vod request goes through once when the service's host resolved but never
    // connected; a setting, empty for none.
    std::string proxyHost;
    // Set by the channel when the player asked to be redirected to the playlist.
    bool redirect = false;
    // The channel's report poster, for the stage record of the older report format; none: not sent.
    tools::collector::ReportClient* reportClient = nullptr;

    std::string requestUrl;
    int32_t tryTimes = 0;
    int32_t proxyTryTimes = 0;
    std::string forcedAddress;
    std::string nextAddress;
    std::string serverVersion;
    bool stageReported = false;
    bool started = false;
    int64_t lastEventTime = 0;
    // Failures in a row that ended before their time-out; each waits longer before the next try.
    int32_t quickFailures = 0;

  private:
    enum TimerPurpose { kTimeout = 1, kBackoff = 2 };

    void sendRequest();
    bool parseResponse(const core::tarnel::HttpDownloader& downloader);
    // A failed try; `early` when it ended before its time-out.
    void onTimeout(bool early);
    void rotateAddress();
    void arm(int purpose, int64_t milliseconds);
    void onTimer(int purpose, int error);
    int64_t now() const;

    boost::asio::io_context& ioService_;
    protocol::base::Clock& clock_;
    core::tarnel::Context& context_;
    core::tarnel::MetaData& meta_;
    core::tarnel::Enviroment& enviroment_;
    GslbEventListener* listener_;
    std::unique_ptr<protocol::base::Timer> timer_;
    std::shared_ptr<core::tarnel::HttpDownloader> downloader_;
};

}  // namespace logic::gslb
