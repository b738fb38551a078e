#pragma once
// The shared body of the channels that fetch a source play address: signing, GSLB, the playlist and
// the answer to the player, the node pool and its sessions, piece intake into storage, segment data
// for the player and the JSON state. Subclasses add the scheduling of their kind. Lives on the
// engine's service thread, held by a shared pointer that every pending handler keeps alive.

#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/channels/base/RangeWalk.h"
#include "engine/channels/gslb/GslbClient.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Message.h"
#include "engine/transport/http/HttpDownloaderListener.h"

namespace core::storage {
class Bucket;
class CacheBucket;
}  // namespace core::storage

namespace core::tarnel {
class Context;
class Enviroment;
class HttpDownloader;
class MetaData;
class MetaPiece;
class MetaSegment;
class Url;
}  // namespace core::tarnel

namespace tools::collector {
class ClientTraffic;
class ReportClient;
}  // namespace tools::collector

namespace protocol::base {
class Pool;
class Session;
}  // namespace protocol::base

namespace logic::base {

class BasicAuthorization;
class BlockRequestSchedule;
class Peer;
class PieceIntake;
class StatData;

class SourceChannel : public Channel,
                      public core::tarnel::HttpDownloaderListener,
                      public protocol::base::EventListener,
                      public logic::gslb::GslbEventListener,
                      public std::enable_shared_from_this<SourceChannel> {
  public:
    // What a channel needs from the engine around it.
    struct Services {
        boost::asio::io_context* ioService = nullptr;
        core::tarnel::Enviroment* enviroment = nullptr;
        // The server time and the link protection; absent: the environment's clock, no protection.
        BasicAuthorization* authorization = nullptr;
        protocol::base::Clock* clock = nullptr;
        // The number of open channels, for the compatibility state.
        std::function<size_t()> channelCount;
        // The buckets; tests point them at folders of their own.
        std::shared_ptr<core::storage::Bucket> memoryBucket;
        std::shared_ptr<core::storage::Bucket> defaultBucket;
        // Whole segments kept across plays; absent when the engine keeps none.
        std::shared_ptr<core::storage::CacheBucket> cacheBucket;
        // The manager's signing keys of stream addresses; absent: every key is empty.
        const StreamKeyTable* streamKeys = nullptr;
        // Makes the channel's node pool; absent: the engine's own pool.
        std::function<std::shared_ptr<protocol::base::Pool>(SourceChannel& channel)> nodePoolMaker;
    };

    static constexpr int32_t kMetaRequestFailed = 53001;
    static constexpr int32_t kMetaResponseFailed = 53002;
    static constexpr int32_t kInternalProtocolFailed = 53003;
    static constexpr int32_t kMetaCacheNotFound = 53004;
    static constexpr int32_t kMaxMetaTries = 100;
    // Segments of a play list the channel takes: some 28 hours of two-second segments.
    static constexpr size_t kMaxPlaylistSegments = 50000;
    // Play lists of at least this many segments are read on a thread of their own: under the
    // sanitizers reading one of 49,000 held everything else the engine does for a second.
    static constexpr size_t kOffLoopSegments = 1000;
    // The protocol index under which segments restored from the segment cache are counted.
    static constexpr int32_t kLocalCacheProtocol = 5;
    // The 21-character suffix of the engine signature, shared with the play service; a setting.
    static inline std::string signatureSuffix = "palvue-signature-0021";

    SourceChannel(int32_t type, const std::string& channelUrl, const std::string& playAddress,
                  Services services, logic::base::EventListener* listener);
    ~SourceChannel() override;

    // Life cycle (SourceChannel.cpp).
    void applyOpenParams(const json::Value& params, const json::Value& customContextParams,
                         const std::map<std::string, std::string>& headers) override;
    bool open() override;
    // Asks the GSLB service for the play address, or in direct meta mode asks `schedulingHost` for the
    // meta right away.
    void startScheduling(const std::string& schedulingHost);
    // Asks the GSLB service for the play address as it stands, encrypted when there is an authorization.
    void requestGslb();
    // The GSLB query every play sends; a redirected play asks for no segment stream.
    void applyGslbQueryDefaults(bool redirect);
    void close() override;
    bool closeChannel();
    Totals totals() const override;
    void activate(bool reopen) override;
    void pause(bool buffer) override;
    void resume(bool buffer) override;
    bool startBuffer();
    bool stopBuffer();
    bool reportBuffer();
    void postSchedule(bool shareOnly);
    bool openP2p() override;
    bool closeP2p() override;
    bool isP2pOpened() const override;
    bool isP2pEnabled() const override;

    // Playlist and the answer to the player (SourceChannel+Playlist.cpp).
    void requestMeta() override;
    void prepareMeta();
    void loadCachedMeta();
    void respondOpen(int32_t code, const std::string& details, const std::string& body) override;
    void reportServerError(int32_t kind, const core::tarnel::HttpDownloader& downloader) override;
    void recordServerError(int32_t kind, const core::tarnel::HttpDownloader& downloader) override;
    void reportStage(int32_t kind, int64_t value, int64_t value2, int32_t tries,
                     const core::tarnel::HttpDownloader& downloader) override;
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;
    bool parseMeta(const core::tarnel::HttpDownloader& downloader);
    // The playlist is in the model: the stage record, onMetaReady and the answer to the player.
    void onMetaParsed(const core::tarnel::HttpDownloader& downloader);
    void onMetaTimeout(int error);
    // The checksum document of a single-file source, read before its playlist.
    void requestChecksum();
    void onChecksumTimeout(int error);
    // A playlist request failed or timed out: the next node is asked, or the open fails after the last try.
    void onMetaFailure();
    bool checkDirectMode();
    void settleContentType() override;
    void buildOverloadBody();

    // Peers and the piece exchange (SourceChannel+Peers.cpp).
    void onProtocolManagerOpen(const std::shared_ptr<protocol::base::Manager>& manager,
                               int32_t code) override;
    void onProtocolManagerClose(const std::shared_ptr<protocol::base::Manager>& manager) override;
    void onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>& session) override;
    void onProtocolSessionClose(const std::shared_ptr<protocol::base::Session>& session) override;
    void onProtocolSessionMessage(const std::shared_ptr<protocol::base::Session>& session,
                                  const protocol::base::Message& message) override;
    void onProtocolSessionHttp(const std::shared_ptr<protocol::base::Session>& session,
                               const std::shared_ptr<core::tarnel::HttpDownloader>& downloader,
                               bool completed) override;
    void onProtocolSegmentFailed(const std::shared_ptr<protocol::base::Session>& session, int64_t segmentId,
                                 bool answered) override;
    void onProtocolSelectorOpen(int32_t code,
                                const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) override;
    void onProtocolPortMapped(const std::shared_ptr<protocol::base::Manager>& manager,
                              int32_t mapped) override;
    void onProtocolServerConnected(const std::shared_ptr<protocol::base::Manager>& manager,
                                   int32_t code) override;
    void onProtocolTrackerRegistered(
        const std::shared_ptr<protocol::base::Manager>& manager, int32_t code,
        const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) override;
    void onProtocolSessionStreamStatus(const std::shared_ptr<protocol::base::Session>& session,
                                       const protocol::base::StreamControlEvent& status) override;
    void onProtocolRetryTimer(int error, const std::shared_ptr<protocol::base::Manager>& manager);
    // Reopens the manager after the retry time.
    void armRetry(const std::shared_ptr<protocol::base::Manager>& manager);
    std::shared_ptr<Peer> firstIdleStablePeer() const;
    // Whether a stable session is receiving the segment's bytes, the last of them less than `hold` µs
    // ago: a piece of unknown size comes whole in one answer, which may take longer than its hold.
    bool stableStillReceiving(int64_t now, int64_t hold, int64_t segmentId) const;
    std::shared_ptr<Peer> findOtherPeer(int32_t pieceType, int64_t pieceId) const;
    void countUrgentIncomplete();
    // Finds the urgent segment's index and the end of the urgent window (the context's urgent size from
    // it), and moves the playing position to the urgent segment's start (its actual start when asked).
    void markUrgentWindow(bool actualStartTime);
    bool isStableTooSlow() const;
    // Other peers with a piece request in flight that is not yet overdue.
    int32_t countBusyOtherPeers(int64_t now) const;
    int64_t getUrgentWindow(int64_t factor) const;
    int64_t getDownloadedDuration() const;
    void updateRanges(protocol::base::Message& message);
    void updatePieceOwners(bool fromUrgent);
    void refreshPeers(int64_t now, std::list<std::shared_ptr<Peer>>& peers);
    void releasePeerPieces(int64_t serial);
    // Takes back from the stable peers the requests for segments outside the stable window (behind the
    // urgent segment or past the window) that have not gone out yet; their pieces are free again for
    // any peer. Returns the pieces taken back. A schedule pass that has marked the urgent window itself
    // passes `markWindow` false, so that its own urgent segment stands.
    int32_t withdrawOutsideStableWindow(bool markWindow = true);
    // Settles the requests `peer`'s session gave back: no longer pending there, free for any peer.
    // Returns their number.
    int32_t takeBack(Peer& peer, const std::vector<protocol::base::MessageRequest>& withdrawn);
    // Takes back from the stable peers the queued requests for pieces that arrived from another peer.
    void spareStableFetches(const std::vector<protocol::base::MessageRequest>& arrived);
    void resetPeer(int64_t now, bool clearSpeed, const std::shared_ptr<Peer>& peer);
    void checkPeerTimeouts(int64_t now);
    void checkPieceTimeouts(int64_t now);
    // Frees the pieces of a segment a stable session has held too long; true while others still wait.
    bool releaseTimedOutPieces(int64_t now, core::tarnel::MetaSegment& segment);
    void sendRangesToPeers(int64_t now);
    // A segment just completed is worth telling every peer now rather than at its next range turn: a
    // viewer a few seconds behind asks for it while it is still outside its CDN window.
    void announceRangesAtOnce(int64_t now);
    int32_t onPeerRanges(int64_t now, const std::shared_ptr<Peer>& peer,
                         const protocol::base::Message& message);
    int32_t processMessageRequests(int64_t now, const std::shared_ptr<Peer>& peer,
                                   const protocol::base::Message& message);
    int32_t processMessageResponses(int64_t now, const std::shared_ptr<Peer>& peer,
                                    const protocol::base::Message& message);
    // Sends a request message to a peer, noting every requested piece as asked of it.
    void sendRequests(const std::shared_ptr<Peer>& peer, protocol::base::Message& message);
    // The request for one piece of the segment; `kind` 1 asks a stable peer, 0 another peer.
    static protocol::base::MessageRequest pieceRequest(int32_t kind, const core::tarnel::MetaSegment& segment,
                                                       const core::tarnel::MetaPiece& piece);
    // Sends the requests of one segment to a stable peer, which then owes them; false when there are none.
    bool sendStableRequests(int64_t now, const std::shared_ptr<Peer>& peer, int64_t segmentId,
                            protocol::base::Message& message);
    // Asks other peers, one piece each, for the pieces of the segment not yet received nor recently
    // asked (or asked of a stable peer that is too slow), until `count` reaches `limit`; returns `count`.
    int32_t requestFromOtherPeers(int64_t now, bool stableTooSlow, int32_t count, int32_t limit,
                                  core::tarnel::MetaSegment& segment);
    // The upkeep a full schedule pass starts with: time-outs, ranges, peer order, speeds and state.
    void refreshForSchedule(int64_t now);
    // Sends an answer message to a peer with the channel's accounting (the schedule's send step).
    void sendAnswer(int64_t now, const std::shared_ptr<Peer>& peer, const protocol::base::Message& message,
                    int64_t bytes);

