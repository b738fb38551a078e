#pragma once
// One media segment of a channel's playlist with its pieces and the progress fields that channels,
// sessions and the download manager keep on it.

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "engine/transport/playlist/MetaPiece.h"
#include "engine/transport/playlist/SegmentText.h"

namespace core::tarnel {

class MetaSegment {
  public:
    MetaSegment() = default;
    ~MetaSegment() = default;
    MetaSegment(const MetaSegment&) = default;
    MetaSegment& operator=(const MetaSegment&) = default;
    // Declared so that vector growth, sorting and appends move segments instead of deep-copying them.
    MetaSegment(MetaSegment&&) noexcept = default;
    MetaSegment& operator=(MetaSegment&&) noexcept = default;

    int64_t getPieceIndex(int32_t pieceType, int64_t pieceId) const;
    // Recomputes the completion fields and returns the clock value it used.
    int64_t updateReceiveState();
    void resetReceiveState();
    void setPathKey(const std::string& address);
    // Keys the segment by the path of its absoluteUrl like setPathKey, digesting it only when the key is
    // first read: a long playlist would otherwise digest every address whether its key is used or not.
    void setPathKeyFromAbsoluteUrl() { pathKeyPending_ = true; }
    // The lower-case MD5 hex of the keyed path; empty while the segment has no key.
    const std::string& pathKey() const;
    // Takes over another segment's key together with its absoluteUrl, which a pending key is read from.
    void takePathKey(MetaSegment& other) {
        pathKey_ = std::move(other.pathKey_);
        pathKeyPending_ = other.pathKeyPending_;
    }
    std::string buildSliceUrl(const std::string& channelName) const;

    void toJson(json::Value& out) const;
    void saveState(json::Value& out) const;
    void loadState(const json::Value& in);

    static bool lessById(const MetaSegment& a, const MetaSegment& b) { return a.id < b.id; }

    int64_t id = -1;
    int64_t startTime = 0;
    int64_t startTimeActual = 0;
    int64_t duration = 0;
    int64_t fileOffset = -1;
    int64_t index = 0;
    int32_t pieceTnCount = 0;
    int32_t piecePnCount = 0;
    int32_t size = 0;
    double picWidth = 0;
    double picHeight = 0;
    bool beginOfMeta = false;
    bool direct = false;
    bool discontinuity = false;
    bool cdnOnly = false;
    bool gapCounted = false;
    bool adMonitorReported = false;
    SegmentText url;
    SegmentText absoluteUrl;
    SegmentText sliceUrl;
    std::string programId;
    std::vector<MetaPiece> pieces;
    std::vector<std::string> cdnPaths;
    std::list<std::string> adMonitorUrls;
    int64_t lastActiveTime = 0;
    int64_t completedPieceCount = 0;
    int64_t completedTime = 0;
    int64_t completedSize = 0;
    int64_t startReceiveTime = 0;
    int64_t lastReceiveTime = 0;
    int64_t playedTime = 0;
    int64_t receiveSpeed = 0;
    int64_t metaFetchDuration = 0;
    std::string cksLines;
    std::string directLine;
    std::string totalDurationLine;
    std::string startTimeLine;
    std::string pieceNumberLine;

  private:
    mutable std::string pathKey_;
    mutable bool pathKeyPending_ = false;
};

}  // namespace core::tarnel
