// The local playlist, live merges, bulk segment updates and the state dumps of MetaData.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Value.h"
#include "engine/transport/playlist/MetaData.h"
#include "engine/transport/playlist/Saturating.h"

namespace core::tarnel {

namespace {

// Channels of a type other than these two still get a playlist, but their segmentsSummary stays
// empty.
constexpr uint32_t kChannelVod = 0;
constexpr uint32_t kChannelLive = 1;

// Whole seconds, a point and three digits of milliseconds, so 9009 gives "9.009".
std::string durationText(int64_t milliseconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%ld.%03d", static_cast<long>(milliseconds / 1000),
                  static_cast<int>(milliseconds % 1000));
    return buffer;
}

// Writes the local playlist's segment lines through a buffer of its own, appended to the text a few
// kilobytes at a time: a playlist of tens of thousands of segments is written by few appends rather
// than several per segment.
class LineWriter {
  public:
    // What is written reaches `out` at the latest with flush().
    explicit LineWriter(std::string& out) : out_(out) {}
    // A copy would carry the unflushed bytes along and both writers could append them to the same
    // string. There is no flush on destruction either, so the user has to call flush() last.
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    LineWriter& text(std::string_view part) {
        // used_ never exceeds the buffer's size, so the subtraction cannot wrap. A part that does
        // not fit first sends out what is buffered, which keeps the text in order. One larger than
        // the whole buffer then goes straight to the string.
        if (part.size() > sizeof(buffer_) - used_) {
            flush();
            if (part.size() > sizeof(buffer_)) {
                out_.append(part);
                return *this;
            }
        }
        std::memcpy(buffer_ + used_, part.data(), part.size());
        used_ += part.size();
        return *this;
    }
    // In decimal, written by hand: the playlist's numbers are most of its text.
    LineWriter& number(int64_t value) {
        room(kNumberSize);
        // The sign is dropped in unsigned arithmetic, because negating the smallest int64 as a
        // signed value would overflow. Inverting the bits and adding one gives its magnitude,
        // 9223372036854775808.
        uint64_t magnitude = static_cast<uint64_t>(value);
        if (value < 0) {
            buffer_[used_++] = '-';
            magnitude = ~magnitude + 1;
        }
        char digits[kNumberSize];
        size_t count = 0;
        // The digits come out lowest first and are copied back in reverse. The loop runs at least
        // once, so zero is written as "0".
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0)
            buffer_[used_++] = digits[--count];
        return *this;
    }
    // durationText's text.
    LineWriter& duration(int64_t milliseconds) {
        // Negative values go through durationText itself, since the digit arithmetic below holds
        // for non-negative remainders alone.
        if (milliseconds < 0)
            return text(durationText(milliseconds));
        number(milliseconds / 1000);
        // number() reserved space for its own digits, not for the point and the three that follow.
        // With 9009 the fraction is 9, and the three divisions write 0, 0 and 9.
        room(4);
        const int fraction = static_cast<int>(milliseconds % 1000);
        buffer_[used_++] = '.';
        buffer_[used_++] = static_cast<char>('0' + fraction / 100);
        buffer_[used_++] = static_cast<char>('0' + fraction / 10 % 10);
        buffer_[used_++] = static_cast<char>('0' + fraction % 10);
        return *this;
    }
    void flush() {
        out_.append(buffer_, used_);
        used_ = 0;
    }

  private:
    // The longest int64 in decimal: 19 digits and a minus sign.
    static constexpr size_t kNumberSize = 20;
    // Callers write into buffer_ directly afterwards, so size must not exceed the buffer's 4096
    // bytes: a flush can free no more than that.
    void room(size_t size) {
        if (size > sizeof(buffer_) - used_)
            flush();
    }

    std::string& out_;
    char buffer_[4096];
    size_t used_ = 0;
};

