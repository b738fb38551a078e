#include "engine/transport/playlist/MetaData.h"

#include <algorithm>
#include <cctype>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"

namespace core::tarnel {

namespace {

constexpr uint32_t kChannelVod = 0;
constexpr uint32_t kChannelLive = 1;
constexpr uint32_t kChannelDownload = 2;

// Reads the number after `name` in an upper-cased CKS value: white space anywhere is skipped,
// decimal digits add up and any other character ends it.
bool readAttribute(const std::string& upper, const char* name, int64_t& value) {
    size_t at = upper.find(name);
    if (at == std::string::npos)
        return false;
    value = 0;
    for (size_t i = at + std::char_traits<char>::length(name); i < upper.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(upper[i]);
        if (std::isspace(c))
            continue;
        if (!std::isdigit(c))
            break;
        value = value * 10 + (c - '0');
    }
    return true;
}

MetaSegment freshSegment(int64_t fetchDuration, bool multiPath) {
    MetaSegment segment;
    segment.metaFetchDuration = fetchDuration;
    if (multiPath)
        segment.cdnPaths.assign(2, std::string());
    return segment;
}

bool sameName(const std::string& a, const char* b) {
    return core::common::compareString(a, b, true) == 0;
}

}  // namespace

MetaData::MetaData() {
    reset();
}

void MetaData::reset() {
    targetDuration = 0;
    updateTime = 0;
    pieceTotal = 0;
    metaSpeed = 0;
    picWidth = 0;
    picHeight = 0;
    directCount = 0;
    pathCount = 0;
    mediaSequence = 0;
    totalTsLength = 0;
    totalEsLength = 0;
    totalDuration = 0;
    directDuration = 0;
    dataSize = 0;
    totalGapDuration = 0;
    resetTime = core::common::getCurrentTime();
    segmentCursor = -1;
    version.clear();
    programId.clear();
    m3u8Ver.clear();
    p2pGroupId.clear();
    m3u8Text.clear();
    segmentsSummary.clear();
    segments.clear();
    tnPieces.clear();
    pnPieces.clear();
}

bool MetaData::loadM3u8(const std::string& text, int64_t fetchDuration, bool reindexAfter) {
    reset();
    isM3u8 = true;
    pathCount = 0;
    bool multiPath = directMode || channelType == kChannelLive;
    std::vector<std::string> lines;
    core::common::splitChar(text, lines, '\n', -1, false, -1);
    MetaSegment work = freshSegment(fetchDuration, multiPath);
    updateTime = core::common::getCurrentTime();
    int64_t maxPieceId = 0;
    bool directRunEnded = false;

    for (auto& rawLine : lines) {
        std::string line = rawLine;
        core::common::trim(line);
        if (line.empty())
            continue;
        if (line[0] != '#') {
            if (work.id < 0 || (directMode && channelType != kChannelLive)) {
                work.id = static_cast<int64_t>(segments.size());
            }
            if (channelType == kChannelLive && programId.empty())
                work.id = liveSequence++;
            if (directMode && work.direct)
                work.cdnOnly = true;
            work.url = line;
            work.absoluteUrl = core::common::resolveUrl(line, baseUrl);
            work.sliceUrl = work.buildSliceUrl(channelName);
            if (channelType == kChannelVod)
                work.setPathKey(work.absoluteUrl);
            work.picWidth = picWidth;
            work.picHeight = picHeight;
            if (work.pieces.empty()) {
                MetaPiece piece;
                piece.type = 1;
                piece.id = work.id > 0 ? work.id : static_cast<int64_t>(segments.size());
                piece.offset = work.size;
                work.pieces.push_back(piece);
                work.piecePnCount += 1;
                work.cdnOnly = true;
            }
            if (work.startTime < 1)
                work.startTime = totalDuration;
            work.startTimeActual = (channelType == kChannelVod || channelType == kChannelDownload)
                                       ? totalDuration
                                       : work.startTime;
            if (multiPath) {
                if (!work.cdnPaths[0].empty())
                    pathCount = 1;
                if (!work.cdnPaths[1].empty())
                    pathCount = 2;
            }
            if (work.duration >= 1) {
                segments.push_back(work);
                pieceTotal += work.pieceTnCount + work.piecePnCount;
                totalDuration += work.duration;
                dataSize += work.size;
                if (!directRunEnded && work.direct) {
                    directCount += 1;
                    directDuration += work.duration;
                } else {
                    directRunEnded = true;
                }
            }
            work = freshSegment(fetchDuration, multiPath);
            continue;
        }

        std::string name = line;
        std::string value;
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            name = line.substr(0, colon);
            value = line.substr(colon + 1);
            core::common::trim(name);
            core::common::trim(value);
        }
        auto keepLine = [&](std::string& field, const char* tag) {
            if (showOrvuCks)
                field += std::string(tag) + ":" + value + "\r\n";
        };
        if (sameName(name, "#EXT-X-VERSION")) {
            version = value;
        } else if (sameName(name, "#EXT-X-ALLOW-CACHE")) {
            allowCache = value;
        } else if (sameName(name, "#EXT-X-TARGETDURATION")) {
            targetDuration = core::common::toInt64(value, 0);
        } else if (sameName(name, "#EXT-X-MEDIA-SEQUENCE")) {
            mediaSequence = core::common::toInt64(value, 0);
            liveSequence = mediaSequence;
        } else if (sameName(name, "#EXT-ORVU-TOTAL-TS-LENGTH")) {
            totalTsLength = core::common::toInt64(value, 0);
        } else if (sameName(name, "#EXT-ORVU-TOTAL-ES-LENGTH")) {
            totalEsLength = core::common::toInt64(value, 0);
        } else if (sameName(name, "#EXT-X-PROGRAM-DATE-TIME")) {
            programDateTime = value;
        } else if (sameName(name, "#EXT-ORVU-M3U8-TYPE")) {
            m3u8Type = value;
        } else if (sameName(name, "#EXT-ORVU-M3U8-VER")) {
            m3u8Ver = value;
        } else if (sameName(name, "#EXT-ORVU-PROGRAM-ID")) {
            programId = value;
            work.programId = value;
            work.beginOfMeta = true;
        } else if (sameName(name, "#EXT-ORVU-PIC-WIDTH")) {
            picWidth = core::common::toDouble(value, 0);
        } else if (sameName(name, "#EXT-ORVU-PIC-HEIGHT")) {
            picHeight = core::common::toDouble(value, 0);
        } else if (sameName(name, "#EXT-ORVU-DIRECT")) {
            work.direct = core::common::toInt(value, 0) != 0;
            keepLine(work.directLine, "#EXT-ORVU-DIRECT");
        } else if (sameName(name, "#EXT-ORVU-TOTAL-DURATION")) {
            keepLine(work.totalDurationLine, "#EXT-ORVU-TOTAL-DURATION");
        } else if (sameName(name, "#EXT-ORVU-PATH1")) {
            if (!work.cdnPaths.empty())
                work.cdnPaths[0] = core::common::resolveUrl(value, baseUrl);
        } else if (sameName(name, "#EXT-ORVU-PATH2")) {
            if (work.cdnPaths.size() >= 2)
                work.cdnPaths[1] = core::common::resolveUrl(value, baseUrl);
        } else if (sameName(name, "#EXT-ORVU-AD-MONITOR-URL")) {
            if (work.adMonitorUrls.size() < 10)
                work.adMonitorUrls.push_back(value);
        } else if (sameName(name, "#EXT-ORVU-START-TIME")) {
            work.startTime = static_cast<int64_t>(core::common::toDouble(value, 0)) * 1000;
            keepLine(work.startTimeLine, "#EXT-ORVU-START-TIME");
        } else if (sameName(name, "#EXT-ORVU-SEGMENT-ID")) {
            work.id = core::common::toInt64(value, 0);
        } else if (sameName(name, "#EXT-ORVU-P2P-PIECE-NUMBER")) {
            keepLine(work.pieceNumberLine, "#EXT-ORVU-P2P-PIECE-NUMBER");
        } else if (sameName(name, "#EXT-ORVU-CKS")) {
            keepLine(work.cksLines, "#EXT-ORVU-CKS");
            std::string upper = core::common::toUpper(value);
            MetaPiece piece;
            int64_t number = 0;
            if (readAttribute(upper, "TN=", number)) {
                piece.type = 0;
                piece.id = number;
                if (readAttribute(upper, "KEY=", number))
                    piece.key = static_cast<int32_t>(number);
                work.pieceTnCount += 1;
            } else {
                piece.type = 1;
                piece.id = readAttribute(upper, "PN=", number) ? number : 0;
                work.piecePnCount += 1;
            }
            if (readAttribute(upper, "SZ=", number))
                piece.size = static_cast<int32_t>(number);
            if (readAttribute(upper, "CKS=", number))
                piece.checksum = static_cast<uint32_t>(number);
            piece.offset = work.size;
            piece.index = static_cast<int64_t>(work.pieces.size());
            work.size += piece.size;
            work.pieces.push_back(piece);
            maxPieceId = std::max(maxPieceId, piece.id);
        } else if (sameName(name, "#EXT-X-DISCONTINUITY")) {
            work.discontinuity = true;
            core::common::Log::trace(
                "core::tarnel::MetaData(%d)::Segment is #EXT-X-DISCONTINUITY id(%ld), start time(%ld) for "
                "channel(%s)",
                __LINE__, static_cast<long>(work.id), static_cast<long>(work.startTime), channelName.c_str());
        } else if (sameName(name, "#EXTINF")) {
            work.duration = static_cast<int64_t>(core::common::toDouble(value, 0) * 1000);
        }
    }

