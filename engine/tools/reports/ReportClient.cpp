/*
 * Sends reports over HTTP one at a time. The send methods turn a record into a finished path and
 * body, and enqueue puts that text in a bounded queue. sendNext starts a download only when none
 * is in flight; its completion or its time-out then calls sendNext again, which drains the queue.
 * Reports are not retried. The timer handler normally holds only a weak reference, but after
 * finish it owns the client until the last report is done.
 */
#include "engine/tools/reports/ReportClient.h"

#include <chrono>

#include "engine/front/common/Log.h"
#include "engine/front/common/SocketAddress.h"
#include "engine/front/common/Text.h"
#include "engine/tools/reports/CdnQuality.h"
#include "engine/tools/reports/ClientTraffic.h"
#include "engine/tools/reports/VendorReport.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/http/HttpRedaction.h"
#include "engine/transport/playlist/MetaData.h"

namespace tools::collector {

using core::common::format;
using core::common::Log;

namespace {

// Microseconds, so 10 seconds for each request, counted from the moment it is started and not from
// when it was queued.
constexpr auto kReportTimeout = std::chrono::microseconds(10000000);

}  // namespace

// The "?" makes the body look like the query of a URL so that redactUrl can be reused; substr(1)
// takes it off again.
std::string redactFormBody(const std::string& body) {
    return core::tarnel::redactUrl("?" + body).substr(1);
}

ReportClient::ReportClient(boost::asio::io_context& ioService, core::tarnel::Enviroment& settings,
                           core::tarnel::Context& context, core::tarnel::MetaData& metaData,
                           core::tarnel::Clock& clock)
    : ioService_(ioService),
      timer_(std::make_unique<core::tarnel::Timer>(ioService, clock)),
      settings_(settings),
      context_(context),
      metaData_(metaData) {
    // The base address is fixed here, so a later change of the settings does not redirect an
    // existing client.
    if (settings.testReport) {
        baseUrl_ = "http://" + settings.testReportAddress;
    } else {
        baseUrl_ = "http://" + settings.mapDomain(core::tarnel::Enviroment::kReportHost);
    }
}

ReportClient::~ReportClient() {
    stop();
}

int ReportClient::start() {
    finishing_ = false;
    return 1;
}

// Drops the queued reports unsent. Emptying inFlight_ also makes a late completion of the closed
// request fail the pointer check in onHttpDownloadCompleted.
int ReportClient::stop() {
    timer_->cancel();
    if (inFlight_) {
        inFlight_->close(true);
        inFlight_.reset();
    }
    queue_.clear();
    return 1;
}

// Lets the remaining reports go out after the caller releases the client. With nothing in flight
// there is nothing to wait for, as enqueue starts a send whenever the line is free.
int ReportClient::finish() {
    finishing_ = true;
    if (inFlight_) {
        // Re-armed for the same moment so that the pending handler now owns the client.
        timer_->expiresAt(timer_->deadline());
        armTimer();
    }
    return 1;
}

int ReportClient::sendStageReport(cdnQualityClientStage& record) {
    core::tarnel::Url url;
    record.buildCommonFields(*this, url);
    // The number is taken when the report is built, so one later dropped from a full queue leaves
    // a gap in the sequence.
    url.query["sn"] = format("%d", stageSequence++);
    record.mergeQueryText(url, "");
    const std::string act = url.query["act"];
    PendingReport report;
    report.method = PendingReport::kPost;
    report.url = url.path + "?act=" + act;
    report.body = url.rawQuery();
    // Appended to the finished text because the key filter has already run on the query.
    record.appendHttpInfo(report.body);
    report.tag = format("stage report:%s", act.c_str());
    enqueue(std::move(report));
    return 1;
}

int ReportClient::sendIndexReport(cdnQualityClientIndex& record) {
    // Sampled before the fields are built, so that CPU figures among them are current.
    record.sampleCpu(true);
    core::tarnel::Url url;
    record.buildCommonFields(*this, url);
    url.query["sn"] = format("%d", indexSequence++);
    record.keepListedFields(url);
    PendingReport report;
    report.method = PendingReport::kPost;
    report.url = url.path + "?act=index";
    report.body = url.rawQuery();
    report.tag = "index report";
    enqueue(std::move(report));
    return 1;
}

int ReportClient::sendErrorReport(cdnQualityClientError& record) {
    core::tarnel::Url url;
    record.buildCommonFields(*this, url);
    url.query["sn"] = format("%d", errorSequence++);
    record.keepListedFields(url);
    PendingReport report;
    report.method = PendingReport::kPost;
    // The error type is repeated in the URL, while the fields themselves travel in the body.
    report.url = url.path + "?act=err&etype=" + record.etype;
    report.body = url.rawQuery();
    record.appendErrorInfo(report.body);
    report.tag = format("error report:%s", record.etype.c_str());
    enqueue(std::move(report));
    return 1;
}

int ReportClient::sendTrafficReport(ClientTraffic& record) {
    core::tarnel::Url url;
    PendingReport report;
    if (settings_.playFrameStageReport) {
        std::string load;
        // The load text is made first and merged into the query, so its keys pass the fieldNames
        // filter with the rest. The download list follows after rawQuery, outside that filter.
        record.appendLoad(load);
        record.buildCommonFields(*this, url);
        url.query["sn"] = format("%d", trafficSequence++);
        record.mergeQueryText(url, load);
        report.method = PendingReport::kPost;
        report.url = url.path + "?act=traffic";
        report.body = url.rawQuery();
        record.appendHttpInfoList(*this, report.body);
        report.tag = "traffic report";
    } else {
        // The GET form carries no load figures or download list, is not filtered, and leaves
        // trafficSequence untouched.
        record.buildCommonFields(*this, url);
        report.url = url.path + url.encodedQuery();
    }
    enqueue(std::move(report));
    return 1;
}

int ReportClient::sendClientStage(ClientStage& record) {
    core::tarnel::Url url;
    record.buildCommonFields(*this, url);
    PendingReport report;
    report.url = url.path + url.encodedQuery();
    enqueue(std::move(report));
    return 1;
}

// Fills a temporary record, which may go away on return because only its text is queued.
int ReportClient::reportClientStage(int32_t act, int32_t err, const std::string& address, int64_t utime) {
    ClientStage stage;
    stage.act = act;
    stage.err = err;
    stage.utime = utime;
    const core::common::SocketAddress endpoint(address);
    stage.ip = endpoint.getIp();
    stage.port = endpoint.getPort();
    return sendClientStage(stage);
}

int ReportClient::sendUrl(const std::string& url) {
    PendingReport report;
    report.url = url;
    enqueue(std::move(report));
    return 1;
}

bool ReportClient::reportVendorUrl(const logic::base::VendorReportItem& item) {
    sendUrl(logic::base::rewriteVendorUrl(item, settings_));
    return true;
}

void ReportClient::enqueue(PendingReport report) {
    channelName_ = metaData_.channelName;
    // The request in flight has already left the queue, so up to kMaxPending reports wait besides
    // it. The log line reads the front item and therefore has to come before pop_front.
    if (queue_.size() >= kMaxPending) {
        droppedCount += 1;
        // Once per run of drops is enough for the log: a stalled service drops many.
        if (droppedCount == 1 || droppedCount % kMaxPending == 0) {
            Log::warning(
                "tools::collector::ReportClient(%d)::Queue full, drop oldest report(%s), %lu dropped, "
                "channel(%s)",
                __LINE__, queue_.front().tag.c_str(), static_cast<unsigned long>(droppedCount),
                channelName_.c_str());
        }
        queue_.pop_front();
    }
    queue_.push_back(std::move(report));
    sendNext();
}

void ReportClient::sendNext() {
    // Keeps a single request in flight; a report queued meanwhile is picked up by the completion
    // or the time-out.
    if (inFlight_ || queue_.empty()) {
        return;
    }
    timer_->expiresAfter(kReportTimeout.count());
    armTimer();

    // A reference into the queue, valid only until pop_front below; the body and target are copied
    // out before that.
    const PendingReport& item = queue_.front();
    inFlight_ = std::make_shared<core::tarnel::HttpDownloader>(ioService_, this);
    std::string target;
    if (item.method == PendingReport::kPost) {
        inFlight_->method = "POST";
        inFlight_->requestBody = item.body;
        target = baseUrl_ + item.url;
        inFlight_->requestHeaders["Content-Type"] = "application/x-www-form-urlencoded";
        if (!item.body.empty()) {
            Log::info("tools::collector::ReportClient(%d)::post param(%s)", __LINE__,
                      redactFormBody(item.body).c_str());
        }
    } else {
        target = item.url.compare(0, 7, "http://") == 0 ? item.url : baseUrl_ + item.url;
    }
    Log::info("tools::collector::ReportClient(%d)::Send report(%s), %d pending item(s) to url(%s)", __LINE__,
              item.tag.c_str(), static_cast<int>(queue_.size()), core::tarnel::redactUrl(target).c_str());
    // Removed before the download starts, so a completion that calls sendNext finds the next
    // report at the front and not this one again.
    queue_.pop_front();
    inFlight_->tag = "collector::report";
    inFlight_->download(target, false, false);
}

// shared_from_this needs a shared_ptr that already owns the client; otherwise it throws, so no
// report can be sent from the constructor.
void ReportClient::armTimer() {
    std::weak_ptr<ReportClient> weak = shared_from_this();
    // A finishing client has no channel holding it: the pending handler does, and lets go when the
    // timer is cancelled by the last completion or when the service is torn down.
    std::shared_ptr<ReportClient> owner = finishing_ ? shared_from_this() : nullptr;
    // A report that ended as its time-out fell due has already moved the timer on: that time-out
    // completes as cancelled and never closes the report sent after it.
    timer_->asyncWait([weak, owner](int error) {
        if (error != 0) {
            return;
        }
        if (auto self = weak.lock()) {
            self->onTimeout();
        }
    });
}

// Gives up on the slow report and moves on. inFlight_ has to be emptied first, since sendNext
// returns at once while it is set.
void ReportClient::onTimeout() {
    if (inFlight_) {
        inFlight_->close(true);
        inFlight_.reset();
    }
    sendNext();
}

bool ReportClient::onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) {
    // A request closed by stop or by the time-out may still complete; it no longer matches
    // inFlight_ and must not disturb the one that replaced it.
    if (client == nullptr || client != inFlight_.get()) {
        Log::info(
            "tools::collector::ReportClient(%d)::Expired http complete for tag(%s), channel(%s), ignore",
            __LINE__, client != nullptr ? client->tag.c_str() : "", channelName_.c_str());
        return true;
    }
    // Keeps the request alive until this completion returns.
    const auto request = std::move(inFlight_);
    // Must precede sendNext, which arms the same timer for the next report; cancelling afterwards
    // would take away that report's time-out.
    timer_->cancel();
    Log::info(
        "tools::collector::ReportClient(%d)::Report complete for tag(%s), channel(%s), url(%s), response "
        "code(%d), "
        "details(%s), size(%d)",
        __LINE__, request->tag.c_str(), channelName_.c_str(), core::tarnel::redactUrl(request->url).c_str(),
        request->responseCode, request->responseDetails.c_str(),
        static_cast<int>(request->responseBody.size()));
    // The response code is only logged: a failed report counts as done. With an empty queue the
    // timer is not armed again, which ends the ownership taken in finish.
    sendNext();
    return true;
}

}  // namespace tools::collector