// Adds one entry for the log: id, start time in whole seconds and duration, as in
// "(dis)12/60/9.009,". The mark in front stands for a discontinuity, and the comma is left out
// after the last entry.
void appendMergeSummary(std::string& summary, const MetaSegment& segment, bool last) {
    if (segment.discontinuity)
        summary += "(dis)";
    summary += std::to_string(segment.id) + "/" + std::to_string(segment.startTime / 1000) + "/" +
               durationText(segment.duration);
    if (!last)
        summary += ",";
}

// Whether id b directly follows id a, without overflowing at the int64 limit.
bool consecutive(int64_t a, int64_t b) {
    return a != std::numeric_limits<int64_t>::max() && a + 1 == b;
}

// Finds the first segment (in vector order) that an incoming segment matches in a merge: segments
// with a start time match by id, the others by url, except that a zero start time matches by id
// when `zeroStartById` holds. Kept current while the merge appends and updates, so a merge costs
// n log n instead of n times m.
class SegmentMatcher {
  public:
    SegmentMatcher(const std::vector<MetaSegment>& segments, bool zeroStartById)
        : zeroStartById_(zeroStartById) {
        for (size_t i = 0; i < segments.size(); ++i)
            add(segments[i], i);
    }

    // The largest size_t, so that std::min in find() prefers a real index to it.
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    // Looks the incoming segment up by both id and url. Which of the two counts was settled by the
    // start time of the stored segment when it was added, not by that of the incoming one. If the
    // id leads to index 4 and the url to index 2, the answer is 2, as a scan from the front would
    // give.
    size_t find(const MetaSegment& incoming) const {
        size_t best = kNone;
        auto byId = ids_.find(incoming.id);
        if (byId != ids_.end())
            best = byId->second.front();
        auto byUrl = urls_.find(incoming.url);
        if (byUrl != urls_.end())
            best = std::min(best, byUrl->second.front());
        return best;
    }

    // The segment must already have its final id, url and start time, because these choose the map
    // and the key. Inserting at the lower bound keeps the list ascending even when an updated
    // segment returns to an early index.
    void add(const MetaSegment& segment, size_t at) {
        auto& list = matchesByUrl(segment) ? urls_[segment.url] : ids_[segment.id];
        list.insert(std::lower_bound(list.begin(), list.end(), at), at);
    }

    // Must be called while the segment still has the values it was added with; otherwise the entry
    // is looked for under another key and the old one stays.
    void remove(const MetaSegment& segment, size_t at) {
        if (matchesByUrl(segment))
            removeFrom(urls_, segment.url, at);
        else
            removeFrom(ids_, segment.id, at);
    }

  private:
    // Negative start times go by url in either mode; zero is the one value that zeroStartById_
    // decides.
    bool matchesByUrl(const MetaSegment& segment) const {
        return segment.startTime < 1 && (segment.startTime != 0 || !zeroStartById_);
    }

    template <typename Map, typename Key>
    static void removeFrom(Map& map, const Key& key, size_t at) {
        auto found = map.find(key);
        if (found == map.end())
            return;
        auto& list = found->second;
        auto entry = std::lower_bound(list.begin(), list.end(), at);
        if (entry != list.end() && *entry == at)
            list.erase(entry);
        // find() reads front() without checking, so a key must not be left with an empty list.
        if (list.empty())
            map.erase(found);
    }

    bool zeroStartById_;
    // Segment indexes in ascending order per key; the front is the first match.
    std::unordered_map<int64_t, std::vector<size_t>> ids_;
    std::unordered_map<std::string, std::vector<size_t>> urls_;
};

}  // namespace

