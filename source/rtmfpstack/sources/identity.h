#pragma once
// A stack's certificate (its Diffie-Hellman public key as one option) and its peer id (SHA-256 of it).

#include <cstdint>
#include <vector>

namespace rtmfplib::impl {

// 0x81 0x02 0x1d 0x02 followed by the 128-byte public key: 132 bytes.
std::vector<uint8_t> make_certificate(const std::vector<uint8_t>& publicKey);
std::vector<uint8_t> peer_id_of(const std::vector<uint8_t>& certificate);

}  // namespace rtmfplib::impl