    // Segment data for the player (SourceChannel+Segments.cpp).
    bool readSegmentData(int64_t segmentId, int64_t urgentId, int32_t& pieceIndex, bool& discontinuity,
                         int64_t& totalSize, std::string& data) override;
    virtual void onPlayerSegment(bool playerAsked, int64_t segmentId);
    bool findSegmentByTime(int64_t milliseconds, SegmentTime& segment) const override;
    bool segmentPieces(int64_t segmentId, std::vector<Piece>& pieces) const override;
    int64_t firstSegmentId() const override;
    void markPlayerRequest(int64_t time) override;
    virtual std::shared_ptr<core::storage::Bucket> getBucket() const;
    // Fills the bucket with the segments the segment cache kept from earlier plays; returns how many.
    int loadCachedSegments();
    // Keeps a complete segment in the segment cache for later plays.
    void storeCachedSegment(const core::tarnel::MetaSegment& segment);

    // State JSON (SourceChannel+State.cpp).
    void stateReport(const json::Value& params, json::Value& out) const override;
    void report(const json::Value& params, json::Value& out) const override;
    void errorState(const json::Value& params, json::Value& out) const override;
    OpenFailure openFailure() const override;
    bool segmentUndeliverable(int64_t segmentId) const override;
    void olderState(json::Value& out) const override;
    void taskState(const json::Value& params, json::Value& out) const;
    void updateDownloadedDuration();
    void updateChannelState();

