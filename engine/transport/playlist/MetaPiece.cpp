/*
 * Checks a piece's bytes against its stored checksum and converts its fields to and from JSON. Two
 * checks read the same checksum field, one by sampled words and one by CRC-32, so the caller must
 * pick the one that produced it. toJson writes a wide view, while saveState and loadState share
 * three keys that must stay in step.
 */
#include <cstdlib>

#include "engine/transport/playlist/MetaPiece.h"

#include "engine/front/common/ByteOrder.h"
#include "engine/front/common/Crc32.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/json/Value.h"

namespace core::tarnel {

// Draws 0 to 99 per constructed piece; copies keep the source's draw.
MetaPiece::MetaPiece() : shareRandom(static_cast<int32_t>(std::rand() % 100)) {}

// A piece with no positive size, or a wild one, passes without its data being read.
bool MetaPiece::verify(const void* data, size_t length) const {
    if (size < 1 || wild)
        return true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t accumulator = 0xFFFFFFFFu;
    if (length >= 188) {
        // The bound stops sampling early: 188 bytes give words at 4, 51 and 98, since 141 + 51
        // exceeds 188.
        for (size_t offsetInData = 0; offsetInData + 51 < length; offsetInData += 47) {
            accumulator ^= core::common::readUint32BE(bytes + offsetInData + 4);
        }
    }
    // Adds the high half into the low, then inverts and keeps 16 bits. Data under 188 bytes skips
    // the loop and yields 1.
    uint32_t computed = (~(accumulator + (accumulator >> 16))) & 0xFFFFu;
    core::common::Log::trace(
        "core::tarnel::MetaPiece(%d)::verify the piece(%ld), type(%s), checksum(%d), checksumed(%d)",
        __LINE__, static_cast<long>(id), typeName().c_str(), static_cast<int>(checksum),
        static_cast<int>(computed));
    return checksum == computed;
}

// Compares all 32 bits, unlike verify.
bool MetaPiece::verifyCrc(const void* data, size_t length) const {
    if (size < 1 || wild)
        return true;
    return core::common::crc32(data, static_cast<int64_t>(length)) == checksum;
}

std::string MetaPiece::typeName() const {
    return core::common::getPieceTypeName(type);
}

void MetaPiece::toJson(json::Value& out) const {
    out["id"] = json::Value(static_cast<int64_t>(id));
    // Keeps the low 32 bits, so 0x100000005 is written as 5.
    out["index"] = json::Value(static_cast<uint32_t>(index & 0xFFFFFFFF));
    out["type"] = json::Value(type);
    out["offset"] = json::Value(offset);
    out["size"] = json::Value(size);
    out["wild"] = json::Value(wild);
    out["checksum"] = json::Value(checksum);
    out["transferDepth"] = json::Value(transferDepth);
    out["shareInRanges"] = json::Value(shareInRanges);
    out["receiveProtocol"] = json::Value(receiveProtocol);
    out["receiveByStable"] = json::Value(receiveByStable);
    out["receiveStartTime"] = json::Value(static_cast<int64_t>(receiveStartTime));
    out["playedTime"] = json::Value(static_cast<int64_t>(playedTime));
    out["completedTime"] = json::Value(static_cast<int64_t>(completedTime));
}

void MetaPiece::saveState(json::Value& out) const {
    out["completedTime"] = json::Value(static_cast<int64_t>(completedTime));
    out["receiveProtocol"] = json::Value(receiveProtocol);
    out["transferDepth"] = json::Value(transferDepth);
}

void MetaPiece::loadState(const json::Value& in) {
    // Null input leaves the current state unchanged.
    if (in.isNull())
        return;
    completedTime = in["completedTime"].asInt64();
    receiveProtocol = in["receiveProtocol"].asInt();
    transferDepth = in["transferDepth"].asInt();
}

}  // namespace core::tarnel
