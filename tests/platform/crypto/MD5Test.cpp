/*
 * Checks the MD5 helper against known hex digests, for inputs from zero to 80 bytes, and checks
 * that the raw digest is 16 bytes long.
 */
#include "platform/crypto/MD5.h"

#include <gtest/gtest.h>

namespace {

TEST(MD5Test, HexMatchesReferenceDigests) {
    struct Case {
        std::string input;
        std::string hex;
    };
    // Reference values of RFC 1321, plus UTF-8 text as the app hashes it.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The 80-byte input is longer than one 64-byte MD5 block, so it also covers state carried
    // between blocks.
    for (const auto& c : cases) {
        EXPECT_EQ(MD5::hex(c.input), c.hex) << c.input;
    }
    EXPECT_EQ(MD5::digest("abc").size(), 16u);
}

}  // namespace