    if (directMode && !isRefresh) {
        programId.clear();
        auto found = std::find_if(segments.begin(), segments.end(),
                                  [](const MetaSegment& s) { return !s.cdnOnly && !s.programId.empty(); });
        if (found != segments.end()) {
            firstSegmentUrl = found->absoluteUrl;
            cdnPaths = found->cdnPaths;
            programId = found->programId;
        } else if (!segments.empty()) {
            firstSegmentUrl = segments.front().absoluteUrl;
            cdnPaths = segments.front().cdnPaths;
        }
        for (auto& segment : segments) {
            if (!segment.cdnOnly)
                continue;
            for (auto& piece : segment.pieces)
                piece.id = ++maxPieceId;
        }
        if (!segments.empty()) {
            const char* typeName = core::common::getChannelTypeName(channelType);
            core::common::Log::info(
                "core::tarnel::MetaData(%d)::[%s]Meta cdn node(1), url(%s) for channel(%s)", __LINE__,
                typeName, segments.front().absoluteUrl.c_str(), channelName.c_str());
            for (size_t j = 0; j < segments.front().cdnPaths.size(); ++j) {
                core::common::Log::info(
                    "core::tarnel::MetaData(%d)::[%s]Meta cdn node(%d), url(%s) for channel(%s)", __LINE__,
                    typeName, static_cast<int>(j + 2), segments.front().cdnPaths[j].c_str(),
                    channelName.c_str());
            }
        }
    }
    if (reindexAfter)
        reindex();
    if (!programId.empty())
        p2pGroupId = programId + m3u8Ver + kGroupSuffix;
    if (channelType == kChannelLive) {
        std::string ids;
        for (size_t i = 0; i < segments.size(); ++i) {
            ids += std::to_string(segments[i].id);
            if (i + 1 < segments.size())
                ids += ",";
        }
        core::common::Log::info(
            "core::tarnel::MetaData(%d)::update segment count(%d), segments(%s) for channel(%s)", __LINE__,
            static_cast<int>(segments.size()), ids.c_str(), channelName.c_str());
    }
    return true;
}

