#include "engine/channels/base/PieceIntake.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "engine/channels/base/Peer.h"
#include "engine/front/common/Log.h"
#include "engine/front/storage/Bucket.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::base {

PieceIntake::PieceIntake(core::tarnel::MetaData& meta, core::storage::Bucket& bucket)
    : meta_(meta), bucket_(bucket) {}

void PieceIntake::noteRequest(const Peer& peer, int64_t segmentId, int32_t pieceType, int64_t pieceId) {
    requested_.insert({segmentId, pieceType, pieceId, peer.serial});
}

void PieceIntake::releasePeer(const Peer& peer) {
    std::erase_if(requested_, [&](const Key& key) { return std::get<3>(key) == peer.serial; });
}

std::vector<std::tuple<int64_t, int32_t, int64_t>> PieceIntake::releaseSerial(int64_t serial) {
    std::vector<std::tuple<int64_t, int32_t, int64_t>> released;
    for (auto it = requested_.begin(); it != requested_.end();) {
        if (std::get<3>(*it) == serial) {
            released.emplace_back(std::get<0>(*it), std::get<1>(*it), std::get<2>(*it));
            it = requested_.erase(it);
        } else {
            ++it;
        }
    }
    return released;
}

void PieceIntake::forget(int64_t serial, int64_t segmentId, int32_t pieceType, int64_t pieceId) {
    requested_.erase({segmentId, pieceType, pieceId, serial});
}

bool PieceIntake::isAskedFrom(const Peer& peer, int64_t firstSegmentId) const {
    for (auto it = requested_.lower_bound({firstSegmentId, INT32_MIN, INT64_MIN, INT64_MIN});
         it != requested_.end(); ++it) {
        if (std::get<3>(*it) == peer.serial)
            return true;
    }
    return false;
}

bool PieceIntake::isPending(int64_t segmentId, int32_t pieceType, int64_t pieceId) const {
    auto found = requested_.lower_bound({segmentId, pieceType, pieceId, INT64_MIN});
    return found != requested_.end() && std::get<0>(*found) == segmentId &&
           std::get<1>(*found) == pieceType && std::get<2>(*found) == pieceId;
}

size_t PieceIntake::pendingCount(int64_t segmentId, int32_t pieceType, int64_t pieceId) const {
    auto first = requested_.lower_bound({segmentId, pieceType, pieceId, INT64_MIN});
    auto last = requested_.upper_bound({segmentId, pieceType, pieceId, INT64_MAX});
    return static_cast<size_t>(std::distance(first, last));
}

bool PieceIntake::isRequested(const Peer& peer, int64_t segmentId, int32_t pieceType, int64_t pieceId) const {
    return requested_.count({segmentId, pieceType, pieceId, peer.serial}) != 0;
}

