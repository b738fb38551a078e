/*
 * Exercises MetaData from playlist or checksum text through to lookups, merges, saved progress and
 * the local playlist it writes. Most tests set the channel type, base address and other inputs
 * first and then call loadM3u8 or loadFileMeta, because segments are numbered and addressed while
 * being read. Merging and searching are also compared with deliberately plain reference versions
 * on seeded random lists. Other tests push remote numbers and document nesting to their limits and
 * expect a refusal that leaves no segments behind.
 */
#include "engine/transport/playlist/MetaData.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <tuple>

#include "engine/front/common/Md5.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/Value.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace core::tarnel {
namespace {

// Mixes the forms the reader has to cope with: tags in either case, a CRLF line end, spaces inside
// a number, a duration that truncates to 0 ms and an address with no EXTINF. The last two must
// yield no segment, so four addresses make two segments.
const char* kOrvuVod =
    "#EXTM3U\n"
    "#EXT-X-VERSION:3\n"
    "#EXT-X-TARGETDURATION:10\n"
    "#EXT-ORVU-PROGRAM-ID:prog1\n"
    "#EXT-ORVU-M3U8-VER:v2\n"
    "#EXT-ORVU-SEGMENT-ID:5\n"
    "#EXT-ORVU-START-TIME:12.9\n"
    "#EXT-ORVU-CKS:TN=7,KEY=3,SZ=100,CKS=11\n"
    "#ext-orvu-cks:pn=8,sz=50,cks=12\n"
    "#EXTINF:9.9999,\n"
    "seg5.ts\r\n"
    "#EXT-ORVU-SEGMENT-ID:6\n"
    "#EXT-ORVU-CKS:PN= 1 2, SZ=30\n"
    "#extinf:4.5,title\n"
    "http://cdn.example/abs6.ts\n"
    "#EXTINF:0.0001,\n"
    "dropped.ts\n"
    "orphan-without-extinf.ts\n"
    "#EXT-X-ENDLIST\n";

// The channel name and base address are set before loading because the slice and absolute
// addresses are already complete when loadM3u8 returns. The 1234 comes back as each segment's
// metaFetchDuration.
MetaData vodPlaylist() {
    MetaData meta;
    meta.channelType = 0;
    meta.channelName = "c1";
    meta.baseUrl = "http://cdn.example:81/vod/index.m3u8";
    meta.loadM3u8(kOrvuVod, 1234, true);
    return meta;
}

TEST(MetaDataTest, ReadsOrvuTagsIntoSegmentsAndPieces) {
    MetaData meta = vodPlaylist();
    ASSERT_EQ(meta.segments.size(), 2u);
    const MetaSegment& first = meta.segments[0];
    EXPECT_EQ(first.id, 5);
    // Durations are truncated to milliseconds, 9.9999 s giving 9999, whereas start times are
    // truncated to whole seconds first, 12.9 giving 12000.
    EXPECT_EQ(first.duration, 9999);
    EXPECT_EQ(first.startTime, 12000);
    EXPECT_EQ(first.absoluteUrl, "http://cdn.example:81/vod/seg5.ts");
    EXPECT_EQ(first.sliceUrl, "/play/slices/5.ts?id=c1&segment=5");
    EXPECT_EQ(first.metaFetchDuration, 1234);
    EXPECT_TRUE(first.beginOfMeta);
    ASSERT_EQ(first.pieces.size(), 2u);
    // A TN entry makes a type 0 piece and a PN entry a type 1 piece. Offsets add up the sizes
    // before them, so the second piece starts at 100 and the segment's size is 100 + 50 = 150.
    EXPECT_EQ(first.pieces[0].type, 0);
    EXPECT_EQ(first.pieces[0].id, 7);
    EXPECT_EQ(first.pieces[0].key, 3);
    EXPECT_EQ(first.pieces[1].type, 1);
    EXPECT_EQ(first.pieces[1].id, 8);
    EXPECT_EQ(first.pieces[1].offset, 100);
    EXPECT_EQ(first.pieces[1].checksum, 12u);
    EXPECT_EQ(first.size, 150);
    EXPECT_FALSE(first.pathKey().empty());
    const MetaSegment& second = meta.segments[1];
    EXPECT_EQ(second.duration, 4500);
    // Spaces within the value are dropped, so "PN= 1 2" reads as 12.
    EXPECT_EQ(second.pieces[0].id, 12);
    // With no start tag of its own the segment starts at the sum of the durations before it, 9999,
    // and not at the first segment's end of 12000 + 9999.
    EXPECT_EQ(second.startTime, 9999);
    // The group id starts with the program id, prog1, followed by the v2 of the version tag.
    EXPECT_EQ(meta.p2pGroupId, "prog1v21.3m3u8_12272000");
    EXPECT_EQ(meta.getSegmentIndexByPiece(0, 7), 0);
    EXPECT_EQ(meta.getSegmentIndexByPiece(5, 12), 1);
    // Piece ids are looked up by kind: 7 exists only as a TN piece, so asking for it as type 1
    // finds nothing, although type 5 above does find PN piece 12.
    EXPECT_EQ(meta.getSegmentIndexByPiece(1, 7), -1);
    // 9999 + 4500; the segment that truncated to 0 ms adds nothing.
    EXPECT_EQ(meta.totalDuration, 14499);
    EXPECT_EQ(meta.channelUrl(6), "channel://c1/6");
}

// A segment's addresses share storage with the other segments read with it: copies must outlive the
// playlist, and changing one address must leave the others as they were.
TEST(MetaDataTest, SegmentAddressesOutliveTheirPlaylistAndChangeOneByOne) {
    std::vector<MetaSegment> kept;
    {
        MetaData meta = vodPlaylist();
        ASSERT_EQ(meta.segments.size(), 2u);
        // The copies are taken first, then the playlist is reset and destroyed, so the
        // expectations below read addresses that nothing but the copies still holds.
        kept = meta.segments;
        meta.reset();
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].url, "seg5.ts");
    EXPECT_EQ(kept[0].absoluteUrl, "http://cdn.example:81/vod/seg5.ts");
    EXPECT_EQ(kept[1].url, "http://cdn.example/abs6.ts");
    EXPECT_EQ(kept[1].absoluteUrl, "http://cdn.example/abs6.ts");
    EXPECT_EQ(kept[1].sliceUrl, "/play/slices/6.ts?id=c1&segment=6");
    // Read as a C string, the address must end where it ends and not run on into a neighbour in
    // the shared storage.
    EXPECT_STREQ(kept[0].absoluteUrl.c_str(), "http://cdn.example:81/vod/seg5.ts");

    // Moving a segment out and giving the old slot a new url must not reach the moved one.
    // Clearing the list afterwards leaves moved as the last holder of its addresses.
    MetaSegment moved = std::move(kept[0]);
    kept[0].url = std::string("other.ts");
    EXPECT_EQ(kept[0].url, "other.ts");
    EXPECT_EQ(moved.url, "seg5.ts");
    EXPECT_EQ(moved.sliceUrl, "/play/slices/5.ts?id=c1&segment=5");
    kept.clear();
    EXPECT_EQ(moved.absoluteUrl, "http://cdn.example:81/vod/seg5.ts");
}

TEST(MetaDataTest, WritesTheLocalPlaylist) {
    MetaData meta;
    meta.channelName = "c";
    meta.loadM3u8("#EXT-X-TARGETDURATION:10\n#EXTINF:10,\na.ts\n#EXTINF:4.5,\nb.ts\n", 0, true);
    // A play time of -1 lists the whole playlist instead of a live window, and the second argument
    // adds the closing ENDLIST. Durations get three decimals, so 4.5 is written as 4.500.
    meta.buildM3u8(-1, true, false);
    EXPECT_EQ(meta.m3u8Text,
              "#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXT-X-ALLOW-CACHE:YES\r\n#EXT-X-TARGETDURATION:10\r\n"
              "#EXT-X-MEDIA-SEQUENCE:0\r\n#EXTINF:10.000,\r\n/play/slices/0.ts?id=c&segment=0\r\n"
              "#EXTINF:4.500,\r\n/play/slices/1.ts?id=c&segment=1\r\n#EXT-X-ENDLIST\r\n");
    EXPECT_EQ(meta.segmentsSummary, "segment counts(2)");
    // With the last argument set, segments are written as bare names such as 0.ts in place of
    // slice addresses, and they are marked cdnOnly.
    meta.buildM3u8(-1, true, true);
    EXPECT_NE(meta.m3u8Text.find("#EXTINF:10.000,\r\n0.ts\r\n"), std::string::npos);
    EXPECT_TRUE(meta.segments[0].cdnOnly);
}