    // Reports to the report service (SourceChannel+Reports.cpp).
    // A stage of the older format: act code, the server's "ip:port" text, the time taken (µs).
    void reportClientStage(int32_t act, const std::string& address, int64_t utime, int64_t size1 = 0,
                           int64_t size2 = 0);
    void sendIndexReport();
    // The check timer's share: the periodic index report, the traffic flush and the load sample.
    void checkReports();
    // A CDN request of a session answered or ended: error statistics, timings and the first-data stage.
    void reportCdnHttp(const core::tarnel::HttpDownloader& downloader, bool completed);
    // Pieces a session delivered: the traffic record counts them by source and peer kind.
    void countReceived(int32_t protocolIndex, int32_t peerKind, int64_t bytes, int64_t duplicateBytes,
                       int64_t verified, int64_t failed);
    tools::collector::ReportClient& reportClient() { return *reportClient_; }
    tools::collector::ClientTraffic& reportTraffic() { return *reportTraffic_; }

    // Set once the playlist is parsed: opens the protocols and builds the local playlist.
    virtual bool onMetaReady() = 0;
    // Whether the local playlist a parse leads to is the whole list to its end, named by segment id
    // (true) or by slice address (false); none for a channel whose local playlist follows the play.
    virtual std::optional<bool> wholeLocalPlaylistNames() const { return std::nullopt; }
    // The whole local playlist into the model: the one built with the parse off the loop when this
    // parse was read there, else built here.
    void buildWholeLocalPlaylist(bool idNames);
    // One scheduling round of piece requests; `shareOnly` when a peer's message triggered it.
    virtual void schedule(bool shareOnly) = 0;
    // The media time, in milliseconds, a schedule pass asks the CDN nodes for from the urgent segment
    // on; negative for a channel that asks them for no window.
    virtual int64_t stableWindow() const { return -1; }
    virtual void onTimer(int32_t tag, protocol::base::Timer& timer, int error);
    virtual void onChannelError(int32_t, const std::string&) {}
    void armTimer(int32_t tag, protocol::base::Timer& timer, int32_t milliseconds);

