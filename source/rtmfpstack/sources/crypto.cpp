#include "source/rtmfpstack/sources/crypto.h"

#include <glog/logging.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <sstream>

#include "source/rtmfpstack/sources/packet.h"

namespace rtmfplib {
namespace impl {

const uint8_t dh_group2_prime[128] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC9, 0x0F, 0xDA, 0xA2, 0x21, 0x68, 0xC2, 0x34,
    0xC4, 0xC6, 0x62, 0x8B, 0x80, 0xDC, 0x1C, 0xD1, 0x29, 0x02, 0x4E, 0x08, 0x8A, 0x67, 0xCC, 0x74,
    0x02, 0x0B, 0xBE, 0xA6, 0x3B, 0x13, 0x9B, 0x22, 0x51, 0x4A, 0x08, 0x79, 0x8E, 0x34, 0x04, 0xDD,
    0xEF, 0x95, 0x19, 0xB3, 0xCD, 0x3A, 0x43, 0x1B, 0x30, 0x2B, 0x0A, 0x6D, 0xF2, 0x5F, 0x14, 0x37,
    0x4F, 0xE1, 0x35, 0x6D, 0x6D, 0x51, 0xC2, 0x45, 0xE4, 0x85, 0xB5, 0x76, 0x62, 0x5E, 0x7E, 0xC6,
    0xF4, 0x4C, 0x42, 0xE9, 0xA6, 0x37, 0xED, 0x6B, 0x0B, 0xFF, 0x5C, 0xB6, 0xF4, 0x06, 0xB7, 0xED,
    0xEE, 0x38, 0x6B, 0xFB, 0x5A, 0x89, 0x9F, 0xA5, 0xAE, 0x9F, 0x24, 0x11, 0x7C, 0x4B, 0x1F, 0xE6,
    0x49, 0x28, 0x66, 0x51, 0xEC, 0xE6, 0x53, 0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

const uint8_t default_session_key[16] = {'A', 'd', 'o', 'b', 'e', ' ', 'S', 'y',
                                         's', 't', 'e', 'm', 's', ' ', '0', '2'};

void random_bytes(void* buffer, uint32_t count) {
    int ret = RAND_bytes(static_cast<unsigned char*>(buffer), static_cast<int>(count));
    LOG_IF(FATAL, ret < 0) << "Assert failed: ret >= 0"
                           << "SSL not support random byte!";
    // A generator that fails without saying it is unsupported leaves no usable bytes either: cookies and
    // nonces must never be predictable, so this stops too.
    LOG_IF(FATAL, ret != 1) << "Random generator failed";
}

void sha256_digest(const std::vector<uint8_t>& data, uint8_t out[32]) {
    unsigned int len = 32;
    EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr);
}

struct dh_context::bn_state {
    BIGNUM* p = BN_new();
    BIGNUM* priv = BN_new();
    BIGNUM* pub = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    ~bn_state() {
        BN_free(p);
        BN_clear_free(priv);
        BN_free(pub);
        BN_CTX_free(ctx);
    }
};

dh_context::dh_context() = default;
dh_context::~dh_context() {
    if (!secret_.empty())
        OPENSSL_cleanse(secret_.data(), secret_.size());
}

static std::vector<uint8_t> to_fixed128(const BIGNUM* n) {
    std::vector<uint8_t> out(128, 0);
    BN_bn2binpad(n, out.data(), 128);
    return out;
}

bool dh_context::init(const uint8_t* prime, uint32_t group) {
    group_ = group;
    if (group != 2) {
        LOG(ERROR) << "DH implement still not support other version except 2, cur : " << group;
        return false;
    }
    return generate(prime, nullptr);
}

bool dh_context::generate(const uint8_t* prime, const dh_context* tmpl) {
    auto st = std::make_unique<bn_state>();
    BN_bin2bn(prime, 128, st->p);
    if (tmpl && tmpl->bn_) {
        group_ = tmpl->group_;
        BN_copy(st->priv, tmpl->bn_->priv);
        BN_copy(st->pub, tmpl->bn_->pub);
    } else {
        // x in [2, p-2]; y = g^x mod p with g = the group number (2).
        BIGNUM* g = BN_new();
        BN_set_word(g, group_);
        bool ok = BN_rand(st->priv, 1023, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
                  BN_mod_exp(st->pub, g, st->priv, st->p, st->ctx) == 1 && !BN_is_zero(st->priv);
        BN_free(g);
        if (!ok) {
            LOG(ERROR) << "Generation DH key failed!";
            return false;
        }
    }
    int bits = BN_num_bits(st->pub);
    if (bits <= 1016)
        LOG(WARNING) << "Generation DH key with less than 1024 bits: " << (bits + 7) / 8;
    public_ = to_fixed128(st->pub);
    bn_ = std::move(st);
    if (VLOG_IS_ON(1)) {
        std::ostringstream keyText;
        hex_bytes(keyText, public_);
        VLOG(1) << "Assign a DH, generate pubkey as [" << keyText.str() << "]";
    }
    return true;
}

bool dh_context::compute_secret(const uint8_t* farPublic, uint32_t length) {
    if (!bn_)
        return false;
    BIGNUM* y = BN_bin2bn(farPublic, static_cast<int>(length), nullptr);
    BIGNUM* pMinus1 = BN_dup(bn_->p);
    BN_sub_word(pMinus1, 1);
    BIGNUM* s = BN_new();
    // A far key outside (1, p-1) would force the secret to 0, 1 or p-1: refused.
    bool ok = y && BN_cmp(y, BN_value_one()) > 0 && BN_cmp(y, pMinus1) < 0 &&
              BN_mod_exp(s, y, bn_->priv, bn_->p, bn_->ctx) == 1 && !BN_is_zero(s);
    if (ok) {
        int n = BN_num_bytes(s);
        if (n < 128)
            LOG(WARNING) << " DH get smaller size than expect: " << n;
        secret_ = to_fixed128(s);
    } else {
        LOG(ERROR) << "Diffie Hellman exchange failed : dh compute key error";
    }
    BN_clear_free(s);
    BN_free(pMinus1);
    BN_free(y);
    return ok;
}

static void hmac256(const uint8_t* key, size_t keyLen, const uint8_t* msg, size_t msgLen, uint8_t out[32]) {
    unsigned int len = 32;
    HMAC(EVP_sha256(), key, static_cast<int>(keyLen), msg, msgLen, out, &len);
}

void dh_context::derive_keys(const std::vector<uint8_t>& farNonce, const std::vector<uint8_t>& nearNonce,
                             session_keys& keys) const {
    uint8_t te[32], td[32];
    hmac256(farNonce.data(), farNonce.size(), nearNonce.data(), nearNonce.size(), te);
    hmac256(nearNonce.data(), nearNonce.size(), farNonce.data(), farNonce.size(), td);
    hmac256(secret_.data(), secret_.size(), te, 32, keys.encrypt_key);
    hmac256(secret_.data(), secret_.size(), td, 32, keys.decrypt_key);
    OPENSSL_cleanse(te, 32);
    OPENSSL_cleanse(td, 32);
}

void hex_bytes(std::ostream& out, const std::vector<uint8_t>& bytes) {
    auto flags = out.flags();
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i ? ", 0x" : "0x") << std::hex << int(bytes[i]);
    out.flags(flags);
}

uint16_t packet_checksum(parse::byte_reader reader) {
    // The sum of big-endian 16-bit words is 256 times the sum of their first bytes plus the sum of their
    // second bytes; summing bytes apart lets the compiler vectorise the loop, which runs for every
    // datagram both ways. A packet is at most 2048 bytes, so neither sum nears 32 bits.
    const uint8_t* p = reader.cursor();
    const uint32_t n = reader.left();
    uint32_t high = 0, low = 0;
    uint32_t i = 0;
    for (; i + 1 < n; i += 2) {
        high += p[i];
        low += p[i + 1];
    }
    uint32_t sum = (high << 8) + low;
    if (i < n)
        sum += p[i];
    uint32_t s = (sum >> 16) + (sum & 0xFFFF);
    s += s >> 16;
    return static_cast<uint16_t>(~s);
}

static uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t unscramble_session_id(const uint8_t* datagram, uint32_t length) {
    uint8_t b[12] = {};
    // An empty cookie comes as a null pointer, which memcpy may not be given even for no bytes.
    if (length > 0)
        std::memcpy(b, datagram, length < 12 ? length : 12);
    return be32(b) ^ be32(b + 4) ^ be32(b + 8);
}

void scramble_session_id(uint32_t id, uint8_t* datagram) {
    uint32_t v = id ^ be32(datagram + 4) ^ be32(datagram + 8);
    datagram[0] = uint8_t(v >> 24);
    datagram[1] = uint8_t(v >> 16);
    datagram[2] = uint8_t(v >> 8);
    datagram[3] = uint8_t(v);
}

}  // namespace impl

