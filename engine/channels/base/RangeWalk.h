#pragma once
// The ranges a channel tells its peers it holds: for each piece type, the runs of complete pieces in
// playlist order. A download asks for them after every piece it stores; on a list of tens of thousands
// of segments the walk keeps what it learned between calls and looks only where pieces can have changed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/protocols/base/Message.h"

namespace core::tarnel {
class MetaSegment;
}  // namespace core::tarnel

namespace logic::base {

class RangeWalk {
  public:
    // Appends the ranges of `segments`. While kept (and not forgotten since), a call starts after the
    // segments that were complete at the last one and stops where nothing was touched since.
    void walk(const std::vector<core::tarnel::MetaSegment>& segments,
              std::vector<protocol::base::MessageRange>& ranges);
    // Only for a list that stays as loaded, where every stored piece is touched and every dropped
    // piece forgotten: otherwise each call walks the whole list.
    void keep(bool on);
    // A piece of the segment at `index` was stored.
    void touch(size_t index);
    // Some piece lost its data, or the list changed: the next call walks the whole list.
    void forget() { known_ = false; }

  private:
    struct Run {
        int64_t first = -1;
        int32_t count = 0;
    };
    using Runs = std::array<Run, 2>;
    // Runs the segment's pieces through `runs`, ending a run at a piece still missing; true when one
    // of its pieces is complete.
    static bool step(const core::tarnel::MetaSegment& segment, Runs& runs,
                     std::vector<protocol::base::MessageRange>& ranges);
    // Where the segments holding pieces of each type end.
    void learnTypeEnds(const std::vector<core::tarnel::MetaSegment>& segments);
    static void flush(int32_t type, Runs& runs, std::vector<protocol::base::MessageRange>& ranges);

    bool keep_ = false;
    bool known_ = false;
    // The list the kept walk was learned on.
    const core::tarnel::MetaSegment* list_ = nullptr;
    size_t size_ = 0;
    // Every segment before settled_ is complete, and `settledRuns_` is the walk after them; no segment
    // at or past touchedEnd_ holds a complete piece.
    size_t settled_ = 0;
    Runs settledRuns_{};
    size_t touchedEnd_ = 0;
    std::array<size_t, 2> typeEnds_{};
};

}  // namespace logic::base
