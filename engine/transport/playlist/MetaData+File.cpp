// Describes a plain media file as segments of ten pieces, with piece checksums from an XML document.

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>

#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/Text.h"
#include "engine/transport/Url.h"
#include "engine/transport/XmlText.h"
#include "engine/transport/playlist/MetaData.h"

namespace core::tarnel {

namespace {

// Used when no usable document gives a chunk size. Ten such pieces make a segment of 1925120
// bytes.
constexpr int64_t kDefaultPieceSize = 192512;
constexpr int64_t kPiecesPerSegment = 10;
// Given to every segment, the shorter last one included, since a plain file offers no timing of
// its own.
constexpr int64_t kSegmentDuration = 10000;
// The file size and the document's chunk size come from the network and decide how many records
// are built; past this many pieces the description would only exhaust memory.
constexpr int64_t kMaxPieceCount = 400000;
// Segment sizes and piece offsets are 32-bit: ten pieces of a larger chunk would wrap.
constexpr int64_t kMaxPieceSize = INT32_MAX / kPiecesPerSegment;

// Rounds up without forming dataSize + pieceSize, which overflows for sizes near the int64 limit.
int64_t pieceCountFor(int64_t dataSize, int64_t pieceSize) {
    // With pieces of 192512 bytes, 385024 bytes give 2 pieces and 400000 give 3. pieceSize must
    // not be zero.
    return dataSize / pieceSize + (dataSize % pieceSize != 0 ? 1 : 0);
}

}  // namespace

// Always returns true. Without a content length the segment list is empty, and without a usable
// checksum document the pieces are merely left without checksums.
bool MetaData::loadFileMeta(const std::string& fileUrl, const std::map<std::string, std::string>& headers,
                            const std::string& checksumDocument) {
    reset();
    isM3u8 = false;
    dataSize = 0;
    auto length = headers.find("content-length");
    if (length != headers.end())
        dataSize = core::common::toInt64(length->second, 0);

    int64_t pieceSize = kDefaultPieceSize;
    std::map<int32_t, int32_t> checksums;
    bool usable = loadXmlMeta(pieceSize, checksums, checksumDocument);
    // loadXmlMeta() has already set the piece size, verifyMethod and the checksums, so rejecting
    // its result means undoing all three. A chunk of 300000000 bytes would need a segment of
    // 3000000000, beyond int32.
    if (usable && pieceSize > kMaxPieceSize) {
        core::common::Log::error("core::tarnel::MetaData(%d)::Chunk size(%ld) too large, ignored", __LINE__,
                                 static_cast<long>(pieceSize));
        usable = false;
        verifyMethod = 0;
        pieceSize = kDefaultPieceSize;
        checksums.clear();
    }
    // Rejects the document, not the file. For 1000000000 bytes, chunks of 1000 would make 1000000
    // pieces; the default size brings that down to 5195.
    if (usable && dataSize > 0 && pieceCountFor(dataSize, pieceSize) > kMaxPieceCount) {
        core::common::Log::error(
            "core::tarnel::MetaData(%d)::Chunk size(%ld) too small for data size(%ld), ignored", __LINE__,
            static_cast<long>(pieceSize), static_cast<long>(dataSize));
        usable = false;
        verifyMethod = 0;
        pieceSize = kDefaultPieceSize;
        checksums.clear();
    }
    // Tested again because the piece size may just have changed to the default. At that size the
    // limit is 77004800000 bytes; a larger file is treated as having no known size and gets no
    // segments.
    if (dataSize > 0 && pieceCountFor(dataSize, pieceSize) > kMaxPieceCount) {
        core::common::Log::error("core::tarnel::MetaData(%d)::Data size(%ld) too large for url(%s), ignored",
                                 __LINE__, static_cast<long>(dataSize), fileUrl.c_str());
        dataSize = 0;
    }
    if (usable) {
        Url parsed;
        parsed.parse(metaUrl);
        std::string path = parsed.path;
        // The identifier covers only what follows "/video/", 7 characters long: "/cdn/video/a.mp4"
        // is hashed as "a.mp4". Hosts and leading directories therefore do not change it.
        size_t video = path.find("/video/");
        if (video != std::string::npos)
            path = path.substr(video + 7);
        programId = core::common::md5Hex(path, false);
        // The size becomes part of the group id, so files with the same path but different lengths
        // fall into different groups.
        m3u8Ver = "|" + std::to_string(dataSize) + "|";
        p2pGroupId = programId + m3u8Ver + kGroupSuffix;
    }

    int64_t segmentSize = pieceSize * kPiecesPerSegment;
    int64_t segmentCount = dataSize > 0 ? pieceCountFor(dataSize, segmentSize) : 0;
    segments.assign(static_cast<size_t>(segmentCount), MetaSegment());
    int64_t pieceNumber = 0;
    for (int64_t m = 0; m < segmentCount; ++m) {
        MetaSegment& segment = segments[static_cast<size_t>(m)];
        int64_t offset = m * segmentSize;
        segment.beginOfMeta = m == 0;
        segment.id = m;
        segment.fileOffset = offset;
        segment.index = m;
        // The last segment takes what remains. For 2000000 bytes at the default size, segment 0
        // has 1925120 bytes and segment 1 has 74880, held in a single piece.
        segment.size = static_cast<int32_t>(std::min(segmentSize, dataSize - offset));
        segment.duration = kSegmentDuration;
        segment.startTime = totalDuration;
        segment.url = fileUrl;
        segment.absoluteUrl = fileUrl;
        segment.sliceUrl = segment.buildSliceUrl(channelName);
        int64_t pieces = pieceCountFor(segment.size, pieceSize);
        for (int64_t k = 0; k < pieces; ++k) {
            MetaPiece piece;
            int64_t pieceOffset = k * pieceSize;
            piece.type = 1;
            // The id counts through the whole file, while index and offset restart in each
            // segment. The first piece of segment 1 has id 10, index 0 and offset 0.
            piece.id = pieceNumber;
            piece.size = static_cast<int32_t>(std::min<int64_t>(pieceSize, segment.size - pieceOffset));
            piece.offset = static_cast<int32_t>(pieceOffset);
            piece.index = k;
            piece.wild = true;
            // Clip ids in the document are matched with the file-wide piece number, starting at 0.
            // A piece without an entry stays wild.
            auto checksum = checksums.find(static_cast<int32_t>(pieceNumber));
            if (checksum != checksums.end()) {
                piece.wild = false;
                piece.checksum = static_cast<uint32_t>(checksum->second);
            }
            segment.pieces.push_back(piece);
            segment.piecePnCount += 1;
            pieceNumber += 1;
        }
        totalDuration += kSegmentDuration;
    }
    reindex();
    return true;
}

// Writes to its outputs and to verifyMethod only after the chunk size is accepted, so a false
// return leaves the caller's defaults as they were.
bool MetaData::loadXmlMeta(int64_t& pieceSize, std::map<int32_t, int32_t>& checksums,
                           const std::string& text) {
    if (text.empty())
        return false;
    TiXmlDocument document;
    if (!parseXml(document, text)) {
        // A failure without a TinyXML error comes from the nesting limit, so there is no row or
        // column to report.
        if (!document.Error()) {
            core::common::Log::error(
                "core::tarnel::MetaData(%d)::Parse xml document failed, size(%d), nesting deeper than %d "
                "levels",
                __LINE__, static_cast<int>(text.size()), kMaxXmlDepth);
            return false;
        }
        core::common::Log::error(
            "core::tarnel::MetaData(%d)::Parse xml document failed, size(%d), error(id:%d, row:%d, col:%d, "
            "%s)",
            __LINE__, static_cast<int>(text.size()), document.ErrorId(), document.ErrorRow(),
            document.ErrorCol(), document.ErrorDesc());
        return false;
    }
    TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        core::common::Log::error("core::tarnel::MetaData(%d)::Parse xml document failed, no root element",
                                 __LINE__);
        return false;
    }
    int chunkSize = 0;
    // Zero and negative sizes are refused because the caller divides by this value.
    if (root->QueryIntAttribute("chunkSize", &chunkSize) != TIXML_SUCCESS || chunkSize <= 0) {
        core::common::Log::error(
            "core::tarnel::MetaData(%d)::Parse xml document failed, invalid chunk size<chunkSize:%d>",
            __LINE__, chunkSize > 0 ? chunkSize : (root->Attribute("chunkSize") ? chunkSize : 0));
        return false;
    }
    pieceSize = chunkSize;
    verifyMethod = 1;
    for (TiXmlElement* clip = root->FirstChildElement("clip"); clip != nullptr;
         clip = clip->NextSiblingElement("clip")) {
        int clipId = 0;
        const char* checksum = clip->Attribute("ck");
        // The first incomplete clip ends the loop. Checksums read before it are kept, and the
        // document still counts as usable.
        if (clip->QueryIntAttribute("id", &clipId) != TIXML_SUCCESS || checksum == nullptr)
            break;
        // Stored as signed and cast back to unsigned when a piece takes it, which preserves the
        // bits: 4294967295 is held as -1. A repeated id overwrites the earlier entry.
        checksums[clipId] = static_cast<int32_t>(core::common::toUInt(checksum, 0));
    }
    return true;
}

}  // namespace core::tarnel