TEST(MetaDataTest, LiveSequenceIsKeptPerPlaylist) {
    auto live = [](int64_t sequence) {
        MetaData meta;
        meta.channelType = 1;
        // The segment id 999 is there to be overruled: a live playlist without a program tag
        // numbers its segments from the media sequence, so 100 gives ids 100 and 101.
        std::string text = "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(sequence) +
                           "\n#EXT-ORVU-SEGMENT-ID:999\n#EXTINF:2,\na.ts\n#EXTINF:2,\nb.ts\n";
        meta.loadM3u8(text, 0, true);
        return meta;
    };
    MetaData first = live(100);
    MetaData second = live(500);
    ASSERT_EQ(first.segments.size(), 2u);
    EXPECT_EQ(first.segments[0].id, 100);
    EXPECT_EQ(first.segments[1].id, 101);
    EXPECT_EQ(second.segments[0].id, 500);
    // Two numbered playlists were read just before. With no media sequence a new object must still
    // start at -1, which fails if numbering leaks from one object to another.
    MetaData fresh;
    fresh.channelType = 1;
    fresh.loadM3u8("#EXTINF:2,\na.ts\n", 0, true);
    EXPECT_EQ(fresh.segments[0].id, -1);
}

TEST(MetaDataTest, LiveMergeAppendsNewSegmentsAndCountsGaps) {
    MetaData current;
    current.channelType = 1;
    current.loadM3u8(
        "#EXT-X-MEDIA-SEQUENCE:10\n#EXT-ORVU-START-TIME:100\n#EXTINF:10,\na.ts\n"
        "#EXT-ORVU-START-TIME:110\n#EXTINF:10,\nb.ts\n",
        0, true);
    // The refresh overlaps the current list by one segment: ids 11 and 12 against 10 and 11. Id 11
    // is matched and left alone, so only c.ts is appended and the merge returns 1.
    MetaData refresh;
    refresh.channelType = 1;
    refresh.isRefresh = true;
    refresh.loadM3u8(
        "#EXT-X-MEDIA-SEQUENCE:11\n#EXT-ORVU-START-TIME:110\n#EXTINF:10,\nb.ts\n"
        "#EXT-ORVU-START-TIME:320\n#EXTINF:10,\nc.ts\n",
        0, true);
    EXPECT_EQ(current.combineWith(refresh, false, true), 1);
    ASSERT_EQ(current.segments.size(), 3u);
    EXPECT_EQ(current.segments[2].id, 12);
    // Without a P2P group the new segment continues the old timeline.
    EXPECT_EQ(current.segments[2].startTime, 120000);
    // The media sequence is taken over from the refresh, even though segment 10 stays in the list.
    EXPECT_EQ(current.mediaSequence, 11);

    json::Value dump(json::objectValue);
    // The dump shows only two segments for the 15000 passed here, yet still reports the full count
    // of three.
    current.toJson(-1, 15000, json::Value(), dump);
    EXPECT_EQ(dump["segmentDisplayCount"].asInt(), 2);
    EXPECT_EQ(dump["segmentCount"].asInt(), 3);
}

TEST(MetaDataTest, DirectModeNumbersByPositionAndMovesCdnOnlyPiecesPastThePlaylistOnes) {
    MetaData meta;
    meta.directMode = true;
    meta.baseUrl = "http://cdn.example/v/index.m3u8";
    meta.loadM3u8(
        "#EXT-ORVU-DIRECT:1\n#EXT-ORVU-SEGMENT-ID:40\n#EXTINF:5,\nad.ts\n"
        "#EXT-ORVU-PROGRAM-ID:prog\n#EXT-ORVU-PATH1:/p1/a.ts\n#EXT-ORVU-PATH2:http://other/a.ts\n"
        "#EXT-ORVU-CKS:PN=30,SZ=10\n#EXTINF:10,\nmain.ts\n"
        "#EXT-ORVU-DIRECT:1\n#EXTINF:5,\ntail.ts\n",
        0, true);
    ASSERT_EQ(meta.segments.size(), 3u);
    // Positions win over tags in direct mode: the first segment carries segment id 40 but becomes
    // 0.
    EXPECT_EQ(meta.segments[0].id, 0);
    EXPECT_EQ(meta.segments[1].id, 1);
    EXPECT_EQ(meta.segments[2].id, 2);
    EXPECT_TRUE(meta.segments[0].cdnOnly);
    EXPECT_FALSE(meta.segments[1].cdnOnly);
    EXPECT_TRUE(meta.segments[2].cdnOnly);
    // The largest piece number in the playlist is 30, so the pieces of the two CDN-only segments
    // become 31 and 32 and cannot collide with a numbered piece.
    EXPECT_EQ(meta.segments[0].pieces[0].id, 31);
    EXPECT_EQ(meta.segments[2].pieces[0].id, 32);
    // Two segments are CDN-only, but only one is counted here, so the results are 1 and 5000 ms
    // rather than 2 and 10000.
    EXPECT_EQ(meta.directCount, 1);
    EXPECT_EQ(meta.directDuration, 5000);
    EXPECT_EQ(meta.pathCount, 2);
    EXPECT_EQ(meta.programId, "prog");
    EXPECT_EQ(meta.firstSegmentUrl, "http://cdn.example/v/main.ts");
    // The relative path is resolved against the base address, while the one that is already
    // absolute is kept as it is.
    EXPECT_EQ(meta.cdnPaths, (std::vector<std::string>{"http://cdn.example/p1/a.ts", "http://other/a.ts"}));
    EXPECT_EQ(meta.p2pGroupId, std::string("prog") + MetaData::kGroupSuffix);
    EXPECT_EQ(meta.pieceTotal, 1);
    EXPECT_EQ(meta.getSegmentIndexByPiece(1, 30), 1);
    // Piece 31 does exist, on the first segment, but that segment is CDN-only and piece lookup
    // passes over it.
    EXPECT_EQ(meta.getSegmentIndexByPiece(1, 31), -1);
}

// Builds ten segments with ids 0 to 9 that start every ten seconds from 100 to 190. An empty
// programTag gives a playlist without a P2P group; a program tag gives one with a group.
MetaData liveTenSegments(const std::string& programTag) {
    MetaData meta;
    meta.channelType = 1;
    meta.channelName = "l";
    std::string text = "#EXT-X-MEDIA-SEQUENCE:0\n" + programTag;
    for (int i = 0; i < 10; ++i) {
        text += "#EXT-ORVU-START-TIME:" + std::to_string(100 + 10 * i) + "\n#EXTINF:10,\ns" +
                std::to_string(i) + ".ts\n";
    }
    meta.loadM3u8(text, 0, true);
    return meta;
}

TEST(MetaDataTest, LiveWindowEndsAtThePlayTimeAndReachesAMinuteBack) {
    MetaData meta = liveTenSegments("");
    // The first window of a playlist without a P2P group is three segments, once.
    meta.buildM3u8(190, false, false);
    EXPECT_NE(meta.m3u8Text.find("#EXT-X-MEDIA-SEQUENCE:0\r\n"), std::string::npos);
    // The trailing space belongs to the check: without it a longer window such as 0,1,2,3 would
    // also match.
    EXPECT_EQ(meta.segmentsSummary.substr(0, 6), "0,1,2 ");
    EXPECT_TRUE(meta.shortWindowUsed);

    // The same call now gives the regular window, because shortWindowUsed is set. It runs from 190
    // - 60 = 130, where segment 3 starts, to segment 9, which starts at 190.
    meta.buildM3u8(190, false, false);
    EXPECT_NE(meta.m3u8Text.find("#EXT-X-MEDIA-SEQUENCE:3\r\n#EXTINF:10.000,\r\n/play/slices/3.ts"),
              std::string::npos)
        << meta.m3u8Text;
    EXPECT_EQ(meta.segmentsSummary, "3,4,5,6,7,8,9 end time:" + core::common::formatDateTime(190));
    EXPECT_EQ(meta.m3u8Text.find("#EXT-X-ENDLIST"), std::string::npos);

    // The minute before 150 begins at 90, ahead of the first segment, so the window opens at 0 and
    // ends with segment 5, which starts at 150.
    meta.buildM3u8(150, false, false);
    EXPECT_EQ(meta.segmentsSummary.substr(0, 12), "0,1,2,3,4,5 ");

    // A playlist with a group never takes the short first window: at 130 it already lists segments
    // 0 to 3, and shortWindowUsed stays false.
    MetaData grouped = liveTenSegments("#EXT-ORVU-PROGRAM-ID:p\n");
    ASSERT_FALSE(grouped.p2pGroupId.empty());
    grouped.buildM3u8(130, false, false);
    EXPECT_FALSE(grouped.shortWindowUsed);
    EXPECT_EQ(grouped.segmentsSummary.substr(0, 8), "0,1,2,3 ");
}

