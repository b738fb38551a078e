#pragma once
// The cryptographic toolbox of the Flash profile of RTMFP: random bytes, Diffie-Hellman group 2,
// SHA-256 peer ids, HMAC-SHA256 key derivation, the datagram ciphers (AES-128-CBC with a zero IV or
// the simple XOR scheme), the packet checksum and the scrambled session id.

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "source/rtmfpstack/sources/byte_io.h"

namespace rtmfplib {

struct packet_buffer;

namespace impl {

// Fills the buffer from OpenSSL's generator; a generator that fails stops the process.
void random_bytes(void* buffer, uint32_t count);
void sha256_digest(const std::vector<uint8_t>& data, uint8_t out[32]);

// The 128-byte prime of the 1024-bit MODP group 2 (RFC 2409).
extern const uint8_t dh_group2_prime[128];
// The default session key of the Flash profile, used before a session has keys of its own.
extern const uint8_t default_session_key[16];

struct session_keys {
    uint32_t scheme = 0;  // 0 AES-128-CBC, 1 simple XOR
    uint8_t encrypt_key[32] = {};
    uint8_t decrypt_key[32] = {};
};

// One session's Diffie-Hellman key pair and shared secret (group 2 only).
class dh_context {
  public:
    dh_context();
    ~dh_context();
    dh_context(const dh_context&) = delete;
    dh_context& operator=(const dh_context&) = delete;

    bool init(const uint8_t* prime, uint32_t group);
    // A new key pair, or the key pair of the template (peer sessions share their URL session's).
    bool generate(const uint8_t* prime, const dh_context* tmpl);
    bool compute_secret(const uint8_t* farPublic, uint32_t length);
    void derive_keys(const std::vector<uint8_t>& farNonce, const std::vector<uint8_t>& nearNonce,
                     session_keys& keys) const;

    uint32_t group() const { return group_; }
    const std::vector<uint8_t>& public_key() const { return public_; }
    const std::vector<uint8_t>& secret() const { return secret_; }

  private:
    struct bn_state;
    uint32_t group_ = 2;
    std::unique_ptr<bn_state> bn_;
    std::vector<uint8_t> secret_;
    std::vector<uint8_t> public_;
};

uint16_t packet_checksum(parse::byte_reader reader);
// "0x1f, 0xa, ..." for logs of public keys: hexadecimal without zero padding; nothing when empty.
void hex_bytes(std::ostream& out, const std::vector<uint8_t>& bytes);
uint32_t unscramble_session_id(const uint8_t* datagram, uint32_t length);
void scramble_session_id(uint32_t id, uint8_t* datagram);

}  // namespace impl

class cipher_base {
  public:
    cipher_base() = default;
    ~cipher_base();
    cipher_base(const cipher_base&) = delete;
    cipher_base& operator=(const cipher_base&) = delete;
    uint32_t scheme() const { return scheme_; }

  protected:
    void setup(uint32_t scheme, const uint8_t* key16, bool encrypt);
    uint32_t run(const uint8_t* in, uint32_t length, uint8_t iv[16], uint8_t* out, bool encrypt);
    uint32_t scheme_ = 0;
    std::unique_ptr<uint8_t[]> xor_key_;
    void* ctx_ = nullptr;     // the cipher context with its key schedule, made once
    uint8_t chain_[16] = {};  // the block the context chains the next call from
};

// Deciphers what a far end sends.
class Decryption : public cipher_base {
  public:
    void init(const impl::session_keys& keys);
    static std::unique_ptr<Decryption> with_default_key();
    uint32_t decrypt(const uint8_t* in, uint32_t length, uint8_t iv[16], uint8_t* out) {
        return run(in, length, iv, out, false);
    }
    // Deciphers a datagram of `length` bytes into the packet; false when the checksum does not match
    // (the packet is then not to be used).
    bool decrypt_packet(const uint8_t* datagram, uint32_t length, const stack_address& from,
                        packet_buffer& packet);
    uint8_t prefix_flag = 0;
};

// Enciphers what this end sends.
class Encryption : public cipher_base {
  public:
    void init(const impl::session_keys& keys);
    static std::unique_ptr<Encryption> with_default_key();
    uint32_t encrypt(const uint8_t* in, uint32_t length, uint8_t iv[16], uint8_t* out) {
        return run(in, length, iv, out, true);
    }
};

}  // namespace rtmfplib
