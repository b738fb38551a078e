/*
 * Tracks how much of one playlist segment has been received and gives the segment its path key,
 * its slice address and its JSON forms. Progress lives in the pieces: updateReceiveState derives
 * the segment's totals from them, and resetReceiveState clears both. saveState and loadState carry
 * progress through a JSON record that matches pieces by type and id, while toJson writes a wider
 * report. The path key is computed at once by setPathKey or, when marked pending, by the first
 * call of pathKey.
 */
#include "engine/transport/playlist/MetaSegment.h"

#include <algorithm>
#include <string_view>

#include "engine/front/common/Md5.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/Value.h"

namespace core::tarnel {

namespace {

// Type 1 with id 42 gives "type_1_id_42". saveState writes under this name and loadState looks it
// up, so changing the format makes the pieces of existing records read back without progress.
std::string pieceMemberName(const MetaPiece& piece) {
    return "type_" + std::to_string(piece.type) + "_id_" + std::to_string(piece.id);
}

bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The path of an address as core::common::parseUrl finds it before normalising (without query and
// fragment), without splitting the rest: a vod playlist takes it for every segment.
std::string_view pathOf(std::string_view address) {
    size_t authority = 0;
    size_t colon = address.find(':');
    if (colon != std::string_view::npos &&
        std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), isAsciiAlnum)) {
        authority = colon + 1;
        while (authority < address.size() && address[authority] == '/')
            ++authority;
    }
    size_t slash = address.find('/', authority);
    if (slash == std::string_view::npos)
        return "/";
    size_t end = slash;
    while (end < address.size() && address[end] != '?' && address[end] != '#')
        ++end;
    // The result is a view into the caller's text and must not outlive it.
    return address.substr(slash, end - slash);
}

// The lower-case MD5 hex of an address's path.
std::string pathKeyOf(std::string_view address) {
    std::string_view path = pathOf(address);
    core::common::Md5 md5;
    // Normalising changes only paths holding "//" or "/."; the others are digested in place.
    if (path.find("//") == std::string_view::npos && path.find("/.") == std::string_view::npos) {
        md5.compute(path.data(), static_cast<int64_t>(path.size()));
    } else {
        std::string normalised(path);
        core::common::normalizeUrlPath(normalised);
        md5.compute(normalised);
    }
    return md5.hex(false);
}

}  // namespace

// Gives the position of the first piece matching both type and id, or -1. The position is good
// only until the pieces are reordered or replaced.
int64_t MetaSegment::getPieceIndex(int32_t pieceType, int64_t pieceId) const {
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].type == pieceType && pieces[i].id == pieceId)
            return static_cast<int64_t>(i);
    }
    return -1;
}

int64_t MetaSegment::updateReceiveState() {
    int64_t now = core::common::getCurrentTime();
    lastReceiveTime = now;
    // The totals are rebuilt from zero, so repeated calls do not count a piece twice.
    completedPieceCount = 0;
    completedSize = 0;
    for (const auto& piece : pieces) {
        if (piece.completedTime >= 1) {
            completedPieceCount += 1;
            if (piece.size >= 1)
                completedSize += piece.size;
        }
    }
    // A segment without pieces passes too, 0 against 0. While the test holds, each call moves
    // completedTime to the current clock.
    if (static_cast<int32_t>(completedPieceCount) == static_cast<int32_t>(pieces.size())) {
        completedTime = now;
        // When no completed piece states a size, the segment's own size is used.
        if (completedSize <= 0)
            completedSize = size;
    }
    // The second condition keeps the divisor above zero; otherwise receiveSpeed keeps its last
    // value. 500000 bytes over 2000000 clock units give 250000.
    if (startReceiveTime >= 1 && now > startReceiveTime) {
        receiveSpeed = completedSize * 1000000 / (now - startReceiveTime);
    }
    return now;
}

// Leaves startReceiveTime, lastReceiveTime, receiveSpeed and each piece's receiveStartTime alone,
// so toJson counts a piece that was started before the reset as pending again.
void MetaSegment::resetReceiveState() {
    completedPieceCount = 0;
    completedTime = 0;
    completedSize = 0;
    playedTime = 0;
    for (auto& piece : pieces) {
        piece.playedTime = 0;
        piece.completedTime = 0;
    }
}

void MetaSegment::setPathKey(const std::string& address) {
    pathKey_ = pathKeyOf(address);
    // Without this a pending request would replace the key with one from absoluteUrl on the next
    // read.
    pathKeyPending_ = false;
}

