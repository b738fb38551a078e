#include "engine/download/IndexDocument.h"

#include <utility>

#include "engine/transport/playlist/MetaData.h"

namespace logic::download {

IndexDocument::IndexDocument(json::Value root, const core::tarnel::MetaData& meta)
    : root_(std::move(root)), dataSize_(meta.dataSize), p2pGroupId_(meta.p2pGroupId) {
    // Sized first and filled in place: the loop makes this copy at every save, and appending each
    // record cost a long playlist's save more than the copying itself.
    size_t pieceCount = 0;
    for (const auto& segment : meta.segments)
        pieceCount += segment.pieces.size();
    segments_.resize(meta.segments.size());
    pieces_.resize(pieceCount);
    SegmentState* segmentAt = segments_.data();
    PieceState* pieceAt = pieces_.data();
    for (const auto& segment : meta.segments) {
        *segmentAt++ = {segment.id,
                        segment.completedPieceCount,
                        segment.completedTime,
                        segment.completedSize,
                        static_cast<size_t>(pieceAt - pieces_.data()),
                        segment.pieces.size()};
        for (const auto& piece : segment.pieces)
            *pieceAt++ = {piece.id, piece.completedTime, piece.type, piece.receiveProtocol,
                          piece.transferDepth};
    }
}

std::string IndexDocument::toFastString() {
    core::tarnel::MetaData meta;
    meta.dataSize = dataSize_;
    meta.p2pGroupId = p2pGroupId_;
    meta.segments.resize(segments_.size());
    for (size_t i = 0; i < segments_.size(); ++i) {
        const SegmentState& state = segments_[i];
        auto& segment = meta.segments[i];
        segment.id = state.id;
        segment.completedPieceCount = state.completedPieceCount;
        segment.completedTime = state.completedTime;
        segment.completedSize = state.completedSize;
        segment.pieces.resize(state.pieceCount);
        for (size_t k = 0; k < state.pieceCount; ++k) {
            const PieceState& kept = pieces_[state.firstPiece + k];
            auto& piece = segment.pieces[k];
            piece.id = kept.id;
            piece.completedTime = kept.completedTime;
            piece.type = kept.type;
            piece.receiveProtocol = kept.receiveProtocol;
            piece.transferDepth = kept.transferDepth;
        }
    }
    meta.saveStates(root_["meta"]);
    return root_.toFastString();
}

}  // namespace logic::download