cipher_base::~cipher_base() {
    if (ctx_)
        EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_));
    if (xor_key_)
        OPENSSL_cleanse(xor_key_.get(), 16);
}

void cipher_base::setup(uint32_t scheme, const uint8_t* key16, bool encrypt) {
    scheme_ = scheme;
    // A context made anew starts from a zero IV, and the chain with it.
    if (ctx_)
        EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_));
    ctx_ = nullptr;
    std::memset(chain_, 0, sizeof chain_);
    if (scheme == 1) {
        LOG(INFO) << "Switch to simple encrtyption scheme";
        xor_key_.reset(new uint8_t[16]);
        std::memcpy(xor_key_.get(), key16, 16);
        return;
    }
    auto* ctx = EVP_CIPHER_CTX_new();
    static const uint8_t zero[16] = {};
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key16, zero, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    ctx_ = ctx;
}

uint32_t cipher_base::run(const uint8_t* in, uint32_t length, uint8_t iv[16], uint8_t* out, bool encrypt) {
    if (scheme_ == 1) {
        for (uint32_t i = 0; i < length; ++i)
            out[i] = in[i] ^ xor_key_[i % 16];
        return length;
    }
    if (!ctx_)
        return 0;
    // CBC over whole blocks; the IV afterwards is the last ciphertext block, as a chained call expects.
    length -= length % 16;
    if (length == 0)
        return 0;
    // The context goes on from the last ciphertext block it saw (`chain_`) rather than being given the
    // IV anew: setting an IV costs more than enciphering a whole datagram. The difference between the
    // two is folded into the first block instead, before enciphering or after deciphering, which gives
    // exactly the blocks a context started with the IV would.
    uint8_t delta[16], nextIv[16];
    for (int i = 0; i < 16; ++i)
        delta[i] = iv[i] ^ chain_[i];
    if (!encrypt)
        std::memcpy(nextIv, in + length - 16, 16);
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
    int first = 0, rest = 0;
    if (encrypt) {
        uint8_t block[16];
        for (int i = 0; i < 16; ++i)
            block[i] = in[i] ^ delta[i];
        EVP_CipherUpdate(ctx, out, &first, block, 16);
    } else {
        EVP_CipherUpdate(ctx, out, &first, in, 16);
    }
    if (length > 16)
        EVP_CipherUpdate(ctx, out + 16, &rest, in + 16, static_cast<int>(length - 16));
    if (encrypt) {
        std::memcpy(nextIv, out + length - 16, 16);
    } else {
        for (int i = 0; i < 16; ++i)
            out[i] ^= delta[i];
    }
    std::memcpy(chain_, nextIv, 16);
    std::memcpy(iv, nextIv, 16);
    return static_cast<uint32_t>(first + rest);
}

