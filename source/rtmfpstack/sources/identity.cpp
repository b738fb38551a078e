#include "source/rtmfpstack/sources/identity.h"

#include "source/rtmfpstack/sources/crypto.h"

namespace rtmfplib::impl {

std::vector<uint8_t> make_certificate(const std::vector<uint8_t>& publicKey) {
    // The option's length field takes 2 bytes because the content is longer than 126 bytes.
    std::vector<uint8_t> cert = {0x81, 0x02, 0x1d, 0x02};
    cert.insert(cert.end(), publicKey.begin(), publicKey.end());
    return cert;
}

std::vector<uint8_t> peer_id_of(const std::vector<uint8_t>& certificate) {
    std::vector<uint8_t> id(32);
    sha256_digest(certificate, id.data());
    return id;
}

}  // namespace rtmfplib::impl