TEST(MetaDataTest, SameGroupMergeTakesOnlySegmentsBeforeTheLastProgramStart) {
    MetaData current;
    current.channelType = 1;
    current.loadM3u8("#EXT-X-MEDIA-SEQUENCE:50\n#EXT-ORVU-START-TIME:100\n#EXTINF:10,\na.ts\n", 0, true);
    MetaData next;
    next.channelType = 1;
    next.isRefresh = true;
    next.loadM3u8(
        "#EXT-X-MEDIA-SEQUENCE:50\n#EXT-ORVU-START-TIME:100\n#EXTINF:10,\na.ts\n"
        "#EXT-ORVU-START-TIME:110\n#EXTINF:10,\nb.ts\n#EXT-ORVU-PROGRAM-ID:p\n#EXT-ORVU-SEGMENT-ID:900\n"
        "#EXT-ORVU-START-TIME:120\n#EXTINF:10,\nc.ts\n",
        0, true);
    ASSERT_EQ(next.segments.size(), 3u);
    // a.ts is known already and c.ts is where the program starts, so b.ts is the only segment
    // taken.
    EXPECT_EQ(current.combineSameGroup(next), 1);
    ASSERT_EQ(current.segments.size(), 2u);
    // Without a P2P group the copy is renamed by its start time and its piece keeps the old id.
    EXPECT_EQ(current.segments[1].id, 110);
    EXPECT_EQ(current.segments[1].url, "b.ts");
    EXPECT_EQ(current.segments[1].pieces[0].id, 51);

    // The program tag stands before the first segment, so nothing precedes the program start and
    // the merge must leave the list alone.
    MetaData startsAtFirst;
    startsAtFirst.loadM3u8("#EXT-ORVU-PROGRAM-ID:p\n#EXTINF:10,\nx.ts\n#EXTINF:10,\ny.ts\n", 0, true);
    EXPECT_EQ(current.combineSameGroup(startsAtFirst), 0);
    EXPECT_EQ(current.segments.size(), 2u);
}

TEST(MetaDataTest, GapsAreCountedOnceAndClamped) {
    MetaData meta;
    meta.loadM3u8(
        "#EXT-ORVU-START-TIME:100\n#EXTINF:10,\na.ts\n#EXT-ORVU-START-TIME:130\n#EXTINF:10,\nb.ts\n"
        "#EXT-ORVU-START-TIME:1\n#EXTINF:10,\nc.ts\n",
        0, false);
    meta.computeGaps();
    // The first gap is 130 - 110 = 20 s. The second segment ends at 140 and the third starts at 1,
    // a gap of -139 s that is clamped to -100 s, making -80000 ms in total.
    EXPECT_EQ(meta.totalGapDuration, 20000 - 100000);
    // A second call must start its sum afresh; adding to the earlier total would give -160000.
    meta.computeGaps();
    EXPECT_EQ(meta.totalGapDuration, 20000 - 100000);
}

TEST(MetaDataTest, ProgressSurvivesSaveAndLoad) {
    MetaData meta = vodPlaylist();
    meta.segments[0].pieces[0].completedTime = 77;
    meta.segments[0].updateReceiveState();
    json::Value saved(json::objectValue);
    meta.saveStates(saved);
    // The second playlist is read from the same text and has no progress of its own, so what it
    // shows after loadStates comes from the saved record. Piece 0 is 100 of the segment's 150
    // bytes.
    MetaData restored = vodPlaylist();
    restored.loadStates(saved);
    EXPECT_EQ(restored.segments[0].pieces[0].completedTime, 77);
    EXPECT_EQ(restored.segments[0].completedPieceCount, 1);
    EXPECT_EQ(restored.segments[0].completedSize, 100);
}

// The progress record reads as one made segment by segment in list order, whatever order the ids'
// names take ("10" before "9") and with an id the list repeats, whose last segment is the one kept.
TEST(MetaDataTest, ProgressRecordIsTheSameForIdsOutOfNameOrder) {
    MetaData meta;
    meta.dataSize = 4096;
    meta.p2pGroupId = "g";
    for (const int64_t id : {8, 9, 10, 11, 100, 9, 2}) {
        MetaSegment segment;
        segment.id = id;
        // The list position goes into the size so that the two segments with id 9 differ: 27 + 1 =
        // 28 for the first and 27 + 5 = 32 for the second.
        segment.completedSize = id * 3 + static_cast<int64_t>(meta.segments.size());
        MetaPiece piece;
        piece.id = id;
        piece.completedTime = static_cast<int64_t>(meta.segments.size()) + 1;
        segment.pieces.push_back(piece);
        meta.segments.push_back(segment);
    }
    json::Value made(json::objectValue);
    meta.saveStates(made);
    // The reference record is made member by member, a repeated id writing over its earlier entry.
    // Seven segments with one repeated id thus leave six members.
    json::Value byList(json::objectValue);
    byList["dataSize"] = json::Value(static_cast<int64_t>(meta.dataSize));
    byList["p2pGroupId"] = json::Value(meta.p2pGroupId);
    json::Value& members = byList["segments"];
    members = json::Value(json::objectValue);
    for (const auto& segment : meta.segments)
        segment.saveState(members[std::to_string(segment.id)]);
    // Comparing the serialized text covers the order of the members as well as their values.
    EXPECT_EQ(made.toFastString(), byList.toFastString());
    EXPECT_EQ(made["segments"].size(), 6u);
    EXPECT_EQ(made["segments"]["9"]["completedSize"].asInt64(), 9 * 3 + 5);
}

