#include "engine/channels/base/Peer.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "engine/front/json/Value.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/base/Session.h"

namespace logic::base {

namespace {

int64_t nextSerial() {
    static std::atomic<int64_t> counter{0};
    int64_t serial = ++counter;
    if (serial <= 0) {
        counter = 1;
        serial = 1;
    }
    return serial;
}

int64_t bitOf(int64_t pieceId) {
    return pieceId % protocol::base::kPieceIdModulo;
}

}  // namespace

Peer::Peer() : serial(nextSerial()) {}

bool Peer::hasPiece(int32_t pieceType, int64_t pieceId) const {
    const bool pn = pieceType == protocol::base::kPiecePn;
    if ((pn ? excludedPn : excludedTn).test(bitOf(pieceId)))
        return false;
    return (pn ? announcedPn : announcedTn).test(bitOf(pieceId));
}

void Peer::announcePiece(int32_t pieceType, int64_t pieceId) {
    (pieceType == protocol::base::kPiecePn ? announcedPn : announcedTn).set(bitOf(pieceId));
}

void Peer::excludePiece(int32_t pieceType, int64_t pieceId) {
    (pieceType == protocol::base::kPiecePn ? excludedPn : excludedTn).set(bitOf(pieceId));
}

int32_t Peer::takeRanges(const protocol::base::Message& message) {
    announcedTn.clear(false);
    announcedPn.clear(false);
    int64_t budget[2] = {protocol::base::kPieceIdModulo, protocol::base::kPieceIdModulo};
    int32_t marked = 0;
    for (const auto& range : message.ranges) {
        const int type = range.pieceType == protocol::base::kPiecePn ? 1 : 0;
        auto& bitmap = type == 1 ? announcedPn : announcedTn;
        const int64_t count = std::min<int64_t>(range.pieceCount, budget[type]);
        for (int64_t i = 0; i < count; ++i) {
            if (range.firstPieceId > INT64_MAX - i)
                break;
            const int64_t id = range.firstPieceId + i;
            if (id >= 0 && !bitmap.set(bitOf(id)))
                ++marked;
        }
        budget[type] -= std::max<int64_t>(count, 0);
    }
    return marked;
}

void Peer::refreshSpeed(int64_t now) {
    if (badPieceCount > 0 || !session)
        return;
    const int64_t speed = session->updateSpeed(now, pendingRequestCount > 0);
    if (speed >= 0)
        lastReceiveSpeed = speed;
}

void Peer::countSentMessage(const protocol::base::Message& message) {
    if (!message.ranges.empty())
        totalSendRanges += 1;
    totalSendRequests += static_cast<int64_t>(message.requests.size());
    totalSendResponses += static_cast<int64_t>(message.responses.size());
}

void Peer::countReceivedMessage(const protocol::base::Message& message) {
    if (!message.ranges.empty())
        totalReceiveRanges += 1;
    totalReceiveRequests += static_cast<int64_t>(message.requests.size());
    totalReceiveResponses += static_cast<int64_t>(message.responses.size());
}

void Peer::countSentPieces(int64_t now, int64_t pieces, int64_t bytes) {
    previousSendTotal = totalSendBytes;
    totalSendBytes += bytes;
    totalSendPieces += pieces;
    lastSendTime = now;
}

void Peer::countSentBytes(int64_t now, int64_t bytes) {
    totalSendBytes += bytes;
    lastSendTime = now;
}

void Peer::markReceive(int64_t now) {
    receiveMarkBytes = totalReceiveBytes;
    receiveMarkTime = now;
}

void Peer::countReceivedPieces(int64_t now, int64_t pieces, int64_t bytes) {
    totalReceivePieces += pieces;
    countReceivedBytes(now, bytes);
}

void Peer::countReceivedBytes(int64_t now, int64_t bytes) {
    totalReceiveBytes += bytes;
    lastReceiveTime = now;
    if (receiveMarkTime > 0 && receiveMarkTime < now)
        lastReceiveSpeed = (totalReceiveBytes - receiveMarkBytes) * 1000000 / (now - receiveMarkTime);
}

bool Peer::fasterFirst(const std::shared_ptr<Peer>& a, const std::shared_ptr<Peer>& b) {
    if (a->lastReceiveSpeed != b->lastReceiveSpeed)
        return a->lastReceiveSpeed > b->lastReceiveSpeed;
    return a->lastTimeoutTime < b->lastTimeoutTime;
}

void Peer::writeJson(json::Value& out) const {
    out["name"] = json::Value(session ? session->name : std::string());
    out["type"] = json::Value(session ? session->getProtocolName() : "unknown");
    out["remoteId"] = json::Value(session ? session->name : std::string());
    out["remoteAddress"] = json::Value(session ? session->address : std::string());
    out["remoteType"] = json::Value(session ? session->peerType : std::string());
    out["lastReceiveSpeed"] = json::Value(static_cast<int64_t>(lastReceiveSpeed));
    out["lastReceiveTime"] = json::Value(static_cast<int64_t>(lastReceiveTime));
    out["lastSendTime"] = json::Value(static_cast<int64_t>(lastSendTime));
    out["pendingRequestCount"] = json::Value(pendingRequestCount);
    const std::pair<const char*, int64_t> totals[] = {
        {"totalReceiveBytes", totalReceiveBytes},
        {"totalReceivePieces", totalReceivePieces},
        {"totalSendBytes", totalSendBytes},
        {"totalSendPieces", totalSendPieces},
        {"totalChecksumErrors", totalChecksumErrors},
        {"totalInvalidErrors", totalInvalidErrors},
        {"totalSendRanges", totalSendRanges},
        {"totalSendRequests", totalSendRequests},
        {"totalSendResponses", totalSendResponses},
        {"totalReceiveRanges", totalReceiveRanges},
        {"totalReceiveRequests", totalReceiveRequests},
        {"totalReceiveResponses", totalReceiveResponses},
    };
    for (const auto& [name, value] : totals)
        out[name] = json::Value(static_cast<int64_t>(value));
}

}  // namespace logic::base