void Decryption::init(const impl::session_keys& keys) {
    setup(keys.scheme, keys.decrypt_key, false);
}

std::unique_ptr<Decryption> Decryption::with_default_key() {
    auto d = std::make_unique<Decryption>();
    d->setup(0, impl::default_session_key, false);
    return d;
}

bool Decryption::decrypt_packet(const uint8_t* datagram, uint32_t length, const stack_address& from,
                                packet_buffer& packet) {
    packet.prefix_flag = prefix_flag;
    if (length < 4 + 16 || length - 4 > sizeof packet.data || (length - 4) % 16 != 0)
        return false;
    packet.length = length - 4;
    uint8_t iv[16] = {};
    if (decrypt(datagram + 4, packet.length, iv, packet.data) != packet.length)
        return false;
    try {
        parse::byte_reader r(packet.data, packet.length);
        if (packet.prefix_flag)
            r.read_bit7var();
        uint16_t sum = r.read_u16();
        if (sum != impl::packet_checksum(r.sub_reader(r.left())))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    packet.address = from;
    return true;
}

void Encryption::init(const impl::session_keys& keys) {
    setup(keys.scheme, keys.encrypt_key, true);
}

std::unique_ptr<Encryption> Encryption::with_default_key() {
    auto e = std::make_unique<Encryption>();
    e->setup(0, impl::default_session_key, true);
    return e;
}

}  // namespace rtmfplib
