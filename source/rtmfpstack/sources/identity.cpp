#include "source/rtmfpstack/sources/identity.h"

#include <algorithm>

#include "source/rtmfpstack/sources/crypto.h"

namespace rtmfplib::impl {

std::vector<uint8_t> make_certificate(const std::vector<uint8_t>& publicKey) {
    // The option's length field takes 2 bytes because the content is longer than 126 bytes.
    std::vector<uint8_t> cert(4 + publicKey.size());
    cert[0] = 0x81;
    cert[1] = 0x02;
    cert[2] = 0x1d;
    cert[3] = 0x02;
    std::copy(publicKey.begin(), publicKey.end(), cert.begin() + 4);
    return cert;
}

std::vector<uint8_t> peer_id_of(const std::vector<uint8_t>& certificate) {
    std::vector<uint8_t> id(32);
    sha256_digest(certificate, id.data());
    return id;
}

}  // namespace rtmfplib::impl