// A real HLS corpus from ffmpeg's muxer: every segment file becomes one segment, and the local
// playlist lists them all under their slice addresses.
TEST(MetaDataTest, LoadsAnFfmpegPlaylistAndVerifiesPiecesWithCrc) {
    std::string ffmpeg = testing_support::findTool("ffmpeg");
    if (ffmpeg.empty())
        SKIP_FOR_MISSING_TOOL() << "ffmpeg not installed";
    testing_support::TempHome home(false);
    auto dir = home.path();
    // Ten frames a second with a key frame every ten allow a cut each second, so two-second files
    // are possible. A list size of 0 makes ffmpeg keep every segment in the playlist, which the
    // comparison with the file count depends on.
    ASSERT_EQ(testing_support::runCommand(
                  ffmpeg +
                  " -hide_banner -loglevel error -f lavfi -i testsrc=size=64x48:rate=10 -t 6 "
                  "-c:v mpeg2video -g 10 -f hls -hls_time 2 -hls_list_size 0 " +
                  (dir / "index.m3u8").string()),
              0);
    std::string text = testing_support::readFile(dir / "index.m3u8");
    MetaData meta;
    meta.channelName = "ff";
    meta.baseUrl = "http://127.0.0.1/hls/index.m3u8";
    meta.loadM3u8(text, 0, true);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files += entry.path().extension() == ".ts";
    ASSERT_GE(files, 2u);
    ASSERT_EQ(meta.segments.size(), files);
    // The clip lasts six seconds; the bound leaves room for how the muxer rounds and cuts.
    EXPECT_GE(meta.totalDuration, 5000);
    meta.buildM3u8(-1, true, false);
    EXPECT_NE(meta.m3u8Text.find("/play/slices/0.ts?id=ff&segment=0"), std::string::npos);
    EXPECT_NE(meta.m3u8Text.find("#EXT-X-ENDLIST"), std::string::npos);

    // Checksum document with each 4096-byte piece's CRC-32 as zlib computes it.
    std::string data = testing_support::readFile(dir / std::filesystem::path(meta.segments[0].url));
    const int chunk = 4096;
    std::string xml = "<meta chunkSize=\"" + std::to_string(chunk) + "\">";
    // Rounds up so that a short tail gets its own clip: 10000 bytes give (10000 + 4095) / 4096 = 3
    // clips, the last one covering 10000 - 8192 = 1808 bytes.
    int clips = static_cast<int>((data.size() + chunk - 1) / chunk);
    for (int i = 0; i < clips; ++i) {
        size_t length = std::min<size_t>(chunk, data.size() - static_cast<size_t>(i) * chunk);
        uLong crc =
            crc32(0L, reinterpret_cast<const Bytef*>(data.data() + i * chunk), static_cast<uInt>(length));
        xml += "<clip id=\"" + std::to_string(i) + "\" ck=\"" + std::to_string(crc) + "\"/>";
    }
    xml += "</meta>";
    MetaData file;
    file.metaUrl = "http://127.0.0.1/video/a.ts";
    // The length header has to be the real size of the data, since the pieces are cut from it and
    // each is then used to slice data.
    file.loadFileMeta("http://127.0.0.1/video/a.ts", {{"content-length", std::to_string(data.size())}}, xml);
    EXPECT_EQ(file.verifyMethod, 1);
    int checked = 0;
    for (const auto& segment : file.segments) {
        for (const auto& piece : segment.pieces) {
            // A piece's offset counts from its segment, so the segment's offset in the file has to
            // be added to reach its bytes.
            std::string bytes =
                data.substr(static_cast<size_t>(segment.fileOffset + piece.offset), piece.size);
            EXPECT_FALSE(piece.wild);
            EXPECT_TRUE(file.verifyPiece(piece, bytes.data(), bytes.size()));
            // Flipping a single bit must be enough for the same piece to be rejected.
            bytes[0] ^= 1;
            EXPECT_FALSE(file.verifyPiece(piece, bytes.data(), bytes.size()));
            ++checked;
        }
    }
    // Guards against the loops passing without checking anything: each clip must have produced
    // exactly one verified piece.
    EXPECT_EQ(checked, clips);
}

TEST(MetaDataTest, FileMetaCutsSegmentsAndRejectsBadDocuments) {
    MetaData meta;
    meta.metaUrl = "http://h/x/video/a.mp4";
    // Without a checksum document pieces are 192512 bytes and ten make a segment. The one extra
    // byte opens a second segment whose only piece continues the numbering at 10.
    meta.loadFileMeta("http://h/x/video/a.mp4", {{"content-length", std::to_string(192512 * 10 + 1)}}, "");
    ASSERT_EQ(meta.segments.size(), 2u);
    EXPECT_EQ(meta.segments[0].pieces.size(), 10u);
    EXPECT_EQ(meta.segments[1].pieces.size(), 1u);
    EXPECT_EQ(meta.segments[1].pieces[0].id, 10);
    EXPECT_EQ(meta.segments[1].pieces[0].size, 1);
    EXPECT_TRUE(meta.p2pGroupId.empty());

    // A chunk size of 0 is refused: the default cutting is used, no verify method is set and the
    // pieces are wild.
    meta.loadFileMeta("http://h/a", {{"content-length", "1000"}}, "<m chunkSize=\"0\"/>");
    EXPECT_EQ(meta.verifyMethod, 0);
    EXPECT_TRUE(meta.segments[0].pieces[0].wild);

    // A leading X marks the checksum as hexadecimal, so X1F reads as 31.
    meta.loadFileMeta("http://h/a", {{"content-length", "1000"}},
                      "<m chunkSize=\"100\"><clip id=\"0\" ck=\"X1F\"/></m>");
    EXPECT_EQ(meta.segments[0].pieces[0].checksum, 31u);

    // Remote sizes decide how many records are built: absurd ones are refused, not allocated.
    meta.loadFileMeta("http://h/a", {{"content-length", "99999999999999"}}, "");
    EXPECT_TRUE(meta.segments.empty());
    // One-byte chunks would need a billion pieces, so the document is refused and the default size
    // applies. Rounding 1000000000 / 1925120 up gives 520 segments.
    meta.loadFileMeta("http://h/a", {{"content-length", "1000000000"}}, "<m chunkSize=\"1\"/>");
    EXPECT_EQ(meta.verifyMethod, 0);
    EXPECT_EQ(meta.segments.size(), (1000000000 + 1925119) / 1925120);
    // Ten pieces of a chunk this large do not fit a segment's 32-bit size.
    meta.loadFileMeta("http://h/a", {{"content-length", "5000000000"}}, "<m chunkSize=\"1000000000\"/>");
    EXPECT_EQ(meta.verifyMethod, 0);
    ASSERT_EQ(meta.segments.size(), (5000000000 + 1925119) / 1925120);
    // Each segment must start exactly where the previous ones end and the sum must reach the file
    // size, which rules out gaps, overlaps and a size that wrapped.
    int64_t covered = 0;
    for (const auto& segment : meta.segments) {
        EXPECT_GT(segment.size, 0);
        EXPECT_EQ(segment.fileOffset, covered);
        covered += segment.size;
    }
    EXPECT_EQ(covered, 5000000000);
}

// The reader resolves segment addresses and path keys without splitting the base address again per
// segment: the results must be those of the general URL functions.
TEST(MetaDataTest, AddressesAndPathKeysMatchTheGeneralUrlFunctions) {
    // The bases cover a query, a plain directory, an empty string, a port above 65535 and a host
    // without a path. The references add the forms that a shortcut can easily get wrong: dot
    // segments, double slashes, colons in names and fragments containing slashes.
    const char* bases[] = {"http://cdn.example:81/vod/a/index.m3u8?sig=1", "https://h/a/b/", "",
                           "h.test:99999/x", "http://h"};
    const char* references[] = {"seg.ts",       "/abs/seg.ts", "//other/x.ts", "http://x/y.ts?q=1", "a:b.ts",
                                "../up/./s.ts", "q.ts?x=1#f",  "d//e.ts",      "x.ts#f/../g",       "ab1:80"};
    for (const char* base : bases) {
        std::string text;
        for (const char* reference : references)
            text += std::string("#EXTINF:1,\n") + reference + "\n";
        MetaData meta;
        meta.baseUrl = base;
        ASSERT_TRUE(meta.loadM3u8(text, 0, true));
        ASSERT_EQ(meta.segments.size(), std::size(references));
        for (size_t i = 0; i < std::size(references); ++i) {
            SCOPED_TRACE(std::string(base) + " + " + references[i]);
            const MetaSegment& segment = meta.segments[i];
            EXPECT_EQ(segment.absoluteUrl, core::common::resolveUrl(references[i], base));
            // The expected key is the MD5 of the path that parseUrl extracts from the finished
            // absolute address, not of the reference as written in the playlist.
            std::string scheme, host, directory, path;
            uint16_t port = 0;
            core::common::parseUrl(segment.absoluteUrl, scheme, host, port, directory, path, false);
            EXPECT_EQ(segment.pathKey(), core::common::md5Hex(path, false));
        }
    }
}

// A segment updated by a merge keeps its own address, and with it the key of that address, even when
// the key was not yet read before the merge.
TEST(MetaDataTest, MergedSegmentsKeepTheKeyOfTheirOwnAddress) {
    for (bool readBefore : {false, true}) {
        SCOPED_TRACE(readBefore);
        MetaData current;
        current.baseUrl = "http://a.example/one/index.m3u8";
        ASSERT_TRUE(current.loadM3u8("#EXTINF:2,\ns.ts\n#EXTINF:2,\nt.ts\n", 0, true));
        MetaData incoming;
        incoming.baseUrl = "http://b.example/two/index.m3u8";
        ASSERT_TRUE(incoming.loadM3u8("#EXTINF:3,\ns.ts\n#EXTINF:3,\nt.ts\n", 0, true));
        if (readBefore) {
            // Reading the keys here makes the second round merge into segments whose key was
            // already asked for, while in the first round it is asked for only after the merge.
            for (const auto& segment : current.segments)
                EXPECT_EQ(segment.pathKey().size(), 32u);
        }
        current.combineWith(incoming, true, false);
        ASSERT_EQ(current.segments.size(), 2u);
        // The two playlists use different hosts and directories, so a key or address taken from
        // the incoming segment would show up as /two/s.ts.
        const char* paths[] = {"/one/s.ts", "/one/t.ts"};
        for (size_t i = 0; i < 2; ++i) {
            // The duration does come from the incoming segment, which shows that the merge really
            // updated it.
            EXPECT_EQ(current.segments[i].duration, 3000);
            EXPECT_EQ(current.segments[i].absoluteUrl, std::string("http://a.example") + paths[i]);
            EXPECT_EQ(current.segments[i].pathKey(), core::common::md5Hex(paths[i], false));
        }
    }
}

