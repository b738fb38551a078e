#include "engine/transport/playlist/MetaData.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/playlist/Saturating.h"

namespace core::tarnel {

namespace {

constexpr uint32_t kChannelVod = 0;
constexpr uint32_t kChannelLive = 1;
constexpr uint32_t kChannelDownload = 2;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

// Durations and start times (seconds) beyond this are damage or hostile input: far past any media
// or clock value, and small enough that their milliseconds and sums stay inside int64.
constexpr double kMaxSeconds = 1e12;
// The longest segment taken (seconds). Writers cut segments of a few seconds, and even a film or a
// whole recording written as one segment stays within hours; a segment's size is 32-bit, which a
// day of video already outgrows. A longer one is hostile or damaged: a task paced by play time would
// wait on it for good, and sizes estimated from it are absurd.
constexpr double kMaxSegmentSeconds = 86400;

enum class Tag {
    Other,
    Version,
    AllowCache,
    TargetDuration,
    MediaSequence,
    TotalTsLength,
    TotalEsLength,
    ProgramDateTime,
    M3u8Type,
    M3u8Ver,
    ProgramId,
    PicWidth,
    PicHeight,
    Direct,
    TotalDuration,
    Path1,
    Path2,
    AdMonitorUrl,
    StartTime,
    SegmentId,
    PieceNumber,
    Cks,
    Discontinuity,
    Extinf,
    ByteRange,
    Map,
    Key,
    StreamInf,
    IFrameStreamInf,
};

struct TagName {
    std::string_view name;
    Tag tag;
};

// The per-segment tags first: they make up most of the lines.
constexpr TagName kTags[] = {
    {"#EXTINF", Tag::Extinf},
    {"#EXT-ORVU-CKS", Tag::Cks},
    {"#EXT-ORVU-START-TIME", Tag::StartTime},
    {"#EXT-ORVU-SEGMENT-ID", Tag::SegmentId},
    {"#EXT-ORVU-P2P-PIECE-NUMBER", Tag::PieceNumber},
    {"#EXT-ORVU-TOTAL-DURATION", Tag::TotalDuration},
    {"#EXT-ORVU-DIRECT", Tag::Direct},
    {"#EXT-ORVU-PATH1", Tag::Path1},
    {"#EXT-ORVU-PATH2", Tag::Path2},
    {"#EXT-ORVU-AD-MONITOR-URL", Tag::AdMonitorUrl},
    {"#EXT-X-DISCONTINUITY", Tag::Discontinuity},
    {"#EXT-ORVU-PROGRAM-ID", Tag::ProgramId},
    {"#EXT-X-VERSION", Tag::Version},
    {"#EXT-X-ALLOW-CACHE", Tag::AllowCache},
    {"#EXT-X-TARGETDURATION", Tag::TargetDuration},
    {"#EXT-X-MEDIA-SEQUENCE", Tag::MediaSequence},
    {"#EXT-ORVU-TOTAL-TS-LENGTH", Tag::TotalTsLength},
    {"#EXT-ORVU-TOTAL-ES-LENGTH", Tag::TotalEsLength},
    {"#EXT-X-PROGRAM-DATE-TIME", Tag::ProgramDateTime},
    {"#EXT-ORVU-M3U8-TYPE", Tag::M3u8Type},
    {"#EXT-ORVU-M3U8-VER", Tag::M3u8Ver},
    {"#EXT-ORVU-PIC-WIDTH", Tag::PicWidth},
    {"#EXT-ORVU-PIC-HEIGHT", Tag::PicHeight},
    {"#EXT-X-BYTERANGE", Tag::ByteRange},
    {"#EXT-X-MAP", Tag::Map},
    {"#EXT-X-KEY", Tag::Key},
    {"#EXT-X-STREAM-INF", Tag::StreamInf},
    {"#EXT-X-I-FRAME-STREAM-INF", Tag::IFrameStreamInf},
};

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

Tag tagOf(std::string_view name) {
    for (const auto& entry : kTags) {
        if (equalsIgnoringCase(entry.name, name))
            return entry.tag;
    }
    return Tag::Other;
}

std::string_view trimmed(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && core::common::isSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    size_t end = text.size();
    while (end > begin && core::common::isSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

enum class Attribute { Absent, Read, OutOfRange };

// Reads the number after `name` in an upper-cased CKS value: white space anywhere is skipped,
// decimal digits add up and any other character ends it. A number past `limit` is refused.
Attribute readAttribute(std::string_view upper, std::string_view name, int64_t limit, int64_t& value) {
    size_t at = upper.find(name);
    if (at == std::string_view::npos)
        return Attribute::Absent;
    int64_t total = 0;
    for (size_t i = at + name.size(); i < upper.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(upper[i]);
        if (core::common::isSpace(c))
            continue;
        if (!core::common::isDigit(c))
            break;
        int digit = c - '0';
        if (total > limit / 10 || (total == limit / 10 && digit > limit % 10))
            return Attribute::OutOfRange;
        total = total * 10 + digit;
    }
    value = total;
    return Attribute::Read;
}

// Reads an integer tag value as toInt64 does, but reports digits beyond int64, which it would
// silently saturate.
bool readInteger(const std::string& text, int64_t& value) {
    errno = 0;
    value = core::common::toInt64(text, 0);
    return errno != ERANGE;
}

// toDouble's value of a text. Plain decimal numbers go through from_chars, which rounds the same
// way as strtod at a fraction of its cost; anything else (signs, spaces, hexadecimal, out of range)
// is left to toDouble.
double readDecimal(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop == text.data() || (stop != end && (*stop == 'x' || *stop == 'X')))
        return core::common::toDouble(text, 0);
    return value;
}

// Reads a time in seconds; false when it is not finite or out of range.
bool readSeconds(const std::string& text, double& seconds) {
    seconds = readDecimal(text);
    return std::fabs(seconds) <= kMaxSeconds;
}

// The METHOD attribute of an #EXT-X-KEY attribute list (quoted values may hold commas).
std::string_view keyMethod(std::string_view list) {
    size_t at = 0;
    while (at < list.size()) {
        size_t equals = list.find('=', at);
        if (equals == std::string_view::npos)
            break;
        std::string_view name = trimmed(list.substr(at, equals - at));
        size_t valueEnd = equals + 1;
        while (valueEnd < list.size() && core::common::isSpace(static_cast<unsigned char>(list[valueEnd])))
            ++valueEnd;
        if (valueEnd < list.size() && list[valueEnd] == '"') {
            size_t close = list.find('"', valueEnd + 1);
            valueEnd = close == std::string_view::npos ? list.size() : close + 1;
        }
        size_t comma = list.find(',', valueEnd);
        size_t end = comma == std::string_view::npos ? list.size() : comma;
        if (equalsIgnoringCase(name, "METHOD"))
            return trimmed(list.substr(equals + 1, end - equals - 1));
        at = end + 1;
    }
    return {};
}

// The playlist's base address, split once per load. Resolves references to the same text as
// core::common::resolveUrl, which would split the base again for every segment.
class BaseAddress {
  public:
    explicit BaseAddress(const std::string& base) {
        std::string host, path;
        uint16_t port = 0;
        core::common::parseUrl(base, scheme_, host, port, directory_, path, false);
        origin_ = port != 0 ? core::common::format("%s://%s:%u", scheme_.c_str(), host.c_str(),
                                                   static_cast<unsigned>(port))
                            : core::common::format("%s://%s", scheme_.c_str(), host.c_str());
        // The parts are joined as C strings there: text after a NUL byte is dropped.
        directory_.resize(std::char_traits<char>::length(directory_.c_str()));
    }

    std::string resolve(const std::string& reference) const {
        const Resolved parts = split(reference);
        std::string out;
        out.reserve(parts.size());
        out.append(parts.head).append(parts.middle).append(parts.tail);
        return out;
    }

    // A resolved address as the three texts it is joined from.
    struct Resolved {
        std::string_view head;
        std::string_view middle;
        std::string_view tail;
        size_t size() const { return head.size() + middle.size() + tail.size(); }
    };

    Resolved split(std::string_view reference) const {
        if (reference.find("://") != std::string_view::npos)
            return {{}, {}, reference};
        if (reference.substr(0, 2) == "//")
            return {scheme_, ":", reference};
        // The reference is joined as a C string: text after a NUL byte is dropped.
        std::string_view tail = reference.substr(0, std::min(reference.find('\0'), reference.size()));
        if (reference.substr(0, 1) == "/")
            return {origin_, {}, tail};
        return {origin_, directory_, tail};
    }

  private:
    std::string scheme_;
    std::string directory_;
    std::string origin_;
};

// Buffers that the texts of a playlist's segments are written into, a few segments to each: far
// fewer allocations than one per segment, while a segment kept after its playlist holds on to
// little more than its own texts.
class TextBuffers {
  public:
    // Room for `size` bytes, and the buffer that owns it.
    char* take(size_t size, std::shared_ptr<const char[]>& owner) {
        if (size > kBufferSize) {
            auto own = std::make_shared_for_overwrite<char[]>(size);
            owner = own;
            return own.get();
        }
        if (!buffer_ || used_ + size > kBufferSize) {
            buffer_ = std::make_shared_for_overwrite<char[]>(kBufferSize);
            used_ = 0;
        }
        owner = buffer_;
        char* at = buffer_.get() + used_;
        used_ += size;
        return at;
    }

  private:
    static constexpr size_t kBufferSize = 2048;
    std::shared_ptr<char[]> buffer_;
    size_t used_ = 0;
};

// Gives a segment its address as written, resolved and as the player asks for it, side by side in
// one buffer: the written address is the end of the resolved one whenever it can be.
void setAddresses(MetaSegment& segment, std::string_view reference, const BaseAddress& base,
                  std::string_view channelName, TextBuffers& buffers) {
    constexpr std::string_view kSlices = "/play/slices/";
    constexpr std::string_view kSliceId = ".ts?id=";
    constexpr std::string_view kSliceSegment = "&segment=";
    const BaseAddress::Resolved resolved = base.split(reference);
    const bool withinResolved = resolved.tail.size() == reference.size();
    char digits[24];
    const auto converted = std::to_chars(digits, digits + sizeof(digits), segment.id);
    const std::string_view number(digits, static_cast<size_t>(converted.ptr - digits));
    const size_t sliceSize =
        kSlices.size() + kSliceId.size() + kSliceSegment.size() + channelName.size() + 2 * number.size();
    const size_t total = resolved.size() + sliceSize + 2 + (withinResolved ? 0 : reference.size() + 1);
    std::shared_ptr<const char[]> shared;
    char* at = buffers.take(total, shared);
    auto put = [&at](std::string_view text) {
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    const char* absolute = at;
    put(resolved.head);
    put(resolved.middle);
    put(resolved.tail);
    *at++ = '\0';
    const char* slice = at;
    put(kSlices);
    put(number);
    put(kSliceId);
    put(channelName);
    put(kSliceSegment);
    put(number);
    *at++ = '\0';
    const char* written = absolute + resolved.size() - reference.size();
    if (!withinResolved) {
        written = at;
        put(reference);
        *at++ = '\0';
    }
    segment.absoluteUrl = SegmentText(shared, absolute, resolved.size());
    segment.sliceUrl = SegmentText(shared, slice, sliceSize);
    segment.url = SegmentText(std::move(shared), written, reference.size());
}

// Starts the segment that the following tags describe, in place at the end of the vector.
MetaSegment& startSegment(std::vector<MetaSegment>& segments, int64_t fetchDuration, bool multiPath) {
    MetaSegment& segment = segments.emplace_back();
    segment.metaFetchDuration = fetchDuration;
    if (multiPath)
        segment.cdnPaths.assign(2, std::string());
    return segment;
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

MetaData MetaData::copyForLoad() {
    std::vector<MetaSegment> keptSegments = std::move(segments);
    std::map<int64_t, int64_t> keptTn = std::move(tnPieces);
    std::map<int64_t, int64_t> keptPn = std::move(pnPieces);
    std::string keptText = std::move(m3u8Text);
    std::string keptSummary = std::move(segmentsSummary);
    std::unordered_map<int64_t, size_t> keptIndex = std::move(firstSegmentAt_);
    segments.clear();
    tnPieces.clear();
    pnPieces.clear();
    m3u8Text.clear();
    segmentsSummary.clear();
    firstSegmentAt_.clear();
    const ListShape keptShape = indexedShape_;
    indexedShape_ = {};
    MetaData copy = *this;
    segments = std::move(keptSegments);
    tnPieces = std::move(keptTn);
    pnPieces = std::move(keptPn);
    m3u8Text = std::move(keptText);
    segmentsSummary = std::move(keptSummary);
    firstSegmentAt_ = std::move(keptIndex);
    indexedShape_ = keptShape;
    return copy;
}

bool MetaData::loadM3u8(const std::string& text, int64_t fetchDuration, bool reindexAfter,
                        const std::stop_token& stop) {
    reset();
    isM3u8 = true;
    pathCount = 0;
    bool multiPath = directMode || channelType == kChannelLive;
    updateTime = core::common::getCurrentTime();
    int64_t maxPieceId = 0;
    bool directRunEnded = false;
    const int64_t sequenceBefore = liveSequence;
    // Set when the playlist holds something this model cannot describe truthfully: it is then
    // refused as a whole rather than handed on as wrong media.
    std::string refusal;
    size_t lineNumber = 0;
    auto refuse = [&](const char* reason) {
        if (refusal.empty())
            refusal = lineNumber == 0 ? std::string(reason)
                                      : core::common::format("%s at line %zu", reason, lineNumber);
    };
    std::string value;
    std::string upper;
    // The pieces of the segment being read, gathered here so that the segment's own list is
    // allocated once, at its size.
    std::vector<MetaPiece> pieces;
    const BaseAddress base(baseUrl);
    TextBuffers texts;

    const std::string_view all(text);
    // Address lines bound the segment count: reserving for them spares the vector's regrowth.
    size_t addressLines = 0;
    for (size_t at = 0; at < all.size();) {
        size_t first = all.find_first_not_of(" \t\r\v\f", at);
        if (first == std::string_view::npos)
            break;
        addressLines += all[first] != '#' && all[first] != '\n';
        size_t newline = all.find('\n', first);
        at = newline == std::string_view::npos ? all.size() : newline + 1;
    }
    segments.reserve(addressLines + 1);
    // The segment being read lives at the end of the vector, so that an accepted one is not moved.
    MetaSegment* work = &startSegment(segments, fetchDuration, multiPath);
    size_t position = 0;
    bool stopped = false;
    while (refusal.empty() && position < all.size()) {
        // Looked at now and then: a channel that gives up a long read waits for it to end.
        if ((lineNumber & 1023) == 0 && stop.stop_requested()) {
            stopped = true;
            break;
        }
        size_t newline = all.find('\n', position);
        if (newline == std::string_view::npos)
            newline = all.size();
        std::string_view line = trimmed(all.substr(position, newline - position));
        position = newline + 1;
        ++lineNumber;
        if (line.empty())
            continue;
        if (line[0] != '#') {
            if (work->id < 0 || (directMode && channelType != kChannelLive)) {
                work->id = static_cast<int64_t>(segments.size() - 1);
            }
            if (channelType == kChannelLive && programId.empty()) {
                if (liveSequence == kInt64Max) {
                    refuse("segment number past the largest id");
                    break;
                }
                work->id = liveSequence++;
            }
            if (directMode && work->direct)
                work->cdnOnly = true;
            setAddresses(*work, line, base, channelName, texts);
            if (channelType == kChannelVod)
                work->setPathKeyFromAbsoluteUrl();
            work->picWidth = picWidth;
            work->picHeight = picHeight;
            if (pieces.empty()) {
                MetaPiece piece;
                piece.type = 1;
                piece.id = work->id > 0 ? work->id : static_cast<int64_t>(segments.size() - 1);
                piece.offset = work->size;
                pieces.push_back(piece);
                work->piecePnCount += 1;
                work->cdnOnly = true;
            }
            work->pieces.assign(pieces.begin(), pieces.end());
            if (work->startTime < 1)
                work->startTime = totalDuration;
            work->startTimeActual = (channelType == kChannelVod || channelType == kChannelDownload)
                                        ? totalDuration
                                        : work->startTime;
            if (multiPath) {
                if (!work->cdnPaths[0].empty())
                    pathCount = 1;
                if (!work->cdnPaths[1].empty())
                    pathCount = 2;
            }
            if (work->duration >= 1) {
                if (__builtin_add_overflow(totalDuration, work->duration, &totalDuration)) {
                    refuse("total duration out of range");
                    break;
                }
                pieceTotal += work->pieceTnCount + work->piecePnCount;
                dataSize += work->size;
                if (!directRunEnded && work->direct) {
                    directCount += 1;
                    directDuration += work->duration;
                } else {
                    directRunEnded = true;
                }
            } else {
                segments.pop_back();
            }
            work = &startSegment(segments, fetchDuration, multiPath);
            pieces.clear();
            continue;
        }

        std::string_view name = line;
        value.clear();
        size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            name = trimmed(line.substr(0, colon));
            value.assign(trimmed(line.substr(colon + 1)));
        }
        Tag tag = tagOf(name);
        if (tag == Tag::Other)
            continue;
        auto keepLine = [&](std::string& field, const char* tagText) {
            if (showOrvuCks) {
                field += tagText;
                field += ':';
                field += value;
                field += "\r\n";
            }
        };
        int64_t number = 0;
        double seconds = 0;
        switch (tag) {
            case Tag::Other:
                break;
            case Tag::Version:
                version = value;
                break;
            case Tag::AllowCache:
                allowCache = value;
                break;
            case Tag::TargetDuration:
                if (!readInteger(value, targetDuration))
                    refuse("#EXT-X-TARGETDURATION out of range");
                break;
            case Tag::MediaSequence:
                if (!readInteger(value, number) || number < 0) {
                    refuse("#EXT-X-MEDIA-SEQUENCE out of range");
                    break;
                }
                mediaSequence = number;
                liveSequence = number;
                break;
            case Tag::TotalTsLength:
                if (!readInteger(value, totalTsLength))
                    refuse("#EXT-ORVU-TOTAL-TS-LENGTH out of range");
                break;
            case Tag::TotalEsLength:
                if (!readInteger(value, totalEsLength))
                    refuse("#EXT-ORVU-TOTAL-ES-LENGTH out of range");
                break;
            case Tag::ProgramDateTime:
                programDateTime = value;
                break;
            case Tag::M3u8Type:
                m3u8Type = value;
                break;
            case Tag::M3u8Ver:
                m3u8Ver = value;
                break;
            case Tag::ProgramId:
                programId = value;
                work->programId = value;
                work->beginOfMeta = true;
                break;
            case Tag::PicWidth:
                picWidth = core::common::toDouble(value, 0);
                break;
            case Tag::PicHeight:
                picHeight = core::common::toDouble(value, 0);
                break;
            case Tag::Direct:
                work->direct = core::common::toInt(value, 0) != 0;
                keepLine(work->directLine, "#EXT-ORVU-DIRECT");
                break;
            case Tag::TotalDuration:
                keepLine(work->totalDurationLine, "#EXT-ORVU-TOTAL-DURATION");
                break;
            case Tag::Path1:
                if (!work->cdnPaths.empty())
                    work->cdnPaths[0] = base.resolve(value);
                break;
            case Tag::Path2:
                if (work->cdnPaths.size() >= 2)
                    work->cdnPaths[1] = base.resolve(value);
                break;
            case Tag::AdMonitorUrl:
                if (work->adMonitorUrls.size() < 10)
                    work->adMonitorUrls.push_back(value);
                break;
            case Tag::StartTime:
                if (!readSeconds(value, seconds)) {
                    refuse("#EXT-ORVU-START-TIME out of range");
                    break;
                }
                work->startTime = static_cast<int64_t>(seconds) * 1000;
                keepLine(work->startTimeLine, "#EXT-ORVU-START-TIME");
                break;
            case Tag::SegmentId:
                if (!readInteger(value, work->id))
                    refuse("#EXT-ORVU-SEGMENT-ID out of range");
                break;
            case Tag::PieceNumber:
                keepLine(work->pieceNumberLine, "#EXT-ORVU-P2P-PIECE-NUMBER");
                break;
            case Tag::Cks: {
                keepLine(work->cksLines, "#EXT-ORVU-CKS");
                upper = value;
                core::common::makeUpper(upper);
                MetaPiece piece;
                Attribute found = readAttribute(upper, "TN=", kInt64Max, number);
                bool inRange = found != Attribute::OutOfRange;
                if (found == Attribute::Read) {
                    piece.type = 0;
                    piece.id = number;
                    found = readAttribute(upper, "KEY=", kInt32Max, number);
                    inRange = inRange && found != Attribute::OutOfRange;
                    if (found == Attribute::Read)
                        piece.key = static_cast<int32_t>(number);
                    work->pieceTnCount += 1;
                } else {
                    piece.type = 1;
                    found = readAttribute(upper, "PN=", kInt64Max, number);
                    inRange = inRange && found != Attribute::OutOfRange;
                    piece.id = found == Attribute::Read ? number : 0;
                    work->piecePnCount += 1;
                }
                found = readAttribute(upper, "SZ=", kInt32Max - work->size, number);
                inRange = inRange && found != Attribute::OutOfRange;
                if (found == Attribute::Read)
                    piece.size = static_cast<int32_t>(number);
                found = readAttribute(upper, "CKS=", kUint32Max, number);
                inRange = inRange && found != Attribute::OutOfRange;
                if (found == Attribute::Read)
                    piece.checksum = static_cast<uint32_t>(number);
                if (!inRange) {
                    refuse("#EXT-ORVU-CKS number out of range");
                    break;
                }
                piece.offset = work->size;
                piece.index = static_cast<int64_t>(pieces.size());
                work->size += piece.size;
                maxPieceId = std::max(maxPieceId, piece.id);
                pieces.push_back(piece);
                break;
            }
            case Tag::Discontinuity:
                work->discontinuity = true;
                core::common::Log::trace(
                    "core::tarnel::MetaData(%d)::Segment is #EXT-X-DISCONTINUITY id(%ld), start time(%ld) "
                    "for "
                    "channel(%s)",
                    __LINE__, static_cast<long>(work->id), static_cast<long>(work->startTime),
                    channelName.c_str());
                break;
            case Tag::Extinf:
                if (!readSeconds(value, seconds) || seconds > kMaxSegmentSeconds) {
                    refuse("#EXTINF duration out of range");
                    break;
                }
                work->duration = static_cast<int64_t>(seconds * 1000);
                break;
            case Tag::ByteRange:
                // Pieces and slices address whole segment files; a sub-range would be served as all of it.
                refuse("byte-range segments (#EXT-X-BYTERANGE) are not supported");
                break;
            case Tag::Map:
                refuse("segments with an initialisation section (#EXT-X-MAP) are not supported");
                break;
            case Tag::Key:
                if (!equalsIgnoringCase(keyMethod(value), "NONE"))
                    refuse("encrypted segments (#EXT-X-KEY) are not supported");
                break;
            case Tag::StreamInf:
            case Tag::IFrameStreamInf:
                refuse("a master playlist (variant streams) is not a media playlist");
                break;
        }
    }
    segments.pop_back();

    if (refusal.empty() && directMode && !isRefresh) {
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
            for (auto& piece : segment.pieces) {
                if (maxPieceId == kInt64Max) {
                    lineNumber = 0;
                    refuse("piece number past the largest id");
                    break;
                }
                piece.id = ++maxPieceId;
            }
        }
        if (refusal.empty() && !segments.empty()) {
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
    if (!refusal.empty() || stopped) {
        if (!stopped)
            core::common::Log::error("core::tarnel::MetaData(%d)::Playlist refused for channel(%s): %s",
                                     __LINE__, channelName.c_str(), refusal.c_str());
        liveSequence = sequenceBefore;
        reset();
        return false;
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
    // Playlists mostly arrive in id order; sorting them again would only move every segment.
    if (!std::is_sorted(segments.begin(), segments.end(), MetaSegment::lessById))
        std::sort(segments.begin(), segments.end(), MetaSegment::lessById);
    pieceTotal = 0;
    totalDuration = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        MetaSegment& segment = segments[i];
        segment.index = static_cast<int64_t>(i);
        totalDuration = saturatingAdd(totalDuration, segment.duration);
        if (segment.cdnOnly)
            continue;
        pieceTotal += static_cast<int32_t>(segment.pieces.size());
        for (const auto& piece : segment.pieces) {
            (piece.type == 0 ? tnPieces : pnPieces)[piece.id] = static_cast<int64_t>(i);
        }
    }
    // Learnt again here, since segments replaced in place (a merge that updates them) keep the list's
    // shape; and learnt now, where the list is made (a long playlist's load runs off the loop), rather
    // than by the loop's first look-up, which a 49,000-segment list held for tens of milliseconds.
    rebuildSegmentIndex();
}

int64_t MetaData::getSegmentIndex(int64_t segmentId) const {
    if (segments.empty())
        return -1;
    if (!(indexedShape_ == currentShape()))
        rebuildSegmentIndex();
    const size_t slot = indexedSlot(segmentId);
    if (slot < segments.size() && segments[slot].id == segmentId)
        return static_cast<int64_t>(slot);
    // A list changed under an unchanged shape shows as a slot that holds another id, or as an id not
    // found: the scan answers, and the index is built again rather than answer another segment. Misses
    // are rare (answers for segments that left the window), so confirming them by a scan costs little.
    const int64_t scanned = scanForSegment(segmentId);
    if (scanned >= 0)
        rebuildSegmentIndex();
    return scanned;
}

int64_t MetaData::scanForSegment(int64_t segmentId) const {
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].id == segmentId)
            return static_cast<int64_t>(i);
    }
    return -1;
}

bool MetaData::orderedForWalks() const {
    if (!segments.empty() && !(indexedShape_ == currentShape()))
        rebuildSegmentIndex();
    return !segments.empty() && idsSorted_ && durationsNonNegative_;
}

MetaData::ListShape MetaData::currentShape() const {
    if (segments.empty())
        return {};
    return {segments.data(), segments.size(), segments.front().id, segments.back().id};
}

void MetaData::rebuildSegmentIndex() const {
    firstSegmentAt_.clear();
    // Hashing every id of a long list costs far more than learning that it is sorted.
    idsSorted_ = std::is_sorted(segments.begin(), segments.end(), MetaSegment::lessById);
    durationsNonNegative_ = std::none_of(segments.begin(), segments.end(),
                                         [](const MetaSegment& segment) { return segment.duration < 0; });
    if (!idsSorted_) {
        firstSegmentAt_.reserve(segments.size());
        for (size_t i = 0; i < segments.size(); ++i)
            firstSegmentAt_.try_emplace(segments[i].id, i);
    }
    indexedShape_ = currentShape();
}

size_t MetaData::indexedSlot(int64_t segmentId) const {
    if (idsSorted_) {
        const auto found =
            std::lower_bound(segments.begin(), segments.end(), segmentId,
                             [](const MetaSegment& segment, int64_t id) { return segment.id < id; });
        return static_cast<size_t>(found - segments.begin());
    }
    auto found = firstSegmentAt_.find(segmentId);
    return found == firstSegmentAt_.end() ? segments.size() : found->second;
}

MetaSegment* MetaData::findSegment(int64_t segmentId) {
    const int64_t index = getSegmentIndex(segmentId);
    return index < 0 ? nullptr : &segments[static_cast<size_t>(index)];
}

int64_t MetaData::getSegmentIndexByPiece(int32_t pieceType, int64_t pieceId) const {
    const auto& map = pieceType == 0 ? tnPieces : pnPieces;
    auto found = map.find(pieceId);
    return found == map.end() ? -1 : found->second;
}

std::string MetaData::channelUrl(int64_t segmentId) const {
    return channelUrlPrefix() + std::to_string(segmentId);
}

std::string MetaData::channelUrlPrefix() const {
    return "channel://" + channelName + "/";
}

bool MetaData::verifyPiece(const MetaPiece& piece, const void* data, size_t length) const {
    return verifyMethod == 1 ? piece.verifyCrc(data, length) : piece.verify(data, length);
}

}  // namespace core::tarnel