void MetaData::reindex() {
    tnPieces.clear();
    pnPieces.clear();
    std::sort(segments.begin(), segments.end(), MetaSegment::lessById);
    pieceTotal = 0;
    totalDuration = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        MetaSegment& segment = segments[i];
        segment.index = static_cast<int64_t>(i);
        totalDuration += segment.duration;
        if (segment.cdnOnly)
            continue;
        pieceTotal += static_cast<int32_t>(segment.pieces.size());
        for (const auto& piece : segment.pieces) {
            (piece.type == 0 ? tnPieces : pnPieces)[piece.id] = static_cast<int64_t>(i);
        }
    }
}

int64_t MetaData::getSegmentIndex(int64_t segmentId) const {
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].id == segmentId)
            return static_cast<int64_t>(i);
    }
    return -1;
}

MetaSegment* MetaData::findSegment(int64_t segmentId) {
    int64_t at = getSegmentIndex(segmentId);
    return at < 0 ? nullptr : &segments[static_cast<size_t>(at)];
}

int64_t MetaData::getSegmentIndexByPiece(int32_t pieceType, int64_t pieceId) const {
    const auto& map = pieceType == 0 ? tnPieces : pnPieces;
    auto found = map.find(pieceId);
    return found == map.end() ? -1 : found->second;
}

std::string MetaData::channelUrl(int64_t segmentId) const {
    return "channel://" + channelName + "/" + std::to_string(segmentId);
}

bool MetaData::verifyPiece(const MetaPiece& piece, const void* data, size_t length) const {
    return verifyMethod == 1 ? piece.verifyCrc(data, length) : piece.verify(data, length);
}

}  // namespace core::tarnel
