// What a source channel tells the report service: stage records at the first success of each step,
// the periodic index report, error reports that sum up failed downloads per server, and the traffic
// record that counts the bytes of every source.

#include "engine/channels/base/SourceChannel.h"

#include "engine/channels/base/StatData.h"
#include "engine/channels/gslb/GslbClient.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/SocketAddress.h"
#include "engine/protocols/base/Manager.h"
#include "engine/tools/reports/CdnQuality.h"
#include "engine/tools/reports/ClientTraffic.h"
#include "engine/tools/reports/ReportClient.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::base {

namespace {

// All three intervals are in the unit of now(), because checkReports adds them to stored times.
// The test interval is a tenth of the regular index interval.
constexpr int64_t kIndexReportInterval = 600000000;
constexpr int64_t kTestIndexReportInterval = 60000000;
constexpr int64_t kTrafficFlushInterval = 60000000;

// A power of two has one set bit, so clearing the lowest set bit leaves nothing: 8 & 7 is 0, while
// 6 & 5 is 4. Zero would also pass the bit test and is therefore ruled out first.
bool isPowerOfTwo(size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Only 2xx counts as success, so a redirect such as 302 is treated like an error answer.
bool isSuccessCode(int32_t code) {
    return code >= 200 && code <= 299;
}

}  // namespace

void SourceChannel::reportStage(int32_t kind, int64_t value, int64_t value2, int32_t tries,
                                const core::tarnel::HttpDownloader& downloader) {
    tools::collector::cdnQualityClientStage record(kind);
    record.utime = value;
    record.utime2 = value2;
    record.stage = tries;
    // The last try is taken as the one that worked, so 3 tries mean 2 errors, and 0 or 1 try means
    // none.
    record.errcnt = tries < 2 ? 0 : tries - 1;
    // This has to come before the lines below, which copy address, port and total time out of the
    // loaded httpInfo.
    record.quality.httpInfo.load(downloader);
    record.ip = record.quality.httpInfo.address;
    record.port = record.quality.httpInfo.port;
    record.avgutime = record.quality.httpInfo.totalTime;
    reportClient_->sendStageReport(record);
}

// The callers here use this record when playFrameStageReport is off and a cdnQualityClientStage
// record when it is on. An empty address leaves ip and port at their defaults.
void SourceChannel::reportClientStage(int32_t act, const std::string& address, int64_t utime, int64_t size1,
                                      int64_t size2) {
    tools::collector::ClientStage record;
    record.act = act;
    record.utime = utime;
    record.size1 = size1;
    record.size2 = size2;
    if (!address.empty()) {
        // A session's address starts with "* " when it is the primary node.
        const core::common::SocketAddress endpoint(address.rfind("* ", 0) == 0 ? address.substr(2) : address);
        record.ip = endpoint.getIp();
        record.port = endpoint.getPort();
    }
    reportClient_->sendClientStage(record);
}

void SourceChannel::sendIndexReport() {
    // Stamping the time here rather than in checkReports means that a direct call also restarts
    // the interval.
    lastIndexReportTime = now();
    core::common::Log::trace("logic::base::Channel(%d)::report index ..", __LINE__);
    tools::collector::cdnQualityClientIndex record;
    reportClient_->sendIndexReport(record);
}

// Meant to be called repeatedly: each call compares the stored times with one reading of the clock
// and sends only what is due.
void SourceChannel::checkReports() {
    const auto& settings = enviroment();
    const int64_t at = now();
    if (settings.playFrameStageReport) {
        const int64_t interval = settings.testReport ? kTestIndexReportInterval : kIndexReportInterval;
        // The comparison is strict, so a call exactly one interval after the last report does not
        // send yet.
        if (lastIndexReportTime + interval < at)
            sendIndexReport();
    }
    if (settings.trafficReport && lastTrafficFlushTime + kTrafficFlushInterval < at) {
        lastTrafficFlushTime = at;
        reportTraffic_->flush(*reportClient_);
    }
    // CPU sampling depends on neither report switch nor on the timers, so it happens on every
    // call.
    reportTraffic_->sampleCpu(true);
}

void SourceChannel::reportServerError(int32_t kind, const core::tarnel::HttpDownloader& downloader) {
    if (!enviroment().playFrameStageReport || context_->gslbServerErrorCode == 0)
        return;
    // Failures are grouped by kind and full remote address, so two ports on one host, or two kinds
    // on one server, build separate lists with separate counts.
    const std::string key = std::string(ServerErrorInfo::kindName(kind)) + "_" + downloader.remoteAddress;
    auto info = std::make_shared<ServerErrorInfo>();
    // Both conditions are needed: a transfer that broke off after a 200 header still falls into
    // class 1 and reports the download's errorCode, not the HTTP code.
    const bool responded = downloader.succeeded && downloader.responseCode > 0;
    if (!responded) {
        info->resultClass = 1;
        info->code = downloader.errorCode;
        if (downloader.errorCode != -1)
            info->info = downloader.errorName;
    } else if (!isSuccessCode(downloader.responseCode)) {
        info->resultClass = 2;
        info->code = downloader.responseCode;
    } else {
        // A 2xx answer takes its code from the context, since the download itself shows no error.
        // Calls from reportCdnHttp never reach this branch, because it passes on only failed
        // downloads.
        info->resultClass = 3;
        info->code = context_->gslbServerErrorCode;
    }
    core::common::Log::info(
        "logic::base::Channel(%d)::report error, response code(%d), download errorCode(%d), download "
        "errorInfo(%s), result errorCode(%d), result errorInfo(%s)",
        __LINE__, downloader.responseCode, downloader.errorCode, downloader.errorName.c_str(), info->code,
        info->info.c_str());
    info->kind = kind;
    info->url = downloader.url;
    info->serverAddress = downloader.remoteAddress;
    // The last colon separates the port. Without one, npos makes substr take the whole string as
    // the IP, and the port keeps its default.
    const size_t colon = downloader.remoteAddress.rfind(':');
    info->serverIp = downloader.remoteAddress.substr(0, colon);
    if (colon != std::string::npos)
        info->serverPort =
            static_cast<int32_t>(std::strtol(downloader.remoteAddress.c_str() + colon + 1, nullptr, 10));
    auto& list = statData_->serverErrors[key];
    list.push_back(std::move(info));
    // Counts every recorded error, including those that do not trigger a report below.
    reportTraffic_->errcnt += 1;
    // Reports thin out as failures repeat: one is sent when the list reaches 1, 2, 4, 8 entries
    // and so on. The third failure is only stored and goes out with the fourth, because each
    // report carries the whole list.
    if (!isPowerOfTwo(list.size()))
        return;
    std::vector<std::shared_ptr<tools::collector::ServerErrorInfo>> entries;
    entries.reserve(list.size());
    for (const auto& item : list) {
        auto entry = std::make_shared<tools::collector::ServerErrorInfo>();
        // The field names cross over here: the record's kind is the result class (1 to 3), while
        // the caller's kind travels as act.
        entry->kind = item->resultClass;
        entry->code = item->code;
        entry->act = item->kind;
        entry->ip = item->serverIp;
        entry->port = item->serverPort;
        entry->host = item->serverAddress;
        entries.push_back(std::move(entry));
    }
    tools::collector::cdnQualityClientError record;
    record.buildQuery(entries);
    reportClient_->sendErrorReport(record);
}

// With completed false this reports the first piece, once; with completed true it handles the end
// of a download, chosen by its tag.
void SourceChannel::reportCdnHttp(const core::tarnel::HttpDownloader& downloader, bool completed) {
    const bool quality = enviroment().playFrameStageReport;
    const bool rangeData = downloader.tag == "cdn::range-data";
    if (!completed) {
        if (!quality || firstPieceReported)
            return;
        firstPieceReported = true;
        auto server = downloader.responseHeaders.find("server");
        // Without a server header the slot is set to an empty string, so no older text stays
        // behind.
        context_->serverTexts[6] =
            server == downloader.responseHeaders.end() ? std::string() : server->second;
        // The time runs from the metadata load, or from the opening of the channel while
        // metaLoadTime is still zero.
        reportStage(12, now() - (metaLoadTime != 0 ? metaLoadTime : openTime), 0, 1, downloader);
        return;
    }
    // This comes before the quality check, so recordServerError sees every finished meta and range
    // download, successful or not, whatever the report setting.
    if (downloader.tag == "cdn::meta")
        recordServerError(2, downloader);
    else if (rangeData)
        recordServerError(3, downloader);
    if (!quality)
        return;
    // A transfer that finished but was answered with 404 counts as failed here.
    const bool success = downloader.succeeded && isSuccessCode(downloader.responseCode);
    if (downloader.tag == "cdn::meta" && !success) {
        reportServerError(2, downloader);
    } else if (rangeData && !success) {
        reportServerError(3, downloader);
    } else if (rangeData) {
        // Only successful range data adds a quality record; a successful meta download and other
        // tags add none.
        auto record = std::make_shared<tools::collector::CDNQuality>();
        record->httpInfo.load(downloader);
        reportTraffic_->addHttpInfo(*reportClient_, record, false);
    }
}

void SourceChannel::countReceived(int32_t protocolIndex, int32_t peerKind, int64_t bytes,
                                  int64_t duplicateBytes, int64_t verified, int64_t failed) {
    auto& traffic = *reportTraffic_;
    auto& client = *reportClient_;
    traffic.addDownload(client, protocolIndex, peerKind, bytes, false);
    traffic.addDiscarded(client, protocolIndex, duplicateBytes, false);
    // Checksum traffic is added only when a check produced a result; a call with both counts at
    // zero skips it.
    if (verified > 0 || failed > 0)
        traffic.addChecksum(client, protocolIndex, verified, failed, false);
}

void SourceChannel::onProtocolSelectorOpen(int32_t code,
                                           const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) {
    core::common::Log::info(
        "logic::base::Channel(%d)::[%s]Protocol selector(%s) open, channel(%s), code(%d), %s", __LINE__,
        typeName().c_str(), context_->selectorServerHost.c_str(), id.c_str(), code,
        opened && code != 0 ? "FAILED" : "OK");
    // The first schedule passes ran before the answer, with the default urgent size; what they asked
    // the CDN for outside the answer's window is left for the peers while it has not gone out.
    if (code == 0 && opened)
        withdrawOutsideStableWindow();
    const int64_t connected = context_->selectorConnectedTime;
    // The flag is still unset at this point, so a failed answer or one without a connect time
    // leaves the stage to be reported by a later one.
    if (code != 0 || firstSelectorReported || connected <= 0)
        return;
    firstSelectorReported = true;
    if (!enviroment().playFrameStageReport) {
        reportClientStage(2, context_->selectorServerHost, connected);
    } else if (downloader) {
        reportStage(2, connected, 0, 1, *downloader);
    } else {
        // Without a downloader there are no HTTP details to load, so the record gets only the time
        // and the first try.
        tools::collector::cdnQualityClientStage record(2);
        record.utime = connected;
        record.stage = 1;
        reportClient_->sendStageReport(record);
    }
    // Reached only with the first reported answer, so later answers do not refresh these server
    // addresses in the traffic record.
    auto& traffic = *reportTraffic_;
    const core::common::SocketAddress tracker(context_->trackerServerHost);
    traffic.trackerServerIp = tracker.getIp();
    traffic.trackerServerPort = tracker.getPort();
    const core::common::SocketAddress rtmfp(context_->rtmfpServerHost);
    traffic.rtmfpServerIp = rtmfp.getIp();
    traffic.rtmfpServerPort = rtmfp.getPort();
}

// No flag guards this stage, so every call sends a record, with the mapping result carried in err.
void SourceChannel::onProtocolPortMapped(const std::shared_ptr<protocol::base::Manager>&, int32_t mapped) {
    if (!enviroment().playFrameStageReport)
        return;
    tools::collector::cdnQualityClientStage record(19);
    record.err = mapped;
    record.ip = context_->upnpMappedAddress;
    record.port = context_->upnpMappedOutPort;
    reportClient_->sendStageReport(record);
}

void SourceChannel::onProtocolServerConnected(const std::shared_ptr<protocol::base::Manager>& manager,
                                              int32_t code) {
    const int64_t connected = context_->rtmfpServerConnectedTime;
    // Managers of other protocol types are passed over without setting the flag, so they cannot
    // use up the single report meant for type 2.
    if (firstRtmfpServerReported || code != 0 || !manager || manager->protocolType != 2 || connected <= 0)
        return;
    firstRtmfpServerReported = true;
    if (!enviroment().playFrameStageReport) {
        reportClientStage(3, context_->rtmfpServerHost, connected);
        return;
    }
    tools::collector::cdnQualityClientStage record(3);
    // No downloader is passed in, so ip and port are split from the configured host instead of
    // coming through reportStage.
    const core::common::SocketAddress server(context_->rtmfpServerHost);
    record.ip = server.getIp();
    record.port = server.getPort();
    record.utime = connected;
    record.stage = 1;
    reportClient_->sendStageReport(record);
}

// Follows the same pattern as the selector stage, but for managers of protocol type 3 and stage 8:
// the first success with a positive connect time is reported, and later ones return early.
void SourceChannel::onProtocolTrackerRegistered(
    const std::shared_ptr<protocol::base::Manager>& manager, int32_t code,
    const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) {
    const int64_t connected = context_->trackerServerConnectedTime;
    if (firstTrackerReported || code != 0 || !manager || manager->protocolType != 3 || connected <= 0)
        return;
    firstTrackerReported = true;
    if (!enviroment().playFrameStageReport) {
        reportClientStage(8, context_->trackerServerHost, connected);
    } else if (downloader) {
        reportStage(8, connected, 0, 1, *downloader);
    } else {
        tools::collector::cdnQualityClientStage record(8);
        record.utime = connected;
        record.stage = 1;
        reportClient_->sendStageReport(record);
    }
}

}  // namespace logic::base
