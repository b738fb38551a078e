// Digests, Base64 and CRC-32 checked against the system's own tools and zlib over a table of inputs.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/front/common/Base64.h"
#include "engine/front/common/Crc32.h"
#include "engine/front/common/Hex.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/Sha1.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace core::common {
namespace {

using testing_support::findTool;
using testing_support::runCommand;
using testing_support::TempHome;
using testing_support::writeFile;

// Lengths 1, 2 and 3 cover the three ways a Base64 group can end, and 64 and 65 sit on and just
// past the 64-byte block of MD5 and SHA-1. The other inputs bring in zero bytes, all 256 byte
// values and a text of many blocks.
std::vector<std::string> sampleInputs() {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) {
        allBytes.push_back(static_cast<char>(i));
    }
    std::string large;
    for (int i = 0; i < 100000; ++i) {
        large.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    }
    // The entry with a zero byte inside gives its length, 10, because a string built from the bare
    // literal would stop at "nul".
    return {"",
            "a",
            "ab",
            "abc",
            "message digest",
            std::string("nul\0inside", 10),
            allBytes,
            large,
            "The quick brown fox jumps over the lazy dog",
            std::string(64, 'x'),
            std::string(65, 'y')};
}

// The first word the tool prints for the file holding `input`.
std::string toolOutput(const std::string& tool, const std::string& input, const TempHome& home) {
    auto file = home.path() / "input.bin";
    writeFile(file, input);
    std::string out;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and so does not compile in a
    // function that returns a string.
    EXPECT_EQ(runCommand(tool + " " + file.string(), &out), 0);
    // The tools print the digest, blanks and then the file name, so the text is cut at the first
    // blank.
    return out.substr(0, out.find_first_of(" \n"));
}

TEST(DigestTest, Md5AndSha1AgreeWithCoreutils) {
    if (findTool("md5sum").empty() || findTool("sha1sum").empty()) {
        SKIP_FOR_MISSING_TOOL() << "md5sum/sha1sum not installed";
    }
    TempHome home(false);
    for (const auto& input : sampleInputs()) {
        SCOPED_TRACE("input of " + std::to_string(input.size()) + " bytes");
        EXPECT_EQ(md5Hex(input, false), toolOutput("md5sum", input, home));
        Sha1 sha1(input);
        EXPECT_EQ(hexEncode(sha1.digest().data(), sha1.digest().size(), false),
                  toolOutput("sha1sum", input, home));
    }
}

TEST(DigestTest, Base64AgreesWithCoreutilsAndRoundTrips) {
    if (findTool("base64").empty()) {
        SKIP_FOR_MISSING_TOOL() << "base64 not installed";
    }
    TempHome home(false);
    for (const auto& input : sampleInputs()) {
        SCOPED_TRACE("input of " + std::to_string(input.size()) + " bytes");
        auto file = home.path() / "input.bin";
        writeFile(file, input);
        std::string out;
        // By default base64 breaks its output into lines; -w0 turns that off and leaves no final
        // newline, so the output can be compared without trimming.
        ASSERT_EQ(runCommand("base64 -w0 " + file.string(), &out), 0);
        std::string encoded = base64Encode(input);
        EXPECT_EQ(encoded, out);
        // Each started group of three bytes becomes four characters: 1 byte gives 3 / 3 * 4 = 4,
        // and 64 bytes give 66 / 3 * 4 = 88.
        EXPECT_EQ(encoded.size(), (input.size() + 2) / 3 * 4);
        EXPECT_EQ(base64Decode(encoded), input);
    }
}

TEST(DigestTest, Crc32AgreesWithZlib) {
    for (const auto& input : sampleInputs()) {
        SCOPED_TRACE("input of " + std::to_string(input.size()) + " bytes");
        // The leading :: picks zlib's function; the plain crc32 below is the one under test, found
        // in the enclosing namespace.
        uLong expected =
            ::crc32(0L, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(input.size()));
        EXPECT_EQ(crc32(input.data(), static_cast<int64_t>(input.size())), static_cast<uint32_t>(expected));
    }
    // A negative length counts as no input, whose CRC-32 is 0, and the pointer's text is ignored.
    EXPECT_EQ(crc32("abc", -5), 0u);
}

TEST(DigestTest, Md5ObjectReadsUpToZeroByteForLengthMinusOne) {
    const char text[] = "abc\0def";
    Md5 whole;
    // A length of -1 means the text ends at its first zero byte, so only "abc" is hashed and "def"
    // is left out.
    whole.compute(text, -1);
    EXPECT_EQ(whole.hex(false), md5Hex("abc", false));
    Md5 upper;
    upper.compute(std::string("abc"));
    EXPECT_EQ(upper.hex(true), "900150983CD24FB0D6963F7D28E17F72");

    Sha1 sha1;
    sha1.compute(text, -1);
    EXPECT_EQ(sha1.digest(), Sha1("abc").digest());
}

TEST(DigestTest, WebSocketAcceptValueFromSha1AndBase64) {
    // The handshake example of RFC 6455 section 1.3.
    Sha1 sha1(
        std::string("dGhlIHNhbXBsZSBub25jZQ=="
                    "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
    // The 20 raw digest bytes are encoded, not their hex text: 22 / 3 * 4 = 28 characters, the
    // last one padding.
    EXPECT_EQ(base64Encode(sha1.digest().data(), sha1.digest().size()), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(DigestTest, Base64DecodeEdgeCases) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"QUJD", "ABC"}, {"QQ==", "A"},     {"QUI=", "AB"}, {"QQ", "A"},  // short last group reads as padded
        {"QUI", "AB"},   {"QQ==QUJD", "A"},  // padding in the third place ends the decoding
        {"", ""},
    };
    for (const auto& c : cases) {
        // Decoding has no error result, so odd input is pinned down by the bytes it yields.
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
    // Characters outside the alphabet (also bytes above 127) take the value 255 rather than failing.
    EXPECT_EQ(base64Decode("Q!==").size(), 1u);
    // Four characters without padding are a full group and give three bytes, though the first two
    // are not in the alphabet. Only the size is checked here, not the bytes.
    EXPECT_EQ(base64Decode(std::string("\xC3\xA9QQ", 4)).size(), 3u);
}

TEST(DigestTest, HexEncodeCase) {
    // 0x00 must come out as two digits; dropping the leading zero would shift everything after it.
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F, 0xFF};
    EXPECT_EQ(hexEncode(bytes, sizeof(bytes), true), "00AB7FFF");
    EXPECT_EQ(hexEncode(bytes, sizeof(bytes), false), "00ab7fff");
}

}  // namespace
}  // namespace core::common