// playTime is in seconds, segment times in milliseconds. With a playTime below 1 the whole list is
// written under the stored mediaSequence. Otherwise a window is chosen: the first loop finds its
// end near the play time, the second walks back from there to its start.
void MetaData::buildM3u8(int64_t playTime, bool endList, bool idNames) {
    size_t start = 0;
    size_t end = segments.size();
    int64_t sequence = mediaSequence;
    int64_t target = targetDuration >= 1 ? targetDuration : 5;
    if (playTime >= 1 && !segments.empty()) {
        // Saturates instead of overflowing when the seconds are turned into milliseconds.
        int64_t limit = playTime > std::numeric_limits<int64_t>::max() / 1000
                            ? std::numeric_limits<int64_t>::max()
                            : playTime * 1000;
        for (size_t i = 0; i < segments.size(); ++i) {
            const MetaSegment& segment = segments[i];
            // The ids jump here, and the segment starts no earlier than a minute before the play
            // time. The window ends with this segment, so nothing after the jump's first segment
            // is listed.
            if (i >= 1 && !consecutive(segments[i - 1].id, segment.id) && segment.startTime >= 1 &&
                segment.startTime >= limit - 60000) {
                end = i + 1;
                break;
            }
            // One time per object, while there is no group id, the window is cut to at most the
            // first three segments. The flag makes later calls go on to the play time.
            if (i == 2 && !shortWindowUsed && p2pGroupId.empty()) {
                shortWindowUsed = true;
                end = 3;
                break;
            }
            // The first segment that starts at or after the play time is still included. If none
            // does, the window runs to the end of the list.
            if (segment.startTime >= 1 && segment.startTime >= limit) {
                end = i + 1;
                break;
            }
            if (i + 1 == segments.size())
                end = segments.size();
        }
        size_t last = end - 1;
        start = 0;
        int64_t sum = 0;
        // Walks back until the durations reach a minute, then takes one more segment. With
        // 10-second segments and last = 20, the sum is 60000 at k = 15, so start is 14 and seven
        // segments are listed. A shorter list starts at 0. Stopping at k = 1 keeps the unsigned k
        // - 1 from wrapping.
        for (size_t k = last; k >= 1; --k) {
            sum = saturatingAdd(sum, segments[k].duration);
            if (sum > 59999) {
                start = k - 1;
                break;
            }
        }
        // The window moves between calls, so its first segment's id serves as the sequence number.
        sequence = segments[start].id;
        int64_t longest = 0;
        for (size_t i = start; i < end; ++i)
            longest = std::max(longest, segments[i].duration);
        // Rounded up to whole seconds, so that no listed segment is longer than the target: 9009
        // gives 10. If no duration is positive, the target chosen at the top stays.
        if (longest >= 1)
            target = longest / 1000 + (longest % 1000 != 0 ? 1 : 0);
    }

    segmentsSummary.clear();
    m3u8Text = "#EXTM3U\r\n#EXT-X-VERSION:" + (version.empty() ? std::string("3") : version) +
               "\r\n#EXT-X-ALLOW-CACHE:" + (allowCache.empty() ? std::string("YES") : allowCache) +
               "\r\n#EXT-X-TARGETDURATION:" + std::to_string(target) +
               "\r\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(sequence) + "\r\n";
    // Room for the usual lines of every segment, so that a long playlist is not copied as it grows.
    m3u8Text.reserve(m3u8Text.size() + (end - start) * (32 + (idNames ? 24 : 48 + channelName.size())));
    LineWriter lines(m3u8Text);
    for (size_t i = start; i < end; ++i) {
        const MetaSegment& segment = segments[i];
        if (segment.discontinuity)
            lines.text("#EXT-X-DISCONTINUITY\r\n");
        // These texts bring their own line ends from loading, and are empty where the playlist
        // lacked the tag, so nothing is added after them.
        if (!idNames && showOrvuCks) {
            lines.text(segment.totalDurationLine);
            lines.text(segment.startTimeLine);
            lines.text(segment.pieceNumberLine);
            lines.text(segment.cksLines);
            lines.text(segment.directLine);
        }
        lines.text("#EXTINF:").duration(segment.duration).text(",\r\n");
        if (idNames)
            lines.number(segment.id).text(".ts\r\n");
        else
            lines.text(segment.sliceUrl.view()).text("\r\n");
        if (channelType == kChannelLive) {
            if (segment.discontinuity)
                segmentsSummary += "(dis)";
            segmentsSummary += std::to_string(segment.id);
            if (i + 1 < end)
                segmentsSummary += ",";
        }
    }
    // The end tag below is appended to m3u8Text directly, so the buffered segment lines must be
    // there first.
    lines.flush();
    if (channelType == kChannelVod) {
        segmentsSummary += "segment counts(" + std::to_string(end - start) + ")";
    } else if (channelType == kChannelLive) {
        segmentsSummary += " end time:" + core::common::formatDateTime(playTime);
    }
    if (endList)
        m3u8Text += "#EXT-X-ENDLIST\r\n";
}

