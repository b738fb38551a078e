#pragma once
// The engine's local HTTP server: opens channels for play addresses and serves their play lists and
// segments to the player, serves local files and cached data, and answers the control, state,
// report, download, support, speed-test and log requests. Everything runs on the service thread.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/front/common/ProcessInfo.h"
#include "engine/front/common/System.h"
#include "engine/front/entrance/ChannelNotify.h"
#include "engine/tools/support/SupportSession.h"
#include "engine/transport/http/HttpConnectionListener.h"
#include "engine/transport/http/HttpServer.h"

namespace core::tarnel {
class Enviroment;
}

namespace logic::download {
class HttpManager;
}

namespace tools::speedtest {
class SpeedTest;
}

namespace core::entrance {

class LocalFileCache;
class LogPipe;
class RTSPServerFilter;

// The seek request's result, shared between the waiting caller and the service thread.
struct DispatchEventContext {
    std::atomic<bool> done{false};
    bool result = false;
};

// The segment-data request, shared the same way.
struct ChannelDataContext {
    std::atomic<bool> done{false};
    int32_t code = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t time = 0;
    int64_t segmentId = -1;
    int64_t segmentStart = 0;
    int64_t segmentDuration = 0;
    std::string channelId;
    std::string address;
    std::string path;
    std::string data;
    std::string details;
};

class HlsServer : public core::tarnel::HttpServer,
                  public core::tarnel::HttpConnectionListener,
                  public logic::base::EventListener,
                  public tools::collector::SupportCallback,
                  public std::enable_shared_from_this<HlsServer> {
  public:
    using Request = std::shared_ptr<core::tarnel::HttpConnection>;

    static constexpr uint32_t kBackupPort = 6188;
    // Local files at most this long are answered whole; longer ones only by byte ranges.
    static constexpr int64_t kLocalReadLimit = 52428800;
    // Local files up to this size are kept in memory once served, within the total below; larger
    // ones are sent from the page cache.
    static constexpr size_t kLocalCacheEntryBytes = 65536;
    static constexpr size_t kLocalCacheBytes = 16777216;

    HlsServer(boost::asio::io_context& ioService, int64_t moduleStartTime,
              core::tarnel::Enviroment& enviroment, std::shared_ptr<LogPipe> logPipe);
    ~HlsServer() override;

    void configure(const json::Value& config);
    bool listen(const std::string& address, uint32_t& port, bool allowBackup, bool reuseAddress);
    bool open(const std::string& address, uint32_t& port, bool allowBackup, bool reuseAddress) override;
    bool close() override;
    bool restart() override;
    int syncRestart();
    void shutdown();

    void setNetworkType(int type);
    void seekByApi(const std::shared_ptr<DispatchEventContext>& context, const std::string& address,
                   double seconds);
    void getSegmentData(const std::shared_ptr<ChannelDataContext>& context);

    bool onRequest(const Request& request) override;
    bool dispatchRequest(const Request& request);
    void onChannelEvent(const std::shared_ptr<logic::base::Channel>& channel, int64_t segmentId,
                        int32_t pieceIndex) override;
    void onChannelSegmentFailed(const std::shared_ptr<logic::base::Channel>& channel, int64_t segmentId,
                                bool answered) override;
    // The current-form state report; also what the support session sends to its console.
    void fillReport(const json::Value& options, json::Value& report, int64_t& lastLogTime) override;

    logic::base::Manager& channels() { return *channels_; }
    RTSPServerFilter& rtsp() { return *rtsp_; }
    size_t notifierCount() const { return notifiers_.size(); }
    int64_t notifyMaxSleepTime() const { return notifyMaxSleepTime_; }

    // Unwraps a local engine address one level: its "url" parameter, decoded by its "enc".
    static std::string normalizeLocalUrl(const std::string& url);
    // The request's source address ("url") decoded by its encoding ("enc").
    static std::string readPlayUrl(const Request& request);
    static json::Value queryParamsToJson(const Request& request);

  private:
    // Answers parked RTSP and progressive requests from the list of parked requests.
    friend class RTSPServerFilter;

    bool servePlay(const Request& request);
    bool servePlayStop(const Request& request);
    bool servePlayPause(const Request& request);
    bool servePlayResume(const Request& request);
    bool servePlaySlices(const Request& request);
    bool servePlayFile(const Request& request);
    bool servePlayCaches(const Request& request);
    bool servePlayLocals(const Request& request);
    bool serveControlParams(const Request& request);
    bool serveShowPlayer(const Request& request);
    bool serveShowConsole(const Request& request);
    bool serveCrossDomain(const Request& request);
    bool serveLogPipe(const Request& request);
    bool serveLogText(const Request& request);
    bool serveStateAll(const Request& request);
    bool serveStateCurrent(const Request& request);
    bool serveReportTraffic(const Request& request);
    bool serveReportCommon(const Request& request);
    bool serveReportError(const Request& request);
    bool serveStateDownloads(const Request& request);
    bool serveStateOk(const Request& request);
    bool serveStatePlay(const Request& request);
    bool serveStateConfig(const Request& request);
    bool serveDownloadAdd(const Request& request);
    bool serveDownloadAction(const Request& request, const std::string& action);
    bool serveDownloadOffline(const Request& request);
    bool serveDownloadStart(const Request& request);
    bool serveDownloadStop(const Request& request);
    bool serveSupportOpen(const Request& request);
    bool serveSupportStop(const Request& request);
    bool serveSupportState(const Request& request);
    bool serveSpeedStart(const Request& request);
    bool serveSpeedResult(const Request& request);
    bool serveSpeedStop(const Request& request);

    void answerPlay(const Request& request, const std::shared_ptr<logic::base::Channel>& channel, bool first);
    void addNotifier(const std::string& channelId, int64_t segmentId, int32_t nextPiece, int32_t sentBytes,
                     const Request& request);
    int64_t findUrgentSegment(int64_t segmentId, const std::string& channelId) const;
    void closeInactiveNotifiers();
    // The channel's answer body, shared with the connections still writing the same text.
    std::shared_ptr<const std::string> sharedAnswerBody(const logic::base::Channel& channel);
    // Gives a waiting request this status when none of its answer has gone yet; closes it otherwise.
    void answerWaiting(const ChannelNotify& record, int code, const std::string& reason,
                       const std::string& body);
    void checkNotifyTimeouts();
    void onTick();
    void armTick();
    void fillSystemInfo(const json::Value& params, json::Value& out);
    // Device statistics are re-read at most every 500 ms however many reports ask.
    void refreshSystemStats(bool withProcess);
    void enviromentReport(json::Value& out) const;
    // Whether a local file may be served: under the data folder or the download folder, without "..".
    bool localFileAllowed(const std::string& path) const;
    // Whether an absolute path without ".." lies, after resolving links, inside one of the folders.
    static bool pathWithin(const std::string& path, const std::vector<std::string>& folders);
    void sendJson(const Request& request, int code, const std::string& reason, const std::string& type,
                  const json::Value& body, bool styled, bool compress);

    int64_t moduleStartTime_;
    int64_t notifyMaxSleepTime_ = 300000000;
    int64_t lastStatsRefresh_ = 0;
    core::common::System system_;
    core::common::ProcessInfo currentProcess_;
    core::tarnel::Enviroment& enviroment_;
    std::shared_ptr<LogPipe> logPipe_;
    std::shared_ptr<tools::collector::SupportSession> support_;
    std::unique_ptr<logic::base::Manager> channels_;
    std::shared_ptr<logic::download::HttpManager> downloads_;
    std::shared_ptr<tools::speedtest::SpeedTest> speedTest_;
    std::unique_ptr<RTSPServerFilter> rtsp_;
    std::list<ChannelNotify> notifiers_;
    std::map<std::string, ChannelNotify> farDownloads_;
    // The play-list answer of each channel as its waiting connections hold it: players asking for the same
    // answer share one copy, however many of them are slow to take it.
    std::map<std::string, std::weak_ptr<const std::string>> sharedAnswers_;
    struct Tick;
    std::unique_ptr<Tick> tick_;
    std::unique_ptr<LocalFileCache> localFiles_;
    bool shutDown_ = false;
};

}  // namespace core::entrance
