#pragma once
// An HLS download task on the play channels' machinery: GSLB or the direct playlist, the node pool's CDN
// and peer sessions, piece checks and statistics come from the channel base; this class schedules every
// segment until all are complete, stores each as "<id>.ts" in the task's folder through its FileBucket,
// and keeps the resumable "download.index" (only whole segments survive a restart, with their pieces'
// records) and the local playlist "index.m3u8" that the local server plays from.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/channels/base/SourceChannel.h"
#include "engine/download/DownloadTask.h"
#include "engine/front/json/Value.h"
#include "engine/tools/mp4/ListHandler.h"

namespace logic::download {

class FileBucket;
class HttpManager;

// What both download channels take of the engine around the manager: its loop, settings, server time,
// link protection and channel count.
logic::base::SourceChannel::Services downloadServices(HttpManager& manager);

class Channel : public logic::base::SourceChannel,
                public tools::mp4tool::ConvertListener,
                public DownloadTask {
  public:
    static constexpr int32_t kOpenFileFailed = 51001;
    static constexpr int32_t kProtocolFailed = 51002;
    static constexpr int32_t kNoSegments = 51003;
    static constexpr int32_t kPathTaken = 51004;
    static constexpr int32_t kStalled = 51005;
    static constexpr int32_t kWriteFailed = 51008;
    // Microseconds without a new byte after which a started task fails: its segments cannot be had.
    static constexpr int64_t kStallLimit = 60000000;
    static constexpr int32_t kNoSpace = 51012;
    // Milliseconds between schedule rounds.
    static constexpr int32_t kScheduleInterval = 3000;
    // Microseconds between two rounds past which the loop was held rather than the task waiting.
    static constexpr int64_t kHeldRound = 3LL * kScheduleInterval * 1000;
    // The most of an index file that is read: a longer one does not parse and the task starts over.
    static constexpr int64_t kIndexLimit = 5242880;
    // Requests one message to a stable session carries at most.
    static constexpr size_t kStableBatch = 50;
    // Bytes waiting for the disk past which the task asks for nothing more until half are written.
    static constexpr int64_t kWriteBacklog = 8388608;

    // Runs on the manager's loop with its settings, server time and channel count; the node pool is
    // the manager's `nodePoolMaker` when it has one, else the engine's own.
    Channel(HttpManager& manager, const json::Value& params, const std::string& url, bool restored);
    ~Channel() override;

    // The channel base.
    void applyOpenParams(const json::Value& params, const json::Value& customContextParams,
                         const std::map<std::string, std::string>& headers) override;
    bool open() override;
    void close() override;
    void respondOpen(int32_t code, const std::string& details, const std::string& body) override;
    bool onMetaReady() override;
    std::optional<bool> wholeLocalPlaylistNames() const override { return true; }
    void schedule(bool shareOnly) override;
    void onTimer(int32_t tag, protocol::base::Timer& timer, int error) override;
    std::shared_ptr<core::storage::Bucket> getBucket() const override;
    void onSegmentComplete(core::tarnel::MetaSegment& segment) override;
    void onSegmentsReset() override;
    // Only a task that transfers reports; a paused, waiting or finished one keeps its timer and is quiet.
    void onCheckTimer(int error) override;

    // The download task; pausing goes through doAction.
    using SourceChannel::pause;
    int& state() override { return state_; }
    bool start() override;
    void stateJson(json::Value& element) override { saveJson(element); }
    bool doAction(const std::string& action, const json::Value& params) override;
    bool saveJson(json::Value& element) override;
    bool verifyLoaded() override;
    const std::string& taskId() const override { return taskid; }
    bool stop() override;
    void itemJson(json::Value&, bool) override {}
    const std::string& tempFilePath() const override { return itemDirectory_; }
    const std::string& filePath() const override { return itemDirectory_; }
    int& order() override { return order_; }
    void deleteFiles() override;
    void setKeepFiles(bool keep) override { keepFiles_ = keep; }
    void pause() override {}
    void suspend() override;
    bool isChannel() const override { return true; }
    void loadJson(const json::Value& element) override;

    // The index and the local playlist.
    bool saveIndex(const std::string& reason);
    // True when the stored index belongs to this task and playlist; keeps its whole segments, and those
    // whose files are whole though the index had not recorded them yet.
    bool loadIndex();
    // Returns once this task's index saves still on the writer are on the disk.
    void settleIndex();
    bool writeLocalPlaylist();

    void fail(int32_t code, const std::string& details);

    // The item's TS-to-MP4 converter. Nothing in the engine starts a conversion of a download: the channel
    // only stops it with the task, shows its error text, and takes a conversion's end as the task's.
    const tools::mp4tool::ListHandler& converter() const { return *converter_; }
    void onConvertEvent(int event) override;
    void onConvertComplete(int errorCode) override;

    // Whether the playlist gives a segment no size: it is one piece, which one CDN answer brings whole.
    static bool arrivesInOneAnswer(const core::tarnel::MetaSegment& segment);

  private:
    void setPaths(const json::Value& params);
    void stopTransfers();
    bool reopenTransfers();
    void askManager();
    // A round looks from the first segment still missing on, when the playlist runs in order (ids
    // rising, start times never falling back): one of 49,000 segments costs as little as one of ten.
    void learnOrder();
    void followCursor(int64_t playTime, bool& allComplete, int64_t& cover);
    // The same answers from every segment, for a playlist whose order cannot be searched.
    void walkAllSegments(int64_t playTime, bool& allComplete, int64_t& cover);
    // The stable sessions' time-outs, looked for only in the segments asked of them.
    void checkAskedTimeouts(int64_t at);
    // By a search: valid while the playlist runs in order.
    core::tarnel::MetaSegment* segmentById(int64_t segmentId);
    int32_t scheduleStable(int64_t at, int64_t first);
    int32_t scheduleOthers(int64_t at, int64_t first);
    void requestFromOthers(int64_t at, bool urgent, core::tarnel::MetaSegment& segment);
    std::shared_ptr<logic::base::Peer> pickStableSession() const;
    int64_t receivedBytes() const;
    int64_t completedDuration() const;
    void postIndexSave(const char* reason);
    // Saves the index soon after a segment completed: at once while saves are cheap, else once a
    // time ten times the last save's cost has passed, and never while a save is still being written
    // (from the schedule round).
    void noteIndexChange();
    // The sum of the complete segments' sizes: what the item's files hold.
    int64_t storedBytes() const;
    // The segment stored under a bucket object's name, if any.
    core::tarnel::MetaSegment* segmentOfKey(const std::string& key);
    // A write of the object failed on the disk: its segment is fetched again from nothing.
    void dropSegmentData(const std::string& key);
    // Whether the disk is too far behind for more requests; if so the next round comes once it caught up.
    bool diskBehind();
    // Milliseconds of play from the urgent segment on that the stable sessions are asked for.
    int64_t requestWindow() const;
    // Whether a segment within the play window the speed ratio allows is still missing.
    bool wantsData() const;

    HttpManager& manager_;
    bool restored_ = false;
    std::string dataDirectory_;
    std::string name_;
    std::string wantedPath_;
    std::string fileName_;
    std::string itemDirectory_;
    std::string indexPath_;
    std::string playlistPath_;
    std::string playAddress_;
    int state_ = kStatePending;
    int order_ = 0;
    int32_t errorCode_ = 0;
    std::string errorDetails_;
    int64_t downloadStartTime_ = 0;
    int64_t lastPausedTick_ = 0;
    int64_t transferCompletedTime_ = 0;
    int64_t finishedTime_ = 0;
    int64_t resumeOffset_ = 0;
    int64_t lastPlaylistWrite_ = 0;
    int64_t lastIndexSave_ = 0;
    // Microseconds the last index save took, and whether a change waits for the next save.
    int64_t lastIndexSaveCost_ = 0;
    bool indexChanged_ = false;
    // Index saves handed to the writer and not yet done.
    int indexWrites_ = 0;
    bool indexSavePosted_ = false;
    bool writeFailurePosted_ = false;
    // When the received bytes last grew (or the transfers last began), and how many there were.
    int64_t lastProgressTime_ = 0;
    int64_t lastReceivedBytes_ = 0;
    int64_t lastRoundTime_ = 0;
    // The size the playlist itself gives (0: it gives none, and the task's size is an estimate).
    int64_t playlistSize_ = 0;
    int32_t saveInterval_ = 15;
    int64_t lastRatioLog_ = 0;
    int64_t lastSortTime_ = 0;
    int64_t lastStatTime_ = 0;
    std::set<int64_t> closedSegments_;
    // Every segment before firstIncomplete_ is complete, while cursorKnown_; any dropped segment data or
    // a new segment list makes the next round learn the order and the cursor again.
    size_t firstIncomplete_ = 0;
    bool cursorKnown_ = false;
    bool inOrder_ = false;
    // Segments with pieces asked of a stable session and not yet complete.
    std::set<int64_t> askedOfStable_;
    bool suspended_ = false;
    std::shared_ptr<FileBucket> bucket_;
    std::unique_ptr<tools::mp4tool::ListHandler> converter_;
    bool indexReady_ = false;
    bool keepFiles_ = true;
    int64_t realTotalSize_ = 0;
    bool standardMeta_ = false;
    int64_t totalFinishedTime_ = 0;
    int64_t sizeBackup_ = 0;
    int64_t storedTotalDuration_ = 0;
};

}  // namespace logic::download