// Merges the other playlist's segments into this one. A match is skipped or, with updateExisting,
// replaced in place; the rest are appended. Returns the number appended, so a merge that merely
// updated segments returns 0.
int32_t MetaData::combineWith(const MetaData& other, bool updateExisting, bool copyHeader) {
    if (copyHeader) {
        version = other.version;
        mediaSequence = other.mediaSequence;
        picWidth = other.picWidth;
        picHeight = other.picHeight;
    }
    int32_t appended = 0;
    int32_t changes = 0;
    std::string summary;
    SegmentMatcher matcher(segments, p2pGroupId.empty());
    for (size_t n = 0; n < other.segments.size(); ++n) {
        const MetaSegment& incoming = other.segments[n];
        size_t match = matcher.find(incoming);
        if (match != SegmentMatcher::kNone) {
            if (!updateExisting)
                continue;
            MetaSegment& current = segments[match];
            // Has to come before the moves below, since it needs the current url, id and start
            // time to find the entry. The segment is added again once it has its new values.
            matcher.remove(current, match);
            MetaSegment updated = incoming;
            // The addresses, path key, CDN paths and ad monitor state stay those of the stored
            // segment; everything else is taken from the incoming one.
            updated.url = std::move(current.url);
            updated.absoluteUrl = std::move(current.absoluteUrl);
            updated.sliceUrl = std::move(current.sliceUrl);
            updated.takePathKey(current);
            updated.cdnPaths = std::move(current.cdnPaths);
            updated.adMonitorUrls = std::move(current.adMonitorUrls);
            updated.adMonitorReported = current.adMonitorReported;
            current = std::move(updated);
            matcher.add(current, match);
            changes += 1;
            continue;
        }
        bool hadLast = !segments.empty();
        // Read before push_back, after which back() is the new segment.
        int64_t lastEnd = hadLast ? saturatingAdd(segments.back().startTime, segments.back().duration) : 0;
        segments.push_back(incoming);
        MetaSegment& copy = segments.back();
        if (channelType == kChannelLive)
            appendMergeSummary(summary, copy, n + 1 == other.segments.size());
        // Without a group id, the incoming start time gives way to the end of the segment before
        // it: after one starting at 20000 and lasting 5000, the new one starts at 25000. The
        // matcher is told afterwards because the start time decides its key.
        if (p2pGroupId.empty() && hadLast)
            copy.startTime = lastEnd;
        matcher.add(copy, segments.size() - 1);
        pieceTotal += static_cast<int32_t>(copy.pieces.size());
        appended += 1;
        changes += 1;
    }
    core::common::Log::info(
        "core::tarnel::MetaData(%d)::new segment count(%d), segments(%s) combineWith for channel(%s)",
        __LINE__, appended, summary.c_str(), channelName.c_str());
    // Updates count too, as they can change ids and pieces. It must wait for the loop's end:
    // reindex may sort the segments, which would make the matcher's indexes wrong. It also
    // recounts pieceTotal, leaving out cdnOnly segments.
    if (changes >= 1)
        reindex();
    return appended;
}

