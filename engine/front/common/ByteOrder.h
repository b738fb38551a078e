#pragma once
// Big-endian (network order) reads and writes of the engine's wire fields.

#include <cstdint>

namespace core::common {

uint16_t networkToHost16(uint16_t value);
uint16_t hostToNetwork16(uint16_t value);
uint32_t networkToHost32(uint32_t value);
uint32_t hostToNetwork32(uint32_t value);

uint16_t readUint16BE(const void* bytes);
uint32_t readUint32BE(const void* bytes);
uint64_t readUint64BE(const void* bytes);
void writeUint16BE(void* bytes, uint16_t value);
void writeUint32BE(void* bytes, uint32_t value);
void writeUint64BE(void* bytes, uint64_t value);

}  // namespace core::common
