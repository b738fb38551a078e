#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/crypto.h"
#include "source/rtmfpstack/sources/identity.h"
#include "source/rtmfpstack/sources/packet.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

using namespace rtmfplib;

namespace {

std::string hexOf(const uint8_t* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

}  // namespace

TEST(RtmfpCrypto, DefaultKeyMatchesOpensslEnc) {
    if (testing_support::findTool("openssl").empty())
        SKIP_FOR_MISSING_TOOL() << "openssl not installed";
    testing_support::TempHome tmp(false);
    packet_buffer p;
    generate::start_startup_packet(p);
    generate::packet_writer pw(p, true);
    auto body = pw.begin_chunk();
    std::vector<uint8_t> msg = {'h', 'e', 'l', 'l', 'o', ' ', 'r', 't', 'm', 'f', 'p', 0x00, 0xFF, 0x10};
    generate::write_ping(body, msg);
    pw.end_chunk(0x01, body);
    pw.finish();
    generate::finish_packet(p);
    auto plain = tmp.path() / "plain.bin";
    testing_support::writeFile(plain, std::string(reinterpret_cast<char*>(p.data), p.length));

    packet_buffer dg;
    generate::encrypt_packet(*Encryption::with_default_key(), p, dg);
    std::string out;
    ASSERT_EQ(
        0, testing_support::runCommand("openssl enc -aes-128-cbc -nopad -K 41646F62652053797374656D73203032 "
                                       "-iv 0 -in " +
                                           plain.string() + " | od -An -v -tx1 | tr -d ' \\n'",
                                       &out));
    EXPECT_EQ(out, hexOf(dg.data + 4, p.length));
}

TEST(RtmfpCrypto, PeerIdIsTheSha256OfTheCertificate) {
    if (testing_support::findTool("openssl").empty())
        SKIP_FOR_MISSING_TOOL() << "openssl not installed";
    impl::dh_context dh;
    ASSERT_TRUE(dh.init(impl::dh_group2_prime, 2));
    ASSERT_EQ(dh.public_key().size(), 128u);
    auto cert = impl::make_certificate(dh.public_key());
    ASSERT_EQ(cert.size(), 132u);
    EXPECT_EQ(hexOf(cert.data(), 4), "81021d02");
    auto id = impl::peer_id_of(cert);

    testing_support::TempHome tmp(false);
    auto file = tmp.path() / "cert.bin";
    testing_support::writeFile(file, std::string(cert.begin(), cert.end()));
    std::string out;
    ASSERT_EQ(0, testing_support::runCommand("openssl dgst -sha256 -r " + file.string(), &out));
    EXPECT_EQ(out.substr(0, 64), hexOf(id.data(), 32));
}

TEST(RtmfpCrypto, BothEndsDeriveCrossedKeys) {
    impl::dh_context a, b;
    ASSERT_TRUE(a.init(impl::dh_group2_prime, 2));
    ASSERT_TRUE(b.init(impl::dh_group2_prime, 2));
    ASSERT_TRUE(a.compute_secret(b.public_key().data(), 128));
    ASSERT_TRUE(b.compute_secret(a.public_key().data(), 128));
    EXPECT_EQ(a.secret(), b.secret());
    std::vector<uint8_t> na(76, 1), nb(70, 2);
    impl::session_keys ka, kb;
    a.derive_keys(nb, na, ka);
    b.derive_keys(na, nb, kb);
    EXPECT_EQ(0, std::memcmp(ka.encrypt_key, kb.decrypt_key, 32));
    EXPECT_EQ(0, std::memcmp(ka.decrypt_key, kb.encrypt_key, 32));
    EXPECT_NE(0, std::memcmp(ka.encrypt_key, ka.decrypt_key, 32));

    Encryption e;
    e.init(ka);
    Decryption d;
    d.init(kb);
    uint8_t in[32], enc[32], dec[32];
    for (int i = 0; i < 32; ++i)
        in[i] = static_cast<uint8_t>(i * 7);
    uint8_t iv1[16] = {}, iv2[16] = {};
    e.encrypt(in, 32, iv1, enc);
    d.decrypt(enc, 32, iv2, dec);
    EXPECT_EQ(0, std::memcmp(in, dec, 32));
    EXPECT_EQ(0, std::memcmp(iv1, iv2, 16));
}

namespace {

// AES-128-CBC of `in` under `key` and `iv` by a context made for this one call.
std::vector<uint8_t> cbcOnce(const uint8_t* key, const uint8_t* iv, const std::vector<uint8_t>& in,
                             bool encrypt) {
    std::vector<uint8_t> out(in.size());
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(c, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(c, 0);
    int n = 0;
    EVP_CipherUpdate(c, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CIPHER_CTX_free(c);
    return out;
}

}  // namespace

// One context serves call after call: each call, with a zero IV (datagrams) or another (cookies,
// enciphered in place), gives what a context made for that call alone gives, and hands back the last
// ciphertext block as the next IV.
TEST(RtmfpCrypto, AReusedContextEnciphersEachCallAsAFreshOne) {
    impl::session_keys k;
    for (int i = 0; i < 32; ++i) {
        k.encrypt_key[i] = static_cast<uint8_t>(i * 13 + 1);
        k.decrypt_key[i] = k.encrypt_key[i];
    }
    Encryption e;
    e.init(k);
    Decryption d;
    d.init(k);
    struct Call {
        uint32_t length;
        uint8_t ivByte;
        bool inPlace;
    };
    uint8_t seed = 3;
    for (const Call& c : {Call{1280, 0, false}, Call{16, 0, false}, Call{48, 0x5c, true}, Call{32, 0, false},
                          Call{1280, 0, true}, Call{64, 0xa7, false}}) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> plain(c.length);
        for (auto& b : plain)
            b = seed = static_cast<uint8_t>(seed * 31 + 7);
        uint8_t iv[16];
        std::memset(iv, c.ivByte, 16);
        std::vector<uint8_t> want = cbcOnce(k.encrypt_key, iv, plain, true);

        std::vector<uint8_t> enc = plain;
        uint8_t ivOut[16];
        std::memcpy(ivOut, iv, 16);
        ASSERT_EQ(e.encrypt(c.inPlace ? enc.data() : plain.data(), c.length, ivOut, enc.data()), c.length);
        EXPECT_EQ(hexOf(enc.data(), enc.size()), hexOf(want.data(), want.size()));
        EXPECT_EQ(hexOf(ivOut, 16), hexOf(want.data() + c.length - 16, 16));

        std::vector<uint8_t> back(c.length);
        std::memcpy(ivOut, iv, 16);
        ASSERT_EQ(d.decrypt(want.data(), c.length, ivOut, back.data()), c.length);
        EXPECT_EQ(hexOf(back.data(), back.size()), hexOf(plain.data(), plain.size()));
        EXPECT_EQ(hexOf(ivOut, 16), hexOf(want.data() + c.length - 16, 16));
    }
    // Keyed anew, the context starts over from a zero IV.
    k.encrypt_key[0] ^= 0xFF;
    e.init(k);
    std::vector<uint8_t> plain(64, 0x42), enc(64);
    uint8_t zero[16] = {};
    std::vector<uint8_t> want = cbcOnce(k.encrypt_key, zero, plain, true);
    e.encrypt(plain.data(), 64, zero, enc.data());
    EXPECT_EQ(hexOf(enc.data(), enc.size()), hexOf(want.data(), want.size()));
}

TEST(RtmfpCrypto, RefusesOtherGroupsAndDegenerateKeys) {
    impl::dh_context dh;
    EXPECT_FALSE(dh.init(impl::dh_group2_prime, 14));
    EXPECT_TRUE(dh.public_key().empty());
    impl::dh_context ok;
    ASSERT_TRUE(ok.init(impl::dh_group2_prime, 2));
    std::vector<uint8_t> one(128, 0);
    one[127] = 1;
    EXPECT_FALSE(ok.compute_secret(one.data(), 128));
    EXPECT_FALSE(ok.compute_secret(impl::dh_group2_prime, 128));
    EXPECT_TRUE(ok.secret().empty());
}

TEST(RtmfpCrypto, SimpleSchemeXorsWithTheKeyAndInvertsItself) {
    impl::session_keys k;
    k.scheme = 1;
    for (int i = 0; i < 32; ++i)
        k.encrypt_key[i] = k.decrypt_key[i] = static_cast<uint8_t>(0xA0 + i);
    Encryption e;
    e.init(k);
    Decryption d;
    d.init(k);
    uint8_t in[13], out[13], back[13], iv[16] = {};
    for (int i = 0; i < 13; ++i)
        in[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(e.encrypt(in, 13, iv, out), 13u);
    EXPECT_EQ(out[12], in[12] ^ k.encrypt_key[12]);
    d.decrypt(out, 13, iv, back);
    EXPECT_EQ(0, std::memcmp(in, back, 13));
}
