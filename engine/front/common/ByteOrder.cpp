#include "engine/front/common/ByteOrder.h"

#include <arpa/inet.h>

namespace core::common {

uint16_t networkToHost16(uint16_t value) {
    return ntohs(value);
}

uint16_t hostToNetwork16(uint16_t value) {
    return htons(value);
}

uint32_t networkToHost32(uint32_t value) {
    return ntohl(value);
}

uint32_t hostToNetwork32(uint32_t value) {
    return htonl(value);
}

uint16_t readUint16BE(const void* bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t readUint32BE(const void* bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t readUint64BE(const void* bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    return (uint64_t(readUint32BE(p)) << 32) | readUint32BE(p + 4);
}

void writeUint16BE(void* bytes, uint16_t value) {
    uint8_t* p = static_cast<uint8_t*>(bytes);
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

void writeUint32BE(void* bytes, uint32_t value) {
    uint8_t* p = static_cast<uint8_t*>(bytes);
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

void writeUint64BE(void* bytes, uint64_t value) {
    uint8_t* p = static_cast<uint8_t*>(bytes);
    writeUint32BE(p, static_cast<uint32_t>(value >> 32));
    writeUint32BE(p + 4, static_cast<uint32_t>(value));
}

}  // namespace core::common
