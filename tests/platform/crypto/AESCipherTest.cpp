/*
 * Checks the AES cipher by round trips, against the openssl command line as an independent reading
 * of the same format, and with input it has to refuse. A fixed 16-byte key and a repeatable byte
 * pattern feed the tests, so a failure can be reproduced.
 */
#include "platform/crypto/AESCipher.h"

#include <gtest/gtest.h>

#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

namespace ts = testing_support;

// A key for tests only; it protects nothing.
const std::string kKeyHex = "000102030405060708090a0b0c0d0e0f";

// Turns each pair of hex digits into one byte, "0a" becoming 10, while the command line takes the
// hex text itself. Both sides thus use the same key.
std::string keyBytes() {
    std::string key;
    for (std::size_t i = 0; i < kKeyHex.size(); i += 2) {
        key.push_back(static_cast<char>(std::stoi(kKeyHex.substr(i, 2), nullptr, 16)));
    }
    return key;
}

std::string sample(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>((i * 37 + 11) & 0xff);
    }
    return data;
}

TEST(AESCipherTest, RoundTripsAndPadsToWholeBlocks) {
    // Sizes on both sides of a block edge: 15 bytes pad to 16, while 16 and 17 both pad to 32.
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        SCOPED_TRACE(size);
        std::string plain = sample(size);
        auto cipher = AESCipher::encrypt(plain, keyBytes());
        ASSERT_TRUE(cipher.has_value());
        // PKCS#7 always adds padding, a whole block when the input is already aligned.
        EXPECT_EQ(cipher->size(), (size / 16 + 1) * 16);
        auto back = AESCipher::decrypt(*cipher, keyBytes());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, plain);
    }
}

TEST(AESCipherTest, MatchesOpenSslCommandLine) {
    std::string openssl = ts::findTool("openssl");
    if (openssl.empty()) {
        SKIP_FOR_MISSING_TOOL() << "openssl not installed";
    }
    ts::TempHome home(false);
    std::string plain = sample(100);
    ts::writeFile(home.path() / "plain", plain);
    std::string command = openssl + " enc -aes-128-ecb -K " + kKeyHex + " -in " +
                          (home.path() / "plain").string() + " -out " + (home.path() / "cipher").string();
    ASSERT_EQ(ts::runCommand(command), 0);
    std::string theirs = ts::readFile(home.path() / "cipher");

    auto ours = AESCipher::encrypt(plain, keyBytes());
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(*ours, theirs);
    EXPECT_EQ(AESCipher::decrypt(theirs, keyBytes()), plain);
}

TEST(AESCipherTest, RefusesBadKeysAndBadInput) {
    EXPECT_FALSE(AESCipher::encrypt("data", "short").has_value());
    // The input is one whole block, so only the 17-byte key can be the reason for refusal.
    EXPECT_FALSE(AESCipher::decrypt(std::string(16, 'x'), std::string(17, 'k')).has_value());

    auto cipher = AESCipher::encrypt(sample(20), keyBytes());
    ASSERT_TRUE(cipher.has_value());
    // 20 bytes encrypt to 32, and cutting one leaves 31, which is not a whole number of blocks.
    EXPECT_FALSE(AESCipher::decrypt(cipher->substr(0, cipher->size() - 1), keyBytes()).has_value());

    // A last block that deciphers to a padding byte of 0 is not PKCS#7.
    auto block = AESCipher::encrypt(std::string(16, '\0'), keyBytes());
    ASSERT_TRUE(block.has_value());
    // Sixteen zero bytes encrypt to two blocks, the second being pure padding. Dropping that one
    // leaves a block that deciphers to zeros.
    std::string forged = block->substr(0, 16);
    EXPECT_FALSE(AESCipher::decrypt(forged, keyBytes()).has_value());
}

}  // namespace