TEST(MetaDataTest, DurationsReadInEveryNumberForm) {
    // The leading part that forms a number counts: "4.5e" reads as 4.5, and hexadecimal 0x10 is 16
    // s. A value of 0 marks inputs that read as zero, underflow to it or are negative.
    const struct {
        const char* value;
        int64_t milliseconds;
    } cases[] = {{"4.5", 4500},  {"+4.5", 4500}, {"0x10", 16000},     {"0X1p1", 2000},
                 {"1e1", 10000}, {"4.5e", 4500}, {"10,title", 10000}, {"9.9999", 9999},
                 {".5", 500},    {"1e-400", 0},  {"abc", 0},          {"-3", 0}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.value);
        MetaData meta;
        ASSERT_TRUE(meta.loadM3u8(std::string("#EXTINF:") + item.value + "\na.ts\n", 0, true));
        // Such a segment is dropped without refusing the playlist, so the load still returns true.
        if (item.milliseconds == 0) {
            EXPECT_TRUE(meta.segments.empty());
            continue;
        }
        ASSERT_EQ(meta.segments.size(), 1u);
        EXPECT_EQ(meta.segments[0].duration, item.milliseconds);
    }
}

// Row type shared by the two refusal tests. The one on playlist kinds does not read directMode, so
// setting it there has no effect.
struct PlaylistCase {
    const char* name;
    uint32_t channelType;
    bool directMode;
    std::string text;
};

