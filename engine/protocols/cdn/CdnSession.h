#pragma once
// One CDN node: turns piece requests into byte-range requests of the segment files, one at a time,
// and hands pieces back to the channel as soon as the body holds them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/base/Session.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpDownloaderListener.h"
#include "engine/transport/playlist/MetaPiece.h"

namespace core::tarnel {
class HttpDownloader;
class MetaData;
class MetaSegment;
}  // namespace core::tarnel

namespace protocol::base {
struct MessageRequest;
struct MessageResponse;
class Pool;
}  // namespace protocol::base

namespace protocol::cdn {

// The pieces of one segment fetched by one request.
struct RangeGroup {
    bool active = false;
    // -1: the segment is a file of its own.
    int64_t segmentOffset = -1;
    // Absolute first byte asked for; -1 when no Range header was sent.
    int64_t rangeStart = -1;
    int64_t segmentId = -1;
    int32_t segmentSize = 0;
    int32_t rangeOffset = 0;
    // 0: the whole segment file, without a Range header.
    int32_t rangeLength = 0;
    int32_t deliveredBytes = 0;
    int32_t deliveredCount = 0;
    // Pieces of the answer that failed their checksum, handed back as failed.
    int32_t badPieces = 0;
    std::string url;
    int64_t firstIndex = 0;
    int64_t lastIndex = 0;
    std::vector<core::tarnel::MetaPiece> pieces;

    // Keeps the first run of consecutive pieces not yet received and hands the other pieces not yet
    // received to `rest`.
    void prepare(RangeGroup& rest);
};

class Session : public base::Session, public core::tarnel::HttpDownloaderListener {
  public:
    enum TimerId { kMetaTimer = 1, kRangeTimer = 2, kRetryTimer = 3 };
    // Failed requests for one segment after which this node gives the segment up.
    static constexpr int32_t kMaxSegmentTries = 4;
    // A segment given up only because the node could not be reached is tried once more after this
    // many µs: the node may be back by then, whereas a bad answer is the node's word on the segment.
    static constexpr int64_t kUnreachableGiveUp = 30000000;
    // Longer segment addresses are refused: no real one comes near, and servers refuse request lines
    // far shorter.
    static constexpr size_t kMaxUrlBytes = 8192;

    // Without a location the primary session, serving the channel's own playlist from the node it
    // came from; with one a further node, which first loads its own copy of the playlist.
    Session(base::Manager* manager, base::Pool& pool, const std::string& location, int32_t index);
    ~Session() override;

    void onTimer(int32_t timerId, base::Timer& timer, int error) override;
    bool open() override;
    bool close() override;
    bool sendMessage(const base::Message& message) override;
    // The queued range requests outside the segments from first to last: their pieces, with no
    // request made for them.
    std::vector<base::MessageRequest> withdrawOutside(int64_t firstSegmentId, int64_t lastSegmentId) override;
    std::vector<base::MessageRequest> withdrawPieces(
        const std::vector<base::MessageRequest>& pieces) override;
    int64_t getSpeed() const override { return speed; }
    int64_t updateSpeed(int64_t now, bool busy) override;
    int64_t lastDataTime() const override { return lastDataTime_; }
    int64_t receivingSegment() const override {
        return current_.active && lastDataTime_ >= requestStartTime ? current_.segmentId : -1;
    }

    bool onHttpDownloadData(core::tarnel::HttpDownloader* client) override;
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;

    // Lets a node waiting to load its playlist load it now.
    void activate();
    // The channel's playlist with every segment moved to its backup URL `index` (from 0), where the
    // segment has one; the session then serves from those URLs without loading a playlist.
    void applyAttach(int32_t index);

    // Failed requests of this node for the segment so far, and whether it gave the segment up.
    int32_t segmentTries(int64_t segmentId) const;
    bool segmentFailed(int64_t segmentId) const;
    // Whether a segment address may be fetched by this node: plain HTTP, of a sane length.
    static bool fetchable(const std::string& url);

    const RangeGroup& currentGroup() const { return current_; }
    const std::map<int64_t, RangeGroup>& pendingGroups() const { return pending_; }

    bool primary = true;
    int32_t sessionIndex = 0;
    int32_t metaTries = 0;
    int32_t failureReports = 0;
    // Milliseconds a range request may take.
    int32_t rangeTimeout = 30000;
    int64_t speed = 0;
    int64_t lastCompletionTime = 0;
    int64_t requestStartTime = 0;
    int64_t requestBytes = 0;
    int64_t lastFailureReportTime = 0;
    int64_t metaRequestTime = 0;

  private:
    void requestMeta();
    void onMetaComplete(const std::shared_ptr<core::tarnel::HttpDownloader>& downloader);
    core::tarnel::MetaData& meta() const;
    const char* typeName() const;
    int64_t now() const;
    // `address` after an answer: the server's address, marked for the primary node.
    void takeServerAddress(const core::tarnel::HttpDownloader& downloader);
    // The URL a range request goes to: signed, with the play URL's extra parameters.
    std::string requestUrl(const std::string& text) const;
    void requestRange();
    // Starts the range request of the current group at `target`.
    void startRange(const std::string& target);
    void cleanPending();
    void dropDownloader(const char* reason);
    // Adds the responses for the pieces the body holds, from the delivered count on.
    void deliver(const core::tarnel::HttpDownloader& downloader,
                 std::vector<base::MessageResponse>& responses);
    // Where the first requested byte lies in the body; -1 when the answer does not hold it.
    int64_t bodyOffset(const core::tarnel::HttpDownloader& downloader) const;
    void report(std::vector<base::MessageResponse> responses);
    std::string segmentUrl(const core::tarnel::MetaSegment& segment) const;
    // A failed request: the node waits longer before its next request, and the segment before it is
    // asked again, until it is given up.
    void noteBadAnswer(bool answered);
    // Gives the segment up on this node at once and fails its pieces here and in the queue.
    void refuseSegment(const RangeGroup& group, std::vector<base::MessageResponse>& failures);
    // Tells the listener of every segment no node can deliver any more.
    void reportGivenUp(const std::vector<int64_t>& segmentIds);
    // The first pending group whose segment may be asked now; end() when none, with `wake` set to
    // the earliest time one may.
    std::map<int64_t, RangeGroup>::iterator nextGroup(int64_t at, int64_t& wake);

    base::Pool& pool_;
    std::unique_ptr<base::Timer> timer_;
    // A further node's own playlist; the primary session uses the channel's.
    std::unique_ptr<core::tarnel::MetaData> own_;
    // Where the node was given: the first segment URL or the playlist location.
    core::tarnel::Url nodeUrl_;
    // The first segment URL on this node: segments of the channel move to its host, port, "path" and
    // "proxy".
    core::tarnel::Url segmentUrl_;
    // Serving the channel's segments from their backup URLs.
    bool attached_ = false;
    std::shared_ptr<core::tarnel::HttpDownloader> downloader_;
    RangeGroup current_;
    std::map<int64_t, RangeGroup> pending_;
    struct Retry {
        int32_t tries = 0;
        int64_t notBefore = 0;
        // The node answered the segment at least once: a give-up stands for good.
        bool answered = false;
    };
    // Segments this node failed to deliver, by segment id.
    std::map<int64_t, Retry> retries_;
    // Bad answers in a row from this node, and when it may be asked again.
    int32_t nodeFailures_ = 0;
    int64_t nodeNotBefore_ = 0;
    // When the current range's body last grew.
    int64_t lastDataTime_ = 0;
};

}  // namespace protocol::cdn