    int64_t now() const;
    boost::asio::io_context& ioService() const { return *services_.ioService; }
    protocol::base::Clock& clock() const { return *services_.clock; }
    core::tarnel::Context& context() { return *context_; }
    core::tarnel::MetaData& metaData() { return *metaData_; }
    const core::tarnel::MetaData& metaData() const { return *metaData_; }
    core::tarnel::Url& playUrl() { return *playUrl_; }
    StatData& statData() { return *statData_; }
    const std::shared_ptr<protocol::base::Pool>& nodePool() const { return nodePool_; }
    // The GSLB client the last open chose by the "from" parameter.
    const std::shared_ptr<logic::gslb::GslbBase>& gslbClient() const { return gslbClient_; }
    protocol::base::Timer& requestTimer() { return *requestTimer_; }

    // Identity and parameters.
    int32_t stateSlot = -1;
    std::string taskid;
    std::string playerHistoryKey;
    std::string gslbRequestUrl;
    std::string gslbEncryptUrl;
    json::Value openParams;

    // Flags.
    bool redirectMode = false;
    bool hlsMeta = true;
    bool directMetaMode = false;
    bool skipScheduled = false;
    int32_t icpCode = 0;
    std::string checksumText;
    int64_t peerReceiveTimeout = 30000000;
    int64_t pieceHoldTimeout = 30000000;

