// The M3U8 reader and what the engine does next with a remote playlist: merging a later refresh into it
// (live and same-group merges), writing the local playlist for the player, and the state dumps.
// Input: one option byte, a 4-byte big-endian play time in seconds, then the first playlist, a NUL byte
// and the refresh merged into it.

#include <cstdint>
#include <string>

#include "engine/front/json/Value.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/fuzz/FuzzInput.h"

using core::tarnel::MetaData;

namespace {

void prepare(MetaData& meta, uint8_t options) {
    meta.channelType = (options & 1) != 0 ? 1 : 0;
    meta.directMode = (options & 2) != 0;
    meta.showOrvuCks = (options & 128) != 0;
    meta.channelName = "fuzz";
    meta.baseUrl = "http://h.test/live/";
}

}  // namespace

PALVUE_FUZZ_TARGET(m3u8) {
    fuzz::FuzzInput input(data, size);
    uint8_t options = input.byte();
    auto playTime = static_cast<int64_t>(input.bigEndian(4));
    std::string first = input.text();
    std::string refresh = input.restText();
    bool reindexAfter = (options & 4) != 0;

    MetaData meta;
    prepare(meta, options);
    meta.loadM3u8(first, playTime, reindexAfter);
    MetaData later;
    prepare(later, options);
    later.loadM3u8(refresh, playTime, reindexAfter);

    if ((options & 8) != 0)
        meta.combineSameGroup(later);
    else
        meta.combineWith(later, (options & 16) != 0, (options & 32) != 0);
    meta.computeGaps();
    meta.buildM3u8(playTime, (options & 64) != 0, (options & 32) != 0);
    if (!meta.segments.empty()) {
        meta.getSegmentIndex(meta.segments.back().id);
        meta.findSegment(meta.segments.front().id);
    }

    json::Value params;
    json::Value described;
    meta.toJson(-1, playTime * 1000, params, described);
    json::Value states;
    meta.saveStates(states);
    later.loadStates(states);
    return 0;
}
