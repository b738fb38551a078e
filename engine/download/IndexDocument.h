#pragma once
// An index as the engine loop hands it to the writer: the document without its segments, and the
// progress of every segment and piece copied flat. The writer builds the segments' part of the tree
// (a 49,000-segment task's took the loop a quarter of a second) and makes the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/front/json/Value.h"

namespace core::tarnel {
class MetaData;
}  // namespace core::tarnel

namespace logic::download {

class IndexDocument {
  public:
    // Takes `root` as the rest of the document and copies the progress of `meta`'s segments.
    IndexDocument(json::Value root, const core::tarnel::MetaData& meta);

    // The whole document's text, its "meta" as core::tarnel::MetaData::saveStates writes it.
    std::string toFastString();

  private:
    struct SegmentState {
        int64_t id;
        int64_t completedPieceCount;
        int64_t completedTime;
        int64_t completedSize;
        size_t firstPiece;
        size_t pieceCount;
    };
    struct PieceState {
        int64_t id;
        int64_t completedTime;
        int32_t type;
        int32_t receiveProtocol;
        int32_t transferDepth;
    };
    json::Value root_;
    int64_t dataSize_;
    std::string p2pGroupId_;
    std::vector<SegmentState> segments_;
    std::vector<PieceState> pieces_;
};

}  // namespace logic::download