// Takes over just those segments that stand before the last beginOfMeta mark in the other
// playlist. With marks at 3 and 7, segments 0 to 6 are considered. Without a mark, or with the
// last one at 0, nothing is merged. Segments already present are skipped, never updated.
int32_t MetaData::combineSameGroup(const MetaData& other) {
    if (other.segments.empty())
        return 0;
    size_t programStart = other.segments.size();
    for (size_t i = other.segments.size(); i-- > 0;) {
        if (other.segments[i].beginOfMeta) {
            programStart = i;
            break;
        }
    }
    if (programStart == other.segments.size() || programStart == 0)
        return 0;
    int32_t appended = 0;
    int64_t counter = 1;
    std::string summary;
    SegmentMatcher matcher(segments, false);
    for (size_t n = 0; n < programStart; ++n) {
        const MetaSegment& incoming = other.segments[n];
        if (matcher.find(incoming) != SegmentMatcher::kNone)
            continue;
        segments.push_back(incoming);
        MetaSegment& copy = segments.back();
        if (channelType == kChannelLive)
            appendMergeSummary(summary, copy, n + 1 == programStart);
        if (p2pGroupId.empty()) {
            // Without a group id, the id is derived from the start time in seconds, 125000 giving
            // 125, or counted up from 1 where there is none. A sole piece keeps the segment's
            // incoming id. The matcher is given the segment after this, under its new id.
            copy.id = incoming.startTime >= 1 ? incoming.startTime / 1000 : counter++;
            if (incoming.pieces.size() == 1)
                copy.pieces[0].id = incoming.id;
        }
        matcher.add(copy, segments.size() - 1);
        pieceTotal += static_cast<int32_t>(copy.pieces.size());
        appended += 1;
    }
    core::common::Log::info(
        "core::tarnel::MetaData(%d)::new segment count(%d), segments(%s) combineSameGroup for channel(%s)",
        __LINE__, appended, summary.c_str(), channelName.c_str());
    if (appended >= 1)
        reindex();
    return appended;
}

// The piece maps are left as they are; the next reindex leaves these segments out of them.
void MetaData::markAllCdnOnly() {
    for (auto& segment : segments)
        segment.cdnOnly = true;
}

void MetaData::computeGaps() {
    for (size_t i = 1; i < segments.size(); ++i) {
        MetaSegment& segment = segments[i];
        // The flag lets this run again after a merge without adding a gap twice. It is set even
        // when the previous start time is unknown, so such a pair is not looked at again.
        if (segment.gapCounted)
            continue;
        segment.gapCounted = true;
        const MetaSegment& previous = segments[i - 1];
        if (previous.startTime >= 1) {
            // The time between the previous segment's end and this one's start: 10000 plus 5000
            // against 18000 gives 3000. An overlap is negative and reduces the total, by at most
            // 100000 per segment.
            int64_t gap =
                saturatingSub(saturatingSub(segment.startTime, previous.startTime), previous.duration);
            totalGapDuration = saturatingAdd(totalGapDuration, std::max<int64_t>(gap, -100000));
        }
    }
}

void MetaData::resetPieceTransfers() {
    for (auto& segment : segments) {
        for (auto& piece : segment.pieces) {
            piece.receiveByStable = false;
            piece.stableQueued = false;
            piece.stableRequestTime = 0;
            piece.receiveStartTime = 0;
        }
    }
}

