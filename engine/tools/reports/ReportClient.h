#pragma once
// Sends a channel's reports to the report service: each record becomes a pending request, queued and
// sent one at a time over the engine's HTTP client with a 10-second limit; a failed report is logged
// and dropped. At most kMaxPending reports wait; a further one pushes out the oldest waiting.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/transport/Clock.h"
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

namespace logic::base {
struct VendorReportItem;
}

namespace tools::collector {

class ClientStage;
class ClientTraffic;
class cdnQualityClientError;
class cdnQualityClientIndex;
class cdnQualityClientStage;

struct PendingReport {
    enum Method { kGet = 1, kPost = 2 };
    int32_t method = kGet;
    std::string url;
    std::string body;
    std::string tag;
};

class ReportClient : public core::tarnel::HttpDownloaderListener,
                     public std::enable_shared_from_this<ReportClient> {
  public:
    ReportClient(boost::asio::io_context& ioService, core::tarnel::Enviroment& settings,
                 core::tarnel::Context& context, core::tarnel::MetaData& metaData,
                 core::tarnel::Clock& clock = core::tarnel::Clock::steady());
    virtual ~ReportClient();

    int start();
    int stop();
    // The channel closed: the reports already queued still go out (each within its time limit), the
    // client staying alive on its own until the last one ends, so that a play's final traffic report
    // is not lost with the channel. Touches nothing of the channel after this call.
    int finish();

    int sendStageReport(cdnQualityClientStage& record);
    int sendIndexReport(cdnQualityClientIndex& record);
    int sendErrorReport(cdnQualityClientError& record);
    int sendTrafficReport(ClientTraffic& record);
    int sendClientStage(ClientStage& record);
    int reportClientStage(int32_t act, int32_t err, const std::string& address, int64_t utime);
    // Queues a GET of a URL the channel has already made (absolute, or a path under the base URL).
    int sendUrl(const std::string& url);
    // Requests one ad-monitor URL of a segment, filled in first when it is meant for the TV vendor's
    // monitoring service.
    bool reportVendorUrl(const logic::base::VendorReportItem& item);

    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;

    const core::tarnel::Enviroment& settings() const { return settings_; }
    const core::tarnel::Context& context() const { return context_; }
    const core::tarnel::MetaData& metaData() const { return metaData_; }
    const std::string& baseUrl() const { return baseUrl_; }
    size_t pendingCount() const { return queue_.size(); }

    // Reports waiting besides the one in flight; a report service that stalls must not make a
    // channel hoard its reports without end.
    static constexpr size_t kMaxPending = 64;
    // Reports pushed out of a full queue unsent.
    uint64_t droppedCount = 0;

    uint32_t trafficSequence = 1;
    uint32_t errorSequence = 1;
    uint32_t stageSequence = 1;
    uint32_t indexSequence = 1;

  private:
    void enqueue(PendingReport report);
    void sendNext();
    void onTimeout();
    void armTimer();

    boost::asio::io_context& ioService_;
    std::unique_ptr<core::tarnel::Timer> timer_;
    core::tarnel::Enviroment& settings_;
    core::tarnel::Context& context_;
    core::tarnel::MetaData& metaData_;
    std::deque<PendingReport> queue_;
    std::shared_ptr<core::tarnel::HttpDownloader> inFlight_;
    std::string baseUrl_;
    // The channel id for the log, copied so that a finishing client needs no channel.
    std::string channelName_;
    // After finish, the time limit's handler owns the client while a report is in flight.
    bool finishing_ = false;
};

// A form body with the values of credentials ("token", "uid" and other secret-named keys) masked, for
// the log.
std::string redactFormBody(const std::string& body);

}  // namespace tools::collector