int32_t PieceIntake::takeResponses(int64_t now, Peer& peer, int32_t protocolIndex,
                                   const protocol::base::Message& message, const PieceStored& stored,
                                   Tally* tally) {
    Tally ignored;
    Tally& counts = tally != nullptr ? *tally : ignored;
    int32_t result = 0;
    for (const auto& response : message.responses) {
        if (response.pieceId < 0)
            break;
        int64_t segmentId = response.segmentId;
        if (segmentId < 0) {
            const int64_t index = meta_.getSegmentIndexByPiece(response.pieceType, response.pieceId);
            segmentId = index < 0 ? -1 : meta_.segments[static_cast<size_t>(index)].id;
        }
        core::tarnel::MetaSegment* segment = segmentId < 0 ? nullptr : meta_.findSegment(segmentId);
        const int64_t pieceIndex =
            segment == nullptr ? -1 : segment->getPieceIndex(response.pieceType, response.pieceId);
        if (pieceIndex < 0) {
            core::common::Log::error(
                "logic::base::Channel(%d)::Response piece segment or piece not found for "
                "channel(%s), piece type(%s), id(%ld), drop it!",
                __LINE__, meta_.channelName.c_str(), protocol::base::pieceTypeName(response.pieceType),
                static_cast<long>(response.pieceId));
            peer.totalInvalidErrors += 1;
            continue;
        }
        auto& piece = segment->pieces[static_cast<size_t>(pieceIndex)];
        // A piece nobody asked this peer for is never stored, whatever it holds: an unasked peer
        // must not be able to overwrite what another delivered.
        if (requested_.erase({segment->id, piece.type, piece.id, peer.serial}) == 0) {
            core::common::Log::error(
                "logic::base::Channel(%d)::Unrequested piece(%ld), type(%s) from peer(%ld) "
                "for channel(%s), drop it!",
                __LINE__, static_cast<long>(piece.id), protocol::base::pieceTypeName(piece.type),
                static_cast<long>(peer.serial), meta_.channelName.c_str());
            peer.totalInvalidErrors += 1;
            continue;
        }
        piece.receiveByStable = false;
        piece.receiveStartTime = 0;
        if (response.data.empty()) {
            peer.badPieceCount += 1;
            peer.totalInvalidErrors += 1;
            continue;
        }
        const int64_t length = static_cast<int64_t>(response.data.size());
        const bool sizeWrong = piece.size > 0 && piece.size != length;
        if (sizeWrong ||
            (verifyChecksums && !meta_.verifyPiece(piece, response.data.data(), response.data.size()))) {
            core::common::Log::error(
                "logic::base::Channel(%d)::Verify piece size/checksum failed, segment(%ld), "
                "piece type(%s), id(%ld), size(%d/%ld) for channel(%s)",
                __LINE__, static_cast<long>(segment->id), protocol::base::pieceTypeName(piece.type),
                static_cast<long>(piece.id), piece.size, static_cast<long>(length),
                meta_.channelName.c_str());
            peer.lastReceiveSpeed = 0;
            peer.badPieceCount += 1;
            peer.totalInvalidErrors += 1;
            peer.excludePiece(piece.type, piece.id);
            if (!sizeWrong)
                peer.totalChecksumErrors += 1;
            counts.failed += 1;
            continue;
        }
        peer.badPieceCount = 0;
        counts.verified += 1;
        const std::string key = meta_.channelUrl(segment->id);
        // A segment with no piece yet has nothing to lose: no look at the storage (a file bucket asks the
        // disk, which a busy one answers in hundreds of milliseconds) before its first write.
        if (segment->completedPieceCount > 0 && !bucket_.exists(key)) {
            segment->resetReceiveState();
            counts.resets += 1;
            result += 1;
        }
        if (segment->size > 0)
            bucket_.reserve(key, segment->size);
        if (!bucket_.write(key, piece.offset, response.data.data(), length)) {
            core::common::Log::error(
                "logic::base::Channel(%d)::Write piece to storage(%s) failed, segment(%ld) for "
                "channel(%s)",
                __LINE__, key.c_str(), static_cast<long>(segment->id), meta_.channelName.c_str());
            bucket_.remove(key);
            segment->resetReceiveState();
            counts.resets += 1;
            continue;
        }
        peer.requestedSegmentId = std::max(peer.requestedSegmentId, segment->id);
        if (piece.completedTime == 0) {
            piece.completedTime = now;
            piece.receiveProtocol = protocolIndex;
            peer.countReceivedPieces(now, 1, length);
            result += 1;
            counts.storedBytes += length;
            if (stored)
                stored(segment->id, static_cast<int32_t>(pieceIndex));
        } else {
            counts.duplicateBytes += length;
        }
        segment->lastActiveTime = now;
        if (segment->size <= 0)
            segment->size = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
        segment->updateReceiveState();
    }
    if (!message.responses.empty()) {
        peer.timeoutCount = 0;
        peer.pendingRequestCount =
            std::max<int32_t>(0, peer.pendingRequestCount - static_cast<int32_t>(message.responses.size()));
        peer.currentPiece.receiveStartTime = 0;
        peer.refreshSpeed(now);
    }
    return result;
}

}  // namespace logic::base