    // Times (µs on the channel's clock).
    int64_t createTime = 0;
    int64_t openTime = 0;
    int64_t channelOpenedTime = 0;
    int64_t mediaStartTime = 0;
    int64_t lastSegmentRequestTime = 0;
    int64_t firstSegmentRequestTime = 0;
    int64_t playerFlushTime = 0;
    int64_t playerFlushInterval = 0;
    int64_t playerFlushMaxInterval = 0;
    int64_t checksumLoadTime = 0;
    int64_t metaLoadTime = 0;
    int64_t metaLastLoadTime = 0;
    int64_t firstSegmentLoadTime = 0;
    int64_t answerTime = 0;
    int64_t lastOwnerRecountTime = 0;
    int64_t lastRangeScheduleTime = 0;
    // Segments completed from responses since the open.
    int64_t completedSegmentCount = 0;
    int64_t bufferStartTime = 0;
    int64_t bufferElapsed = 0;
    int64_t lastIndexReportTime = 0;
    int64_t lastTrafficFlushTime = 0;
    std::array<int64_t, 3> scheduleTimes{};

    // Positions and counters.
    int64_t playerInitialPosition = -1;
    int64_t playerSkipPosition = -1;
    int64_t playerSkipDuration = 0;
    int64_t playerSkipBeginSegmentId = -1;
    int64_t playerSkipEndSegmentId = -1;
    int64_t playerSkipInitSegmentId = -1;
    int64_t firstSegment = -1;
    int64_t playerSegmentId = -1;
    int64_t urgentSegmentId = -1;
    int64_t urgentSegmentEndId = -1;
    int64_t urgentIndex = 0;
    int64_t completedSegmentId = -1;
    int32_t urgentIncompleteCount = 0;
    int32_t otherPeerRequestCount = 0;
    int32_t gslbTryTimes = 0;
    int32_t checksumTryTimes = 0;
    int32_t metaTryTimes = 0;
    int32_t checksumServerResponseCode = 0;
    int32_t metaServerResponseCode = 0;
    int32_t missingSegmentRequests = 0;
    int32_t gslbReloadTimes = 0;
    int32_t metaParseCount = 0;
    int64_t bufferStartUrgentId = -1;
    bool firstPieceReported = false;
    bool firstPeerPieceReported = false;
    bool firstSelectorReported = false;
    bool firstRtmfpServerReported = false;
    bool firstTrackerReported = false;
    bool firstGatherReported = false;
    bool buffering = false;
    bool bufferLogged = false;
    bool playerSkipped = false;

    std::list<std::shared_ptr<Peer>> stablePeers;
    std::list<std::shared_ptr<Peer>> otherPeers;
    protocol::base::Message rangeMessage;
    protocol::base::Message auxMessage;

  protected:
    using MakeChannel = std::function<std::shared_ptr<SourceChannel>(
        const std::string& address, Services services, logic::base::EventListener* listener)>;
    using AcceptsAddress = std::function<bool(const std::string& address, const json::Value& params)>;
    // What the channel kinds' makers share: addresses `accepts` takes (every one when absent) become
    // channels of `make`, given the open parameters; the others go to `other`. The buckets the maker
    // was not given come from the engine's storage pool, else from a memory bucket of the maker's own.
    static ChannelMaker makerOf(Services services, bool withCache, MakeChannel make, AcceptsAddress accepts,
                                ChannelMaker other);
    // The `make` of makerOf for a channel kind built from address, services and listener.
    template <class Made>
    static MakeChannel makes() {
        return [](const std::string& address, Services services, logic::base::EventListener* listener) {
            return std::make_shared<Made>(address, std::move(services), listener);
        };
    }
    // The buckets a maker was not given come from the engine's storage pool, else `fallback`;
    // `withCache` also takes the pool's segment cache.
    static Services withPoolBuckets(Services services, const std::shared_ptr<core::storage::Bucket>& fallback,
                                    bool withCache);
    // The made channel with the open parameters applied; the channel manager opens it.
    static std::shared_ptr<logic::base::Channel> withOpenParams(
        const std::shared_ptr<SourceChannel>& channel, const Services& services, const json::Value& params,
        const std::map<std::string, std::string>& headers);
    // The default bucket, unless `memoryOnly` or there is none: then the memory bucket.
    std::shared_ptr<core::storage::Bucket> storageBucket(bool memoryOnly) const;

