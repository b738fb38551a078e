#pragma once
// The playlist model of one channel: reads a source M3U8 (or describes a plain media file) as
// segments and pieces, and writes the local M3U8 handed to the player.

#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/transport/playlist/MetaSegment.h"

namespace core::tarnel {

class MetaData {
  public:
    MetaData();
    virtual ~MetaData() = default;
    MetaData(const MetaData&) = default;
    MetaData& operator=(const MetaData&) = default;
    MetaData(MetaData&&) noexcept = default;
    MetaData& operator=(MetaData&&) noexcept = default;

    void reset();
    // This model without what a load replaces (segments, piece maps, local playlist and the segment
    // index), made without copying any of that: where a load on another thread starts from.
    MetaData copyForLoad();
    // False, with the playlist left empty, when the text holds what this model cannot describe
    // (byte ranges, init sections, encryption, variant streams) or a number out of range, and when
    // `stop` is requested before the load ends (a read on another thread its channel gave up).
    bool loadM3u8(const std::string& text, int64_t fetchDuration, bool reindexAfter,
                  const std::stop_token& stop = {});
    void reindex();
    // The place of the first segment with that id, as a scan of the list finds it, or -1: by a binary
    // search while the list is sorted by id (as reindex leaves it), else through an index. Whether it
    // is sorted is learnt, and the index built, by reindex, and again on the first call after the list
    // changed its storage, length or end ids, or when a slot no longer holds its id; an id not found is
    // looked for by a scan before it is answered as missing.
    int64_t getSegmentIndex(int64_t segmentId) const;
    MetaSegment* findSegment(int64_t segmentId);
    // True while the ids never fall along the list and no duration is negative, as learnt with the
    // index: a walk forward from a segment may then stop once it has passed an id and a duration.
    bool orderedForWalks() const;
    int64_t getSegmentIndexByPiece(int32_t pieceType, int64_t pieceId) const;
    std::string channelUrl(int64_t segmentId) const;
    // What every channelUrl of this channel begins with, the segment id after it.
    std::string channelUrlPrefix() const;
    bool verifyPiece(const MetaPiece& piece, const void* data, size_t length) const;

    void buildM3u8(int64_t playTime, bool endList, bool idNames);
    int32_t combineWith(const MetaData& other, bool updateExisting, bool copyHeader);
    int32_t combineSameGroup(const MetaData& other);
    void markAllCdnOnly();
    void computeGaps();
    void resetPieceTransfers();
    void toJson(int64_t fromSegmentId, int64_t maxDuration, const json::Value& params,
                json::Value& out) const;
    void saveStates(json::Value& out) const;
    void loadStates(const json::Value& in);

    bool loadFileMeta(const std::string& fileUrl, const std::map<std::string, std::string>& headers,
                      const std::string& checksumDocument);
    bool loadXmlMeta(int64_t& pieceSize, std::map<int32_t, int32_t>& checksums, const std::string& text);

    static constexpr const char* kGroupSuffix = "1.3m3u8_12272000";

    uint32_t channelType = 0;
    bool isM3u8 = true;
    bool isRefresh = false;
    bool directMode = false;
    bool rangeParamsSupported = true;
    bool showOrvuCks = false;
    std::string version;
    std::string allowCache;
    int64_t targetDuration = 0;
    std::string programId;
    std::string m3u8Type;
    std::string m3u8Ver;
    std::string programDateTime;
    std::string p2pGroupId;
    std::string m3u8Text;
    std::string segmentsSummary;
    int64_t mediaSequence = 0;
    int64_t metaSpeed = 0;
    double picWidth = 0;
    double picHeight = 0;
    int32_t directCount = 0;
    int32_t pathCount = 0;
    int32_t pieceTotal = 0;
    int32_t verifyMethod = 0;
    int64_t totalDuration = 0;
    int64_t directDuration = 0;
    int64_t totalTsLength = 0;
    int64_t totalEsLength = 0;
    int64_t resetTime = 0;
    int64_t updateTime = 0;
    int64_t segmentCursor = -1;
    int64_t dataSize = 0;
    int64_t totalGapDuration = 0;
    std::string taskId;
    std::string channelName;
    std::string sourceUrl;
    std::string metaUrl;
    std::string baseUrl;
    std::string firstSegmentUrl;
    std::vector<std::string> cdnPaths;
    std::vector<MetaSegment> segments;
    bool shortWindowUsed = false;
    std::map<int64_t, int64_t> tnPieces;
    std::map<int64_t, int64_t> pnPieces;
    // Next id for live segments without a program id. Kept per playlist so that two live channels
    // never draw from one counter and hand out colliding segment ids.
    int64_t liveSequence = -1;

  private:
    struct ListShape {
        const MetaSegment* data = nullptr;
        size_t size = 0;
        int64_t frontId = 0;
        int64_t backId = 0;
        bool operator==(const ListShape&) const = default;
    };
    ListShape currentShape() const;
    // The index is learnt on demand, by look-ups that change nothing a caller sees.
    void rebuildSegmentIndex() const;
    // The slot the index (or the search) gives for an id, or segments.size() when it gives none.
    size_t indexedSlot(int64_t segmentId) const;
    int64_t scanForSegment(int64_t segmentId) const;

    mutable ListShape indexedShape_;
    // Set while the indexed list is sorted by id: then it is searched, and firstSegmentAt_ stays empty.
    mutable bool idsSorted_ = false;
    mutable bool durationsNonNegative_ = false;
    mutable std::unordered_map<int64_t, size_t> firstSegmentAt_;
};

}  // namespace core::tarnel
