#include "engine/channels/base/RangeWalk.h"

#include <algorithm>

#include "engine/transport/playlist/MetaSegment.h"

namespace logic::base {

namespace {

// A segment kept from peers announces nothing and ends no run.
bool announces(const core::tarnel::MetaSegment& segment) {
    return !segment.cdnOnly;
}

bool announcedType(int32_t type) {
    return type == 0 || type == 1;
}

// Every piece the segment announces is complete: a later call finds it as it is now.
bool settled(const core::tarnel::MetaSegment& segment) {
    if (!announces(segment))
        return true;
    return std::all_of(segment.pieces.begin(), segment.pieces.end(), [](const auto& piece) {
        return !announcedType(piece.type) || piece.completedTime > 0;
    });
}

}  // namespace

void RangeWalk::keep(bool on) {
    keep_ = on;
    known_ = false;
}

void RangeWalk::touch(size_t index) {
    touchedEnd_ = std::max(touchedEnd_, index + 1);
}

void RangeWalk::learnTypeEnds(const std::vector<core::tarnel::MetaSegment>& segments) {
    typeEnds_ = {0, 0};
    for (size_t i = 0; i < segments.size(); ++i) {
        if (!announces(segments[i]))
            continue;
        for (const auto& piece : segments[i].pieces) {
            if (announcedType(piece.type))
                typeEnds_[static_cast<size_t>(piece.type)] = i + 1;
        }
    }
}

void RangeWalk::flush(int32_t type, Runs& runs, std::vector<protocol::base::MessageRange>& ranges) {
    Run& run = runs[static_cast<size_t>(type)];
    if (run.first >= 0) {
        protocol::base::MessageRange range;
        range.pieceType = type;
        range.firstPieceId = run.first;
        range.pieceCount = std::max(run.count, 1);
        ranges.push_back(range);
    }
    run = Run();
}

bool RangeWalk::step(const core::tarnel::MetaSegment& segment, Runs& runs,
                     std::vector<protocol::base::MessageRange>& ranges) {
    if (!announces(segment))
        return false;
    bool complete = false;
    for (const auto& piece : segment.pieces) {
        if (!announcedType(piece.type))
            continue;
        Run& run = runs[static_cast<size_t>(piece.type)];
        if (piece.completedTime > 0) {
            complete = true;
            if (run.first < 0)
                run.first = piece.id;
            run.count = static_cast<int32_t>(std::max<int64_t>(piece.id - run.first + 1, 1));
        } else {
            flush(piece.type, runs, ranges);
        }
    }
    return complete;
}

void RangeWalk::walk(const std::vector<core::tarnel::MetaSegment>& segments,
                     std::vector<protocol::base::MessageRange>& ranges) {
    const size_t count = segments.size();
    if (!keep_ || !known_ || list_ != segments.data() || size_ != count) {
        known_ = keep_;
        list_ = segments.data();
        size_ = count;
        settled_ = 0;
        settledRuns_ = Runs{};
        touchedEnd_ = count;
        typeEnds_ = {count, count};
        if (keep_)
            learnTypeEnds(segments);
    }
    // Complete segments only extend the runs; they are walked once, as they join the settled part.
    while (keep_ && settled_ < count && settled(segments[settled_]))
        step(segments[settled_++], settledRuns_, ranges);
    Runs runs = settledRuns_;
    const size_t end = std::max(settled_, touchedEnd_);
    size_t lastTouched = settled_;
    for (size_t i = settled_; i < end; ++i) {
        if (step(segments[i], runs, ranges))
            lastTouched = i + 1;
    }
    // Past `end` no piece is complete: each open run ends at the next piece of its type (or at the end
    // of the list, when no later segment holds one), and nothing after that adds a range.
    const auto ending = [&](size_t i) {
        return (runs[0].first >= 0 && i < typeEnds_[0]) || (runs[1].first >= 0 && i < typeEnds_[1]);
    };
    for (size_t i = end; i < count && ending(i); ++i)
        step(segments[i], runs, ranges);
    flush(0, runs, ranges);
    flush(1, runs, ranges);
    if (keep_)
        touchedEnd_ = lastTouched;
}

}  // namespace logic::base