// What the model cannot describe truthfully (sub-ranges, init sections, encryption, variant lists)
// is refused as a whole, never read as plain segments.
TEST(MetaDataTest, RefusesPlaylistsItCannotDescribe) {
    // The quoted-comma row hides METHOD=NONE inside the URI's quotes, so splitting at each comma
    // would take an encrypted playlist for a clear one. In another row the key follows a clear
    // segment, and the segment already read must be discarded too.
    const PlaylistCase refused[] = {
        {"byte ranges", 0, false,
         "#EXT-X-BYTERANGE:1000@0\n#EXTINF:10,\nall.ts\n#EXT-X-BYTERANGE:1000\n#EXTINF:10,\nall.ts\n"},
        {"byte ranges in lower case", 0, false, "#ext-x-byterange:1000@0\n#EXTINF:10,\nall.ts\n"},
        {"init section", 0, false, "#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:10,\na.m4s\n"},
        {"AES-128", 1, false, "#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\"\n#EXTINF:10,\na.ts\n"},
        {"quoted comma before the method", 0, false,
         "#EXT-X-KEY:URI=\"k,METHOD=NONE\",METHOD=SAMPLE-AES\n#EXTINF:10,\na.ts\n"},
        {"key without method", 0, false, "#EXT-X-KEY:URI=\"k\"\n#EXTINF:10,\na.ts\n"},
        {"key after a clear segment", 0, false,
         "#EXTINF:10,\na.ts\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:10,\nb.ts\n"},
        {"master playlist", 0, false, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow/index.m3u8\n"},
        {"i-frame variants", 0, false, "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=80000,URI=\"i.m3u8\"\n"},
    };
    for (const auto& item : refused) {
        SCOPED_TRACE(item.name);
        MetaData meta;
        meta.channelType = item.channelType;
        // A good playlist is loaded first so that the refusal has something to clear. Keeping the
        // old segments, group id or duration would fail the checks below.
        meta.loadM3u8("#EXT-ORVU-PROGRAM-ID:p\n#EXTINF:10,\nold.ts\n", 0, true);
        ASSERT_EQ(meta.segments.size(), 1u);
        EXPECT_FALSE(meta.loadM3u8(item.text, 0, true));
        EXPECT_TRUE(meta.segments.empty());
        EXPECT_TRUE(meta.p2pGroupId.empty());
        EXPECT_EQ(meta.totalDuration, 0);
    }

    // METHOD=NONE means clear segments, and it must be recognised in any case and with spaces
    // around the name and value.
    const PlaylistCase accepted[] = {
        {"method none", 0, false, "#EXT-X-KEY:METHOD=NONE\n#EXTINF:10,\na.ts\n"},
        {"clear again after a none key", 0, false, "#EXT-X-KEY: method = none \n#EXTINF:10,\na.ts\n"},
    };
    for (const auto& item : accepted) {
        SCOPED_TRACE(item.name);
        MetaData meta;
        EXPECT_TRUE(meta.loadM3u8(item.text, 0, true));
        EXPECT_EQ(meta.segments.size(), 1u);
    }
}

std::string repeated(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

// Numbers from the network that would overflow, wrap or convert out of range (the sanitized build
// stops on each of them) refuse the playlist.
TEST(MetaDataTest, RefusesRemoteNumbersOutOfRange) {
    // Several rows are only just too large: 86400.001 s is one millisecond over a day, and KEY and
    // CKS are one past the int32 and uint32 limits. Others fit at first and fail later, such as
    // two sizes of 2000000000 whose sum passes int32, or 1e16 s, which overflows once multiplied
    // by 1000.
    const PlaylistCase refused[] = {
        {"20-digit piece number", 0, false, "#EXT-ORVU-CKS:PN=99999999999999999999\n#EXTINF:1,\na.ts\n"},
        {"20-digit TN piece", 0, false, "#EXT-ORVU-CKS:TN=99999999999999999999\n#EXTINF:1,\na.ts\n"},
        {"key past int32", 0, false, "#EXT-ORVU-CKS:TN=1,KEY=2147483648\n#EXTINF:1,\na.ts\n"},
        {"checksum past 32 bits", 0, false, "#EXT-ORVU-CKS:PN=1,CKS=4294967296\n#EXTINF:1,\na.ts\n"},
        {"piece size past int32", 0, false, "#EXT-ORVU-CKS:PN=1,SZ=99999999999\n#EXTINF:1,\na.ts\n"},
        {"piece sizes summing past int32", 0, false,
         "#EXT-ORVU-CKS:PN=1,SZ=2000000000\n#EXT-ORVU-CKS:PN=2,SZ=2000000000\n#EXTINF:1,\na.ts\n"},
        {"infinite duration", 0, false, "#EXTINF:1e999,\na.ts\n"},
        {"not-a-number duration", 0, false, "#EXTINF:nan,\na.ts\n"},
        {"duration past the limit", 0, false, "#EXTINF:9e15,\na.ts\n#EXTINF:9e15,\nb.ts\n"},
        // A task paced by play time would wait on such a segment for good.
        {"segment longer than a day", 0, false, "#EXTINF:0.001,\na.ts\n#EXTINF:100000000000,\nb.ts\n"},
        {"a day and a millisecond", 0, false, "#EXTINF:1,\na.ts\n#EXTINF:86400.001,\nb.ts\n"},
        {"hexadecimal duration past a day", 0, false, "#EXTINF:0x7fffffff,\na.ts\n"},
        {"live segment longer than a day", 1, false, "#EXT-X-MEDIA-SEQUENCE:1\n#EXTINF:1e6,\na.ts\n"},
        {"start time overflowing in milliseconds", 1, false, "#EXT-ORVU-START-TIME:1e16\n#EXTINF:1,\na.ts\n"},
        {"infinite start time", 1, false, "#EXT-ORVU-START-TIME:1e999\n#EXTINF:1,\na.ts\n"},
        {"negative infinite start time", 1, false, "#EXT-ORVU-START-TIME:-1e999\n#EXTINF:1,\na.ts\n"},
        {"live ids past int64", 1, false, "#EXT-X-MEDIA-SEQUENCE:9223372036854775807\n#EXTINF:1,\na.ts\n"},
        {"20-digit media sequence", 1, false,
         "#EXT-X-MEDIA-SEQUENCE:99999999999999999999\n#EXTINF:1,\na.ts\n"},
        {"negative media sequence", 1, false, "#EXT-X-MEDIA-SEQUENCE:-5\n#EXTINF:1,\na.ts\n"},
        {"20-digit segment id", 0, false, "#EXT-ORVU-SEGMENT-ID:99999999999999999999\n#EXTINF:1,\na.ts\n"},
        {"20-digit target duration", 0, false, "#EXT-X-TARGETDURATION:-99999999999999999999\n"},
        {"20-digit TS length", 0, false, "#EXT-ORVU-TOTAL-TS-LENGTH:99999999999999999999\n"},
        {"direct-mode piece ids past int64", 0, true,
         "#EXT-ORVU-PROGRAM-ID:p\n#EXT-ORVU-CKS:PN=9223372036854775807\n#EXTINF:1,\na.ts\n#EXTINF:1,\nb."
         "ts\n"},
    };
    for (const auto& item : refused) {
        SCOPED_TRACE(item.name);
        MetaData meta;
        meta.channelType = item.channelType;
        meta.directMode = item.directMode;
        // Set beforehand to show that a refused playlist leaves the live numbering untouched, even
        // when its media sequence was read before the failure.
        meta.liveSequence = 7;
        EXPECT_FALSE(meta.loadM3u8(item.text, 0, true));
        EXPECT_TRUE(meta.segments.empty());
        EXPECT_EQ(meta.totalDuration, 0);
        EXPECT_EQ(meta.liveSequence, 7);
    }

    // The largest values that still fit are read exactly.
    MetaData meta;
    // Values sit right at the limits: the media sequence is one below the int64 maximum refused
    // above, the duration is exactly a day, and the sizes add up to 2147483000 + 647 = 2147483647.
    meta.channelType = 1;
    ASSERT_TRUE(meta.loadM3u8(
        "#EXT-X-MEDIA-SEQUENCE:9223372036854775806\n#EXT-ORVU-START-TIME:1765950000.5\n"
        "#EXT-ORVU-CKS:PN=9223372036854775807,SZ=2147483000,CKS=4294967295\n#EXT-ORVU-CKS:PN=1,SZ=647\n"
        "#EXTINF:86400,\na.ts\n",
        0, true));
    ASSERT_EQ(meta.segments.size(), 1u);
    const MetaSegment& segment = meta.segments[0];
    EXPECT_EQ(segment.id, 9223372036854775806);
    // The half second is cut off before conversion, as start times count in whole seconds.
    EXPECT_EQ(segment.startTime, 1765950000000);
    EXPECT_EQ(segment.duration, 86400000);
    EXPECT_EQ(segment.size, 2147483647);
    EXPECT_EQ(segment.pieces[0].id, 9223372036854775807);
    EXPECT_EQ(segment.pieces[0].checksum, 4294967295u);
    EXPECT_EQ(segment.pieces[1].offset, 2147483000);
}

// Every id and duration of the local playlist reads as its decimal text, at the int64 limits too.
TEST(MetaDataTest, LocalPlaylistNamesEveryIdAndDurationInDecimal) {
    // Durations are split into seconds and a three-digit remainder. Division truncates toward
    // zero, so -1500 gives -1 and -500, each written with its own sign. The int64 minimum is
    // included because it cannot be negated to print it as a positive number.
    const struct {
        int64_t id;
        int64_t duration;
        const char* lines;
    } cases[] = {
        {0, 4500, "#EXTINF:4.500,\r\n0.ts\r\n"},
        {7, 86400000, "#EXTINF:86400.000,\r\n7.ts\r\n"},
        {-1, 1, "#EXTINF:0.001,\r\n-1.ts\r\n"},
        {1000000007, 10009, "#EXTINF:10.009,\r\n1000000007.ts\r\n"},
        {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(),
         "#EXTINF:9223372036854775.807,\r\n9223372036854775807.ts\r\n"},
        {std::numeric_limits<int64_t>::min(), -1500, "#EXTINF:-1.-500,\r\n-9223372036854775808.ts\r\n"},
    };
    MetaData meta;
    std::string expected;
    for (const auto& c : cases) {
        MetaSegment segment;
        segment.id = c.id;
        segment.duration = c.duration;
        meta.segments.push_back(segment);
        expected += c.lines;
    }
    // Enough segments that the lines pass through several of the writer's buffers.
    for (int64_t id = 100; id < 1100; ++id) {
        MetaSegment segment;
        segment.id = id;
        // Multiplying by 37 varies the remainder and makes some need padding: id 109 lasts 4033 ms
        // and must read 4.033.
        segment.duration = id * 37;
        meta.segments.push_back(segment);
        char line[64];
        std::snprintf(line, sizeof(line), "#EXTINF:%ld.%03ld,\r\n%ld.ts\r\n",
                      static_cast<long>(id * 37 / 1000), static_cast<long>(id * 37 % 1000),
                      static_cast<long>(id));
        expected += line;
    }
    meta.buildM3u8(-1, true, true);
    const std::string header = "#EXT-X-MEDIA-SEQUENCE:0\r\n";
    const size_t body = meta.m3u8Text.find(header);
    ASSERT_NE(body, std::string::npos) << meta.m3u8Text;
    // Compares everything after the header, so a line lost, repeated or cut where one buffer ends
    // and the next begins is noticed. Segments are expected in list order, whatever their ids.
    EXPECT_EQ(meta.m3u8Text.substr(body + header.size()), expected + "#EXT-X-ENDLIST\r\n");
}

// Ids and play times at the int64 limit must not overflow while the local playlist is written.
TEST(MetaDataTest, LocalPlaylistAtTheInt64Limit) {
    MetaData meta;
    meta.channelType = 1;
    meta.channelName = "l";
    // The program tag makes this live playlist use its own segment ids, which lets two segments
    // both carry the int64 maximum.
    ASSERT_TRUE(meta.loadM3u8(
        "#EXT-ORVU-PROGRAM-ID:p\n#EXT-ORVU-SEGMENT-ID:9223372036854775807\n#EXT-ORVU-START-TIME:100\n"
        "#EXTINF:10,\na.ts\n#EXT-ORVU-SEGMENT-ID:9223372036854775807\n#EXT-ORVU-START-TIME:110\n"
        "#EXTINF:10,\nb.ts\n",
        0, true));
    // The second play time is the smallest number of whole seconds whose value in milliseconds no
    // longer fits int64.
    for (int64_t playTime : {int64_t(1000), std::numeric_limits<int64_t>::max() / 1000 + 1}) {
        SCOPED_TRACE(playTime);
        meta.buildM3u8(playTime, false, false);
        EXPECT_NE(meta.m3u8Text.find("#EXT-X-MEDIA-SEQUENCE:9223372036854775807\r\n"), std::string::npos);
        // 40 characters hold both 19-digit ids, the comma and the space after them, so neither
        // segment may be missing from the window.
        EXPECT_EQ(meta.segmentsSummary.substr(0, 40), "9223372036854775807,9223372036854775807 ");
    }
}

// The merge rules, searched the plain way: the first segment of this playlist (in vector order,
// including segments appended earlier in the same merge) that matches by id when it has a start
// time, else by url (or by id again for a zero start time without a P2P group).
int32_t referenceCombineWith(MetaData& meta, const MetaData& other, bool updateExisting) {
    int32_t appended = 0;
    for (const auto& incoming : other.segments) {
        // The start time of the segment already in the list, not that of the incoming one, decides
        // how the two are compared.
        auto match = std::find_if(meta.segments.begin(), meta.segments.end(), [&](const MetaSegment& c) {
            if (c.startTime >= 1)
                return c.id == incoming.id;
            if (c.startTime != 0 || !meta.p2pGroupId.empty())
                return c.url == incoming.url;
            return c.id == incoming.id;
        });
        if (match != meta.segments.end()) {
            if (updateExisting) {
                // The url is saved before the assignment overwrites it and put back after, so an
                // updated segment keeps its own address.
                std::string url = match->url;
                *match = incoming;
                match->url = url;
            }
            // A matched segment is never appended or counted, whether or not it was updated.
            continue;
        }
        // Both values must be read before push_back, after which back() is the new segment itself.
        bool hadLast = !meta.segments.empty();
        int64_t lastEnd = hadLast ? meta.segments.back().startTime + meta.segments.back().duration : 0;
        meta.segments.push_back(incoming);
        // Without a group the new segment is moved to the end of the last one: 110000 + 10000
        // gives 120000. In an empty list it keeps its own start time.
        if (meta.p2pGroupId.empty() && hadLast)
            meta.segments.back().startTime = lastEnd;
        ++appended;
    }
    // Sorting waits until all incoming segments are handled, so the matching above sees appended
    // segments at the end and not in id order.
    std::stable_sort(meta.segments.begin(), meta.segments.end(), MetaSegment::lessById);
    return appended;
}

// Only the segments before index programStart are considered. Matching differs from the other
// merge: a start time below 1 always means comparison by url, with or without a group.
int32_t referenceCombineSameGroup(MetaData& meta, const MetaData& other, size_t programStart) {
    int32_t appended = 0;
    int64_t counter = 1;
    for (size_t n = 0; n < programStart; ++n) {
        const MetaSegment& incoming = other.segments[n];
        bool matched = std::any_of(meta.segments.begin(), meta.segments.end(), [&](const MetaSegment& c) {
            return c.startTime >= 1 ? c.id == incoming.id : c.url == incoming.url;
        });
        if (matched)
            continue;
        meta.segments.push_back(incoming);
        if (meta.p2pGroupId.empty())
            meta.segments.back().id = incoming.startTime >= 1 ? incoming.startTime / 1000 : counter++;
        ++appended;
    }
    std::stable_sort(meta.segments.begin(), meta.segments.end(), MetaSegment::lessById);
    return appended;
}

// Segments with few distinct ids and urls and a mix of start times, so that merges meet
// duplicates, url matches, id matches and updates that move a segment to another id.
std::vector<MetaSegment> randomSegments(std::mt19937& random, size_t count) {
    std::vector<MetaSegment> segments(count);
    for (auto& segment : segments) {
        segment.id = static_cast<int64_t>(random() % 40);
        segment.url = "s" + std::to_string(random() % 40) + ".ts";
        // Covers each side of the start time rules: zero, negative, 1 as the smallest value that
        // selects matching by id, and whole seconds up to 99, which can come out as zero too.
        const int64_t starts[] = {0, 0, -5, 1, static_cast<int64_t>(1000 * (random() % 100))};
        segment.startTime = starts[random() % 5];
        segment.duration = 1 + static_cast<int64_t>(random() % 10000);
    }
    return segments;
}

// Ids are unique after a merge only by chance, and equal ids sort in no fixed order: compare the
// segments as a multiset of their identifying fields.
std::vector<std::tuple<int64_t, std::string, int64_t, int64_t>> fields(const MetaData& meta) {
    std::vector<std::tuple<int64_t, std::string, int64_t, int64_t>> out;
    for (const auto& segment : meta.segments)
        out.emplace_back(segment.id, segment.url, segment.startTime, segment.duration);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(MetaDataTest, MergesMatchTheFirstSegmentLikeAPlainSearch) {
    // The seed is fixed and mt19937 yields the same sequence everywhere, so a failing round can be
    // repeated.
    std::mt19937 random(20261217);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        MetaData current;
        current.channelType = 1;
        if (round % 2 == 1)
            current.p2pGroupId = "group";
        current.segments = randomSegments(random, random() % 30);
        MetaData incoming;
        incoming.segments = randomSegments(random, random() % 30);
        // Together with the odd rounds that set a group, each four rounds run through all
        // combinations of group and update.
        bool update = round % 4 >= 2;

        // Copied before the merge, since combineWith changes current in place.
        MetaData expected = current;
        int32_t expectedAppended = referenceCombineWith(expected, incoming, update);
        EXPECT_EQ(current.combineWith(incoming, update, false), expectedAppended);
        EXPECT_EQ(fields(current), fields(expected));

        // At least two segments are needed, so that one can precede the program start; with fewer,
        // the modulo below would be by zero.
        if (incoming.segments.size() < 2)
            continue;
        size_t programStart = 1 + random() % (incoming.segments.size() - 1);
        // combineSameGroup finds this flag itself, while the reference is handed the index. With
        // five incoming segments the index lies between 1 and 4.
        incoming.segments[programStart].beginOfMeta = true;
        // The second merge builds on the result of the first, so it also meets lists that were
        // already merged and sorted.
        expected = current;
        expectedAppended = referenceCombineSameGroup(expected, incoming, programStart);
        EXPECT_EQ(current.combineSameGroup(incoming), expectedAppended);
        EXPECT_EQ(fields(current), fields(expected));
    }
}

// The plain answer that lookups are checked against. It points into the list, so it holds only
// until the list next changes, and it is null for an unknown id.
const MetaSegment* firstWithIdByScan(const MetaData& meta, int64_t id) {
    for (const auto& segment : meta.segments) {
        if (segment.id == id)
            return &segment;
    }
    return nullptr;
}

TEST(MetaDataTest, FindSegmentAnswersTheFirstOfRepeatedIds) {
    MetaData meta;
    ASSERT_TRUE(
        meta.loadM3u8("#EXTM3U\n#EXT-X-TARGETDURATION:10\n"
                      "#EXT-ORVU-SEGMENT-ID:4\n#EXTINF:10,\na.ts\n"
                      "#EXT-ORVU-SEGMENT-ID:7\n#EXTINF:10,\nb.ts\n"
                      "#EXT-ORVU-SEGMENT-ID:7\n#EXTINF:10,\nc.ts\n"
                      "#EXT-ORVU-SEGMENT-ID:9\n#EXTINF:10,\nd.ts\n"
                      "#EXT-X-ENDLIST\n",
                      0, false));
    ASSERT_EQ(meta.segments.size(), 4u);
    ASSERT_EQ(meta.segments[2].id, 7);
    ASSERT_NE(meta.findSegment(7), nullptr);
    EXPECT_EQ(meta.findSegment(7)->url, meta.segments[1].url);
    // Compares addresses and not just urls: the result must be the element in the list, not a copy
    // of it.
    EXPECT_EQ(meta.findSegment(7), &meta.segments[1]);
    EXPECT_EQ(meta.findSegment(8), nullptr);
    // Once the first of the pair leaves the list, the second answers.
    meta.segments.erase(meta.segments.begin(), meta.segments.begin() + 2);
    EXPECT_EQ(meta.findSegment(7), &meta.segments[0]);
    EXPECT_EQ(meta.findSegment(4), nullptr);
    // A middle id replaced in place leaves storage, length and end ids as they were: the new id is
    // still found and the old one is gone.
    meta.segments.push_back(meta.segments.back());
    // The list now holds ids 7, 9 and 12. The lookup that follows makes sure any index is up to
    // date before the middle id is replaced.
    meta.segments.back().id = 12;
    ASSERT_EQ(meta.findSegment(12), &meta.segments[2]);
    meta.segments[1].id = 8;
    EXPECT_EQ(meta.findSegment(8), &meta.segments[1]);
    EXPECT_EQ(meta.findSegment(9), nullptr);
}

// Every way the engine changes a list (appending, trimming either end, replacing it, merging and
// sorting it), checked against a plain scan for each id after each change.
TEST(MetaDataTest, FindSegmentMatchesAScanAsTheListChanges) {
    std::mt19937 random(20261219);
    MetaData meta;
    meta.channelType = 1;
    // A failed ASSERT leaves only this lambda and the step loop carries on, which is why the
    // messages name the step.
    auto check = [&](int step) {
        // Random ids lie between 0 and 39, so this range also asks for ids absent on both sides.
        for (int64_t id = -1; id <= 41; ++id) {
            const MetaSegment* scanned = firstWithIdByScan(meta, id);
            ASSERT_EQ(meta.getSegmentIndex(id), scanned ? scanned - meta.segments.data() : -1)
                << "step " << step << " id " << id;
            ASSERT_EQ(meta.findSegment(id), scanned) << "step " << step << " id " << id;
        }
        const bool ordered =
            std::is_sorted(meta.segments.begin(), meta.segments.end(), MetaSegment::lessById) &&
            std::none_of(meta.segments.begin(), meta.segments.end(),
                         [](const MetaSegment& segment) { return segment.duration < 0; });
        // Lists may be walked in order only if they are non-empty, sorted by id and free of
        // negative durations.
        ASSERT_EQ(meta.orderedForWalks(), !meta.segments.empty() && ordered) << "step " << step;
    };
    // Tests the empty list, before any index can have been built.
    check(-1);
    for (int step = 0; step < 400; ++step) {
        switch (random() % 7) {
            case 0:
                meta.segments = randomSegments(random, random() % 30);
                break;
            case 1:
                for (auto& segment : randomSegments(random, 1 + random() % 3))
                    meta.segments.push_back(segment);
                break;
            case 2:
                // Removes between one and all of the segments. The test for an empty list is
                // needed because the count comes from a modulo by the size.
                if (!meta.segments.empty())
                    meta.segments.erase(meta.segments.begin(),
                                        meta.segments.begin() + 1 + random() % meta.segments.size());
                break;
            case 3:
                if (!meta.segments.empty())
                    meta.segments.pop_back();
                break;
            case 4: {
                MetaData incoming;
                incoming.segments = randomSegments(random, random() % 10);
                meta.combineWith(incoming, random() % 2 == 0, false);
                break;
            }
            case 5:
                // Reindexing a list that may not have changed must leave the answers as they were.
                meta.reindex();
                break;
            default:
                // A segment replaced in place, as a merge that updates segments does, then reindexed.
                if (!meta.segments.empty()) {
                    // A negative duration makes the list unfit for ordered walks without touching
                    // ids, length or storage, so reindex is called to have the change noticed.
                    meta.segments[random() % meta.segments.size()].duration =
                        random() % 2 == 0 ? -1000 : 2000;
                    meta.reindex();
                }
                break;
        }
        check(step);
    }
}

TEST(MetaDataTest, LargeLiveMergeKeepsEveryNewSegmentOnce) {
    auto live = [](int first, int count) {
        std::string text = "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n#EXT-ORVU-PROGRAM-ID:p\n";
        for (int i = first; i < first + count; ++i) {
            // Segments last two seconds and start two seconds apart, so the timeline has no gaps,
            // and each one's PN equals its id.
            text += "#EXT-ORVU-SEGMENT-ID:" + std::to_string(i) +
                    "\n#EXT-ORVU-START-TIME:" + std::to_string(1000 + 2 * i) +
                    "\n#EXT-ORVU-CKS:PN=" + std::to_string(i) + ",SZ=10\n#EXTINF:2,\ns" + std::to_string(i) +
                    ".ts\n";
        }
        MetaData meta;
        meta.channelType = 1;
        meta.loadM3u8(text, 0, true);
        return meta;
    };
    MetaData current = live(0, 6000);
    MetaData refresh = live(3000, 6000);
    // The lists cover ids 0 to 5999 and 3000 to 8999. The 3000 shared ids are matched, the 3000
    // others appended, and 9000 remain.
    EXPECT_EQ(current.combineWith(refresh, false, false), 3000);
    ASSERT_EQ(current.segments.size(), 9000u);
    // An id equal to its position proves at once that the ids are sorted, complete and without
    // duplicates.
    for (size_t i = 0; i < current.segments.size(); ++i)
        ASSERT_EQ(current.segments[i].id, static_cast<int64_t>(i));
    EXPECT_EQ(current.getSegmentIndexByPiece(1, 8999), 8999);
}

// A Content-Length near the int64 limit must not overflow the piece count past its cap.
TEST(MetaDataTest, FileMetaRefusesSizesNearTheInt64Limit) {
    // The last document has the largest chunk whose ten pieces still fit a 32-bit segment size,
    // 2147483640, so it is the length that must be refused here and not the chunk.
    const char* documents[] = {"", "<m chunkSize=\"100\"/>", "<m chunkSize=\"214748364\"/>"};
    // Rounding up to whole pieces adds to the length before dividing: the first value plus 99, for
    // chunks of 100, already leaves int64. The third is one past the int64 maximum itself.
    for (const char* length :
         {"9223372036854775807", "9223372036854775000", "9223372036854775808", "8070450532247928832"}) {
        for (const char* document : documents) {
            SCOPED_TRACE(std::string(length) + " " + document);
            MetaData meta;
            meta.metaUrl = "http://h/video/a.mp4";
            // The call still returns true; the refusal shows in the empty segment list and a data
            // size of 0.
            EXPECT_TRUE(meta.loadFileMeta("http://h/video/a.mp4", {{"content-length", length}}, document));
            EXPECT_TRUE(meta.segments.empty());
            EXPECT_EQ(meta.dataSize, 0);
        }
    }
}

// Puts all openings before all closings, so two levels give an element inside an element and not
// two side by side.
std::string nested(const std::string& open, const std::string& close, int levels) {
    return repeated(open, levels) + repeated(close, levels);
}

TEST(MetaDataTest, ChecksumDocumentNestingIsLimited) {
    int64_t pieceSize = 0;
    std::map<int32_t, int32_t> checksums;
    MetaData meta;
    EXPECT_FALSE(meta.loadXmlMeta(pieceSize, checksums, nested("<a>", "</a>", 40000)));
    // The quoted > does not end the tag, and the elements are never closed, so the depth has to be
    // counted while reading and not from matched pairs.
    EXPECT_FALSE(meta.loadXmlMeta(pieceSize, checksums, repeated("<a x='>'>", 40000)));
    EXPECT_EQ(meta.verifyMethod, 0);

    // The m element is itself a level: 63 inner ones make 64 and are accepted, while 64 make 65
    // and are refused.
    auto wrapped = [](int levels) {
        return "<m chunkSize=\"10\"><clip id=\"0\" ck=\"5\"/>" + nested("<a>", "</a>", levels) + "</m>";
    };
    EXPECT_TRUE(meta.loadXmlMeta(pieceSize, checksums, wrapped(63)));
    EXPECT_FALSE(meta.loadXmlMeta(pieceSize, checksums, wrapped(64)));

    // Markup that only looks like nesting does not count.
    checksums.clear();
    // The comments and CDATA sections hold far more than 64 opening tags, so counting their
    // contents as elements would refuse this document.
    ASSERT_TRUE(meta.loadXmlMeta(pieceSize, checksums,
                                 "<?xml version=\"1.0\"?><m chunkSize=\"100\" note='a>b'>" +
                                     repeated("<!-- <a> -->", 100) + repeated("<![CDATA[<a><b>]]>", 100) +
                                     "<clip id=\"3\" ck=\"7\"/></m>"));
    EXPECT_EQ(pieceSize, 100);
    EXPECT_EQ(checksums[3], 7);
}

// Expected values computed apart from the code, from the definitions: the sampled checksum with a
// python3 transcription of it, the CRC-32 of "123456789" is the standard check value.
TEST(MetaPieceTest, SampledChecksumAndCrcChecks) {
    MetaPiece piece;
    piece.size = 10;
    piece.checksum = 1;
    // 100 bytes are less than one 188-byte packet, and verify is expected to accept them.
    std::string shortData(100, 'a');
    EXPECT_TRUE(piece.verify(shortData.data(), shortData.size()));

    std::string twoPackets;
    // The step of 7 runs through all 256 byte values before repeating, so the second packet does
    // not repeat the first: it starts with 39, not 3.
    for (int i = 0; i < 376; ++i)
        twoPackets.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
    const struct {
        size_t length;
        uint32_t expected;
    } sampled[] = {{188, 43905}, {376, 60297}};
    for (const auto& item : sampled) {
        SCOPED_TRACE(item.length);
        piece.checksum = item.expected;
        EXPECT_TRUE(piece.verify(twoPackets.data(), item.length));
        // One changed bit in the expected value must fail the piece.
        piece.checksum = item.expected ^ 1;
        EXPECT_FALSE(piece.verify(twoPackets.data(), item.length));
        // Adding 65536 leaves the low 16 bits alone, so this fails only if the whole 32-bit
        // checksum is compared.
        piece.checksum = item.expected + 65536;
        EXPECT_FALSE(piece.verify(twoPackets.data(), item.length));
    }
    std::string packet(188, '\x11');
    piece.checksum = 8739;
    EXPECT_TRUE(piece.verify(packet.data(), packet.size()));

    piece.checksum = 0xCBF43926u;
    EXPECT_TRUE(piece.verifyCrc("123456789", 9));
    EXPECT_FALSE(piece.verifyCrc("123456780", 9));
    // A checksum of 0 is compared like any other and does not switch the check off.
    piece.checksum = 0;
    EXPECT_FALSE(piece.verifyCrc("x", 1));
    // Only the wild flag lets the same mismatching byte through.
    piece.wild = true;
    EXPECT_TRUE(piece.verifyCrc("x", 1));
}

}  // namespace
}  // namespace core::tarnel