    double downloadedPercent_ = 0;
    Services services_;
    logic::base::EventListener* listener_;
    std::unique_ptr<core::tarnel::Context> context_;
    std::unique_ptr<core::tarnel::MetaData> metaData_;
    std::unique_ptr<core::tarnel::Url> playUrl_;
    std::unique_ptr<StatData> statData_;
    std::unique_ptr<PieceIntake> intake_;
    std::shared_ptr<core::tarnel::HttpDownloader> metaDownloader_;
    std::shared_ptr<protocol::base::Pool> nodePool_;
    std::shared_ptr<BlockRequestSchedule> requestSchedule_;
    std::shared_ptr<logic::gslb::GslbBase> gslbClient_;
    std::unique_ptr<protocol::base::Timer> requestTimer_;
    std::unique_ptr<protocol::base::Timer> checkTimer_;
    std::unique_ptr<protocol::base::Timer> retryTimer_;
    std::shared_ptr<core::storage::Bucket> intakeBucket_;
    std::shared_ptr<tools::collector::ReportClient> reportClient_;
    std::unique_ptr<tools::collector::ClientTraffic> reportTraffic_;
    // The walk behind rangeMessage; a channel whose list stays as loaded keeps it between calls.
    RangeWalk rangeWalk_;
    // Called wherever a piece is marked as asked of a stable peer: the piece time-outs look no further
    // in an ordered list than the greatest segment id asked.
    void noteStableRequest(int64_t segmentId) { stableAskedTo_ = std::max(stableAskedTo_, segmentId); }
    int64_t stableAskedTo_ = -1;
    // A long playlist being read off the loop, and the serial that a newer playlist request moves on so
    // that an older read is dropped. Stopped when the channel closes, and joined when it goes.
    std::jthread metaReader_;
    int64_t metaReadSerial_ = 0;
    // The local playlist text and summary the read off the loop built, held while its parse is taken.
    struct BuiltPlaylist {
        std::string text;
        std::string summary;
    };
    std::optional<BuiltPlaylist> builtPlaylist_;

    core::tarnel::Enviroment& enviroment() const { return *services_.enviroment; }
    // The log line, load times and skip range of a playlist just read into the model.
    void takeParsedMeta(const core::tarnel::HttpDownloader& downloader);
    // Names the alternative CDN paths of a direct playlist's first segment as further nodes of the
    // node list, each reached by attaching to that path index rather than by a playlist of its own.
    void addSlaveNodes();
    // Reads the playlist of `downloader` into a copy of the model on metaReader_; the model takes it
    // on the loop, unless the channel closed, reopened or asked for another playlist meanwhile.
    void readMetaOffLoop(const std::shared_ptr<core::tarnel::HttpDownloader>& downloader);
    // A list at least this long is freed on a thread of its own when the channel lets go of it.
    static constexpr size_t kSegmentsFreedOffLoop = 4096;
    // Frees a long segment list off the loop (plain data, shared with nothing); a short one here.
    static void releaseOffLoop(std::vector<core::tarnel::MetaSegment> segments);
    // Every few seconds while the channel is open: its reports, then the next wait.
    virtual void onCheckTimer(int error);
    void signPlayUrl();
    // Writes the engine signature ("vrn", "vrnid", "appid", "vrntm", "vrnkey") into a query.
    void signQuery(std::map<std::string, std::string>& query) const;
    // The segment and piece a response or request names, by segment id or by piece.
    core::tarnel::MetaSegment* segmentFor(int64_t segmentId, int32_t pieceType, int64_t pieceId);
    void resetSegment(core::tarnel::MetaSegment& segment);
    // A segment's last piece was stored; a download keeps a record of it at once.
    virtual void onSegmentComplete(core::tarnel::MetaSegment& segment);
    // Some segment's received data was dropped: it is fetched again.
    virtual void onSegmentsReset() {}
};

}  // namespace logic::base