// This const method writes mutable members on the first read, so threads sharing a segment need a
// lock around it. Once computed, the key does not follow later changes of absoluteUrl.
const std::string& MetaSegment::pathKey() const {
    if (pathKeyPending_) {
        pathKey_ = pathKeyOf(absoluteUrl);
        pathKeyPending_ = false;
    }
    return pathKey_;
}

std::string MetaSegment::buildSliceUrl(const std::string& channelName) const {
    const std::string number = std::to_string(id);
    std::string url;
    // The fixed parts take 29 characters, so 32 plus both copies of the number and the name avoids
    // regrowth.
    url.reserve(32 + 2 * number.size() + channelName.size());
    url += "/play/slices/";
    url += number;
    url += ".ts?id=";
    url += channelName;
    url += "&segment=";
    url += number;
    return url;
}

void MetaSegment::toJson(json::Value& out) const {
    out["id"] = json::Value(static_cast<int64_t>(id));
    // Keeps the low 32 bits: 4294967297 is reported as 1.
    out["index"] = json::Value(static_cast<uint32_t>(index & 0xFFFFFFFF));
    out["duration"] = json::Value(static_cast<int64_t>(duration));
    out["url"] = json::Value(url.str());
    out["pieceCount"] = json::Value(static_cast<uint32_t>(pieces.size()));
    out["pieceTnCount"] = json::Value(pieceTnCount);
    out["piecePnCount"] = json::Value(piecePnCount);
    out["size"] = json::Value(size);
    out["startTime"] = json::Value(static_cast<int64_t>(startTime));
    out["startTimeActual"] = json::Value(static_cast<int64_t>(startTimeActual));
    out["lastActiveTime"] = json::Value(static_cast<int64_t>(lastActiveTime));
    out["completedTime"] = json::Value(static_cast<int64_t>(completedTime));
    out["completedPieceCount"] = json::Value(static_cast<int64_t>(completedPieceCount));
    out["completedSize"] = json::Value(static_cast<int64_t>(completedSize));
    out["startReceiveTime"] = json::Value(static_cast<int64_t>(startReceiveTime));
    out["lastReceiveTime"] = json::Value(static_cast<int64_t>(lastReceiveTime));
    out["receiveSpeed"] = json::Value(static_cast<int64_t>(receiveSpeed));
    out["beginOfMeta"] = json::Value(beginOfMeta);
    out["discontinuity"] = json::Value(discontinuity);
    json::Value& list = out["pieces"];
    // Set before the loop so that a segment without pieces still reports an array.
    list = json::Value(json::arrayValue);
    int pendingPieces = 0;
    for (const auto& piece : pieces) {
        json::Value item(json::objectValue);
        piece.toJson(item);
        list[list.size()] = item;
        // Pending means started but not completed; untouched pieces are left out.
        if (piece.completedTime <= 0 && piece.receiveStartTime > 0)
            ++pendingPieces;
    }
    out["pendingPieceCount"] = json::Value(pendingPieces);
}

void MetaSegment::saveState(json::Value& out) const {
    out["completedPieceCount"] = json::Value(static_cast<int64_t>(completedPieceCount));
    out["completedTime"] = json::Value(static_cast<int64_t>(completedTime));
    out["completedSize"] = json::Value(static_cast<int64_t>(completedSize));
    json::Value& members = out["pieces"];
    // Keyed by name rather than position, so the record still fits when the pieces come back in
    // another order.
    members = json::Value(json::objectValue);
    for (const auto& piece : pieces)
        piece.saveState(members[pieceMemberName(piece)]);
}

// Fills pieces that already exist and creates none, so the piece list must be in place first. A
// null record changes nothing.
void MetaSegment::loadState(const json::Value& in) {
    if (in.isNull())
        return;
    completedPieceCount = in["completedPieceCount"].asInt64();
    completedTime = in["completedTime"].asInt64();
    completedSize = in["completedSize"].asInt64();
    const json::Value& members = in["pieces"];
    for (auto& piece : pieces) {
        // A piece missing from the record has no progress: its fields read back as 0.
        const json::Value& state = members[pieceMemberName(piece)];
        piece.completedTime = state["completedTime"].asInt64();
        piece.receiveProtocol = state["receiveProtocol"].asInt();
        piece.transferDepth = state["transferDepth"].asInt();
    }
}

}  // namespace core::tarnel