// Writes the totals of the whole list, then the segments that pass the filters. A negative
// fromSegmentId or a maxDuration below 1 switches that filter off. The display counts cover the
// listed segments alone.
void MetaData::toJson(int64_t fromSegmentId, int64_t maxDuration, const json::Value& params,
                      json::Value& out) const {
    out["updateTime"] = json::Value(static_cast<int64_t>(updateTime));
    out["segmentCount"] = json::Value(static_cast<uint32_t>(segments.size()));
    out["directCount"] = json::Value(static_cast<uint32_t>(directCount));
    // The maps hold one entry per piece id, so an id repeated across segments counts once here.
    out["pieceCount"] = json::Value(static_cast<uint32_t>(tnPieces.size() + pnPieces.size()));
    out["tnPieceCount"] = json::Value(static_cast<uint32_t>(tnPieces.size()));
    out["pnPieceCount"] = json::Value(static_cast<uint32_t>(pnPieces.size()));
    out["p2pGroupId"] = json::Value(p2pGroupId);
    out["directDuration"] = json::Value(static_cast<int64_t>(directDuration));
    out["targetDuration"] = json::Value(static_cast<int64_t>(targetDuration));
    out["totalGapDuration"] = json::Value(static_cast<int64_t>(totalGapDuration));
    out["segmentFirstId"] = json::Value(static_cast<int64_t>(segments.empty() ? 0 : segments.front().id));
    out["segmentLastId"] = json::Value(static_cast<int64_t>(segments.empty() ? 0 : segments.back().id));
    out["rangeParamsSupported"] = json::Value(rangeParamsSupported);
    out["verifyMethod"] = json::Value(verifyMethod);
    // A reference into out; the members written after the loop are added once it is no longer
    // used.
    json::Value& list = out["segments"];
    list = json::Value(json::arrayValue);
    bool incompleteOnly = params["incompleteOnly"].asBool();
    int displayed = 0;
    int completed = 0;
    int completing = 0;
    int64_t sum = 0;
    for (const auto& segment : segments) {
        if (incompleteOnly && segment.completedTime > 0)
            continue;
        if (fromSegmentId >= 0 && segment.id < fromSegmentId)
            continue;
        // Tested before the segment is added, so the one that crosses the limit is still listed:
        // with 10-second segments and a limit of 25000, three are shown and the sum is 30000.
        // Skipped segments add nothing to the sum.
        if (maxDuration >= 1 && sum >= maxDuration)
            break;
        json::Value item(json::objectValue);
        segment.toJson(item);
        list[list.size()] = item;
        sum = saturatingAdd(sum, segment.duration);
        displayed += 1;
        if (segment.completedTime > 0) {
            completed += 1;
        } else if (segment.completedPieceCount > 0) {
            completing += 1;
        }
    }
    out["segmentDisplayCount"] = json::Value(displayed);
    out["segmentDisplayDuration"] = json::Value(static_cast<int64_t>(sum));
    out["segmentCompletedCount"] = json::Value(completed);
    out["segmentCompletingCount"] = json::Value(completing);
}

void MetaData::saveStates(json::Value& out) const {
    out["dataSize"] = json::Value(static_cast<int64_t>(dataSize));
    out["p2pGroupId"] = json::Value(p2pGroupId);
    json::Value& members = out["segments"];
    members = json::Value(json::objectValue);
    // Members go in by name, which for ids is not their order ("10" before "9"): one put anywhere but
    // last moves every name after it, and a 49,000-segment task took seconds of that. Put in name
    // order, each goes last; a repeated id keeps its segments' order, the last one written winning.
    std::vector<std::pair<std::string, const MetaSegment*>> named;
    named.reserve(segments.size());
    // The pointers stay valid because the segment list is not changed here.
    for (const auto& segment : segments)
        named.emplace_back(std::to_string(segment.id), &segment);
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    for (const auto& [name, segment] : named)
        segment->saveState(members[name]);
}

// Reads what saveStates wrote, finding each segment's state by its id in decimal. The segments
// must be loaded already, as none are created here, and those sharing an id receive the same
// state. A null value leaves them untouched.
void MetaData::loadStates(const json::Value& in) {
    if (in.isNull())
        return;
    const json::Value& members = in["segments"];
    for (auto& segment : segments)
        segment.loadState(members[std::to_string(segment.id)]);
}

}  // namespace core::tarnel
