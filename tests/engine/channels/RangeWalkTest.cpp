#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/channels/base/RangeWalk.h"
#include "engine/protocols/base/Message.h"
#include "engine/transport/playlist/MetaSegment.h"

namespace {

using core::tarnel::MetaSegment;
using logic::base::RangeWalk;
using protocol::base::MessageRange;

struct PieceSpec {
    int32_t type;
    int64_t id;
};

struct SegmentSpec {
    std::vector<PieceSpec> pieces;
    bool cdnOnly = false;
};

// One change to the list, made as the channel makes it: a stored piece is touched, a dropped segment
// forgotten.
struct Change {
    enum Kind { Store, Drop } kind;
    size_t segment;
    // The piece stored; -1: every piece of the segment.
    int piece = -1;
};

struct Expected {
    int32_t type;
    int64_t first;
    int32_t count;
};

struct Case {
    std::string name;
    std::vector<SegmentSpec> segments;
    std::vector<Change> changes;
    // The ranges once every change is made.
    std::vector<Expected> ranges;
};

// Segments of one piece of type PN each, ids rising by one from `first`.
std::vector<SegmentSpec> plain(int count, int64_t first = 100) {
    std::vector<SegmentSpec> specs;
    for (int i = 0; i < count; ++i)
        specs.push_back({{{1, first + i}}});
    return specs;
}

std::vector<MetaSegment> build(const std::vector<SegmentSpec>& specs) {
    std::vector<MetaSegment> segments(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        segments[i].id = static_cast<int64_t>(i);
        segments[i].cdnOnly = specs[i].cdnOnly;
        for (const auto& spec : specs[i].pieces) {
            core::tarnel::MetaPiece piece;
            piece.type = spec.type;
            piece.id = spec.id;
            segments[i].pieces.push_back(piece);
        }
    }
    return segments;
}

std::vector<MessageRange> walked(RangeWalk& walk, const std::vector<MetaSegment>& segments) {
    std::vector<MessageRange> ranges;
    walk.walk(segments, ranges);
    return ranges;
}

std::string rangesText(const std::vector<MessageRange>& ranges) {
    std::string out;
    for (const auto& range : ranges)
        out += std::to_string(range.pieceType) + ":" + std::to_string(range.firstPieceId) + "+" +
               std::to_string(range.pieceCount) + " ";
    return out;
}

std::string rangesText(const std::vector<Expected>& ranges) {
    std::string out;
    for (const auto& range : ranges)
        out += std::to_string(range.type) + ":" + std::to_string(range.first) + "+" +
               std::to_string(range.count) + " ";
    return out;
}

std::vector<Change> storeAll(size_t from, size_t to) {
    std::vector<Change> changes;
    for (size_t i = from; i < to; ++i)
        changes.push_back({Change::Store, i});
    return changes;
}

std::vector<Change> joined(std::vector<Change> a, const std::vector<Change>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Case> cases() {
    std::vector<SegmentSpec> mixed = {
        {{{0, 10}, {1, 20}}}, {{{0, 11}, {1, 21}}}, {{{0, 12}, {1, 22}}},
        {{{0, 13}}},          {{{0, 14}}},          {{{0, 15}}},
    };
    std::vector<SegmentSpec> pnFirst = {{{{1, 20}, {0, 10}}}, {{{1, 21}, {0, 11}}}, {{{1, 22}, {0, 12}}}};
    std::vector<SegmentSpec> withCdnOnly = plain(8);
    withCdnOnly[3].cdnOnly = true;
    withCdnOnly[4].cdnOnly = true;
    std::vector<SegmentSpec> outOfOrder = {{{{1, 7}}}, {{{1, 3}}}, {{{1, 9}}}, {{{1, 4}}}, {{{1, 5}}}};
    return {
        {"NothingStored", plain(6), {}, {}},
        {"InOrderFromTheStart", plain(40), storeAll(0, 25), {{1, 100, 25}}},
        {"EverySegment", plain(10), storeAll(0, 10), {{1, 100, 10}}},
        {"ASegmentCompletesInTheMiddle",
         plain(30),
         joined(storeAll(0, 5), {{Change::Store, 17}}),
         {{1, 100, 5}, {1, 117, 1}}},
        {"FarAheadThenTheGapFills",
         plain(30),
         joined({{Change::Store, 20}, {Change::Store, 21}}, storeAll(0, 20)),
         {{1, 100, 22}}},
        {"ADroppedSegmentInTheCompletePart",
         plain(20),
         joined(storeAll(0, 12), {{Change::Drop, 4}}),
         {{1, 100, 4}, {1, 105, 7}}},
        {"DroppedAndStoredAgain",
         plain(20),
         joined(joined(storeAll(0, 12), {{Change::Drop, 4}}), {{Change::Store, 4}, {Change::Store, 12}}),
         {{1, 100, 13}}},
        {"TwoTypesInterleaved",
         mixed,
         {{Change::Store, 0}, {Change::Store, 1}, {Change::Store, 2, 0}},
         {{1, 20, 2}, {0, 10, 3}}},
        {"TheLastPieceOfATypeEndsItsRunAtTheEnd", mixed, storeAll(0, 3), {{0, 10, 3}, {1, 20, 3}}},
        {"RunsEndInTheOrderTheirTypesComeNext", pnFirst, storeAll(0, 2), {{1, 20, 2}, {0, 10, 2}}},
        {"OnePieceOfASegment", mixed, {{Change::Store, 0, 1}, {Change::Store, 1, 1}}, {{1, 20, 2}}},
        {"CdnOnlySegmentsNeitherShowNorBreakARun", withCdnOnly, storeAll(0, 3), {{1, 100, 3}}},
        {"ARunAcrossCdnOnlySegments", withCdnOnly, joined(storeAll(0, 3), storeAll(5, 7)), {{1, 100, 7}}},
        {"OutOfOrderIds",
         outOfOrder,
         {{Change::Store, 0}, {Change::Store, 1}, {Change::Store, 3}},
         {{1, 7, 1}, {1, 4, 1}}},
        {"OutOfOrderIdsAllStored", outOfOrder, storeAll(0, 5), {{1, 7, 1}}},
    };
}

void PrintTo(const Case& test, std::ostream* out) {
    *out << test.name;
}

class RangeWalkTest : public ::testing::TestWithParam<Case> {};

// After every change the kept walk says what a walk of the whole list says, and at the end what the
// case expects.
TEST_P(RangeWalkTest, KeptWalkSaysWhatTheWholeListSays) {
    const Case& test = GetParam();
    auto segments = build(test.segments);
    RangeWalk kept;
    kept.keep(true);
    EXPECT_EQ(rangesText(walked(kept, segments)), "");
    for (const auto& change : test.changes) {
        auto& segment = segments[change.segment];
        if (change.kind == Change::Drop) {
            segment.resetReceiveState();
            kept.forget();
        } else {
            for (size_t i = 0; i < segment.pieces.size(); ++i) {
                if (change.piece < 0 || static_cast<size_t>(change.piece) == i)
                    segment.pieces[i].completedTime = 1;
            }
            kept.touch(change.segment);
        }
        RangeWalk whole;
        const auto expected = walked(whole, segments);
        ASSERT_EQ(rangesText(walked(kept, segments)), rangesText(expected))
            << "after a change to segment " << change.segment;
    }
    RangeWalk whole;
    EXPECT_EQ(rangesText(walked(whole, segments)), rangesText(test.ranges));
}

INSTANTIATE_TEST_SUITE_P(Lists, RangeWalkTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A list rebuilt in place (the same storage, other pieces) is walked whole again once forgotten; the
// walk does not keep what it learned of the old one.
TEST(RangeWalk, AListLoadedAgainIsWalkedWhole) {
    auto segments = build(plain(10));
    RangeWalk kept;
    kept.keep(true);
    for (size_t i = 0; i < 6; ++i) {
        segments[i].pieces[0].completedTime = 1;
        kept.touch(i);
    }
    EXPECT_EQ(rangesText(walked(kept, segments)), "1:100+6 ");
    const auto fresh = build(plain(10, 500));
    for (size_t i = 0; i < segments.size(); ++i)
        segments[i].pieces = fresh[i].pieces;
    segments[8].pieces[0].completedTime = 1;
    kept.forget();
    EXPECT_EQ(rangesText(walked(kept, segments)), "1:508+1 ");
}

}  // namespace
